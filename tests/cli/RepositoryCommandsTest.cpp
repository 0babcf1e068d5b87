// The directory and project commands of the command-line host, run as a new user would run them:
// the built program against a whole installation in a temporary folder.
#include "cli/HostRunner.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FaultPoint.h"
#include "support/TestInstall.h"

#include <cerrno>
#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::TestInstall;
using test::writeBytes;

using Result = TestInstall::HostRun;

// Each test gets a fixture of its own, so it starts with a new installation that holds a catalogue
// and no isometric directory. Within one test the runs build on each other through what they leave
// on disk: a directory added by one command is what the next one lists, changes or removes. Most
// tests check both the printed text and the files.
class RepositoryCommandsTest : public ::testing::Test {
protected:
    // The install member is built before this body runs, so the catalogue has a folder to go into.
    // No extra SQL is passed, since no test here depends on a particular setting's rules.
    RepositoryCommandsTest() { install.writeCatalogue(); }

    Result run(const std::vector<std::string>& arguments) const { return test::runCommand(arguments); }

    // Only names the path. A test that needs the folder creates it first.
    std::string iso() const { return install.dir() / "iso"; }

    TestInstall install;
};

TEST_F(RepositoryCommandsTest, NewUserAddsListsAndRemovesADirectory) {
    Result empty = run({"dirs"});
    // Having no directories is not a failure: the hint goes to standard output and the status
    // stays 0.
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "No isometric directories yet. Add one with: kestrium dirs add NAME PATH\n");

    // Only the parent folder is made here. The add command itself creates "plant" and puts a
    // project list in it.
    std::filesystem::create_directories(iso());
    Result added = run({"dirs", "add", "Plant", iso() + "/plant"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "Isometric directory Plant: " + iso() + "/plant\n");
    EXPECT_TRUE(std::filesystem::exists(iso() + "/plant/ProjectList.xml"));

    Result listed = run({"dirs"});
    // The name column is as wide as its longest entry plus a gap of two: "Plant" has 5 letters, so
    // "Name" is followed by 3 spaces and "Plant" by 2.
    EXPECT_EQ(listed.out, "Name   Path\nPlant  " + iso() + "/plant\n");

    // The name is found whatever its case, and the message repeats the spelling typed, "plant",
    // not the stored "Plant". Removing a directory also deletes its folder on disk.
    Result removed = run({"dirs", "remove", "plant"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "Removed isometric directory plant\nDeleted its folder " + iso() + "/plant\n");
    EXPECT_FALSE(std::filesystem::exists(iso() + "/plant"));
}

// Only "dirs add" starts a directory list: any other command, given where no list is yet (a first
// try without the right --appdata, say), finds no directory and leaves nothing behind.
TEST_F(RepositoryCommandsTest, OnlyAddingADirectoryStartsTheDirectoryList) {
    namespace stdfs = std::filesystem;
    // Neither "fresh" nor "base" exists, so checking for the outer folder alone is enough to catch
    // a command that creates any part of this path.
    const std::string fresh = install.dir() / "fresh/base";
    const std::string list = fresh + "/Application Data/Morvane/IsoDirList.xml";
    const std::vector<std::vector<std::string>> readOnly = {
        {"dirs"},
        {"info"},
        {"projects", "Sample"},
        {"styles", "Sample/Refinery"},
        {"get", "Sample/Refinery/Standard", "Drawing.Controls.IsoScale"},
        {"validate", "Drawing.Controls.IsoScale", "5"},
    };
    for (const auto& words : readOnly) {
        std::vector<std::string> arguments{"--appdata", fresh};
        arguments.insert(arguments.end(), words.begin(), words.end());
        // The result is dropped on purpose: some of these commands name a directory that does not
        // exist, and what counts here is only what they leave on disk.
        run(arguments);
        EXPECT_FALSE(stdfs::exists(install.dir() / "fresh")) << words[0];
    }
    // Without --appdata the list lies under $ALLUSERSPROFILE, which exists and stays as it was.
    EXPECT_EQ(run({"dirs"}).status, 0);
    EXPECT_TRUE(stdfs::exists(install.appDataBase()));
    // The base folder belongs to the installation, so the sign of a list having been started is
    // the "Application Data" folder beneath it.
    EXPECT_FALSE(stdfs::exists(install.appDataBase() + "/Application Data"));

    // The first directory added starts the list, which every later command reads as it is.
    stdfs::create_directories(iso());
    Result added = run({"--appdata", fresh, "dirs", "add", "Plant", iso()});
    // Stops the test on failure, because the lines below read the list file that this command has
    // to write.
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string kept = readBytes(list);
    EXPECT_NE(kept.find("<NAME>Plant</NAME>"), std::string::npos) << kept;
    Result listed = run({"--appdata", fresh, "dirs"});
    EXPECT_EQ(listed.out, "Name   Path\nPlant  " + iso() + "\n");
    // Comparing bytes shows that listing does not rewrite the file, not even with equal content in
    // another layout.
    EXPECT_EQ(readBytes(list), kept);

    // A list emptied by removing its last directory is the user's, and stays.
    ASSERT_EQ(run({"--appdata", fresh, "dirs", "remove", "Plant"}).status, 0);
    EXPECT_EQ(run({"--appdata", fresh, "dirs"}).status, 0);
    EXPECT_TRUE(stdfs::exists(list));
}

TEST_F(RepositoryCommandsTest, ProjectsAreListedWithAccessAndLock) {
    std::filesystem::create_directories(iso());
    ASSERT_EQ(run({"dirs", "add", "Plant", iso()}).status, 0);
    // Replaces the list that "dirs add" left, so that the two projects and their order are known.
    writeBytes(iso() + "/ProjectList.xml",
               "<TALVORIN-PROJECTLIST><PROJECT Name=\"Refinery\" Directory=\"ref\"/>"
               "<PROJECT Name=\"Dock\" Directory=\"dock\"/></TALVORIN-PROJECTLIST>");
    // The data file is named after the project, "Refinery", but lies in the project's folder,
    // "ref".
    writeBytes(iso() + "/ref/Refinery_Data.xml",
               "<PROJECT-DATA><ProjectAccess AccessRights=\"ReadOnly\" LockedBy=\"ann\"/></PROJECT-DATA>");
    // Dock has a folder but no data file. It is still listed, with access "Write" and nobody
    // holding the lock.
    std::filesystem::create_directories(iso() + "/dock");

    Result listed = run({"projects", "Plant"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The longest path is iso() plus "/dock", 5 characters more, and "Folder" has 6 letters, hence
    // the padding of size + 5 - 6. If iso() has 20 characters the column is 25 wide and the
    // heading gets 19 spaces, then the gap of two. "/ref" is one shorter than "/dock" and so has
    // three spaces after it. A row without a lock ends right after its access, with no trailing
    // spaces.
    EXPECT_EQ(listed.out, "Name      Folder" + std::string(iso().size() + 5 - 6, ' ') + "  Access    Locked by\n"
                          "Refinery  " + iso() + "/ref   ReadOnly  ann\n"
                          "Dock      " + iso() + "/dock  Write\n");
}

TEST_F(RepositoryCommandsTest, ProjectsAreAddedCopiedAndRemoved) {
    std::filesystem::create_directories(iso());
    ASSERT_EQ(run({"dirs", "add", "Plant", iso()}).status, 0);

    Result added = run({"projects", "add", "Plant", "Job One", "job1"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "Project Job One: " + iso() + "/job1\n");

    // A copy takes one new word, which becomes both the project's name and its folder. The
    // directory and the source project are again matched without regard to case.
    Result copied = run({"projects", "copy", "plant", "job one", "job2"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.out, "Project job2: " + iso() + "/job2\n");
    EXPECT_TRUE(std::filesystem::is_directory(iso() + "/job2"));

    Result removed = run({"projects", "remove", "Plant", "Job One"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(std::filesystem::exists(iso() + "/job1"));
    // The whole file is compared, so the removed project must be gone from the list as well as
    // from disk, and the copy must stand by itself under its own folder.
    EXPECT_EQ(readBytes(iso() + "/ProjectList.xml"),
              "<TALVORIN-PROJECTLIST><PROJECT Name=\"job2\" Directory=\"job2\"/></TALVORIN-PROJECTLIST>");
}

// A list saved where its folder cannot be synced after the rename (a file system that offers no
// such sync, or one that fails it) holds the change all the same, and the command says, as every
// other change says it, that the change may not survive a power cut.
TEST_F(RepositoryCommandsTest, AListSaveWhoseFolderCannotBeSyncedWarns) {
    std::filesystem::create_directories(iso());
    ASSERT_EQ(run({"dirs", "add", "Plant", iso()}).status, 0);
    for (const int refusal : {EINVAL, EIO}) {
        SCOPED_TRACE(refusal);
        // The error number makes the name differ in each pass. With one fixed name the second pass
        // would be refused as a duplicate and would not reach the warning.
        const std::string name = "job" + std::to_string(refusal);
        // Only the sync of the directory folder itself fails, with the error number of this pass.
        // For other steps and paths the hook returns 0 and they go ahead, so the list is still
        // written and renamed.
        FaultPoint::setHook([&](Step step, const std::string& path) { return step == Step::Sync && path == iso() ? refusal : 0; });
        Result added = run({"projects", "add", "Plant", name, name});
        // The hook is cleared straight after the run: it refers to this pass's variables, and left
        // in place it would also act on later file work.
        FaultPoint::setHook({});
        EXPECT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(added.err, "Warning: The change may not survive a power cut: " +
                                 fs::fileError(refusal, iso()).description() + "\n");
        EXPECT_NE(readBytes(iso() + "/ProjectList.xml").find("Name=\"" + name + "\""), std::string::npos);
    }
}

// A project list that is a folder is the directory's list gone wrong, not an empty directory: the
// command fails and says so.
TEST_F(RepositoryCommandsTest, ProjectListThatIsAFolderFailsTheCommand) {
    std::filesystem::create_directories(iso());
    ASSERT_EQ(run({"dirs", "add", "Plant", iso()}).status, 0);
    // The file written by "dirs add" has to go first, as a folder cannot be created under a name
    // that a file holds.
    std::filesystem::remove(iso() + "/ProjectList.xml");
    std::filesystem::create_directories(iso() + "/ProjectList.xml");
    Result listed = run({"projects", "Plant"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_NE(listed.err.find("Error parsing ProjectList.xml file[" + iso() + "/ProjectList.xml]\nThe list file is a "
                              "folder, not a file"),
              std::string::npos)
        << listed.err;
}

TEST_F(RepositoryCommandsTest, FailuresAreReportedOnStandardErrorWithTheirNumber) {
    std::filesystem::create_directories(iso());
    ASSERT_EQ(run({"dirs", "add", "Plant", iso()}).status, 0);
    // This project is there for the duplicate case below: "JOB" collides with "Job" because names
    // are compared without case.
    ASSERT_EQ(run({"projects", "add", "Plant", "Job", "job"}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // Each text is matched in full: a line with the number and the source that raised it, then the
    // message and its details. Unknown directories and unknown projects share 0x8004560F, so only
    // the wording tells them apart. "../out" and "/abs/path/out" are refused for the folder,
    // "Slash/Name" for the name although its folder "slashname" would do.
    const Case cases[] = {
        {{"projects", "Yard"},
         "Error 0x8004560F (Kestrium.Host)\nNo isometric directory is named \"Yard\" in the directory list " +
             install.appDataFolder() + "/IsoDirList.xml; \"kestrium dirs\" lists them, and --appdata names another "
             "application-data folder.\n"},
        {{"projects", "add", "Plant", "JOB", "other"},
         "Error 0x80045625 (Kestrium.Host)\nCannot use duplicate name for projects\nA project named \"JOB\" is already in "
         "Plant\n"},
        {{"projects", "add", "Plant", "Out", "../out"},
         "Error 0x80045628 (Kestrium.Projects)\nNo '\\' allowed in project directory name. Do not supply the full "
         "path\nThe folder name given is \"../out\"; a project's folder lies one level inside the directory, so its "
         "name holds neither \"/\" nor \"\\\" and is not \".\" or \"..\".\n"},
        {{"projects", "add", "Plant", "Out", "/abs/path/out"},
         "Error 0x80045628 (Kestrium.Projects)\nNo '\\' allowed in project directory name. Do not supply the full "
         "path\nThe folder name given is \"/abs/path/out\"; a project's folder lies one level inside the directory, "
         "so its name holds neither \"/\" nor \"\\\" and is not \".\" or \"..\".\n"},
        {{"projects", "add", "Plant", "Slash/Name", "slashname"},
         "Error 0x80045623 (Kestrium.Project)\nPath to Project invalid or inaccessible\n[" + iso() +
             "/slashname]\nThe project name \"Slash/Name\" is not one folder name: the name also names the "
             "project's data file (NAME_Data.xml) in its folder, so it holds no \"/\", \"\\\" or control character "
             "and is not \".\" or \"..\".\n"},
        {{"projects", "remove", "Plant", "Nope"},
         "Error 0x8004560F (Kestrium.Host)\nNo project is named \"Nope\" in "
         "Plant; \"kestrium projects Plant\" lists them.\n"},
        {{"dirs", "remove", "Yard"},
         "Error 0x8004560F (Kestrium.Host)\nNo isometric directory is named \"Yard\" in the directory list " +
             install.appDataFolder() + "/IsoDirList.xml; \"kestrium dirs\" lists them, and --appdata names another "
             "application-data folder.\n"},
    };
    // The cases run one after another on the same installation, so a refused command that still
    // changed the lists could upset a later case. The second word labels a failure, so each case
    // needs at least two.
    for (const auto& c : cases) {
        Result result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        EXPECT_EQ(result.out, "") << c.arguments[1];
        EXPECT_EQ(result.err, c.err) << c.arguments[1];
    }
}

}  // namespace
}  // namespace kestrium
