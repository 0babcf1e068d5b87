#include "kestrium/Projects.h"

#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/FaultPoint.h"
#include "repository/RepositoryFixture.h"
#include "support/HeldLock.h"

#include <optional>

namespace kestrium {
namespace {

using test::expectComError;
using test::expectError;
using test::objectError;
using test::projectEntry;
using test::projectList;
using test::readBytes;
using test::writeBytes;

constexpr const char* kProjects = "Kestrium.Projects";

class ProjectsTest : public test::RepositoryTest {
protected:
    std::vector<std::string> names(const Projects& projects) const {
        std::vector<std::string> result;
        for (const auto& project : projects.NewEnum()) result.push_back(project->Name());
        return result;
    }
};

// ---- Reading the list ----

TEST_F(ProjectsTest, ReadTakesEveryProjectEntryInDocumentOrder) {
    writeProjectList(projectEntry("Alpha", "a") + "<GROUP>" + projectEntry("Beta", "b") + "</GROUP>");
    writeProject("a", "Alpha");
    auto projects = start();
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(projects->Item("BETA")->Path(), projectFolder("b"));
    EXPECT_EQ(projects->Item(Variant(int32_t{1}))->Parent(), projects);
}

TEST_F(ProjectsTest, StartUpGivesEachProjectTheStylesOfItsOwnEntry) {
    writeProjectList(projectEntry("Alpha", "a", R"(<STYLE Name="S1"/><STYLE Name="S2"/>)") + "<GROUP>" +
                     projectEntry("Beta", "b", R"(<STYLE Name="S3"/>)") + "</GROUP>" + projectEntry("Gamma", "c"));
    writeProject("a", "Alpha");
    writeProject("b", "Beta");
    writeProject("c", "Gamma");
    auto projects = start();
    auto stylesOf = [&](const char* project) {
        std::vector<std::string> found;
        for (const auto& style : projects->Item(Variant(project))->Styles()->NewEnum()) found.push_back(style->Name());
        return found;
    };
    EXPECT_EQ(stylesOf("Alpha"), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(stylesOf("Beta"), (std::vector<std::string>{"S3"}));
    EXPECT_TRUE(stylesOf("Gamma").empty());
    EXPECT_EQ(projects->Item(Variant("Beta"))->Styles()->Item(Variant(int32_t{1}))->Path(), projectFolder("b") + "/S3");
}

TEST_F(ProjectsTest, MissingOrEmptyListGivesNoProjects) {
    EXPECT_EQ(start()->Count(), 0);
    writeProjectList("");
    root.reset();
    EXPECT_EQ(start()->Count(), 0);
}

TEST_F(ProjectsTest, ListThatCannotBeParsedNamesItsPathDirectlyAfterTheMessage) {
    writeBytes(listFile(), "<TALVORIN-PROJECTLIST><PROJECT Name=\"A\" </TALVORIN-PROJECTLIST>");
    xml::ParseError parse;
    ASSERT_FALSE(xml::Document().load(listFile(), &parse));
    auto error = expectComError([&] { start(); });
    EXPECT_EQ(error.number(), objectError(22145));
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nIsometric Directory corrupted\r\n"
                                   "Error parsing ProjectList.xml file[" + listFile() + "]\r\n" +
                                       parse.reason + "\r\n" + parse.sourceText);
}

// Anything but a file under the list's name (a folder, a FIFO that a read would wait on for
// ever) is refused like a list that does not parse, rather than read as a directory without
// projects.
TEST_F(ProjectsTest, ListThatIsNotAFileStopsTheStartUp) {
    for (const auto& c : test::notAFileKinds()) {
        SCOPED_TRACE(c.what);
        root.reset();
        std::filesystem::remove_all(listFile());
        c.make(listFile());
        auto error = expectComError([&] { start(); });
        EXPECT_EQ(error.number(), objectError(22145));
        EXPECT_EQ(error.description(), "Error creating Kestrium\r\nIsometric Directory corrupted\r\n"
                                       "Error parsing ProjectList.xml file[" + listFile() + "]\r\nThe list file is " +
                                           c.what + ", not a file");
    }
}

// A listed folder must be one level below the directory folder: removing the project deletes it.
TEST_F(ProjectsTest, ListedFolderOutsideTheDirectoryStopsTheStartUp) {
    std::filesystem::create_directories(install.dir() / "outside");
    for (std::string folder : {"../outside", "a/b", "a\\b", ".", ".."}) {
        writeProjectList(projectEntry("P", folder));
        root.reset();
        auto error = expectComError([&] { start(); });
        EXPECT_EQ(error.description(), "Error creating Kestrium\r\nIsometric Directory corrupted\r\n"
                                       "Path to Project invalid or inaccessible\r\n[" + projectFolder(folder) +
                                           "]\r\nThe folder name \"" + folder + "\" is not one folder name: a "
                                           "project's folder lies one level inside the directory.")
            << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(install.dir() / "outside"));
}

// ---- Adding ----

TEST_F(ProjectsTest, AddWithoutNameUsesTheFolderAndAppendsTheEntry) {
    const std::string existing = projectEntry("Alpha", "a", "<STYLE Name=\"S1\"/>");
    writeProjectList(existing);
    writeProject("a", "Alpha");
    auto projects = start();
    auto job = projects->Add("Job1");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Name(), "Job1");
    EXPECT_EQ(job->Path(), projectFolder("Job1"));
    EXPECT_TRUE(std::filesystem::is_directory(projectFolder("Job1")));
    EXPECT_EQ(projects->Item(Variant(int32_t{2})), job);
    EXPECT_EQ(readBytes(listFile()), projectList(existing + projectEntry("Job1", "Job1")));
}

TEST_F(ProjectsTest, AddUnderANameOtherThanTheFolder) {
    writeProjectList("");
    auto projects = start();
    auto job = projects->Add("job-folder", "Job Name");
    EXPECT_EQ(job->Name(), "Job Name");
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("Job Name", "job-folder")));
}

TEST_F(ProjectsTest, AddOfANameAlreadyUsedInAnyCaseGivesNoObjectAndChangesNothing) {
    writeProjectList(projectEntry("ALPHA", "a"));
    writeProject("a", "ALPHA");
    auto projects = start();
    const std::string before = readBytes(listFile());
    EXPECT_EQ(projects->Add("other", "Alpha"), nullptr);
    EXPECT_EQ(projects->Add("alpha"), nullptr);
    EXPECT_EQ(projects->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(projectFolder("other")));
    EXPECT_EQ(readBytes(listFile()), before);
}

TEST_F(ProjectsTest, AddRefusesFolderAndProjectNamesThatLeaveTheDirectory) {
    writeProjectList("");
    auto projects = start();
    // The message, then the value given and why it cannot be a project's folder or name.
    auto separator = [](const std::string& given) {
        return "No '\\' allowed in project directory name. Do not supply the full path\r\nThe folder name given is \"" +
               given + "\"; a project's folder lies one level inside the directory, so its name holds neither \"/\" "
               "nor \"\\\" and is not \".\" or \"..\".";
    };
    auto invalid = [&](const std::string& folder, const std::string& why) {
        return "Path to Project invalid or inaccessible\r\n[" + projectFolder(folder) + "]\r\n" + why;
    };
    auto notOneFolder = [&](const std::string& folder) {
        return invalid(folder, "The folder name \"" + folder + "\" is not one folder name: a project's folder lies "
                               "one level inside the directory.");
    };
    expectError([&] { projects->Add("../outside"); }, objectError(22056), kProjects, separator("../outside"));
    expectError([&] { projects->Add("sub\\job"); }, objectError(22056), kProjects, separator("sub\\job"));
    expectError([&] { projects->Add(".."); }, objectError(22051), "Kestrium.Project", notOneFolder(".."));
    expectError([&] { projects->Add(".", "Dot"); }, objectError(22051), "Kestrium.Project", notOneFolder("."));
    expectError([&] { projects->Add("", "Empty"); }, objectError(22051), "Kestrium.Project", notOneFolder(""));
    expectError([&] { projects->Add("job", "../job"); }, objectError(22051), "Kestrium.Project",
                invalid("job", "The project name \"../job\" is not one folder name: the name also names the "
                               "project's data file (NAME_Data.xml) in its folder, so it holds no \"/\", \"\\\" or "
                               "control character and is not \".\" or \"..\"."));
    EXPECT_EQ(projects->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(projectFolder("job")));
    EXPECT_EQ(readBytes(listFile()), projectList(""));
}

// Removing either of two projects in one folder would delete the other's files.
TEST_F(ProjectsTest, AddRefusesTheFolderOfAnotherProject) {
    writeProjectList(projectEntry("Alpha", "a"));
    writeProject("a", "Alpha");
    auto projects = start();
    const std::string before = readBytes(listFile());
    expectError([&] { projects->Add("a", "Beta"); }, objectError(22054), kProjects,
                "Internal error: project directory already exists");
    expectError([&] { projects->Add("a/", "Beta"); }, objectError(22056), kProjects,
                "No '\\' allowed in project directory name. Do not supply the full path\r\nThe folder name given is "
                "\"a/\"; a project's folder lies one level inside the directory, so its name holds neither \"/\" "
                "nor \"\\\" and is not \".\" or \"..\".");
    EXPECT_EQ(projects->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(dataFile("a", "Beta")));
    EXPECT_EQ(readBytes(listFile()), before);
}

TEST_F(ProjectsTest, EntryThatCannotBeWrittenUndoesTheAdd) {
    writeProjectList("");
    auto projects = start();
    fs::setReadOnly(listFile(), true);
    auto error = expectComError([&] { projects->Add("Job1"); });
    EXPECT_EQ(error.number(), objectError(22052));
    EXPECT_EQ(error.source(), kProjects);
    const std::string prefix = "Error writing ProjectList.xml file\r\n[" + listFile() + "]\r\nPermission denied";
    EXPECT_EQ(error.description().substr(0, prefix.size()), prefix);
    EXPECT_EQ(projects->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(projectFolder("Job1")));  // made by this Add, so removed again
}

TEST_F(ProjectsTest, ExistingFolderStaysWhenTheEntryCannotBeWritten) {
    writeProjectList("");
    std::filesystem::create_directories(projectFolder("Job1"));
    auto projects = start();
    writeBytes(listFile(), "broken");
    auto error = expectComError([&] { projects->Add("Job1"); });
    EXPECT_EQ(error.description(), "Error writing ProjectList.xml file\r\n[" + listFile() +
                                       "]\r\nError parsing ProjectList.xml file");
    EXPECT_EQ(projects->Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(projectFolder("Job1")));
    EXPECT_EQ(readBytes(listFile()), "broken");
}

// ---- A list whose replace was cut short ----

// A client that carries a rename over a name out in two steps (the list removed, then the new one
// renamed) and dies between them leaves no list, but its pending file whole: the next reading puts
// it in place under the list's lock, saying so, and so does the next change, which goes on from it;
// the directory is never read as one without projects.
TEST_F(ProjectsTest, AListWhoseReplaceWasCutShortIsPutInPlaceByTheNextReadingOrChange) {
    const std::string pending = listFile() + ".new";
    const std::string cut = projectList(projectEntry("Alpha", "a"));
    writeBytes(pending, cut);
    writeProject("a", "Alpha");
    writeProject("b", "Beta");
    auto projects = start();
    EXPECT_EQ(names(*projects), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(readBytes(listFile()), cut);
    EXPECT_FALSE(std::filesystem::exists(pending));
    auto warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(listFile() + " was missing, and the new content an interrupted change left for it, " + pending, 0), 0u) << warnings[0];

    // Cut short again once the directory was read: the change finds it too.
    std::filesystem::rename(listFile(), pending);
    ASSERT_NE(projects->Add("b", "Beta"), nullptr);
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("Alpha", "a") + projectEntry("Beta", "b")));
    warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(listFile() + " was missing, and the new content an interrupted change left for it, " + pending, 0), 0u) << warnings[0];
}

// ---- Copying ----

// A copy leaves out the pending file of the project's data file (one left beside it by a replace
// that was cut short before its last rename), as it leaves out lock files and temporaries; a file
// of the user's that merely ends the same way is copied, beside a file of its name or not.
TEST_F(ProjectsTest, CopyLeavesOutThePendingFileOfTheDataFileOnly) {
    writeProjectList(projectEntry("Alpha", "a"));
    writeProject("a", "Alpha");
    writeBytes(dataFile("a", "Alpha") + ".new", kEmptyData);
    writeBytes(projectFolder("a") + "/notes.new", "the user's");
    writeBytes(projectFolder("a") + "/notes.txt", "the user's notes");
    writeBytes(projectFolder("a") + "/notes.txt.new", "the user's newer notes");
    auto projects = start();
    std::string folder = "b";
    std::string name;
    ASSERT_NE(projects->Copy(projects->Item("Alpha"), folder, name), nullptr);
    EXPECT_TRUE(std::filesystem::exists(projectFolder("b") + "/Alpha_Data.xml"));
    EXPECT_FALSE(std::filesystem::exists(projectFolder("b") + "/Alpha_Data.xml.new"));
    EXPECT_EQ(readBytes(projectFolder("b") + "/notes.new"), "the user's");
    EXPECT_EQ(readBytes(projectFolder("b") + "/notes.txt"), "the user's notes");
    EXPECT_EQ(readBytes(projectFolder("b") + "/notes.txt.new"), "the user's newer notes");
}

TEST_F(ProjectsTest, CopyTakesFolderStylesAndEntry) {
    const std::string styles = "<STYLE Name=\"S1\"/><STYLE Name=\"S2\"/>";
    const std::string source = "<PROJECT Name=\"Alpha\" Directory=\"a\" Extra=\"kept\">" + styles + "</PROJECT>";
    writeProjectList(source);
    writeProject("a", "Alpha");
    writeBytes(projectFolder("a") + "/S1/S1.xml", "<STYLE/>");
    auto projects = start();
    std::string folder = "b";
    std::string name;
    auto copy = projects->Copy(projects->Item("Alpha"), folder, name);
    EXPECT_EQ(name, "b");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "b");
    EXPECT_EQ(copy->Path(), projectFolder("b"));
    EXPECT_EQ(projects->Item("b"), copy);
    EXPECT_EQ(readBytes(projectFolder("b") + "/S1/S1.xml"), "<STYLE/>");
    EXPECT_TRUE(std::filesystem::exists(projectFolder("b") + "/Alpha_Data.xml"));
    EXPECT_TRUE(std::filesystem::exists(projectFolder("b") + "/b_Data.xml"));  // its own, new data file
    EXPECT_EQ(readBytes(listFile()),
              projectList(source + "<PROJECT Name=\"b\" Directory=\"b\" Extra=\"kept\">" + styles + "</PROJECT>"));
}

TEST_F(ProjectsTest, CopyFromAnotherDirectoryUsesThatDirectorysEntry) {
    const std::string other = install.dir() / "other";
    addDirectoryToList("Other", other);
    writeBytes(other + "/ProjectList.xml", projectList(projectEntry("Alpha", "a", "<STYLE Name=\"S1\"/>")));
    writeBytes(other + "/a/Alpha_Data.xml", kEmptyData);
    writeProjectList("");
    auto projects = start();
    auto alpha = start("Other")->Item("Alpha");
    std::string folder = "copy";
    std::string name = "Copied";
    auto copy = projects->Copy(alpha, folder, name);
    EXPECT_EQ(copy->Path(), projectFolder("copy"));
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("Copied", "copy", "<STYLE Name=\"S1\"/>")));
    EXPECT_EQ(readBytes(other + "/ProjectList.xml"), projectList(projectEntry("Alpha", "a", "<STYLE Name=\"S1\"/>")));
}

TEST_F(ProjectsTest, CopyFailuresAreReportedAsOneError) {
    writeProjectList(projectEntry("Alpha", "a") + projectEntry("Beta", "b"));
    writeProject("a", "Alpha");
    writeProject("b", "Beta");
    auto projects = start();
    auto alpha = projects->Item("Alpha");
    const std::string before = readBytes(listFile());
    struct Case {
        std::string folder;
        std::string name;
    };
    const Case cases[] = {
        {"sub\\copy", ""},  // a separator in the folder
        {"../copy", ""},
        {"copy", "../copy"},
        {"copy", "BETA"},   // a name in use, in any case
        {"b", "Gamma"},     // a folder that exists: another project's files would be overwritten
    };
    for (Case c : cases)
        expectError([&] { projects->Copy(alpha, c.folder, c.name); }, objectError(22058), kProjects,
                    "Error Copying Project");
    EXPECT_EQ(projects->Count(), 2);
    EXPECT_FALSE(std::filesystem::exists(projectFolder("copy")));
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "copy"));
    EXPECT_EQ(readBytes(listFile()), before);
}

TEST_F(ProjectsTest, CopyOfAProjectWithoutListEntryFailsWithoutCopyingTheFolder) {
    writeProjectList(projectEntry("Alpha", "a"));
    writeProject("a", "Alpha");
    auto projects = start();
    writeProjectList("");
    std::string folder = "copy";
    std::string name;
    expectError([&] { projects->Copy(projects->Item("Alpha"), folder, name); }, objectError(22058), kProjects,
                "Error Copying Project");
    EXPECT_FALSE(std::filesystem::exists(projectFolder("copy")));
    EXPECT_EQ(projects->Count(), 1);
}

// A copy that fails once its names are taken (a full disk, played by a small file-size limit)
// says why after the message, and leaves neither a folder nor an entry behind.
TEST_F(ProjectsTest, CopyThatFailsWhileCopyingSaysWhy) {
    writeProjectList(projectEntry("Alpha", "a"));
    writeProject("a", "Alpha");
    writeBytes(projectFolder("a") + "/notes.txt", std::string(400, 'x'));
    auto projects = start();
    const std::string before = readBytes(listFile());
    std::string folder = "copy";
    std::string name;
    const ComError error = expectComError([&] {
        test::ScopedFileSizeLimit limit(200);
        projects->Copy(projects->Item("Alpha"), folder, name);
    });
    EXPECT_EQ(error.number(), objectError(22058));
    EXPECT_EQ(error.source(), kProjects);
    EXPECT_TRUE(error.description().starts_with("Error Copying Project\r\nPath/File access error: " + projectFolder("copy")))
        << error.description();
    EXPECT_TRUE(error.description().ends_with(" (file too large)")) << error.description();
    EXPECT_FALSE(std::filesystem::exists(projectFolder("copy")));
    EXPECT_EQ(readBytes(listFile()), before);
    EXPECT_EQ(projects->Count(), 1);
}

TEST_F(ProjectsTest, CopyByNameTakesValues) {
    writeProjectList(projectEntry("Alpha", "a"));
    writeProject("a", "Alpha");
    auto projects = start();
    auto copy = projects->invoke("Copy", {Variant(projects->Item("Alpha")), Variant("b"), Variant("")});
    EXPECT_EQ(copy.as<Project>()->Name(), "b");
}

// ---- Removing ----

TEST_F(ProjectsTest, RemoveByPositionDeletesFolderMemberAndEntry) {
    writeProjectList(projectEntry("P1", "p1") + projectEntry("P2", "p2") + projectEntry("P3", "p3"));
    for (const char* name : {"P1", "P2", "P3"}) writeProject(text::lower(name), name);
    auto projects = start();
    projects->Remove(Variant(int32_t{2}));
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1", "P3"}));
    EXPECT_FALSE(std::filesystem::exists(projectFolder("p2")));
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("P1", "p1") + projectEntry("P3", "p3")));
}

TEST_F(ProjectsTest, RemoveByNameInAnyCase) {
    writeProjectList(projectEntry("P1", "p1") + projectEntry("P2", "p2"));
    writeProject("p1", "P1");
    writeProject("p2", "P2");
    auto projects = start();
    projects->Remove("p1");
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"P2"}));
    EXPECT_FALSE(std::filesystem::exists(projectFolder("p1")));
    // The entry is found by the member's own name.
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("P2", "p2")));
}

TEST_F(ProjectsTest, RemoveWithABadIndexChangesNothing) {
    writeProjectList(projectEntry("P1", "p1") + projectEntry("Gone", "gone"));
    writeProject("p1", "P1");
    auto projects = start();
    const std::string before = readBytes(listFile());
    for (const Variant& index : {Variant(int32_t{0}), Variant(int32_t{3}), Variant("P9"), Variant("Gone")})
        expectError([&] { projects->Remove(index); }, objectError(22030), kProjects,
                    "Invalid index in Remove method of collection");
    EXPECT_EQ(projects->Count(), 2);
    EXPECT_EQ(readBytes(listFile()), before);
}

// The name was right: what failed is the list, whose error says so, never "invalid index".
TEST_F(ProjectsTest, RemoveByNameWhenTheListCannotBeReadKeepsTheProject) {
    writeProjectList(projectEntry("P1", "p1"));
    writeProject("p1", "P1");
    auto projects = start();
    writeBytes(listFile(), "broken");
    xml::ParseError parse;
    ASSERT_FALSE(xml::Document().load(listFile(), &parse));
    expectError([&] { projects->Remove("P1"); }, objectError(22057), kProjects,
                "Error parsing ProjectList.xml file[" + listFile() + "]\r\n" + parse.reason + "\r\n" + parse.sourceText);
    EXPECT_EQ(projects->Count(), 1);
    EXPECT_TRUE(std::filesystem::exists(projectFolder("p1")));
    EXPECT_EQ(readBytes(listFile()), "broken");
}

// Another user's change goes on in the project, under the data file's lock or a style's, for
// longer than a change waits for a lock: the removal, by name or by position, removes nothing and
// says so. Once the change has ended, the removal goes through.
TEST_F(ProjectsTest, RemoveBesideAChangeThatGoesOnRemovesNothingAndSaysSo) {
    writeProjectList(projectEntry("P1", "p1") + projectEntry("Job", "job", "<STYLE Name=\"Std\"/>"));
    writeProject("p1", "P1");
    writeProject("job", "Job");
    const std::string styleFile = projectFolder("job") + "/Std/Std.xml";
    writeBytes(styleFile, "<STYLE/>");
    auto projects = start();
    const std::string listed = readBytes(listFile());
    const auto before = test::treeSnapshot(projectFolder("job"));
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "200");
    for (const std::string& locked : {dataFile("job", "Job"), styleFile}) {
        for (const Variant& index : {Variant("Job"), Variant(int32_t{2})}) {
            SCOPED_TRACE(locked + (index.isString() ? " by name" : " by position"));
            test::HeldLock change(locked);
            ASSERT_TRUE(change.held);
            const ComError error = expectComError([&] { projects->Remove(index); });
            EXPECT_EQ(error.number(), objectError(22055));
            EXPECT_EQ(error.source(), kProjects);
            EXPECT_TRUE(error.description().starts_with(
                "Error deleting project, probably a sharing violation. Delete directory using Explorer\r\n"
                "Nothing was removed: the project Job stays listed with its folder " + projectFolder("job") +
                ", as a lock of its files could not be had: "))
                << error.description();
            EXPECT_NE(error.description().find(FileLock::lockFilePath(locked)), std::string::npos) << error.description();
            EXPECT_EQ(change.release(), 0);
            EXPECT_EQ(readBytes(listFile()), listed);
            EXPECT_EQ(test::treeSnapshot(projectFolder("job")), before);
            EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1", "Job"}));
        }
    }
    projects->Remove("Job");
    EXPECT_FALSE(std::filesystem::exists(projectFolder("job")));
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("P1", "p1")));
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1"}));
}

// An SMB server refuses to move a folder while another client has a file in it open (a reading of
// the project's data file), which a desktop's client tells as "permission denied": where the
// folder's bits let the user write the directory, the move is tried again for a few seconds, and the
// removal goes through once the share lets it; one refused to the end removes nothing and says so.
TEST_F(ProjectsTest, RemoveTriesAgainAMoveOfTheFolderAShareRefusesForAMoment) {
    writeProjectList(projectEntry("P1", "p1") + projectEntry("Job", "job"));
    writeProject("p1", "P1");
    writeProject("job", "Job");
    auto projects = start();
    int refusals = 0;
    const test::ScopedFault refused([&](Step step, const std::string& path) {
        return step == Step::Rename && path.find("/.kestrium/") != std::string::npos && refusals-- > 0 ? EACCES : 0;
    });
    refusals = 1000;  // to the end
    const ComError error = expectComError([&] { projects->Remove("Job"); });
    EXPECT_EQ(error.number(), objectError(22055));
    EXPECT_NE(error.description().find("as the folder could not be moved aside: Permission denied"), std::string::npos)
        << error.description();
    EXPECT_TRUE(std::filesystem::exists(dataFile("job", "Job")));
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1", "Job"}));

    refusals = 3;  // for a moment
    projects->Remove("Job");
    EXPECT_FALSE(std::filesystem::exists(projectFolder("job")));
    EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("P1", "p1")));
    EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1"}));
}

// Something writes into the folder while it is being deleted, where the removal moved it aside (here
// a data file, as the start-up of a command that read the list and took the data file's folder just
// before writes one for a project it takes for new): what was written is deleted too. Where it is
// written again at every turn, the removal gives up and says what stands, under the folder's own
// name again; the project is no longer listed either way.
TEST_F(ProjectsTest, RemoveDeletesWhatIsWrittenIntoTheFolderMeanwhile) {
    struct Case {
        const char* name;
        const char* listed;  // the folder, below the project folder, whose listing is the moment it is written
        int writes;
        std::string said;  // how the error's description ends; "" for none
    };
    const Case cases[] = {{"written once, past the folder's listing", "/Std", 1, ""},
                          {"written at every turn", "", 1000, "; it holds Job_Data.xml)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        writeProjectList(projectEntry("P1", "p1") + projectEntry("Job", "job", "<STYLE Name=\"Std\"/>"));
        writeProject("p1", "P1");
        writeProject("job", "Job");
        writeBytes(projectFolder("job") + "/Std/Std.xml", "<STYLE/>");
        auto projects = start();
        int written = 0;
        const std::string aside = std::filesystem::path(projectFolder("job")).parent_path() / ".kestrium/remove.";
        FaultPoint::setHook([&](Step step, const std::string& path) {
            if (step != Step::List || !path.starts_with(aside)) return 0;
            const size_t end = path.find('/', aside.size());
            const std::string moved = path.substr(0, end);
            if (path.substr(moved.size()) == c.listed && written++ < c.writes) writeBytes(moved + "/Job_Data.xml", kEmptyData);
            return 0;
        });
        std::optional<ComError> error;
        try {
            projects->Remove("Job");
        } catch (const ComError& raised) {
            error = raised;
        }
        FaultPoint::setHook({});
        EXPECT_GE(written, 1);
        EXPECT_EQ(readBytes(listFile()), projectList(projectEntry("P1", "p1")));
        EXPECT_EQ(names(*projects), (std::vector<std::string>{"P1"}));
        if (c.said.empty()) {
            EXPECT_FALSE(error) << error->description();
            EXPECT_FALSE(std::filesystem::exists(projectFolder("job")));
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->number(), objectError(22055));
        EXPECT_TRUE(error->description().starts_with(
            "Error deleting project, probably a sharing violation. Delete directory using Explorer\r\n"
            "The project Job is no longer listed, but its folder " + projectFolder("job") +
            " stays with what could not be deleted: "))
            << error->description();
        EXPECT_TRUE(error->description().ends_with(c.said)) << error->description();
    }
}

// ---- Looking up ----

TEST_F(ProjectsTest, ItemWithABadIndexRaises) {
    writeProjectList(projectEntry("P1", "p1"));
    auto projects = start();
    for (const Variant& index : {Variant(int32_t{0}), Variant(int32_t{2}), Variant("P2"), Variant()})
        expectError([&] { projects->Item(index); }, objectError(22031), kProjects,
                    "Invalid index in Item method of collection");
}

}  // namespace
}  // namespace kestrium
