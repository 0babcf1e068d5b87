// What the host's commands make of what an interrupted change left in a style folder, or of what
// someone planted there to look like it: the journal, staged files, the lock file. Reading commands
// read the style and warn; commands that would change it refuse, naming the journal and why; and
// nothing outside the batch's own names ever changes: not the style file, not another style's
// folder, not a sentinel outside the isometric directory. What another user left is acted on only
// where that user could have made the change himself. A copy killed at any step leaves nothing of
// itself in its staging folder once the next copy ran.
#include "cli/HostRunner.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/BatchJournal.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileLock.h"

#include <csignal>
#include <thread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

constexpr const char* kStylePath = "Plant/Refinery/Standard";
using test::kMinimalSupplementary;

std::string styleText(const std::string& state) {
    return "<STYLE StyleState=\"" + state + "\" StyleType=\"SPOOL\" ExportBehaviour=\"EXPORT WHEN CHANGED\">" +
           kMinimalSupplementary + "</STYLE>";
}

using test::journalContent;
using test::journalPut;

// The user who plants, and the user whose commands meet what was planted, where the tests run as
// root and can be both.
constexpr uid_t kPlanter = 65533;
constexpr uid_t kVictim = 65534;

class InterruptedChangeTest : public ::testing::Test {
protected:
    InterruptedChangeTest() {
        install.writeCatalogue("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
                               "('Style.PositionedText', 'POSITIONED-TEXT', 0);");
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/><STYLE Name="Other"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(iso() + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(file("Standard.xml"), styleText("2"));
        writeBytes(iso() + "/ref/Other/Other.xml", styleText("0"));
        writeBytes(outside() + "/sentinel.txt", "outside\r\n");
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string outside() const { return install.dir() / "outside"; }
    std::string folder() const { return iso() + "/ref/Standard"; }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    std::string journal() const { return file(".kestrium/journal"); }
    std::string staged(int number) const { return file(".kestrium/abcdefgh." + std::to_string(number)); }
    // Runs an export ended at its first rename, after its commit: its journal and lock stay. Gives how it ended.
    int exportKilledAfterItsCommit() const {
        return test::inChildProcess([&] {
            FaultPoint::setHook([](Step step, const std::string&) {
                if (step == Step::Rename) ::_exit(test::kEndedAtStep);
                return 0;
            });
            test::runCommand({"export", kStylePath, "--always"});
        });
    }
    // What no command may change: the isometric directory and the folder beside it.
    std::map<std::string, std::string> tree() const {
        auto both = test::treeSnapshot(iso());
        for (const auto& [path, shown] : test::treeSnapshot(outside())) both["../outside/" + path] = shown;
        return both;
    }

    test::TestInstall install;
};

// One command and what it must say: its status, and texts its output or error holds.
struct Expected {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> said;
};

// Runs the command as the host would (in a child that has become `user`, when one is given, its
// status and texts handed back through files) and checks what it said.
void runAs(const Expected& expected, std::optional<uid_t> user, const std::string& scratch) {
    SCOPED_TRACE(expected.arguments.front());
    const test::TestInstall::HostRun run =
        user ? test::runCommandAs(*user, expected.arguments, scratch) : test::runCommand(expected.arguments);
    ASSERT_NE(run.status, -1) << "the command could not be run as the user";
    EXPECT_EQ(run.status, expected.status) << run.out << run.err;
    for (const std::string& said : expected.said)
        EXPECT_NE((run.out + run.err).find(said), std::string::npos) << said << "\n" << run.out << run.err;
}

// A journal planted in every form this program does not write, and a lock file planted as a link:
// each is reported by every command that meets it, and nothing changes anywhere.
TEST_F(InterruptedChangeTest, PlantedJournalsAndLockLinksAreReportedAndChangeNothing) {
    const auto v3 = test::wholeJournal;
    const std::string somePut = journalPut(0, "x", 0644, "", "Standard.opl");
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string why;           // what the commands say of the journal (or of the lock file)
        bool journalStands = true;  // a journal stands (else: only the lock file)
    };
    const std::vector<Case> cases = {
        {"a control character", [&] { writeBytes(journal(), v3("id abcdefgh\n" + somePut.substr(0, somePut.size() - 1) + "\x7f\n")); },
         "control character"},
        {"a hostile id", [&] { writeBytes(journal(), v3("id /../../../outside/x\n" + somePut)); },
         "its batch id is not of the form this program writes"},
        {"names outside the folder",
         [&] {
             writeBytes(staged(0), "planted\r\n");
             writeBytes(journal(), v3("id abcdefgh\n" + journalPut(0, "planted\r\n", 0644, outside() + "/sentinel.txt",
                                                                  "../../../outside/sentinel.txt")));
         },
         "not a name in its folder"},
        {"the style file removed",
         [&] { writeBytes(journal(), v3("id abcdefgh\nremove " + journalContent(file("Standard.xml")) + " Standard.xml\n")); },
         "which no export of the style removes"},
        {"another style's file",
         [&] {
             writeBytes(journal(), v3("id abcdefgh\nremove " + journalContent(iso() + "/ref/Other/Other.xml") +
                                      " ../Other/Other.xml\n"));
         },
         "not a name in its folder"},
        {"a journal of the earlier form",
         [&] { writeBytes(journal(), "kestrium batch journal 2\nid abcdefgh\nkind export\nremove - Standard.opl\nend\n"); },
         "whose change only that version can finish"},
        {"a link to a journal elsewhere",
         [&] {
             writeBytes(outside() + "/journal", v3("id abcdefgh\nremove " + journalContent(file("Standard.xml")) + " Standard.opl\n"));
             stdfs::create_directories(file(".kestrium"));
             stdfs::create_symlink(outside() + "/journal", journal());
         },
         "a symbolic link, not a file"},
        {"a FIFO", [&] { stdfs::create_directories(file(".kestrium")); test::notAFileKinds()[1].make(journal()); }, "a FIFO, not a file"},
        {"a folder", [&] { test::notAFileKinds()[0].make(journal()); }, "a folder, not a file"},
        {"an 8 GiB sparse file",
         [&] {
             writeBytes(journal(), "kestrium batch journal 3\n");
             stdfs::resize_file(journal(), uintmax_t{8} << 30);
         },
         "than any journal this program writes"},
        {"a lock file that is a link", [&] { stdfs::create_symlink(outside() + "/made-through", file("Standard.xml.lock")); },
         "is a symbolic link, not a lock file", false},
    };
    const bool asRoot = ::geteuid() == 0;
    for (const bool anotherUser : {false, true}) {
        if (anotherUser && !asRoot) continue;  // becoming two other users takes root
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (anotherUser ? ", planted by another user" : ""));
            writeBytes(file("Standard.xml"), styleText("2"));
            stdfs::remove_all(journal());
            stdfs::remove(file("Standard.xml.lock"));
            for (const auto& entry : stdfs::directory_iterator(folder()))
                if (entry.path().filename() != "Standard.xml") stdfs::remove_all(entry.path());
            const std::string scratch = install.dir() / "scratch";
            stdfs::create_directories(scratch);
            if (anotherUser) {
                // A sticky folder both users may write, the style file the victim's own.
                for (const std::string& open : {install.dir().path(), iso()}) stdfs::permissions(open, stdfs::perms(0755));
                for (const std::string& shared : {scratch, iso() + "/ref", folder()}) stdfs::permissions(shared, stdfs::perms(01777));
                ASSERT_EQ(::chown((iso() + "/ref/Refinery_Data.xml").c_str(), kVictim, kVictim), 0);
                ASSERT_EQ(::chown(file("Standard.xml").c_str(), kVictim, kVictim), 0);
            }
            c.plant();
            if (anotherUser) {
                for (const auto& entry : stdfs::recursive_directory_iterator(folder())) {
                    if (entry.path().filename() == "Standard.xml") continue;
                    ASSERT_EQ(::lchown(entry.path().c_str(), kPlanter, kPlanter), 0) << entry.path();
                }
            }
            const auto planted = tree();
            // Another user's plant is refused for whose it is before anything is read of it.
            const std::string why = anotherUser && c.journalStands ? std::string("belongs to user 65533, who may not change the files of this folder himself") : c.why;
            const std::string journalWords =
                c.journalStands ? journal() + " of an interrupted change cannot be acted on: " : file("Standard.xml.lock");
            const std::optional<uid_t> user = anotherUser ? std::optional<uid_t>(kVictim) : std::nullopt;
            // Reading commands warn of a journal; a lock file that is a link keeps no reading from
            // reading. Commands that would change the style refuse, with the journal and why.
            const auto warned = [&](const std::string& read) {
                return c.journalStands ? std::vector<std::string>{"Warning: The journal " + journalWords, why}
                                       : std::vector<std::string>{read};
            };
            const std::vector<Expected> commands = {
                {{"get", kStylePath, "ExportBehaviour"}, 0, warned("EXPORT WHEN CHANGED")},
                {{"styles", "Plant/Refinery"}, 0, warned("Other")},
                {{"set", kStylePath, "ExportBehaviour", "ALWAYS EXPORT"},
                 1,
                 c.journalStands ? std::vector<std::string>{why + "; nothing was saved.", journalWords}
                                 : std::vector<std::string>{journalWords + " (" + why + ")"}},
                {{"export", kStylePath, "--always"}, 1, {journalWords, why}},
            };
            for (const Expected& command : commands) {
                runAs(command, user, scratch);
                EXPECT_EQ(tree(), planted);
            }
            EXPECT_FALSE(stdfs::exists(outside() + "/made-through"));
        }
    }
}

// A reader who may not write the style folder meets a journal it cannot act on: it reads the style
// and is told that an interrupted change waits for someone who may write the folder, never that
// nothing is pending; whoever may write it next finishes the change.
TEST_F(InterruptedChangeTest, AReaderWhoMayNotWriteTheFolderIsToldTheChangeWaits) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    // An export cut short after its commit, in a folder only its owner (root) may write.
    EXPECT_EQ(test::runCommand({"export", kStylePath, "--always"}).status, 0);
    writeBytes(file("Standard.xml"), styleText("2"));
    writeBytes(staged(0), "new switches\r\n");
    writeBytes(journal(), test::wholeJournal("id abcdefgh\n" + journalPut(0, "new switches\r\n", 0644, file("Standard.opl"),
                                                                         "Standard.opl")));
    for (const std::string& open : {install.dir().path(), iso(), iso() + "/ref", folder(), file(".kestrium")})
        stdfs::permissions(open, stdfs::perms(0755));
    const std::string scratch = install.dir() / "scratch";
    stdfs::create_directories(scratch);
    stdfs::permissions(scratch, stdfs::perms(0777));
    const auto before = tree();
    const std::string waits = "An interrupted change waits for someone who may write the style folder: its journal " + journal();
    runAs({{"style", kStylePath}, 0, {"Warning: " + waits}}, kVictim, scratch);
    runAs({{"export", kStylePath}, 1, {waits}}, kVictim, scratch);
    EXPECT_EQ(tree(), before);
    // The owner's next reading finishes it.
    const auto run = test::runCommand({"get", kStylePath, "ExportBehaviour"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(file("Standard.opl")), "new switches\r\n");
    EXPECT_FALSE(stdfs::exists(journal()));
    EXPECT_FALSE(stdfs::exists(staged(0)));
}

// An export of the owner's killed after its commit, in a folder that others may only read, leaves
// its journal and a lock folder that only he may look into. Another user reads the style at once,
// told that the change waits for someone who may write the folder, and his changes are refused at
// once for want of write access: none of his commands waits for a lock he could never take,
// however long the lock's timeout.
TEST_F(InterruptedChangeTest, AReaderWhoMayNotWriteTheFolderNeverWaitsForTheLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "240000");
    for (const std::string& open : {install.dir().path(), iso(), iso() + "/ref", folder()})
        stdfs::permissions(open, stdfs::perms(0755));
    ASSERT_EQ(exportKilledAfterItsCommit(), test::kEndedAtStep);
    ASSERT_TRUE(stdfs::exists(journal()));
    struct stat lock {};
    ASSERT_EQ(::stat(file("Standard.xml.lock").c_str(), &lock), 0);
    ASSERT_EQ(lock.st_mode & 0777, 0700u) << "only the owner may look into the lock folder";
    const std::string scratch = install.dir() / "scratch";
    stdfs::create_directories(scratch);
    stdfs::permissions(scratch, stdfs::perms(0777));
    const auto before = tree();
    const std::string waits = "An interrupted change waits for someone who may write the style folder: its journal " + journal();
    const std::vector<Expected> commands = {
        {{"get", kStylePath, "ExportBehaviour"}, 0, {"Warning: " + waits, "EXPORT WHEN CHANGED"}},
        {{"style", kStylePath}, 0, {"Warning: " + waits}},
        {{"set", kStylePath, "ExportBehaviour", "ALWAYS EXPORT"}, 1, {"No write access to style xml file"}},
        {{"export", kStylePath, "--always"}, 1, {waits}},
    };
    // None waits for the lock the killed export left: a bound far beyond what a command takes on
    // any load, and half the lock's timeout.
    for (const Expected& command : commands) {
        const auto started = std::chrono::steady_clock::now();
        runAs(command, kVictim, scratch);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120)) << command.arguments.front();
        EXPECT_EQ(tree(), before);
    }
    // The owner's next reading finishes the change and takes the lock his killed export left.
    const auto run = test::runCommand({"get", kStylePath, "ExportBehaviour"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(stdfs::exists(journal()));
    EXPECT_FALSE(stdfs::exists(file("Standard.xml.lock")));
}

// An export killed after its commit on another machine leaves its journal and a lock whose holder
// this machine cannot judge (another boot). A reading here answers within about a second with the
// warning that the change waits, however long the lock's timeout; a change waits the timeout once
// in all (not once to finish the journal and again for its own lock), then is refused naming the
// holder and what to remove. Nothing changes meanwhile.
TEST_F(InterruptedChangeTest, AnotherMachinesKilledChangeIsWaitedForOnceByAChangeAndNotLongByAReading) {
    ASSERT_EQ(exportKilledAfterItsCommit(), test::kEndedAtStep);
    ASSERT_TRUE(stdfs::exists(journal()));
    const std::string lock = file("Standard.xml.lock");
    std::string holder = readBytes(lock + "/holder");
    const size_t boot = holder.find("\nboot ");
    ASSERT_NE(boot, std::string::npos) << holder;
    holder.replace(boot + 6, holder.find('\n', boot + 1) - boot - 6, "1c0ffee0-0000-4000-8000-000000000000");
    writeBytes(lock + "/holder", holder);
    const std::string process = holder.substr(holder.find("\npid ") + 5, holder.find('\n', holder.find("\npid ") + 1) -
                                                                                   holder.find("\npid ") - 5);
    const std::string lockedBy = "Path/File access error: " + lock + " (locked by process " + process + " on ";
    const std::string removeIt = "; if no program runs there, remove the folder " + lock + ")";
    const auto before = tree();

    const auto timed = [&](const Expected& command, const char* timeout) {
        const test::ScopedEnv wait("KESTRIUM_LOCK_TIMEOUT_MS", timeout);
        const auto started = std::chrono::steady_clock::now();
        runAs(command, std::nullopt, install.dir().path());
        EXPECT_EQ(tree(), before);
        return std::chrono::steady_clock::now() - started;
    };
    const std::string notFinished = "The interrupted change of the journal " + journal() + " could not be finished: ";
    // The lock's wait is a time by nature; each bound lies far from what a command takes on any
    // load: a reading ends well within half the lock's timeout, made long for it; a change waits the
    // timeout (20 s) once, and twice would pass its double.
    for (const auto& reading : std::vector<std::vector<std::string>>{{"get", kStylePath, "ExportBehaviour"},
                                                                     {"style", kStylePath}}) {
        const auto took = timed({reading, 0, {"Warning: " + notFinished + lockedBy, removeIt}}, "240000");
        EXPECT_LT(took, std::chrono::seconds(120)) << reading.front() << " waited for the lock's whole timeout";
    }
    const auto took = timed({{"set", kStylePath, "ExportBehaviour", "ALWAYS EXPORT"}, 1, {lockedBy, removeIt}}, "20000");
    EXPECT_GE(took, std::chrono::seconds(20));
    EXPECT_LT(took, std::chrono::seconds(40)) << "the change waited for the lock's timeout twice";

    // Once the lock is removed, as the message says, the next reading finishes the change.
    stdfs::remove_all(lock);
    const auto run = test::runCommand({"get", kStylePath, "ExportBehaviour"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(stdfs::exists(journal()));
}

// A style's or a project's copy killed at any step leaves nothing of itself in its staging folder
// once the next copy has run: not the copy whole (a kill after its last file and before its mark
// goes), not a part of it, not its mark alone. A folder under a working name that no mark names is
// left as it is, with what it holds.
TEST_F(InterruptedChangeTest, ACopyKilledAtAnyStepLeavesNothingOnceTheNextCopyRan) {
    writeBytes(file("Standard.opl"), "switches\r\n");
    writeBytes(file("Reports/notes.txt"), "the user's own\r\n");
    struct Case {
        std::vector<std::string> copy;
        std::vector<std::string> again;
        std::string staging;
    };
    const Case cases[] = {
        {{"styles", "copy", kStylePath, "Copy"}, {"styles", "copy", kStylePath, "Again"}, iso() + "/ref/.kestrium"},
        {{"projects", "copy", "Plant", "Refinery", "Copy"}, {"projects", "copy", "Plant", "Refinery", "Again"},
         iso() + "/.kestrium"},
    };
    const std::string saved = install.dir() / "saved";
    stdfs::copy(iso(), saved, stdfs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy.front() + " copy");
        const std::string unmarked = c.staging + "/copy.aaaaaaaa/sketch.dxf";
        const auto restore = [&] {
            stdfs::remove_all(iso());
            stdfs::copy(saved, iso(), stdfs::copy_options::recursive);
            writeBytes(unmarked, "the user's own");
        };
        const auto kinds = test::endAtEachStep(restore, [&] { test::runCommand(c.copy); }, [&](const std::string&) {
            const auto again = test::runCommand(c.again);
            EXPECT_EQ(again.status, 0) << again.err;
            std::vector<std::string> left;
            for (const auto& entry : stdfs::directory_iterator(c.staging))
                if (entry.path().filename().string().starts_with("copy.")) left.push_back(entry.path().filename());
            EXPECT_EQ(left, std::vector<std::string>{"copy.aaaaaaaa"});
            EXPECT_EQ(readBytes(unmarked), "the user's own");
        });
        // The kills came after the copy was whole too: at its placing and after.
        EXPECT_TRUE(kinds.contains("batch rename"));
        EXPECT_TRUE(kinds.contains("batch remove"));
    }
}

// A save cut between removing the style file and renaming its new content over it (a client that
// replaces in two steps died there) leaves the style file missing and its new content waiting in
// the staging folder. Whoever cannot put it in place (a user who may not write the folder, or
// anyone while another holds the lock) reads the style from what waits, told that it waits, and
// changes nothing; the next command of someone who may write the folder puts it in place and says
// so. A reading of a whole folder never waits for the lock, held or not.
TEST_F(InterruptedChangeTest, AStyleFileWhoseSaveWasCutIsReadFromWhatWaitsUntilAWriterPutsItInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    // Any wait for the lock that is not the short one of a waiting save would hold the test up.
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "3600000");
    for (const std::string& open : {install.dir().path(), iso(), iso() + "/ref", folder()})
        stdfs::permissions(open, stdfs::perms(0755));
    const std::string scratch = install.dir() / "scratch";
    stdfs::create_directories(scratch);
    stdfs::permissions(scratch, stdfs::perms(0777));
    const std::string ready = scratch + "/locked";
    const int holder = test::startChildProcess([&] {
        const FileLock lock(file("Standard.xml"));
        writeBytes(ready, "");
        for (;;) ::pause();
    });
    ASSERT_GT(holder, 0);
    while (!stdfs::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runAs({{"get", kStylePath, "ExportBehaviour"}, 0, {"EXPORT WHEN CHANGED"}}, std::nullopt, scratch);

    const std::string waiting = file(".kestrium/Standard.xml.new");
    const std::string saved = text::replaceAll(styleText("0"), "EXPORT WHEN CHANGED", "ALWAYS EXPORT");
    stdfs::create_directories(file(".kestrium"));
    stdfs::remove(file("Standard.xml"));
    writeBytes(waiting, saved);
    const auto before = tree();
    const std::string waits = file("Standard.xml") + " is missing, and the new content an interrupted change left for it waits in " + waiting;
    runAs({{"get", kStylePath, "ExportBehaviour"}, 0, {"ALWAYS EXPORT", "Warning: " + waits}}, kVictim, scratch);
    EXPECT_EQ(tree(), before);
    runAs({{"get", kStylePath, "ExportBehaviour"}, 0, {"ALWAYS EXPORT", "Warning: " + waits}}, std::nullopt, scratch);
    EXPECT_EQ(tree(), before);
    ::kill(holder, SIGKILL);
    test::waitForChild(holder);

    const auto run = test::runCommand({"get", kStylePath, "ExportBehaviour"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ExportBehaviour = \"ALWAYS EXPORT\"\n");
    EXPECT_EQ(run.err, "Warning: " + file("Standard.xml") + " was missing, and the new content an interrupted change left "
                       "for it, " + waiting + ", was put in its place.\n");
    EXPECT_EQ(readBytes(file("Standard.xml")), saved);
    EXPECT_FALSE(stdfs::exists(waiting));
    EXPECT_EQ(test::runCommand({"get", kStylePath, "ExportBehaviour"}).err, "");
}

// New content waiting for a missing style file, left there by another user who may not change the
// folder himself: no one reads it as the style, nor puts it in place; every command says why.
TEST_F(InterruptedChangeTest, AStyleFilesWaitingContentPlantedByAnotherUserIsToldNeverRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user takes root";
    const std::string waiting = file(".kestrium/Standard.xml.new");
    stdfs::create_directories(file(".kestrium"));
    stdfs::remove(file("Standard.xml"));
    writeBytes(waiting, text::replaceAll(styleText("0"), "EXPORT WHEN CHANGED", "ALWAYS EXPORT"));
    ASSERT_EQ(::chown(waiting.c_str(), kPlanter, kPlanter), 0);
    const auto before = tree();
    const std::string told = file("Standard.xml") + " is missing, and " + waiting +
                             ", where an interrupted save leaves its new content, is not put in its place: it belongs to";
    for (const auto& command : std::vector<std::vector<std::string>>{{"get", kStylePath, "ExportBehaviour"},
                                                                     {"set", kStylePath, "ExportBehaviour", "NEVER EXPORT"},
                                                                     {"export", kStylePath, "--always"}}) {
        runAs({command, 1, {"Style Database Invalid", told}}, std::nullopt, install.dir().path());
        EXPECT_EQ(tree(), before);
    }
}


// A copy of a style, or of its project, whose style file a cut save left missing puts the waiting
// content in place first, says so, and copies the style whole: its file, and none of the working
// names of the staging folder.
TEST_F(InterruptedChangeTest, ACopyOfAStyleWhoseSaveWasCutCopiesItsNewContentAndNoWorkingFile) {
    const std::string waiting = file(".kestrium/Standard.xml.new");
    const std::string saved = text::replaceAll(styleText("0"), "EXPORT WHEN CHANGED", "ALWAYS EXPORT");
    const struct {
        std::vector<std::string> command;
        std::string copied;  // the copy's style file
    } cases[] = {
        {{"styles", "copy", kStylePath, "Copy"}, iso() + "/ref/Copy/Copy.xml"},
        {{"projects", "copy", "Plant", "Refinery", "RefCopy"}, iso() + "/RefCopy/Standard/Standard.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.front());
        stdfs::create_directories(file(".kestrium"));
        stdfs::remove(file("Standard.xml"));
        writeBytes(waiting, saved);
        const auto run = test::runCommand(c.command);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.err.find("Warning: " + file("Standard.xml") + " was missing, and the new content"), std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(file("Standard.xml")), saved);
        EXPECT_FALSE(stdfs::exists(waiting));
        EXPECT_EQ(readBytes(c.copied), saved);
        const std::string copyStaging = stdfs::path(c.copied).parent_path() / ".kestrium";
        EXPECT_TRUE(!stdfs::exists(copyStaging) || stdfs::is_empty(copyStaging));
    }
}

}  // namespace
}  // namespace kestrium
