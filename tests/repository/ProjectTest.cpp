/*
 * Checks how a project's data file is seeded, recovered, read, changed and rewritten, and what
 * remains when a write fails. Most tests open one project through startWith, call it and compare
 * the whole file byte for byte with text built by dataOf. The seeding race instead goes through
 * ReadProjectList and writePendingData, with a removal placed between the two. Failures come from
 * file flags, obstructing folders, or faults set on single steps of a write. A change that fails
 * is not treated alike everywhere: a failed AddApp is taken back, while application data set in a
 * read-only project stays in memory.
 */
#include "kestrium/Project.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FaultPoint.h"
#include "repository/RepositoryFixture.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

namespace kestrium {
namespace {

using test::projectEntry;
using test::readBytes;
using test::writeBytes;

// The order of the default elements matters, because results are compared as bytes: the
// application list comes first, then the three others as a newly written file has them.
std::string dataOf(const std::string& appList, const std::string& rest = "<WeldGaps/><ElbowConversion/><ProjectAccess/>") {
    return "<PROJECT-DATA>" + appList + rest + "</PROJECT-DATA>";
}

class ProjectTest : public test::RepositoryTest {
protected:
    // Starts with one project "Job" in the folder "job" whose data file holds `data` (none when
    // empty) and whose folder holds `appList` as AppList.xml (none when empty).
    std::shared_ptr<Project> startWith(const std::string& data, const std::string& appList = {}) {
        writeProjectList(projectEntry("Job", "job"));
        // Made even when there is no data file, so that the folder can receive AppList.xml and the
        // file seeded from it.
        std::filesystem::create_directories(projectFolder("job"));
        if (!data.empty()) writeProject("job", "Job", data);
        if (!appList.empty()) writeBytes(projectFolder("job") + "/AppList.xml", appList);
        return start()->Item("Job");
    }
    std::string jobData() const { return readBytes(dataFile("job", "Job")); }
};

// ---- A new data file ----

// A data file whose replace was cut short between the removal of the old file and the rename of
// the new one is put in place by the next reading, saying so, and changed from there: never seeded
// afresh over it.
TEST_F(ProjectTest, ADataFileWhoseReplaceWasCutShortIsPutInPlaceNotSeededAfresh) {
    const std::string cut = dataOf("<ProjectAppList Source=\"Kept\"><App Name=\"Pipe\"/></ProjectAppList>");
    const std::string pending = dataFile("job", "Job") + ".new";
    std::filesystem::create_directories(projectFolder("job"));
    writeBytes(pending, cut);
    // The seed names another source and another application, so taking it by mistake would show in
    // Source and in the file.
    auto project = startWith({}, "<ProjectAppList Source=\"Seed\"><Steel/></ProjectAppList>");
    EXPECT_EQ(project->Source(), "Kept");
    EXPECT_EQ(jobData(), cut);
    EXPECT_FALSE(std::filesystem::exists(pending));
    const auto warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(warnings[0].rfind(dataFile("job", "Job") + " was missing, and the new content an interrupted change left for it, " + pending, 0), 0u) << warnings[0];
    // The new source joins the recovered "Pipe" entry, which shows that later changes build on the
    // recovered content.
    project->SetSource("Changed");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList Source=\"Changed\"><App Name=\"Pipe\"/></ProjectAppList>"));
}

// The list is found although it lies below another root. Its child elements turn into App entries
// named after them, the second Pipe is dropped as a duplicate, and elements outside the list are
// ignored.
TEST_F(ProjectTest, NewProjectIsSeededFromAppList) {
    auto project = startWith({}, "<ROOT><ProjectAppList Source=\"X\"><Pipe/><Steel/><Pipe/></ProjectAppList>"
                                 "<Other><Ignored/></Other></ROOT>");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList Source=\"X\"><App Name=\"Pipe\"/><App Name=\"Steel\"/></ProjectAppList>"));
    EXPECT_EQ(project->Source(), "X");
    EXPECT_EQ(project->AppList(), "Pipe;Steel");
}

TEST_F(ProjectTest, SeedNamesApplicationsByTheirLocalNames) {
    // The prefix is left out, so a:Pipe becomes "Pipe". This list has no Source attribute, so the
    // default source is used.
    auto project = startWith({}, "<ProjectAppList xmlns:a=\"urn:a\"><a:Pipe/></ProjectAppList>");
    EXPECT_EQ(project->GetApp(0), "Pipe");
    EXPECT_EQ(project->Source(), "Morvane");
}

TEST_F(ProjectTest, NewProjectWithoutUsableAppListGetsTheDefaultSource) {
    // The empty text makes startWith write no AppList.xml, while the other leaves one that cannot
    // be parsed; both must end in the same file.
    for (const std::string& appList : {std::string(), std::string("<broken")}) {
        root.reset();
        // Without this, the second case would find the data file seeded by the first and would not
        // seed at all.
        std::filesystem::remove_all(projectFolder("job"));
        auto project = startWith({}, appList);
        EXPECT_EQ(jobData(), dataOf("<ProjectAppList Source=\"Morvane\"/>")) << appList;
        EXPECT_EQ(project->AppCount(), 0);
    }
}

TEST_F(ProjectTest, ProjectAddedInANewFolderWritesItsDataFileWithItsFirstChange) {
    writeProjectList("");
    auto project = start()->Add("job", "Job");
    // Adding a project does not create its data file; the first change below does, starting from
    // the default source.
    EXPECT_FALSE(std::filesystem::exists(dataFile("job", "Job")));
    project->AddApp("Pipe");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList Source=\"Morvane\"><App Name=\"Pipe\"/></ProjectAppList>"));
}

// A reading that found the project listed without its data file meets a removal before it writes
// the new file: the list no longer names the project, or the folder goes as the data file's lock is
// being taken. It writes nothing there, and the reading goes on.
TEST_F(ProjectTest, AReadingSeedsNoProjectWhoseRemovalIsUnderWay) {
    struct Case {
        const char* name;
        std::function<void()> removal;  // what a removal did once the list had been read
    };
    const Case cases[] = {
        {"no longer listed", [&] { writeProjectList(""); }},
        {"folder gone as the lock is taken",
         [&] {
             // The hook waits for a lock to be created inside the project's folder and removes the
             // folder at that very moment, later than any check made before taking the lock.
             FaultPoint::setHook([this](Step step, const std::string& path) {
                 if (step == Step::LockCreate && path.starts_with(projectFolder("job") + "/"))
                     std::filesystem::remove_all(projectFolder("job"));
                 return 0;
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        std::filesystem::remove_all(projectFolder("job"));
        startWith(dataOf("<ProjectAppList/>"));
        auto projects = start();
        std::filesystem::remove(dataFile("job", "Job"));
        // The order is the point of the test: this reading finds the project listed without its
        // file, the removal follows, and only then is the pending data written.
        projects->ReadProjectList();
        c.removal();
        EXPECT_NO_THROW(projects->writePendingData());
        // The hook would otherwise stay set and remove the folder again during the seeding at the
        // end of this test.
        FaultPoint::setHook({});
        EXPECT_FALSE(std::filesystem::exists(dataFile("job", "Job")));
    }
    // Listed, it is a new project, and is seeded.
    writeProjectList(projectEntry("Job", "job"));
    // The second case removed the folder, and a listed project needs it before its file can be
    // seeded.
    std::filesystem::create_directories(projectFolder("job"));
    auto projects = start();
    projects->ReadProjectList();
    projects->writePendingData();
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList Source=\"Morvane\"/>"));
}

// ---- A data file that cannot be parsed ----

TEST_F(ProjectTest, UnparseableDataFileIsKeptAsBadDataAndReplacedOnTheFirstWrite) {
    // An earlier copy is already there, so the test also shows that the newest damaged content
    // replaces it.
    writeBytes(projectFolder("job") + "/Job_BadData.xml", "older copy");
    auto project = startWith("<PROJECT-DATA><unclosed></PROJECT-DATA>");
    EXPECT_EQ(readBytes(projectFolder("job") + "/Job_BadData.xml"), "<PROJECT-DATA><unclosed></PROJECT-DATA>");
    EXPECT_EQ(jobData(), "<PROJECT-DATA><unclosed></PROJECT-DATA>");  // nothing written yet
    EXPECT_EQ(project->AppCount(), 0);
    // The damaged file gives an empty document and not a seeded one: there is no default source,
    // and the list written below has no Source attribute.
    EXPECT_EQ(project->Source(), "");
    project->AddApp("Pipe");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
}

// Without its bad-data copy, an unparseable data file is the only trace of what the project held:
// no write replaces it, and the project says it cannot be written, until the file reads again.
TEST_F(ProjectTest, UnparseableDataFileThatCannotBeSetAsideIsNeverReplaced) {
    const std::string damaged = "<PROJECT-DATA><unclosed></PROJECT-DATA>";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> obstruct;  // the bad-data copy's path
    };
    // Two ways to keep the copy from being written: an earlier copy is write-protected, or a
    // folder that is not empty has its name.
    const Case cases[] = {
        {"read-only earlier copy",
         [](const std::string& path) {
             writeBytes(path, "older copy");
             fs::setReadOnly(path, true);
         }},
        {"folder in its place", [](const std::string& path) { std::filesystem::create_directories(path + "/x"); }},
    };
    for (const auto& c : cases) {
        root.reset();
        // Clears the obstacle left by the previous case, since the next one needs the same path.
        std::filesystem::remove_all(projectFolder("job"));
        std::filesystem::create_directories(projectFolder("job"));
        c.obstruct(projectFolder("job") + "/Job_BadData.xml");
        auto project = startWith(damaged);
        // The data file itself can be written here and holds no access record; the answer comes
        // from the damaged content that could not be set aside.
        EXPECT_EQ(project->AccessRights(), "ReadOnly") << c.name;
        EXPECT_FALSE(project->WriteProjectDataXML()) << c.name;
        project->setWeldGaps("<Gap/>");
        project->AddApp("Cable");
        project->SetSource("Other");
        EXPECT_FALSE(project->ChangePassword("", "secret")) << c.name;
        EXPECT_EQ(jobData(), damaged) << c.name;
        // The refused AddApp left nothing in memory either, so the "Pipe" seen after the repair
        // can only come from the file.
        EXPECT_EQ(project->AppCount(), 0) << c.name;

        // Repaired by its user, the file is read again and written as any other.
        writeBytes(dataFile("job", "Job"), dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
        // This change picks up the repaired file without a new start(), then adds to what it read:
        // "Pipe" from disk, followed by "Cable".
        project->AddApp("Cable");
        EXPECT_EQ(project->AccessRights(), "Write") << c.name;
        EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"/><App Name=\"Cable\"/></ProjectAppList>"))
            << c.name;
    }
}

TEST_F(ProjectTest, MissingElementsAreAddedAndEverythingElseIsKept) {
    const std::string data = "<?xml version=\"1.0\"?><!-- notes --><PROJECT-DATA Extra=\"1\"><Custom>text</Custom>"
                             "<WeldGaps><Gap Size=\"3\"/></WeldGaps></PROJECT-DATA>";
    auto project = startWith(data);
    EXPECT_EQ(jobData(), data);  // reading writes nothing
    ASSERT_TRUE(project->WriteProjectDataXML());
    // The existing WeldGaps keeps its place, and the three missing elements are appended after it,
    // so their order differs from that of a new file. The declaration, comment, extra attribute
    // and unknown element survive.
    EXPECT_EQ(jobData(), "<?xml version=\"1.0\"?><!-- notes --><PROJECT-DATA Extra=\"1\"><Custom>text</Custom>"
                         "<WeldGaps><Gap Size=\"3\"/></WeldGaps><ProjectAppList/><ElbowConversion/>"
                         "<ProjectAccess/></PROJECT-DATA>");
}

// ---- Application list ----

TEST_F(ProjectTest, ApplicationIndexesOutsideTheListSelectNothing) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
    const std::string before = jobData();
    // With one application only index 0 is valid; -1 and 1 are the nearest values on either side.
    // Getters answer with empty text, setters with false, and nothing is written.
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(project->GetApp(index), "");
        EXPECT_EQ(project->GetAppData(index), "");
        EXPECT_EQ(project->GetAppXMLData(index), "");
        EXPECT_EQ(project->GetAppAttribute(index, "A"), "");
        EXPECT_FALSE(project->SetAppData(index, "x"));
        EXPECT_FALSE(project->SetAppXMLData(index, "<x/>"));
        EXPECT_FALSE(project->SetAppAttribute(index, "A", "1"));
    }
    EXPECT_EQ(jobData(), before);
}

TEST_F(ProjectTest, ApplicationNamesAreFoundIgnoringBlanksAndCaseButAddedByExactText) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Steel\"/><App Name=\"PIPE\"/></ProjectAppList>"));
    // Looking up trims blanks and ignores case, so " pipe " finds "PIPE" at index 1.
    EXPECT_EQ(project->GetAppIndex(" pipe "), 1);
    EXPECT_EQ(project->GetAppIndex("Cable"), -1);
    // Adding compares the exact text: "PIPE" is already there and changes nothing, whereas "pipe"
    // becomes a third entry at index 2.
    project->AddApp("PIPE");
    EXPECT_EQ(project->AppCount(), 2);
    project->AddApp("pipe");
    EXPECT_EQ(project->AppCount(), 3);
    EXPECT_EQ(project->GetApp(2), "pipe");
}

TEST_F(ProjectTest, AppListLeavesEmptyPlacesOnlyAfterTheFirstName) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"\"/><App Name=\"A\"/><App/><App Name=\"B\"/>"
                                    "</ProjectAppList>"));
    // The empty first name leaves no separator, but the nameless entry between A and B does.
    // Positions in this text therefore do not match indexes: A is the first piece here and has
    // index 1.
    EXPECT_EQ(project->AppList(), "A;;B");
    EXPECT_EQ(project->AppCount(), 4);
}

TEST_F(ProjectTest, ApplicationDataIsMadeWhenFirstSetAndWritten) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
    // The AppSpecificData element does not exist yet. This call makes it, and SetAppData then
    // fills in its text while keeping the Version attribute.
    ASSERT_TRUE(project->SetAppAttribute(0, "Version", "2"));
    ASSERT_TRUE(project->SetAppData(0, "a < b"));
    EXPECT_EQ(project->GetAppData(0), "a < b");
    EXPECT_EQ(project->GetAppAttribute(0, "Version"), "2");
    EXPECT_EQ(project->GetAppAttribute(0, "Missing"), "");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"><AppSpecificData Version=\"2\">a &lt; b"
                                "</AppSpecificData></App></ProjectAppList>"));
}

TEST_F(ProjectTest, ApplicationXmlDataIsTheWholeElement) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
    // The setter takes only the content, while the getter returns it with its enclosing element,
    // so the result of one is not the input of the other.
    ASSERT_TRUE(project->SetAppXMLData(0, "<Rule Size=\"3\"/>text"));
    EXPECT_EQ(project->GetAppXMLData(0), "<AppSpecificData><Rule Size=\"3\"/>text</AppSpecificData>");
    EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"><AppSpecificData><Rule Size=\"3\"/>text"
                                "</AppSpecificData></App></ProjectAppList>"));
}

// Content must stay inside its element: text that closes it and opens siblings is refused.
TEST_F(ProjectTest, XmlContentThatIsNotOneWellFormedElementIsRefused) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"><AppSpecificData><Old/></AppSpecificData>"
                                    "</App></ProjectAppList>"));
    const std::string before = jobData();
    // The first text never closes its element. The other two would balance if simply pasted
    // between the tags, giving two and three sibling elements, so checking that the pasted result
    // parses would not be enough.
    for (const char* content : {"<unclosed>", "</AppSpecificData><AppSpecificData>",
                                "</AppSpecificData><Injected/><AppSpecificData>"}) {
        EXPECT_FALSE(project->SetAppXMLData(0, content)) << content;
        // The former content must survive each refusal in memory; the check after the loop covers
        // the file.
        EXPECT_EQ(project->GetAppXMLData(0), "<AppSpecificData><Old/></AppSpecificData>") << content;
    }
    EXPECT_EQ(jobData(), before);
}

// ---- Weld gaps and elbow conversion ----

TEST_F(ProjectTest, FreeXmlBlocksAreStoredVerbatimAndMarkTheStyleForExportAndSave) {
    using Getter = std::string (Project::*)() const;
    using Setter = void (Project::*)(const std::string&);
    // Pointers to the getter and setter let both blocks go through exactly the same checks.
    struct Case {
        const char* element;
        Getter get;
        Setter set;
    };
    const Case cases[] = {{"WeldGaps", &Project::WeldGaps, &Project::setWeldGaps},
                          {"ElbowConversion", &Project::ElbowConversion, &Project::setElbowConversion}};
    for (const auto& c : cases) {
        root.reset();
        auto project = startWith(kEmptyData);
        // Starts from a known state, so that the pending mark found below must come from the
        // setter.
        globalCheck()->setStyleState(kUnchanged);
        (project.get()->*c.set)("<Table Id=\"1\"><Row/></Table>");
        EXPECT_EQ((project.get()->*c.get)(), "<Table Id=\"1\"><Row/></Table>");
        EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
        const std::string written = jobData();
        EXPECT_NE(written.find(std::string("<") + c.element + "><Table Id=\"1\"><Row/></Table></" + c.element + ">"),
                  std::string::npos)
            << written;

        // The second round sets an unclosed element. Memory and file keep the earlier table, yet
        // the style is marked as pending again: the mark tells that the setter was called, not
        // that the content changed.
        globalCheck()->setStyleState(kUnchanged);
        (project.get()->*c.set)("<Table>");
        EXPECT_EQ((project.get()->*c.get)(), "<Table Id=\"1\"><Row/></Table>");
        EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
        EXPECT_EQ(jobData(), written);
    }
}

TEST_F(ProjectTest, FreeXmlBlocksAreReachedByName) {
    auto project = startWith(kEmptyData);
    // Set in lower case and read back in mixed case, so property names are matched without regard
    // to case.
    project->setProperty("weldgaps", Variant("<G/>"));
    EXPECT_EQ(project->getProperty("WeldGaps").toString(), "<G/>");
}

// ---- Writing ----

TEST_F(ProjectTest, ReadOnlyProjectKeepsChangesInMemoryAndSaysSo) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>",
                                    "<WeldGaps/><ElbowConversion/><ProjectAccess AccessRights=\"ReadOnly\"/>"));
    const std::string before = jobData();
    EXPECT_FALSE(project->WriteProjectDataXML());
    EXPECT_FALSE(project->SetAppData(0, "new"));
    // The answer false means only that nothing was saved: the new text is already in the document.
    // Callers must not take false to mean that the project is unchanged.
    EXPECT_EQ(project->GetAppData(0), "new");
    EXPECT_FALSE(project->SetAppXMLData(0, "<x/>"));
    EXPECT_FALSE(project->SetAppAttribute(0, "A", "1"));
    EXPECT_EQ(jobData(), before);
}

TEST_F(ProjectTest, DataFileThatCannotBeReplacedMakesWritesFail) {
    auto project = startWith(dataOf("<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>"));
    // The flag is set after opening, and the project must notice it both in its rights and in its
    // writes.
    fs::setReadOnly(dataFile("job", "Job"), true);
    EXPECT_EQ(project->AccessRights(), "ReadOnly");
    EXPECT_FALSE(project->SetAppData(0, "x"));
}

// An application that the data file does not take is not in the project either: the document and
// the file agree after the failure, and the next write does not carry the lost addition.
TEST_F(ProjectTest, ApplicationWhoseWriteFailsIsNotAdded) {
    const std::string pipe = "<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>";
    struct Case {
        const char* name;
        Step step;
        int error;  // 0: the step runs out of memory
        bool readOnly = false;  // the project refuses the write before any step
    };
    // The errors that are reached here are not among the passing ones, so the write must give up
    // at once. The EIO in the last row is never met, because the project refuses before any step.
    const Case cases[] = {
        {"no room for the new file", Step::FileCreate, ENOSPC},
        {"write fails", Step::FileWrite, EFBIG},
        {"out of memory while writing", Step::FileWrite, 0},
        {"sync fails", Step::FileSync, ENOSPC},
        {"rename fails", Step::FileRename, EACCES},
        {"read-only project", Step::FileCreate, EIO, true},
    };
    for (const auto& c : cases) {
        root.reset();
        std::filesystem::remove_all(projectFolder("job"));
        auto project = startWith(dataOf(pipe, c.readOnly ? "<WeldGaps/><ElbowConversion/><ProjectAccess "
                                                           "AccessRights=\"ReadOnly\"/>"
                                                         : "<WeldGaps/><ElbowConversion/><ProjectAccess/>"));
        const std::string before = jobData();
        {
            // The fault lives in its own block so that it is gone before the later writes, which
            // must succeed.
            test::ScopedWriteFault fault(c.step, 1, c.error, "Job_Data.xml");
            // Running out of memory leaves AddApp as an exception, while the other failures return
            // normally; the checks below hold for both, so the addition is taken back on either
            // path.
            if (c.error == 0)
                EXPECT_THROW(project->AddApp("Cable"), std::bad_alloc) << c.name;
            else
                project->AddApp("Cable");
            // A count of 1 shows that the failed step was not tried again; 0 shows that a
            // read-only project never started writing.
            EXPECT_EQ(fault.reached(), c.readOnly ? 0 : 1) << c.name;
        }
        EXPECT_EQ(project->AppList(), "Pipe") << c.name;
        EXPECT_EQ(project->GetAppIndex("Cable"), -1) << c.name;
        EXPECT_EQ(jobData(), before) << c.name;
        // The remaining checks need a successful write, which a read-only project refuses.
        if (c.readOnly) continue;
        // The next write holds what the project says, and the application can be added again.
        ASSERT_TRUE(project->SetAppData(0, "x")) << c.name;
        EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"><AppSpecificData>x</AppSpecificData></App>"
                                    "</ProjectAppList>"))
            << c.name;
        project->AddApp("Cable");
        EXPECT_EQ(project->AppList(), "Pipe;Cable") << c.name;
        EXPECT_NE(jobData().find("<App Name=\"Cable\"/>"), std::string::npos) << c.name;
    }
}

// A share's client answers a step of a data file's write now and then with a passing error (EIO,
// ESTALE, EBUSY): the whole file is written again, and the application is added once.
TEST_F(ProjectTest, AWriteAnsweredWithAPassingErrorIsWrittenAgain) {
    const std::string pipe = "<ProjectAppList><App Name=\"Pipe\"/></ProjectAppList>";
    // Four steps with three errors each make twelve runs, each starting from a fresh folder.
    for (const Step step : {Step::FileCreate, Step::FileWrite, Step::FileSync, Step::FileRename}) {
        for (const int error : {EIO, ESTALE, EBUSY}) {
            SCOPED_TRACE(std::string(FaultPoint::name(step)) + ": " + std::strerror(error));
            root.reset();
            std::filesystem::remove_all(projectFolder("job"));
            auto project = startWith(dataOf(pipe, "<WeldGaps/><ElbowConversion/><ProjectAccess/>"));
            // Counts the waits between attempts, so the test can tell a retry after a pause from
            // one made at once.
            const test::ScopedPauseCount pauses;
            {
                test::ScopedWriteFault fault(step, 1, error, "Job_Data.xml");
                project->AddApp("Cable");
                // Once for the attempt that fails and at least once more for the repeat; the exact
                // number is left open.
                EXPECT_GE(fault.reached(), 2);
            }
            EXPECT_GE(pauses.count(), 1);
            // The file is written more than once, but the list is changed once, so "Cable" must
            // not appear twice.
            EXPECT_EQ(project->AppList(), "Pipe;Cable");
            EXPECT_EQ(jobData(), dataOf("<ProjectAppList><App Name=\"Pipe\"/><App Name=\"Cable\"/></ProjectAppList>"));
        }
    }
}

TEST_F(ProjectTest, AttributeValueFallsBackToTheDefault) {
    auto project = startWith(kEmptyData);
    xml::Document document;
    ASSERT_TRUE(document.loadXml("<Gap Size=\"3\" Empty=\"\"/>"));
    EXPECT_EQ(Project::GetAttributeValue(document.root(), "Size", "0"), "3");
    // The attribute is present but empty, and its empty text is returned; the default stands in
    // only when the attribute is absent.
    EXPECT_EQ(Project::GetAttributeValue(document.root(), "Empty", "0"), "");
    EXPECT_EQ(Project::GetAttributeValue(document.root(), "Other", "0"), "0");
    // A default-constructed element belongs to no document, and asking it for an attribute gives
    // the default instead of failing.
    EXPECT_EQ(Project::GetAttributeValue(xml::Element(), "Size", "0"), "0");
}

TEST_F(ProjectTest, SameProjectMeansSameFolderAndName) {
    writeProjectList(projectEntry("Job", "job") + projectEntry("JOB2", "job2"));
    auto projects = start();
    auto job = projects->Item("Job");
    EXPECT_TRUE(job->IsSameProject(*job));
    EXPECT_FALSE(job->IsSameProject(*projects->Item("JOB2")));
    // Comparing shared pointers compares identity: the styles must lead back to this very project
    // object, not to an equal one.
    EXPECT_EQ(job->Styles()->ParentProject(), job);
    EXPECT_NE(job->AttributeMap(), nullptr);
}

}  // namespace
}  // namespace kestrium
