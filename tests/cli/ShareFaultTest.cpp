// The workflow on shares that answer what a local disk never does, played by the tests' own FUSE
// file system (tests/programs/ShareFs.cpp): one that keeps no permission bits (every chmod answered
// EOPNOTSUPP, as a desktop's SMB mount answers it), where every step goes through with the bits the
// file system shows, and one that answers a look at something that stands with a passing or a
// lasting I/O error, which is tried again, and told as an I/O error where it lasts, never as a
// directory, project or style that is not there.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/ShareMount.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/LockHolder.h"
#include "support/TestInstall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::holds;
using test::readBytes;
using test::ShareMount;
using test::writeBytes;
namespace stdfs = std::filesystem;
using Kind = ShareMount::Kind;


class ShareFaultTest : public test::ChangingCommandsTest {
protected:
    std::string backing() const { return install.dir() / "share"; }
    std::string mountPoint() const { return install.dir() / "mnt"; }
    // The locks the commands took over, a line each; ends them.
    std::string tookOver() const {
        const std::string said = stdfs::exists(takeovers()) ? readBytes(takeovers()) : "";
        stdfs::remove(takeovers());
        return said;
    }

private:
    std::string takeovers() const { return install.dir() / "takeovers"; }
    const test::ScopedEnv trace_{"KESTRIUM_LOCK_TRACE", takeovers()};
};

// ---- A file system that keeps no bits ----

// Each step of the README's workflow, from adding the directory to removing it, on a file system
// that refuses every chmod with EOPNOTSUPP and gives each new file 0644 and each new folder 0755:
// every one exits 0 and does its job, the import's log on the share too.
TEST_F(ShareFaultTest, EveryStepOfTheWorkflowGoesThroughOnAFileSystemThatKeepsNoBits) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--no-chmod"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    {
        const std::string probe = mount.mountPoint() + "/probe";
        writeBytes(probe, "");
        struct stat info {};
        ASSERT_EQ(::stat(probe.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        ASSERT_NE(::chmod(probe.c_str(), 0600), 0) << "the file system keeps bits";
        ASSERT_EQ(errno, EOPNOTSUPP);
        stdfs::remove(probe);
    }
    const std::string iso = mount.mountPoint() + "/iso";
    const std::string shown = backing() + "/iso";  // the same folder, seen past the mount
    const std::string styleFile = install.dir() / "Plain.xml";
    writeBytes(styleFile, kStyleXml);
    const std::string style = "Share/Refinery/Standard";
    const std::string log = mount.mountPoint() + "/import.log";
    struct Step {
        std::vector<std::string> command;
        std::function<void(const test::TestInstall::HostRun&)> done;
    };
    const Step steps[] = {
        {{"dirs", "add", "Share", iso},
         [&](auto&) { EXPECT_TRUE(stdfs::is_regular_file(shown + "/ProjectList.xml")); }},
        {{"projects", "add", "Share", "Refinery", "ref"},
         [&](auto&) { EXPECT_TRUE(stdfs::is_directory(shown + "/ref")); }},
        {{"styles", "add", "Share/Refinery", "Standard", styleFile},
         [&](auto&) { EXPECT_TRUE(holds(readBytes(shown + "/ref/Standard/Standard.xml"), R"(IsoScale="100")")); }},
        {{"set", style, "Drawing.Controls.IsoScale", "50"},
         [&](auto&) { EXPECT_TRUE(holds(readBytes(shown + "/ref/Standard/Standard.xml"), R"(IsoScale="50")")); }},
        {{"call", style, "Supplementary.InstrumentSKEYS.Add", "SKEY1"},
         [&](auto&) { EXPECT_TRUE(holds(readBytes(shown + "/ref/Standard/Standard.xml"), R"(ISKEYText="SKEY1")")); }},
        {{"export", style},
         [&](auto&) {
             EXPECT_TRUE(stdfs::is_regular_file(shown + "/ref/Standard/Standard.opl"));
             EXPECT_TRUE(stdfs::is_regular_file(shown + "/ref/Standard/vortan.fls"));
         }},
        {{"import", style, legacyStyle(), "--log", log},
         [&](auto&) {
             EXPECT_EQ(readBytes(shown + "/ref/Standard/Legacy.dxf"), "legacy frame");
             EXPECT_TRUE(holds(readBytes(backing() + "/import.log"), "Import completed"));
         }},
        {{"get", style, "Drawing.Controls.IsoScale"},
         [&](auto& run) { EXPECT_EQ(run.out, "Drawing.Controls.IsoScale = 50\n"); }},
        {{"styles", "copy", style, "Copy"},
         [&](auto&) { EXPECT_TRUE(holds(readBytes(shown + "/ref/Copy/Copy.xml"), R"(IsoScale="50")")); }},
        {{"projects", "copy", "Share", "Refinery", "Annex"},
         [&](auto&) { EXPECT_TRUE(stdfs::is_regular_file(shown + "/Annex/Standard/Standard.xml")); }},
        {{"styles", "remove", "Share/Refinery/Copy"}, [&](auto&) { EXPECT_FALSE(stdfs::exists(shown + "/ref/Copy")); }},
        {{"projects", "remove", "Share", "Annex"}, [&](auto&) { EXPECT_FALSE(stdfs::exists(shown + "/Annex")); }},
        {{"dirs", "remove", "Share"}, [&](auto&) { EXPECT_FALSE(stdfs::exists(shown)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command[0] + " " + step.command[1]);
        const auto run = test::runCommand(step.command);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        step.done(run);
    }
}

// Where such a file system shows a new file open to the group or others that the file it replaces
// kept closed to them (a private style file made before), the save is refused, naming the chmod
// that could not close it, and the style file stays as it was: a save never publishes what its
// owner kept private.
TEST_F(ShareFaultTest, ASaveThatWouldOpenAPrivateFileToOthersIsRefusedWhereNoBitsAreKept) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--no-chmod"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const std::string file = backing() + "/iso/ref/Standard/Standard.xml";
    stdfs::permissions(file, stdfs::perms(0600));
    const std::string before = readBytes(file);
    const auto run = test::runCommand({"set", "Share/Refinery/Standard", "Drawing.Controls.IsoScale", "50"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(holds(run.err, "/iso/ref/Standard/Standard.xml (the permission bits of its new file could not be set "
                               "(chmod): " + std::string(std::strerror(EOPNOTSUPP)) + ")"))
        << run.err;
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(static_cast<unsigned>(stdfs::status(file).permissions()), 0600u);
}

// ---- I/O errors ----

// A look (attributes, an open, a listing) at each thing a reading reaches that stands (the
// directory, its project list, the project's folder and data file, the style's folder and file)
// answered with EIO (or ESTALE), as a share's client answers now and then while another client
// changes the folder: a passing error (the first few looks) is tried again and the commands read as
// ever; a lasting one makes each command that needs what is there exit 1 naming the path, the error
// and how long it was tried, within one window of pauses in the whole command, never a directory,
// project or style that is not there. A reading passes over a project data file
// it cannot read (the project is then shown read-only) and over a lock it cannot look at (it only
// looks for one a killed save left, to clear it): there it reads as ever and says nothing. A change
// that must take that lock tells the lasting error as a reading would, within the same one window.
TEST_F(ShareFaultTest, AnIOErrorOnWhatStandsIsTriedAgainAndToldAsOneWhereItLasts) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    struct Command {
        std::vector<std::string> arguments;
        std::string said;  // on standard output, where it reads
    };
    const Command get{{"get", "Share/Refinery/Standard", "Drawing.Controls.IsoScale"},
                      "Drawing.Controls.IsoScale = 100\n"};
    const Command projects{{"projects", "Share"}, "Refinery"};
    const Command styles{{"styles", "Share/Refinery"}, "Standard"};
    // A change, of the value the style has: it takes the lock and saves, and leaves the value read.
    const Command set{{"set", "Share/Refinery/Standard", "Drawing.Controls.IsoScale", "100"},
                      "Drawing.Controls.IsoScale = 100 (unchanged)\n"};
    struct Case {
        std::string path;
        std::vector<const Command*> telling;  // the commands that tell a lasting error there
        int error = EIO;  // a stale handle (ESTALE) passes and lasts as an I/O error does
        bool change = false;  // a change meets it too
        std::string told = {};  // the path a lasting error names, where not `path`
        std::function<void()> before = {};  // what stands there first, put back before each command
    };
    // A lock its holder let go of that the share still shows (a removal another client's reading
    // held up): the next command reads its holder's file, and takes it at once.
    const std::string lockFolder = backing() + "/iso/ref/Standard/Standard.xml.lock";
    const auto letGoLock = [&] {
        stdfs::remove_all(lockFolder);
        writeBytes(lockFolder + "/holder", LockHolder::current(1).text(true));
    };
    const Case cases[] = {
        {"/iso", {&get, &projects, &styles}},
        {"/iso/ProjectList.xml", {&get, &projects, &styles}},
        {"/iso/ref", {&get, &projects, &styles}},
        {"/iso/ref/Refinery_Data.xml", {}},
        {"/iso/ref/Standard", {&get, &styles}},
        {"/iso/ref/Standard/Standard.xml", {&get, &styles}},
        {"/iso/ref/Standard/Standard.xml.lock", {&set}, EIO, true},
        // A desktop's SMB client answers the look at a holder's file its maker writes or removes
        // through the same mount with EINVAL: tried again as a passing error, never told at once.
        {"/iso/ref/Standard/Standard.xml.lock/holder", {&set}, EINVAL, true, "/iso/ref/Standard/Standard.xml.lock", letGoLock},
        {"/iso/ProjectList.xml", {&get, &projects, &styles}, ESTALE},
        {"/iso/ref/Standard/Standard.xml", {&get, &styles}, ESTALE},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> answer = c.error == ESTALE   ? std::vector<std::string>{"--stale-handle"}
                                                : c.error == EINVAL ? std::vector<std::string>{"--invalid-argument"}
                                                                    : std::vector<std::string>{};
        const auto failing = [&](const char* looks) {
            std::vector<std::string> options{"--io-error", c.path, looks};
            options.insert(options.end(), answer.begin(), answer.end());
            return options;
        };
        std::vector<const Command*> commands{&get, &projects, &styles};
        if (c.change) commands.push_back(&set);
        for (const Command* command : commands) {
            SCOPED_TRACE(c.path + " (" + std::strerror(c.error) + "): " + command->arguments[0]);
            ASSERT_EQ(mount.mountAgain(failing("3")), "");
            if (c.before) c.before();
            const auto passing = test::runCommand(command->arguments);
            EXPECT_EQ(passing.status, 0) << passing.out << passing.err;
            EXPECT_TRUE(holds(passing.out, command->said)) << passing.out << passing.err;

            ASSERT_EQ(mount.mountAgain(failing("0")), "");
            if (c.before) c.before();
            const test::ScopedPauseCount pauses;
            const auto lasting = test::runCommand(command->arguments);
            // The command's one window, however many steps meet the error (a count, not a time).
            EXPECT_LE(pauses.count(), test::pausesInOneWindow());
            const std::string said = lasting.out + lasting.err;
            for (const char* missing :
                 {"No isometric directory is named", "No project is named", "Style Database Invalid"})
                EXPECT_FALSE(holds(said, missing)) << said;
            if (std::find(c.telling.begin(), c.telling.end(), command) == c.telling.end()) {
                EXPECT_EQ(lasting.status, 0) << said;
                EXPECT_TRUE(holds(lasting.out, command->said)) << said;
                EXPECT_EQ(lasting.err, "");
                continue;
            }
            EXPECT_EQ(lasting.status, 1) << said;
            EXPECT_TRUE(holds(lasting.err, "Path/File access error: " + mount.mountPoint() + (c.told.empty() ? c.path : c.told)))
                << said;
            // EINVAL is tried again at that step alone, not as one of the passing errors: told as itself.
            EXPECT_TRUE(holds(lasting.err, c.error == EINVAL ? " (" + std::string(std::strerror(EINVAL)) + ")\n"
                                                             : test::lastingErrorText(c.error)))
                << said;
            EXPECT_FALSE(holds(said, "corrupted")) << said;
        }
    }
}

// The journal of an export cut after its commit, its opening answered with EIO for a moment (as a
// share's client answers while another client changes the folder): the next change carries the
// export forward and goes through, never told as a journal that cannot be acted on; one whose every
// opening fails is told as the I/O error it is, and changes nothing.
TEST_F(ShareFaultTest, AJournalWhoseOpeningFailsForAMomentIsCarriedForward) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const std::string folder = backing() + "/iso/ref/Standard";
    for (const bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "lasting" : "passing");
        const int ended = test::inChildProcess([] {
            FaultPoint::setHook([](Step step, const std::string&) {
                if (step == Step::Rename) ::_exit(test::kEndedAtStep);
                return 0;
            });
            test::runCommand({"export", "Share/Refinery/Standard", "--always"});
        });
        ASSERT_EQ(ended, test::kEndedAtStep);
        ASSERT_TRUE(stdfs::exists(folder + "/.kestrium/journal"));
        // Only the opening fails: the looks at the name before it pass.
        ASSERT_EQ(mount.mountAgain({"--io-error-open", "/iso/ref/Standard/.kestrium/journal", lasting ? "0" : "2"}), "");
        const std::string before = readBytes(folder + "/Standard.xml");
        const auto set = test::runCommand({"set", "Share/Refinery/Standard", "Drawing.Controls.IsoScale", "50"});
        if (lasting) {
            EXPECT_EQ(set.status, 1) << set.out << set.err;
            EXPECT_TRUE(holds(set.err, "Path/File access error: " + mount.mountPoint() +
                                           "/iso/ref/Standard/.kestrium/journal " + test::lastingErrorText(EIO)))
                << set.err;
            EXPECT_FALSE(holds(set.err, "remove the journal")) << set.err;
            EXPECT_EQ(readBytes(folder + "/Standard.xml"), before);
            EXPECT_TRUE(stdfs::exists(folder + "/.kestrium/journal"));
            continue;
        }
        EXPECT_EQ(set.status, 0) << set.out << set.err;
        EXPECT_FALSE(stdfs::exists(folder + "/.kestrium/journal"));
        EXPECT_TRUE(holds(readBytes(folder + "/Standard.xml"), R"(IsoScale="50")"));
        ASSERT_EQ(mount.mountAgain({}), "");
    }
}

// ---- A holder's file answered with EINVAL ----

// A desktop's SMB client answers a look at a lock's holder's file with EINVAL now and then, while
// another process of the same mount reads, writes or removes it. Each look at the holder's file of
// a change's own lock (its make, its reading back, its reading before it lets go) answered so in
// turn: the change goes through, leaves no lock behind, and nothing is taken over.
TEST_F(ShareFaultTest, AChangeWhoseLookAtItsHoldersFileIsAnsweredWithEINVALGoesThroughAndLeavesNoLock) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const std::string holder = "/iso/ref/Standard/Standard.xml.lock/holder";
    for (int k = 1; k <= 24; ++k) {
        SCOPED_TRACE("look " + std::to_string(k) + " at the holder's file answered with EINVAL");
        ASSERT_EQ(mount.mountAgain({"--io-error-at", holder, std::to_string(k), "--invalid-argument"}), "");
        const auto run = test::runCommand({"set", "Share/Refinery/Standard", "Drawing.Controls.IsoScale", std::to_string(40 + k)});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_FALSE(stdfs::exists(backing() + "/iso/ref/Standard/Standard.xml.lock"));
        EXPECT_EQ(tookOver(), "");
    }
}

// ---- A list replaced beside a reading ----

// Another client replaces the project list in two steps (the old list moved aside, as a FUSE path
// layer moves aside a file that a process of its mount holds open, then the new list renamed into
// its place), while this machine's client still shows the name (sshfs keeps a name's attributes
// some seconds), its openings answered ENOENT. A reading between the two steps whose first three
// openings of the list fail so reads the list once it is in place, and never says that a project
// listed before and after is missing.
TEST_F(ShareFaultTest, AReadingBetweenTheTwoStepsOfAListsReplacementFindsWhatIsListedBeforeAndAfter) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--remembers", "/iso/ProjectList.xml"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const std::string list = backing() + "/iso/ProjectList.xml";
    const std::string movedAside = backing() + "/iso/.fuse_hidden0000000100000001";
    const std::string replacement = backing() + "/iso/ProjectList.xml.new";
    struct Command {
        std::vector<std::string> arguments;
        std::string said;
    };
    const Command commands[] = {
        {{"get", "Share/Refinery/Standard", "Drawing.Controls.IsoScale"}, "Drawing.Controls.IsoScale = 100\n"},
        {{"projects", "Share"}, "Refinery"},
        {{"styles", "Share/Refinery"}, "Standard"},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.arguments[0]);
        // The client has shown the name; the old list goes aside, the new one waits.
        ASSERT_EQ(test::runCommand({"projects", "Share"}).status, 0);
        const std::string listed = readBytes(list);
        stdfs::rename(list, movedAside);
        writeBytes(replacement, listed);
        const auto run = test::runCommandInChild(command.arguments, install.dir() / "said", [&] {
            FaultPoint::setHook([&, openings = 0](Step step, const std::string& path) mutable {
                if (step == Step::ReadOpen && path.ends_with("/iso/ProjectList.xml") && ++openings == 4)
                    stdfs::rename(replacement, list);
                return 0;
            });
        });
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(holds(run.out, command.said)) << run.out << run.err;
        EXPECT_FALSE(holds(run.out + run.err, "No project is named")) << run.out << run.err;
        if (stdfs::exists(replacement)) stdfs::rename(replacement, list);
        stdfs::remove(movedAside);
    }
}

// ---- A change carried out but answered with an I/O error ----

// A share's client now and then answers a change with EIO although its server carried it out (the
// answer lost while another client changed the folder). Each change of a style's save, of a
// project's addition and of its removal (its lock, holder, temporary, renames and removals, the
// project's folder) answered so in turn: each command exits 0 and does its job once, takes over no
// lock, and leaves nothing of its own behind (no lock, no temporary).
TEST_F(ShareFaultTest, AChangeCarriedOutButAnsweredWithAnIOErrorGoesThroughOnce) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const auto leftBehind = [&] {
        std::string left;
        for (const auto& entry : stdfs::recursive_directory_iterator(backing())) {
            const std::string name = entry.path().filename();
            if (holds(name, ".lock") || name.ends_with(".tmp") || name.starts_with("remove.")) left += name + " ";
        }
        return left;
    };
    const auto listed = [&](const std::string& project) {
        return holds(test::runCommand({"projects", "Share"}).out, project + " ");
    };
    struct Case {
        const char* name;
        std::string prefix;  // the changes of names beginning so, inside the mount, are counted
        std::function<void(int k)> before;
        std::function<std::vector<std::string>(int k)> command;
        std::function<void(int k)> check;
    };
    const Case cases[] = {
        {"a style's save", "/iso/ref/Standard/", {},
         [](int k) { return std::vector<std::string>{"set", "Share/Refinery/Standard", "Drawing.Controls.IsoScale", std::to_string(40 + k)}; },
         [](int k) {
             EXPECT_EQ(test::runCommand({"get", "Share/Refinery/Standard", "Drawing.Controls.IsoScale"}).out,
                       "Drawing.Controls.IsoScale = " + std::to_string(40 + k) + "\n");
         }},
        {"a project's addition", "/iso/", {},
         [](int k) { return std::vector<std::string>{"projects", "add", "Share", "Added" + std::to_string(k), "added" + std::to_string(k)}; },
         [&](int k) { EXPECT_TRUE(listed("Added" + std::to_string(k))); }},
        {"a project's removal", "/iso/",
         [](int k) {
             const auto added = test::runCommand({"projects", "add", "Share", "Gone" + std::to_string(k), "gone" + std::to_string(k)});
             ASSERT_EQ(added.status, 0) << added.out << added.err;
         },
         [](int k) { return std::vector<std::string>{"projects", "remove", "Share", "Gone" + std::to_string(k)}; },
         [&](int k) {
             EXPECT_FALSE(listed("Gone" + std::to_string(k)));
             EXPECT_FALSE(stdfs::exists(backing() + "/iso/gone" + std::to_string(k)));
         }},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", change " + std::to_string(k) + " answered with EIO");
            ASSERT_EQ(mount.mountAgain(), "");
            if (c.before) c.before(k);
            (void)tookOver();  // only the command's own count
            ASSERT_EQ(mount.mountAgain({"--io-error-after-change", c.prefix, std::to_string(k)}), "");
            const auto run = test::runCommand(c.command(k));
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            SCOPED_TRACE(mount.said());
            ASSERT_EQ(mount.mountAgain(), "");
            c.check(k);
            EXPECT_EQ(leftBehind(), "");
            EXPECT_EQ(tookOver(), "");
        }
    }
}


// A share's client answers the make of a folder with EIO now and then, whether or not its server made
// it. The program's own folders (its working folder in a directory and in a project, a copy's
// folders) are made as its own files are: the make answered so is tried again, and a folder of this
// user's it finds then is the one it made. Each such change in turn, from the working folder's make
// on: the command exits 0, does its job once and leaves no lock behind.
TEST_F(ShareFaultTest, AFolderWhoseMakeIsAnsweredWithAnIOErrorIsMadeOnce) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addDirectory("Share", mount.mountPoint() + "/iso");
    const auto listed = [](const std::vector<std::string>& command, const std::string& name) {
        return holds(test::runCommand(command).out, name + " ");
    };
    struct Case {
        const char* name;
        std::string working;  // the working folder, inside the mount, whose changes are counted
        std::function<void(const std::string& name)> before;
        std::function<std::vector<std::string>(const std::string& name)> command;
        std::function<void(const std::string& name)> check;
    };
    const Case cases[] = {
        {"a project's removal", "/iso/.kestrium",
         [](const std::string& name) {
             const auto added = test::runCommand({"projects", "add", "Share", name, name});
             ASSERT_EQ(added.status, 0) << added.out << added.err;
         },
         [](const std::string& name) { return std::vector<std::string>{"projects", "remove", "Share", name}; },
         [&](const std::string& name) {
             EXPECT_FALSE(listed({"projects", "Share"}, name));
             EXPECT_FALSE(stdfs::exists(backing() + "/iso/" + name));
         }},
        {"a project's copy", "/iso/.kestrium", {},
         [](const std::string& name) { return std::vector<std::string>{"projects", "copy", "Share", "Refinery", name}; },
         [&](const std::string& name) { EXPECT_TRUE(listed({"projects", "Share"}, name)); }},
        {"a style's copy", "/iso/ref/.kestrium", {},
         [](const std::string& name) { return std::vector<std::string>{"styles", "copy", "Share/Refinery/Standard", name}; },
         [&](const std::string& name) {
             EXPECT_TRUE(listed({"styles", "Share/Refinery"}, name));
             EXPECT_TRUE(stdfs::is_regular_file(backing() + "/iso/ref/" + name + "/" + name + ".xml"));
         }},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 4; ++k) {
            const std::string name = "Made" + std::to_string(k);
            SCOPED_TRACE(std::string(c.name) + ", change " + std::to_string(k) + " of " + c.working + " answered with EIO");
            ASSERT_EQ(mount.mountAgain(), "");
            if (c.before) c.before(name);
            stdfs::remove_all(backing() + c.working);  // made anew by the command
            ASSERT_EQ(mount.mountAgain({"--io-error-after-change", c.working, std::to_string(k)}), "");
            const auto run = test::runCommand(c.command(name));
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            SCOPED_TRACE(mount.said());
            ASSERT_EQ(mount.mountAgain(), "");
            c.check(name);
            for (const auto& entry : stdfs::recursive_directory_iterator(backing()))
                EXPECT_FALSE(holds(entry.path().filename().string(), ".lock")) << entry.path();
        }
    }
}

}  // namespace
}  // namespace kestrium
