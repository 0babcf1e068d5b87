/*
 * Checks that three things stay in step: the entries in IsoDirList.xml, the folders they name on
 * disk, and the members of the IsometricDirs collection in memory. Whatever a start-up is to find
 * has to be on disk before start() is called, because the list is read there; a list written after
 * start() plays a change made underneath a running collection. The isoDir and listOf helpers build
 * the XML both as input and as the expected result, so the list is compared byte for byte. Failing
 * calls are then followed by checks of what must have stayed: the count, the list or the folder.
 */
#include "kestrium/IsometricDirs.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/FileLock.h"
#include "repository/RepositoryFixture.h"
#include "support/TestInstall.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrium {
namespace {

using test::expectComError;
using test::readBytes;
using test::TestInstall;
using test::writeBytes;

using test::objectError;
// The exact bytes of a list made by a start-up, CR LF line ends included. Tests also write it over
// a list to play one that is valid but has no entries.
constexpr const char* kEmptyList = "<TALVORIN-ISODIRLIST>\r\n</TALVORIN-ISODIRLIST>\r\n";

// Name and path go in unescaped, so callers must pass text without XML markup characters such as &
// or <.
std::string isoDir(const std::string& name, const std::string& path) {
    return "<ISODIR><NAME>" + name + "</NAME><PATH>" + path + "</PATH></ISODIR>";
}

// Puts no white space between the entries. Comparing a saved list with this text therefore also
// demands that saving adds no indentation or line breaks of its own.
std::string listOf(const std::string& entries) {
    return "<TALVORIN-ISODIRLIST>" + entries + "</TALVORIN-ISODIRLIST>";
}

// Compares the whole description, and takes the source to be Kestrium.IsometricDirs. Errors from a
// start-up carry the source Kestrium, and messages ending in parser text can be matched by their
// beginning only, so such tests call expectComError themselves.
void expectError(const std::function<void()>& action, int32_t number, const std::string& description) {
    auto error = expectComError(action);
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.source(), "Kestrium.IsometricDirs");
    EXPECT_EQ(error.description(), description);
}

// The constructor writes the catalogue but creates no Kestrium, which leaves each test free to
// prepare or spoil files before it calls start().
class IsometricDirsTest : public ::testing::Test {
protected:
    IsometricDirsTest() { install.writeCatalogue(); }

    std::string listFile() const { return install.appDataFolder() + "/IsoDirList.xml"; }
    // Makes the folder as well as returning its path, and may be called again for one that exists.
    // A test that needs a path with no folder behind it uses install.dir() directly.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(install.dir() / name);
        return install.dir() / name;
    }
    void writeList(const std::string& text) const { writeBytes(listFile(), text); }

    // The new Kestrium is built before the assignment releases the one root held, so a test that
    // wants the old one gone first must reset root itself. If building throws, root keeps its
    // former value.
    std::shared_ptr<IsometricDirs> start() {
        root = std::make_shared<Kestrium>();
        return root->IsometricDirs();
    }

    // Keeps the order of the enumeration, so comparing the result checks the order of the members
    // as well as which ones there are.
    std::vector<std::string> names(const IsometricDirs& dirs) const {
        std::vector<std::string> result;
        for (const auto& dir : dirs.NewEnum()) result.push_back(dir->Name());
        return result;
    }

    // Declared before root so that it is destroyed after it: the Kestrium object goes while the
    // installation it works on is still there.
    TestInstall install;
    std::shared_ptr<Kestrium> root;
};

// ---- Reading the list ----

TEST_F(IsometricDirsTest, MissingListIsCreatedAsTwoTextLines) {
    auto dirs = start();
    EXPECT_EQ(dirs->Count(), 0);
    EXPECT_EQ(readBytes(listFile()), kEmptyList);
}

// A start-up that finds no list while another holds the list's lock (a host making it at the same
// moment) waits for the lock and reads the list that was made, instead of making one of its own.
TEST_F(IsometricDirsTest, AStartUpThatFindsNoListReadsTheOneAnotherIsMaking) {
    const std::string plant = folder("plant");
    const std::string made = listOf(isoDir("Plant", plant));
    // The maker locks and writes the list before any start-up has run, so the folder for it is
    // made here.
    std::filesystem::create_directories(install.appDataFolder());
    std::promise<void> locked;
    std::thread maker([&] {
        const FileLock lock(listFile());
        locked.set_value();
        // Time for the start-up to find no list and reach the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Written while the lock is still held; the lock goes at the end of the lambda, so whoever
        // waits for it finds a complete list. Should the start-up be slower than the pause, it
        // simply finds this list and the checks hold just the same.
        writeBytes(listFile(), made);
    });
    // Without this wait the start-up could get to the lock before the maker thread and make an
    // empty list of its own.
    locked.get_future().wait();
    auto dirs = start();
    maker.join();
    EXPECT_EQ(names(*dirs), std::vector<std::string>{"Plant"});
    EXPECT_EQ(readBytes(listFile()), made);
}

// Of the seven entries, the first, fifth and seventh become members. The PLANT entry points to a
// usable folder, so its name alone rules it out, and being skipped it does not reserve that path:
// the last entry still gets it.
TEST_F(IsometricDirsTest, ReadSkipsUnusableEntriesAndLeavesThemInTheFile) {
    const std::string plant = folder("plant");
    const std::string unnamed = folder("unnamed");
    const std::string other = folder("other");
    const std::string text = listOf(isoDir("Plant", plant) +                       // used
                                    "<ISODIR></ISODIR>" +                          // neither name nor path
                                    isoDir("Gone", install.dir() / "gone") +       // no folder
                                    isoDir("PLANT", other) +                       // name taken, in any case
                                    "<ISODIR><PATH>" + unnamed + "</PATH></ISODIR>" +  // no NAME: name ""
                                    isoDir("Dotted", other + "/../other") +        // not a normal folder path
                                    isoDir("Other", other + "/"));                 // used, path normalised
    writeList(text);
    auto dirs = start();
    EXPECT_EQ(names(*dirs), (std::vector<std::string>{"Plant", "", "Other"}));
    // Positions count the members, not the entries in the file: Other is the seventh entry but
    // member 3. Its path has lost the trailing slash, while the file keeps it.
    EXPECT_EQ(dirs->Item(3)->Path(), other);
    EXPECT_EQ(readBytes(listFile()), text);
}

TEST_F(IsometricDirsTest, ListThatCannotBeParsedStopsTheStartUpWithTheParsersReason) {
    const std::string text = "<TALVORIN-ISODIRLIST>\n<ISODIR><NAME>A</NAME></ISODIR\n</TALVORIN-ISODIRLIST>";
    writeList(text);
    // The same parser supplies the expected reason and source text, so the test fixes how the
    // message is put together and not the parser's wording. The two checks for emptiness keep the
    // comparison from passing with those parts blank.
    xml::ParseError expected;
    ASSERT_FALSE(xml::Document().load(listFile(), &expected));
    ASSERT_FALSE(expected.reason.empty());
    ASSERT_FALSE(expected.sourceText.empty());

    auto error = expectComError([&] { start(); });
    EXPECT_EQ(error.number(), objectError(22145));
    EXPECT_EQ(error.source(), "Kestrium");
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nError parsing IsoDirList.xml file\r\n" +
                                       expected.reason + "\r\n" + expected.sourceText);
}

// A listed folder that is missing is merely skipped, but one whose project list is broken ends the
// start-up. The project here has no Directory attribute, and each level puts its own line before
// that reason.
TEST_F(IsometricDirsTest, DirectoryThatCannotBeBuiltStopsTheStartUp) {
    const std::string plant = folder("plant");
    writeBytes(plant + "/ProjectList.xml", "<TALVORIN-PROJECTLIST><PROJECT Name=\"A\"/></TALVORIN-PROJECTLIST>");
    writeList(listOf(isoDir("Plant", plant)));
    auto error = expectComError([&] { start(); });
    EXPECT_EQ(error.number(), objectError(22145));
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nIsometric Directory corrupted\r\n"
                                   "Error parsing ProjectList.xml file\r\nDirectory not set");
}

// Anything but a file under the list's name stops the start-up with the list's error; nothing is
// created in its place.
TEST_F(IsometricDirsTest, ListThatIsNotAFileStopsTheStartUp) {
    std::filesystem::create_directories(install.appDataFolder());
    for (const auto& c : test::notAFileKinds()) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round put there, even a directory; in the first round there is
        // nothing to remove, which is no error.
        std::filesystem::remove_all(listFile());
        c.make(listFile());
        auto error = expectComError([&] { start(); });
        EXPECT_EQ(error.number(), objectError(22145));
        EXPECT_EQ(error.description(), "Error creating Kestrium\r\nError parsing IsoDirList.xml file\r\n[" + listFile() +
                                           "]\r\nThe list file is " + c.what + ", not a file");
        EXPECT_FALSE(std::filesystem::is_regular_file(listFile()));
    }
}

// A start-up that finds no list but the pending file of a replace cut short (a client that removed
// the list, then died before its rename) puts that in place, saying so, before it would make a list
// afresh: no directory is lost.
TEST_F(IsometricDirsTest, AListWhoseReplaceWasCutShortIsPutInPlaceBeforeAnyListIsMadeAfresh) {
    const std::string cut = listOf(isoDir("Plant", folder("plant")));
    writeBytes(listFile() + ".new", cut);
    auto dirs = start();
    EXPECT_EQ(names(*dirs), std::vector<std::string>{"Plant"});
    EXPECT_EQ(readBytes(listFile()), cut);
    EXPECT_FALSE(std::filesystem::exists(listFile() + ".new"));
    const auto warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    // Finding the text at position 0 means that the warning begins with it; what follows the name
    // of the pending file is left open.
    EXPECT_EQ(warnings[0].rfind(listFile() + " was missing, and the new content an interrupted change left for it, " + listFile() + ".new", 0), 0u) << warnings[0];
}

// ---- Adding ----

TEST_F(IsometricDirsTest, AddOfANewFolderCreatesItWithAnEmptyProjectList) {
    auto dirs = start();
    // Not made with folder(), so that Add has to create the folder itself.
    const std::string plant = install.dir() / "plant";
    auto dir = dirs->Add(plant, "Plant");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->Name(), "Plant");
    EXPECT_EQ(dir->Path(), plant);
    EXPECT_TRUE(std::filesystem::is_directory(plant));
    EXPECT_EQ(readBytes(plant + "/ProjectList.xml"), "<TALVORIN-PROJECTLIST/>");
    // The list made at start-up had line breaks inside its root element; after the first entry is
    // added they are gone.
    EXPECT_EQ(readBytes(listFile()), listOf(isoDir("Plant", plant)));
    EXPECT_EQ(dirs->Item("plant"), dir);
}

// The XML comment stands for content the collection has no use for: adding an entry must carry it
// over and put the new entry last.
TEST_F(IsometricDirsTest, AddAppendsAfterEntriesOthersWrote) {
    const std::string plant = folder("plant");
    const std::string yard = folder("yard");
    writeList(listOf("<!-- kept -->" + isoDir("Plant", plant)));
    auto dirs = start();
    dirs->Add(yard, "Yard");
    EXPECT_EQ(readBytes(listFile()), listOf("<!-- kept -->" + isoDir("Plant", plant) + isoDir("Yard", yard)));
}

TEST_F(IsometricDirsTest, AddOfAnExistingFolderKeepsItsProjectList) {
    const std::string plant = folder("plant");
    const std::string projects = "<TALVORIN-PROJECTLIST><PROJECT Name=\"P1\" Directory=\"P1\"/></TALVORIN-PROJECTLIST>";
    writeBytes(plant + "/ProjectList.xml", projects);
    std::filesystem::create_directories(plant + "/P1");
    auto dirs = start();
    auto dir = dirs->Add(plant, "Plant");
    // The count shows that Add reads the project list it finds, besides leaving its bytes alone.
    EXPECT_EQ(dir->Projects()->Count(), 1);
    EXPECT_EQ(readBytes(plant + "/ProjectList.xml"), projects);
}

TEST_F(IsometricDirsTest, AddWithoutNameUsesTheNormalisedPath) {
    auto dirs = start();
    const std::string plant = folder("plant");
    // The leading blank and both trailing slashes are dropped, and the cleaned path then serves as
    // the name too.
    auto dir = dirs->Add(" " + plant + "//", "");
    EXPECT_EQ(dir->Name(), plant);
    EXPECT_EQ(dir->Path(), plant);
}

TEST_F(IsometricDirsTest, AddOfTheSameNameAndPathReturnsTheMemberAndWritesNothing) {
    auto dirs = start();
    const std::string plant = folder("plant");
    auto first = dirs->Add(plant, "Plant");
    const std::string before = readBytes(listFile());
    // The trailing slash is normalised away before the comparison, so this counts as the same
    // path, and the existing member comes back instead of an error.
    EXPECT_EQ(dirs->Add(plant + "/", "Plant"), first);
    EXPECT_EQ(dirs->Count(), 1);
    EXPECT_EQ(readBytes(listFile()), before);
}

TEST_F(IsometricDirsTest, AddRefusesNamesAndPathsAlreadyListed) {
    auto dirs = start();
    const std::string plant = folder("plant");
    dirs->Add(plant, "Plant");
    const std::string before = readBytes(listFile());
    const std::string nameTaken =
        "Isometric Directory with this Name already exists in Isometric Directories Collection";
    const std::string pathTaken =
        "Isometric Directory with this Path already exists in Isometric Directories Collection";
    expectError([&] { dirs->Add(install.dir() / "elsewhere", "Plant"); }, objectError(22046), nameTaken);
    expectError([&] { dirs->Add(plant, "Yard"); }, objectError(22045), pathTaken);
    // A name that differs only in letter case cannot be a second key.
    expectError([&] { dirs->Add(install.dir() / "elsewhere", "PLANT"); }, objectError(22046), nameTaken);
    // Both refusals for a taken name come before the folder is made, so nothing is left to clean
    // up.
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "elsewhere"));
    EXPECT_EQ(dirs->Count(), 1);
    EXPECT_EQ(readBytes(listFile()), before);
}

TEST_F(IsometricDirsTest, AddRefusesPathsThatAreNotValidFolderPaths) {
    auto dirs = start();
    // Has to exist so that "plant/../plant" is refused for its form and not because the folder is
    // missing. The path under "missing" fails for another reason: its parent does not exist, and
    // Add creates just the last level.
    folder("plant");
    for (const std::string& path : {std::string("relative/plant"), install.dir() / "missing/plant",
                                    install.dir() / "plant/../plant", std::string("/"), std::string()})
        expectError([&] { dirs->Add(path, "X"); }, objectError(22040),
                    "Path to Isometric Directory invalid or inaccessible");
    EXPECT_EQ(readBytes(listFile()), kEmptyList);
}

TEST_F(IsometricDirsTest, AddAndRemoveNeedAWritableList) {
    auto dirs = start();
    dirs->Add(folder("plant"), "Plant");
    fs::setReadOnly(listFile(), true);
    EXPECT_FALSE(dirs->ChangeIsoDirList());
    // This number is compared as it stands, without objectError, unlike those for a bad name, path
    // or index.
    expectError([&] { dirs->Add(folder("yard"), "Yard"); }, 22047, "No write access to IsoDirList.xml file");
    expectError([&] { dirs->Remove("Plant"); }, 22047, "No write access to IsoDirList.xml file");
    EXPECT_EQ(dirs->Count(), 1);
    // Write access is settled before anything is deleted; otherwise the folder would be gone while
    // the list still named it.
    EXPECT_TRUE(std::filesystem::exists(install.dir() / "plant"));
}

TEST_F(IsometricDirsTest, NewFolderWhoseProjectListCannotBeWrittenStaysAdded) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a folder that stays writable while its new files are read-only";
    auto dirs = start();
    // With this mask a new folder gets at most mode 0555 and a new file at most 0444. Root can
    // still create files in such a folder, which an ordinary user could not, hence the skip above.
    // The mask applies to the whole process, so it is put back before the checks.
    const mode_t old = ::umask(0222);
    auto error = expectComError([&] { dirs->Add(install.dir() / "plant", "Plant"); });
    ::umask(old);
    EXPECT_EQ(error.number(), 22059);
    EXPECT_EQ(error.source(), "Kestrium.IsometricDirs");
    EXPECT_EQ(error.description(), "No write access to ProjectList.xml file");
    // The entry was already in IsoDirList.xml when the project list failed, so the error reaches
    // the caller but member and entry both remain.
    EXPECT_EQ(dirs->Count(), 1);
    EXPECT_EQ(readBytes(listFile()), listOf(isoDir("Plant", install.dir() / "plant")));
}

// The old list stays whole: a list that cannot be loaded is not replaced by one holding only the
// new entry.
TEST_F(IsometricDirsTest, EntryThatCannotBeWrittenLeavesTheListAndTheCollectionAsTheyWere) {
    auto dirs = start();
    dirs->Add(folder("plant"), "Plant");
    // Spoiled after the start-up, which would otherwise fail itself, so that the collection holds
    // one good member when Add comes to write.
    writeList("not xml");
    const std::string yard = install.dir() / "yard";
    auto error = expectComError([&] { dirs->Add(yard, "Yard"); });
    EXPECT_EQ(error.number(), objectError(22048));
    const std::string says = "Error writing IsoDirList.xml file\r\n[" + listFile() + "]\r\nError parsing IsoDirList.xml file\r\n";
    EXPECT_EQ(error.description().substr(0, says.size()), says);
    EXPECT_EQ(readBytes(listFile()), "not xml");
    EXPECT_EQ(dirs->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(yard)) << "the folder made for it goes again";
}

// ---- Removing ----

TEST_F(IsometricDirsTest, RemoveByNameDeletesEntryFolderAndMember) {
    auto dirs = start();
    const std::string plant = folder("plant");
    const std::string yard = folder("yard");
    const std::string dock = folder("dock");
    dirs->Add(plant, "Plant");
    dirs->Add(yard, "Yard");
    dirs->Add(dock, "Dock");
    // A file in a subfolder, so that removing the directory has to take a whole tree and not just
    // an empty folder.
    writeBytes(yard + "/P1/file.txt", "x");
    dirs->Remove("YARD");
    EXPECT_EQ(names(*dirs), (std::vector<std::string>{"Plant", "Dock"}));
    EXPECT_FALSE(std::filesystem::exists(yard));
    EXPECT_EQ(readBytes(listFile()), listOf(isoDir("Plant", plant) + isoDir("Dock", dock)));
}

TEST_F(IsometricDirsTest, RemoveByPosition) {
    auto dirs = start();
    const std::string plant = folder("plant");
    const std::string yard = folder("yard");
    dirs->Add(plant, "Plant");
    dirs->Add(yard, "Yard");
    // Positions start at 1, so this removes Plant, and Yard moves up to take its place.
    dirs->Remove(Variant(int32_t{1}));
    EXPECT_EQ(names(*dirs), (std::vector<std::string>{"Yard"}));
    EXPECT_FALSE(std::filesystem::exists(plant));
    EXPECT_EQ(readBytes(listFile()), listOf(isoDir("Yard", yard)));
}

TEST_F(IsometricDirsTest, RemoveOfADirectoryMissingFromTheFileStillDeletesFolderAndMember) {
    auto dirs = start();
    const std::string plant = folder("plant");
    dirs->Add(plant, "Plant");
    // Takes the entry away behind the collection's back. Remove then finds nothing to delete in
    // the list, leaves its bytes as they are and carries on with the folder and the member.
    writeList(kEmptyList);
    dirs->Remove("Plant");
    EXPECT_EQ(dirs->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(plant));
    EXPECT_EQ(readBytes(listFile()), kEmptyList);
}

// A list that cannot be read is no list without the directory's entry: the folder is kept, as the
// list still names it, and the caller hears why.
TEST_F(IsometricDirsTest, RemoveWhenTheListCannotBeReadKeepsTheFolder) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string reason;
    };
    const Case cases[] = {
        {"not xml", [&] { writeList("not xml"); }, "Error parsing IsoDirList.xml file\r\n"},
        {"unreadable",
         [&] {
             // The link can be opened, but a read from its start fails with EIO because nothing is
             // mapped at address 0. That holds for root as well, whom file permissions would not
             // stop.
             std::filesystem::remove(listFile());
             std::filesystem::create_symlink("/proc/self/mem", listFile());
         },
         "Error parsing IsoDirList.xml file\r\nPath/File access error: " + listFile() + " " + test::lastingErrorText(EIO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        test::resetApartment();
        // Each round needs a fresh list, since the previous one left its spoiled file here and a
        // start-up would stop at it.
        std::filesystem::remove(listFile());
        auto dirs = start();
        const std::string plant = folder("plant");
        const std::string yard = folder("yard");
        dirs->Add(plant, "Plant");
        dirs->Add(yard, "Yard");
        c.spoil();
        const ComError byPosition = expectComError([&] { dirs->Remove(Variant(int32_t{1})); });
        EXPECT_EQ(byPosition.number(), 22049);
        EXPECT_EQ(byPosition.description().substr(0, c.reason.size()), c.reason);
        EXPECT_EQ(dirs->Count(), 2);
        // The two ways of removing differ on failure. By position both members stay and the error
        // is 22049; by name the error is objectError(22044) and Yard leaves the collection,
        // although its folder stays on disk.
        const ComError byName = expectComError([&] { dirs->Remove("Yard"); });
        EXPECT_EQ(byName.number(), objectError(22044));
        const std::string says = "Error Removing Isometric Directory, probably a sharing violation. Delete using "
                                 "Explorer\r\n[" + listFile() + "]\r\n" + c.reason;
        EXPECT_EQ(byName.description().substr(0, says.size()), says);
        EXPECT_EQ(names(*dirs), (std::vector<std::string>{"Plant"}));
        EXPECT_TRUE(std::filesystem::exists(plant));
        EXPECT_TRUE(std::filesystem::exists(yard));
        std::filesystem::remove_all(plant);
        std::filesystem::remove_all(yard);
    }
}

TEST_F(IsometricDirsTest, RemoveWithABadIndexChangesNothing) {
    auto dirs = start();
    dirs->Add(folder("plant"), "Plant");
    const std::string before = readBytes(listFile());
    // With one member the valid positions run from 1 to 1, so 0 and 2 lie just outside on either
    // side; the others are an unknown name and an empty Variant.
    for (const Variant& index : {Variant(int32_t{0}), Variant(int32_t{2}), Variant("Yard"), Variant()})
        expectError([&] { dirs->Remove(index); }, objectError(22030), "Invalid index in Remove method of collection");
    EXPECT_EQ(dirs->Count(), 1);
    EXPECT_EQ(readBytes(listFile()), before);
}

// ---- Looking up ----

TEST_F(IsometricDirsTest, ItemByNameOrPosition) {
    auto dirs = start();
    auto plant = dirs->Add(folder("plant"), "Plant");
    auto yard = dirs->Add(folder("yard"), "Yard");
    EXPECT_EQ(dirs->Item("yard"), yard);
    EXPECT_EQ(dirs->Item(Variant(int32_t{1})), plant);
    // A position may also come as a floating-point number: 2.0 finds the second member.
    EXPECT_EQ(dirs->Item(Variant(2.0)), yard);
    // Calling by method name has to reach the same object as the direct call, with the same
    // disregard for letter case.
    EXPECT_EQ(dirs->invoke("Item", {Variant("PLANT")}).as<IsometricDir>(), plant);
    for (const Variant& index : {Variant(int32_t{0}), Variant(int32_t{3}), Variant("Dock"), Variant::null()})
        expectError([&] { dirs->Item(index); }, objectError(22031), "Invalid index in Item method of collection");
}

TEST_F(IsometricDirsTest, StartUpReadsTheWholeTree) {
    const std::string plant = folder("plant");
    writeBytes(plant + "/ProjectList.xml",
               "<TALVORIN-PROJECTLIST><PROJECT Name=\"P1\" Directory=\"p1\"/><PROJECT Name=\"P2\" "
               "Directory=\"p2\"/></TALVORIN-PROJECTLIST>");
    // p2 is deliberately not created: a listed project without a folder still counts as a project,
    // whereas an isometric directory without one is skipped.
    std::filesystem::create_directories(plant + "/p1");
    writeList(listOf(isoDir("Plant", plant)));
    auto dir = start()->Item("Plant");
    auto projects = dir->Projects();
    ASSERT_EQ(projects->Count(), 2);
    // The link back to the parent gives the very object that the collection handed out, not a
    // second one for the same folder.
    EXPECT_EQ(projects->ParentIsoDirectory(), dir);
    EXPECT_EQ(projects->Item(Variant(int32_t{2}))->Path(), plant + "/p2");
    EXPECT_TRUE(dir->ChangeProjectList());
}

}  // namespace
}  // namespace kestrium
