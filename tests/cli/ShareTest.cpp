// The changes of a style folder on a share: a FUSE file system of the tests' own stands in for the
// usual user-space shares (libfuse's path layer, which moves an open target aside as
// ".fuse_hiddenN" before it renames over it, and whose process may end between the two), for an
// SMB share (a rename over, or a removal of, an open file refused with EBUSY), and, mounted twice
// over one folder, for two clients whose locks do not meet; bindfs gives a folder that shows every
// file as one user's, as a mapped share does. On each, every change leaves every file of the style
// old or new, no file moved aside, no lock file; no change is lost between two clients; and a
// second user of a mapped folder saves, exports, and has his killed export finished.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/ShareMount.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/ComError.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FaultPoint.h"
#include "support/TestInstall.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrium {
namespace share {
namespace {

using test::holds;
using test::readBytes;
using test::ShareMount;
using test::writeBytes;
namespace stdfs = std::filesystem;
using Kind = ShareMount::Kind;
using HostRun = test::TestInstall::HostRun;

// How long a file system that ended is given for its process to be gone: its end takes a moment,
// and the bound lies far beyond what any load makes of that (it is waited out only where the file
// system did not end).
constexpr int kEndingMs = 30000;

constexpr const char* kStyle = "Share/Refinery/Standard";
// The second user of a mapped folder (nobody), and the user its files are shown as.
constexpr uid_t kSecondUser = 65534;
constexpr uid_t kShownOwner = 65533;

std::vector<std::string> setCommand(const std::string& style) { return {"set", style, "Drawing.Controls.IsoScale", "50"}; }
std::vector<std::string> readCommand(const std::string& style) { return {"get", style, "ExportBehaviour"}; }


// The names under `folder` that a file system's path layer gave the files it moved aside.
std::vector<std::string> movedAside(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".fuse_hidden")) found.push_back(entry.path().string());
    return found;
}

// The lock files under `folder`.
std::vector<std::string> lockFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".lock") found.push_back(entry.path().string());
    return found;
}

// Watches a style folder for its style file going (removed, or moved away): the kernel queues
// what happens there until gone() reads it (no thread, so that children may be forked meanwhile).
class StyleFileWatch {
public:
    explicit StyleFileWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
            ADD_FAILURE() << "the style folder cannot be watched: " << std::strerror(errno);
    }
    ~StyleFileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    StyleFileWatch(const StyleFileWatch&) = delete;
    StyleFileWatch& operator=(const StyleFileWatch&) = delete;

    // Each time the style file went since: "removed", or "moved to NAME".
    std::vector<std::string> gone() const {
        std::vector<std::string> gone;
        std::map<uint32_t, size_t> moving;  // by cookie, a move of the style file away
        alignas(inotify_event) char buffer[16384];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                if (event->mask & IN_Q_OVERFLOW) gone.push_back("not known: the watch overflowed");
                if (name == "Standard.xml" && (event->mask & IN_DELETE)) gone.push_back("removed");
                if (name == "Standard.xml" && (event->mask & IN_MOVED_FROM)) {
                    moving[event->cookie] = gone.size();
                    gone.push_back("moved away");
                }
                if ((event->mask & IN_MOVED_TO) && moving.contains(event->cookie))
                    gone[moving.at(event->cookie)] = "moved to " + name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return gone;
    }

private:
    int fd_;
};

class ShareTest : public test::ChangingCommandsTest {
protected:
    ShareTest() : lockTimeout_("KESTRIUM_LOCK_TIMEOUT_MS", "5000") {
        // Another user reaches the installation and hands back what his commands said.
        stdfs::permissions(install.dir().path(), stdfs::perms(0755));
        stdfs::create_directories(scratch());
        stdfs::permissions(scratch(), stdfs::perms(01777));
        if (stdfs::exists(install.tempFolder())) stdfs::permissions(install.tempFolder(), stdfs::perms(01777));
    }

    std::string backing() const { return install.dir() / "share"; }
    std::string mountPoint(const std::string& name = "mnt") const { return install.dir() / name; }
    std::string scratch() const { return install.dir() / "scratch"; }
    static std::string styleFolderOf(const std::string& iso) { return iso + "/ref/Standard"; }
    // The style folder as the backing folder holds it, seen past the mount.
    std::string backingStyleFolder() const { return styleFolderOf(backing() + "/iso"); }

    // The directory "Share" on the mount, with the generator files of an earlier export.
    void addShare(const ShareMount& mount) const {
        addDirectory("Share", mount.mountPoint() + "/iso");
        writeEarlierFiles(styleFolderOf(mount.mountPoint() + "/iso"));
    }

    // Runs a command of the host in a forked child after `before` (which may become another user),
    // what it said handed back through files.
    HostRun runInChild(const std::vector<std::string>& command, const std::function<void()>& before = {}) const {
        return test::runCommandInChild(command, scratch() + "/said", before);
    }

    static void becomeSecondUser() {
        if (::setgid(kSecondUser) != 0 || ::setuid(kSecondUser) != 0) throw std::runtime_error("cannot become the user");
    }

    // Every file that `initial` or `final` names is in `now` as one or the other byte for byte,
    // and one that both name is there.
    static void expectEveryFileOldOrNew(const std::map<std::string, std::string>& now,
                                        const std::map<std::string, std::string>& initial,
                                        const std::map<std::string, std::string>& final) {
        std::set<std::string> names;
        for (const auto* files : {&initial, &final})
            for (const auto& [name, bytes] : *files) names.insert(name);
        for (const std::string& name : names) {
            const auto found = now.find(name);
            if (found == now.end()) {
                EXPECT_FALSE(initial.contains(name) && final.contains(name)) << name << " is gone";
                continue;
            }
            const bool old = initial.contains(name) && initial.at(name) == found->second;
            const bool made = final.contains(name) && final.at(name) == found->second;
            EXPECT_TRUE(old || made) << name << " is neither old nor new:\n" << found->second;
        }
    }

    // Puts the style folder back to `initial`, mounts the share again with `options` and runs
    // `change`: true where the file system ended during it (said() tells where); else the change
    // went through.
    bool endsDuring(ShareMount& mount, const std::vector<std::string>& options, const std::vector<std::string>& change,
                    const std::map<std::string, std::string>& initial) const {
        restoreFolder(backingStyleFolder(), initial);
        for (const std::string& left : movedAside(backing())) stdfs::remove(left);
        EXPECT_EQ(mount.mountAgain(options), "");
        const auto run = test::runCommand(change);
        if (mount.endedWithin(std::chrono::milliseconds(run.status == 0 ? 0 : kEndingMs))) return true;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return false;
    }

    // Three processes on each of two mounts of one folder (`one` and `two`, two clients), each adding
    // to one style twenty texts of its own: every addition reported done is there at the end, every
    // refused one is not, the style file is never removed nor moved aside for its own change, and no
    // command finds a file of another's live change removed under it.
    void expectTwoClientsLoseNoAddition(const ShareMount& one, const ShareMount& two) const {
        addDirectory("One", one.mountPoint() + "/iso");
        ASSERT_EQ(test::runCommand({"dirs", "add", "Two", two.mountPoint() + "/iso"}).status, 0);
        const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "20000");
        constexpr int kProcesses = 3;
        constexpr int kAdditions = 20;
        const StyleFileWatch watch(backingStyleFolder());
        std::vector<int> children;
        std::vector<std::string> results;
        for (const std::string client : {"One", "Two"}) {
            for (int process = 0; process < kProcesses; ++process) {
                const std::string result = scratch() + "/" + client + std::to_string(process);
                results.push_back(result);
                children.push_back(test::startChildProcess([&, client, process, result] {
                    std::string lines;
                    for (int addition = 0; addition < kAdditions; ++addition) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%s-%d-%02d", client.c_str(), process, addition);
                        const auto run = test::runCommand(
                            {"call", client + "/Refinery/Standard", "Supplementary.InstrumentSKEYS.Add", text});
                        lines += std::string(text) + " " + std::to_string(run.status) + "\n";
                        if (run.status != 0) lines += "  " + text::replaceAll(run.out + run.err, "\n", "\n  ") + "\n";
                    }
                    writeBytes(result, lines);
                }));
            }
        }
        for (const int child : children) EXPECT_EQ(test::waitForChild(child), 0);
        // The style file is never removed, nor moved aside for a rename of a process that holds it
        // open itself. A reader of the same mount that reads outside the lock may still hold it while
        // a change renames over it, which the path layer carries out by moving it aside for that
        // instant; it then comes back under its name at once, and nothing hidden is left.
        const std::string said = one.said() + two.said();
        size_t movedForOthers = 0;
        std::istringstream moves(said);
        for (std::string line; std::getline(moves, line);) {
            const auto at = line.find(" aside for process ");
            if (at == std::string::npos || !holds(line, "/Standard.xml aside")) continue;
            std::istringstream rest(line.substr(at + 19));
            std::string renamer, word;
            rest >> renamer >> word >> word >> word >> word;  // ", held open by process"
            std::vector<std::string> holders;
            for (std::string holder; rest >> holder;) holders.push_back(holder);
            renamer.pop_back();  // its comma
            EXPECT_TRUE(std::find(holders.begin(), holders.end(), renamer) == holders.end())
                << "a change held its own style file open while it renamed over it:\n" << line;
            ++movedForOthers;
        }
        const auto gone = watch.gone();
        for (const std::string& went : gone) EXPECT_TRUE(went.starts_with("moved to .fuse_hidden")) << went << "\n" << said;
        EXPECT_EQ(gone.size(), movedForOthers) << said;
        ASSERT_TRUE(stdfs::exists(backingStyleFolder() + "/Standard.xml"));
        // A file moved aside goes once its last holder has closed it, which the kernel tells the file
        // system a moment after the holder ended.
        const auto hidden = [&] {
            std::vector<std::string> names;
            for (const auto& entry : stdfs::directory_iterator(backingStyleFolder()))
                if (entry.path().filename().string().starts_with(".fuse_hidden")) names.push_back(entry.path().filename());
            return names;
        };
        for (int wait = 0; wait < 200 && !hidden().empty(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        // What a refused command said of a file that went under it.
        std::string lost;
        const std::string style = readBytes(backingStyleFolder() + "/Standard.xml");
        int done = 0;
        for (const std::string& result : results) {
            std::istringstream lines(readBytes(result));
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with("  ")) {
                    if (holds(line, "not found") || holds(line, "No such file")) lost += line + "\n";
                    continue;
                }
                const std::string text = line.substr(0, line.find(' '));
                const bool reportedDone = line.substr(line.find(' ') + 1) == "0";
                done += reportedDone ? 1 : 0;
                EXPECT_EQ(holds(style, "ISKEYText=\"" + text + "\""), reportedDone) << text << (reportedDone ? " done" : " refused");
            }
        }
        EXPECT_GT(done, 0);
        EXPECT_EQ(lost, "");
    }

    test::ScopedEnv lockTimeout_;
};


// A change whose file system ends at each of its renames in turn (and so between moving an open
// target aside and renaming the new file over its name, where a change holds its target open):
// once mounted again, the next command reads the style, and every file is old or new, none left
// moved aside.
TEST_F(ShareTest, AChangeWhoseFileSystemEndsAtARenameLeavesEveryFileOldOrNew) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    {
        // The file system moves an open target aside, as libfuse's path layer does.
        writeBytes(mount.mountPoint() + "/target", "old");
        writeBytes(mount.mountPoint() + "/source", "new");
        const int held = ::open((mount.mountPoint() + "/target").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0) << std::strerror(errno);
        ASSERT_EQ(::rename((mount.mountPoint() + "/source").c_str(), (mount.mountPoint() + "/target").c_str()), 0);
        const auto aside = movedAside(backing());
        ::close(held);
        ASSERT_EQ(aside.size(), 1u) << "the file system moved no open target aside";
        stdfs::remove(mount.mountPoint() + "/target");
    }
    addShare(mount);
    const auto initial = filesIn(backingStyleFolder());
    // What the style folder held after the file system ended, it was mounted again and the style
    // read.
    struct Ended {
        std::string said;  // where the file system ended
        HostRun next;
        std::map<std::string, std::string> files;
        std::vector<std::string> aside;
        bool journal = false;
    };
    int ends = 0;
    for (const auto& change : {setCommand(kStyle), commandFor(Change::Export, "Share"), commandFor(Change::Import, "Share")}) {
        SCOPED_TRACE(change.front());
        // At the first rename, the second, ... until the change runs through, which gives the new
        // files.
        std::vector<Ended> ended;
        std::map<std::string, std::string> final;
        for (long nth = 1;; ++nth) {
            if (!endsDuring(mount, {"--end-at-rename", std::to_string(nth)}, change, initial)) {
                final = filesIn(backingStyleFolder());
                break;
            }
            Ended now;
            now.said = mount.said();
            ASSERT_EQ(mount.mountAgain(), "");
            now.next = test::runCommand(readCommand(kStyle));
            now.files = filesIn(backingStyleFolder());
            now.aside = movedAside(backing());
            now.journal = stdfs::exists(backingStyleFolder() + "/.kestrium/journal");
            ended.push_back(std::move(now));
            ASSERT_LT(nth, 100);
        }
        for (const Ended& each : ended) {
            SCOPED_TRACE(each.said);
            EXPECT_EQ(each.next.status, 0) << each.next.out << each.next.err;
            EXPECT_FALSE(each.journal);
            expectEveryFileOldOrNew(each.files, initial, final);
            EXPECT_EQ(each.aside, std::vector<std::string>{});
        }
        ends += static_cast<int>(ended.size());
    }
    EXPECT_GT(ends, 0);
}

// A client that carries a rename over a name as two steps (an SMB client library: the target
// removed, then the rename) and dies between them, at each such rename of a save, a call, an export
// and an import that copies a template in: once mounted again, the next command finds every file
// old or new, the style readable, and says of each file it found missing that it put the new
// content in its place.
TEST_F(ShareTest, AReplaceCutBetweenRemovingTheTargetAndTheRenameIsFinishedByTheNextCommand) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addShare(mount);
    const auto initial = filesIn(backingStyleFolder());
    const std::vector<std::vector<std::string>> changes = {
        setCommand(kStyle),
        {"call", kStyle, "Supplementary.InstrumentSKEYS.Add", "Cut"},
        commandFor(Change::Export, "Share"),
        commandFor(Change::Import, "Share"),
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.front());
        struct Ended {
            std::string said;
            std::vector<std::string> missing;  // files old and new have, which the end left missing
            HostRun next;
            std::map<std::string, std::string> files;
            bool leftOver = false;  // a journal or a waiting file after the next command
        };
        std::vector<Ended> ended;
        std::map<std::string, std::string> final;
        for (long nth = 1;; ++nth) {
            if (!endsDuring(mount, {"--two-step-rename", "--end-after-removal", std::to_string(nth)}, change, initial)) {
                final = filesIn(backingStyleFolder());
                break;
            }
            Ended now;
            now.said = mount.said();
            const auto cut = filesIn(backingStyleFolder());
            for (const auto& [name, bytes] : initial)
                if (!cut.contains(name)) now.missing.push_back(name);
            ASSERT_EQ(mount.mountAgain(), "");
            now.next = test::runCommand(readCommand(kStyle));
            now.files = filesIn(backingStyleFolder());
            const std::string staging = backingStyleFolder() + "/.kestrium";
            now.leftOver = stdfs::exists(staging) && !stdfs::is_empty(staging);
            ended.push_back(std::move(now));
            ASSERT_LT(nth, 100);
        }
        ASSERT_FALSE(ended.empty()) << "no rename of the change was carried out in two steps";
        size_t missing = 0;
        for (const Ended& each : ended) {
            SCOPED_TRACE(each.said);
            EXPECT_EQ(each.next.status, 0) << each.next.out << each.next.err;
            EXPECT_FALSE(each.leftOver);
            expectEveryFileOldOrNew(each.files, initial, final);
            for (const std::string& name : each.missing)
                EXPECT_TRUE(holds(each.next.err, "/" + name + " was missing, and the new content")) << name << ": " << each.next.err;
            missing += each.missing.size();
        }
        EXPECT_EQ(missing, ended.size()) << "each end leaves one file missing";
    }
}

// A reader holds a file open while a change renames over it: the path layer moves the file aside
// (".fuse_hiddenN") and its process ends before the rename. The next command puts the new content in
// place, says so and where the old content may be, and leaves the file moved aside to the user.
TEST_F(ShareTest, AReplaceCutAfterThePathLayerMovedTheTargetAsideIsFinishedAndTheOldFileNamed) {
    // Nothing is moved aside, and the file system never ends, while no one holds a target open.
    const std::vector<std::string> endAfterHide = {"--end-after-hide"};
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), endAfterHide);
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addShare(mount);
    const auto initial = filesIn(backingStyleFolder());
    const std::string shown = styleFolderOf(mount.mountPoint() + "/iso");
    // Each change, and the file a reader holds open while it runs.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {setCommand(kStyle), "Standard.xml"},
        {commandFor(Change::Export, "Share"), "Standard.xml"},
        {commandFor(Change::Export, "Share"), "Standard.opl"},
    };
    for (const auto& [command, held] : cases) {
        SCOPED_TRACE(command.front() + " with " + held + " held");
        ASSERT_FALSE(endsDuring(mount, endAfterHide, command, initial));
        const auto final = filesIn(backingStyleFolder());

        restoreFolder(backingStyleFolder(), initial);
        const int reader = ::open((shown + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        const auto run = runInChild(command);
        const bool ended = mount.endedWithin(std::chrono::milliseconds(kEndingMs));
        ::close(reader);
        ASSERT_TRUE(ended) << "the file system did not end between the move aside and the rename: " << run.out << run.err;
        ASSERT_FALSE(stdfs::exists(backingStyleFolder() + "/" + held)) << mount.said();
        const auto aside = movedAside(backingStyleFolder());
        ASSERT_EQ(aside.size(), 1u);
        const std::string asideName = stdfs::path(aside.front()).filename();
        ASSERT_EQ(mount.mountAgain(endAfterHide), "");
        const auto next = test::runCommand(readCommand(kStyle));
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_TRUE(holds(next.err, "/" + held + " was missing, and the new content")) << next.err;
        EXPECT_TRUE(holds(next.err, "old content may be in " + shown + "/" + asideName)) << next.err;
        auto files = filesIn(backingStyleFolder());
        ASSERT_TRUE(files.contains(held));
        EXPECT_EQ(files.at(held), final.at(held));
        EXPECT_EQ(movedAside(backingStyleFolder()), aside) << "the file moved aside is the user's to remove";
        files.erase(asideName);
        expectEveryFileOldOrNew(files, initial, final);
    }
}

// Where a rename over, or a removal of, an open file is refused with EBUSY (as an SMB server
// refuses it), every command goes through and leaves no lock file.
TEST_F(ShareTest, WhereARenameOverAnOpenFileIsRefusedEveryCommandGoesThroughAndLeavesNoLockFile) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--busy"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addShare(mount);
    const std::string iso = mount.mountPoint() + "/iso";
    const std::vector<std::vector<std::string>> commands = {
        commandFor(Change::Export, "Share"),
        commandFor(Change::Export, "Share"),
        commandFor(Change::Import, "Share"),
        setCommand(kStyle),
        {"styles", "copy", kStyle, "Copy"},
        {"projects", "copy", "Share", "Refinery", "RefCopy"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const auto run = test::runCommand(command);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(lockFilesIn(backing()), std::vector<std::string>{});
    }
    expectTheNewFiles(iso);
    EXPECT_FALSE(stdfs::exists(backingStyleFolder() + "/.kestrium/journal"));
}

// A file that another process holds open for longer than a refused rename is tried again: the
// command fails naming it and leaves no lock file; once it is closed, the next command finishes
// the change.
TEST_F(ShareTest, AFileHeldOpenFailsTheCommandNamingItAndTheNextCommandFinishesTheChange) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--busy"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    addShare(mount);
    const std::string folder = styleFolderOf(mount.mountPoint() + "/iso");
    const auto initial = filesIn(backingStyleFolder());
    struct Case {
        std::vector<std::string> command;
        std::string held;
        std::vector<std::string> next;  // run once the file is closed
    };
    const std::vector<Case> cases = {
        {setCommand(kStyle), "Standard.xml", setCommand(kStyle)},
        {commandFor(Change::Export, "Share"), "Standard.opl", readCommand(kStyle)},
        {commandFor(Change::Export, "Share"), "vortan.fls", readCommand(kStyle)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.front() + " with " + c.held + " held");
        restoreFolder(backingStyleFolder(), initial);
        const auto through = test::runCommand(c.command);
        ASSERT_EQ(through.status, 0) << through.out << through.err;
        auto expected = filesIn(backingStyleFolder());
        // A failed export has not recorded itself in the style file.
        if (c.command.front() == "export") expected["Standard.xml"] = initial.at("Standard.xml");

        restoreFolder(backingStyleFolder(), initial);
        const std::string held = folder + "/" + c.held;
        const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        {
            // The file system refuses to replace it while it is open.
            writeBytes(mount.mountPoint() + "/probe", "probe");
            ASSERT_NE(::rename((mount.mountPoint() + "/probe").c_str(), held.c_str()), 0);
            ASSERT_EQ(errno, EBUSY);
            stdfs::remove(mount.mountPoint() + "/probe");
        }
        // Its tries again counted in the pauses between them, a mark each (the pauses skipped),
        // not timed: a busy machine lengthens a wait that was never made.
        const std::string paused = scratch() + "/paused";
        writeBytes(paused, "");
        const auto run = runInChild(c.command, [&] {
            FaultPoint::setHook([&](Step step, const std::string&) {
                if (step != Step::Pause) return 0;
                std::ofstream(paused, std::ios::app) << '.';
                return 1;
            });
        });
        ::close(fd);
        EXPECT_NE(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(holds(run.err, held)) << run.out << run.err;
        EXPECT_GE(readBytes(paused).size(), 7u) << "the refused rename was not tried again for about a second";
        EXPECT_EQ(lockFilesIn(backing()), std::vector<std::string>{});
        expectEveryFileOldOrNew(filesIn(backingStyleFolder()), initial, expected);

        const auto next = runInChild(c.next);
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_FALSE(stdfs::exists(backingStyleFolder() + "/.kestrium/journal"));
        EXPECT_EQ(filesIn(backingStyleFolder()), expected);
        EXPECT_EQ(lockFilesIn(backing()), std::vector<std::string>{});
    }
}

// A replace without a journal (a directory's project list, the list of directories, a project's
// data file, an import's log) through a client that carries a rename over a name out in two steps
// (the target removed, then the rename, as the SMB client library does), its process ended between
// the two at each such rename in turn; and through a path layer whose process ends after it moved
// the target aside for a reader that held it open. Once mounted again, the next command puts the
// whole new file in place, saying so (and naming what was moved aside, which it leaves), reads the
// list and the project, and makes nothing afresh over the waiting file.
TEST_F(ShareTest, AReplaceCutBetweenTheRemovalAndTheRenameIsFinishedByTheNextCommand) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint());
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    const std::string appdata = mount.mountPoint() + "/appdata";
    stdfs::create_directories(appdata);
    const test::ScopedEnv allUsers("ALLUSERSPROFILE", appdata);
    addDirectory("Share", mount.mountPoint() + "/iso");
    addDirectory("Local", install.dir() / "local");
    const std::string log = mount.mountPoint() + "/import.log";
    writeBytes(log, "[Import started at 01/02/2026 10:00:00 ]\r\n\r\n[Import completed]\r\n");
    const auto withAppdata = [&](std::vector<std::string> command) {
        command.insert(command.begin(), {"--appdata", appdata});
        return command;
    };
    const auto lockedForReading = [&]() {
        // The project's data file changed through the object model, as a host of the library changes it.
        test::resetApartment();
        HostRun run;
        try {
            const auto root = std::make_shared<Kestrium>();
            const auto project = root->IsometricDirs()->Item("Share")->Projects()->Item("Refinery");
            run.status = project->SetReadAccess("") ? 0 : 1;
        } catch (const ComError& error) {
            run.err = error.description();
        }
        test::resetApartment();
        return run;
    };
    const auto whole = [](const std::string& now, const std::string& cut) { return now == cut; };
    struct Case {
        const char* name;
        std::string file;  // the file replaced, below the mount point
        std::function<HostRun()> change;
        std::vector<std::string> next;
        std::string shown;  // what the next command shows of the change
        std::function<bool(const std::string& now, const std::string& cut)> expected;
        bool hide = false;  // ended after moving the file aside for a reader, not between two steps
    };
    const std::string importCommand[] = {"import", "Local/Refinery/Standard", legacyStyle(), "--log", log};
    const std::vector<std::string> import(std::begin(importCommand), std::end(importCommand));
    const std::vector<Case> cases = {
        {"projects add", "/iso/ProjectList.xml",
         [&] { return test::runCommand(withAppdata({"projects", "add", "Share", "Added", "added"})); },
         withAppdata({"projects", "Share"}), "Added", whole},
        {"dirs add", "/appdata/Application Data/Morvane/IsoDirList.xml",
         [&] { return test::runCommand(withAppdata({"dirs", "add", "Other", mount.mountPoint() + "/other"})); },
         withAppdata({"dirs"}), "Other", whole},
        {"a project data change", "/iso/ref/Refinery_Data.xml", lockedForReading, withAppdata({"projects", "Share"}),
         "ReadOnly", whole},
        {"import", "/import.log", [&] { return test::runCommand(withAppdata(import)); }, withAppdata(import), "",
         [](const std::string& now, const std::string&) { return now.ends_with("\r\n[Import completed]\r\n"); }},
        {"projects add, a reader holding the list", "/iso/ProjectList.xml",
         [&] { return test::runCommand(withAppdata({"projects", "add", "Share", "Added", "added"})); },
         withAppdata({"projects", "Share"}), "Added", whole, true},
    };
    const std::string pristine = install.dir() / "pristine";
    stdfs::copy(backing(), pristine, stdfs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends = 0;
        for (long nth = 1;; ++nth) {
            SCOPED_TRACE(nth);
            // The path layer may still be removing a file it moved aside, a moment after a command ended.
            for (int attempt = 1;; ++attempt) {
                std::error_code error;
                for (const auto& entry : stdfs::directory_iterator(backing())) stdfs::remove_all(entry.path(), error);
                if (stdfs::is_empty(backing())) break;
                ASSERT_LT(attempt, 50) << error.message();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            stdfs::copy(pristine, backing(), stdfs::copy_options::recursive);
            const std::vector<std::string> ending =
                c.hide ? std::vector<std::string>{"--end-after-hide"}
                       : std::vector<std::string>{"--two-step-rename", "--end-after-removal", std::to_string(nth)};
            ASSERT_EQ(mount.mountAgain(ending), "");
            const std::string file = backing() + c.file;
            const std::string old = readBytes(file);
            int reader = -1;
            if (c.hide) {
                reader = ::open((mount.mountPoint() + c.file).c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(reader, 0) << std::strerror(errno);
            }
            const auto run = c.change();
            // An import whose log could not be written goes through all the same, and the mount
            // answers a moment before the file system's process is gone.
            const bool cutShort = run.status != 0 || stdfs::exists(file + ".new");
            const bool ended = mount.endedWithin(std::chrono::milliseconds(cutShort ? kEndingMs : 0));
            if (reader >= 0) ::close(reader);
            if (!ended) {
                ASSERT_EQ(run.status, 0) << run.out << run.err;
                break;
            }
            ++ends;
            // The file went and its new content waits whole under its pending name.
            ASSERT_FALSE(stdfs::exists(file)) << mount.said();
            ASSERT_TRUE(stdfs::exists(file + ".new")) << mount.said();
            const std::string cut = readBytes(file + ".new");
            EXPECT_NE(cut, old);
            const auto aside = movedAside(backing());
            ASSERT_EQ(aside.size(), c.hide ? 1u : 0u);
            ASSERT_EQ(mount.mountAgain({"--two-step-rename"}), "");

            const auto next = test::runCommand(c.next);
            EXPECT_EQ(next.status, 0) << next.out << next.err;
            EXPECT_TRUE(holds(next.err, "Warning: " + mount.mountPoint() + c.file + " was missing, and the new content an interrupted change left for it, ")) << next.err;
            EXPECT_TRUE(holds(next.out, c.shown)) << next.out;
            ASSERT_TRUE(stdfs::exists(file));
            EXPECT_TRUE(c.expected(readBytes(file), cut)) << readBytes(file);
            EXPECT_FALSE(stdfs::exists(file + ".new"));
            // What the path layer moved aside is named, and left.
            for (const std::string& left : aside) {
                EXPECT_TRUE(holds(next.err, stdfs::path(left).filename().string())) << next.err;
                EXPECT_EQ(readBytes(left), old);
            }
            ASSERT_LT(nth, 20);
            if (c.hide) break;
        }
        EXPECT_EQ(ends, 1) << "the change made no replace through the file system";
    }
}

// Two clients of one folder whose locks do not meet (two mounts of it) lose no addition.
TEST_F(ShareTest, TwoClientsWhoseLocksDoNotMeetLoseNoAdditionAndNeverTheStyleFile) {
    ShareMount one(Kind::ShareFs, backing(), mountPoint("one"));
    if (!one.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << one.unavailable();
    ShareMount two(Kind::ShareFs, backing(), mountPoint("two"));
    ASSERT_EQ(two.unavailable(), "");
    {
        // A lock taken through one mount does not reach the other.
        writeBytes(one.mountPoint() + "/probe", "");
        const int first = ::open((one.mountPoint() + "/probe").c_str(), O_RDWR | O_CLOEXEC);
        const int second = ::open((two.mountPoint() + "/probe").c_str(), O_RDWR | O_CLOEXEC);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(first, F_OFD_SETLK, &whole), 0) << std::strerror(errno);
        EXPECT_EQ(::fcntl(second, F_OFD_SETLK, &whole), 0) << "the two mounts' locks meet";
        ::close(first);
        ::close(second);
        stdfs::remove(one.mountPoint() + "/probe");
    }
    expectTwoClientsLoseNoAddition(one, two);
}

// Two clients whose exclusive creates do not exclude (each mount drops O_EXCL, as an SMB client
// library does, and holds its create a moment so that the two race for real) lose no addition:
// the lock is decided by a mkdir, which they carry as exclusive.
TEST_F(ShareTest, TwoClientsThatDropExclusiveCreatesLoseNoAdditionAndNeverTheStyleFile) {
    ShareMount one(Kind::ShareFs, backing(), mountPoint("one"), {"--drop-excl"});
    if (!one.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << one.unavailable();
    ShareMount two(Kind::ShareFs, backing(), mountPoint("two"), {"--drop-excl"});
    ASSERT_EQ(two.unavailable(), "");
    expectTwoClientsLoseNoAddition(one, two);
}

// A client that still holds a replaced file's size shows the new bytes under the old size (the
// tests' file system does so once, to the first other process that opens the name): a `get` after
// each `set` of another process, the style file growing at every other one, reads the style that
// was saved, and no command says the style is invalid.
TEST_F(ShareTest, AReadingOfAFileAnotherClientReplacedReadsItWholeNeverInvalid) {
    ShareMount mount(Kind::ShareFs, backing(), mountPoint(), {"--stale-size"});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << mount.unavailable();
    {
        // Another process's rename of a larger file over a name is read cut to the old size, once.
        const std::string file = mount.mountPoint() + "/probe";
        writeBytes(file, "old");
        ASSERT_EQ(test::inChildProcess([&] {
                      writeBytes(file + ".new", "new and larger");
                      stdfs::rename(file + ".new", file);
                  }),
                  0);
        ASSERT_EQ(readBytes(file), "new") << "the file system shows no stale size";
        ASSERT_EQ(readBytes(file), "new and larger");
        stdfs::remove(file);
    }
    addShare(mount);
    std::string said;
    for (int round = 0; round < 8; ++round) {
        const std::string scale = round % 2 == 0 ? "500" : "5";
        SCOPED_TRACE("IsoScale " + scale);
        const auto set = install.runHost({"set", kStyle, "Drawing.Controls.IsoScale", scale});
        const auto get = install.runHost({"get", kStyle, "Drawing.Controls.IsoScale"});
        EXPECT_EQ(set.status, 0) << set.out << set.err;
        EXPECT_EQ(get.status, 0) << get.out << get.err;
        EXPECT_EQ(get.out, "Drawing.Controls.IsoScale = " + scale + "\n") << get.err;
        said += set.out + set.err + get.out + get.err;
    }
    EXPECT_FALSE(holds(said, "Style Database Invalid")) << said;
}

// A folder shown through bindfs as one user's, every file and folder writable by everyone, as a
// mapped share shows it: a second user, who may write every file by what he is shown but may not
// change the bits of any (nor of his own new files), saves and exports, and his export killed
// after its commit is finished by his next command.
TEST_F(ShareTest, ASecondUserOfAMappedFolderSavesExportsAndHasHisKilledExportFinished) {
    const std::string source = install.dir() / "share";
    ShareMount mapped(Kind::Bindfs, source, mountPoint("mapped"),
                      {"--force-user=" + std::to_string(kShownOwner), "--force-group=" + std::to_string(kShownOwner),
                       "--perms=a+rwX"});
    if (!mapped.unavailable().empty()) GTEST_SKIP() << "no mapped folder here: " << mapped.unavailable();
    addShare(mapped);
    {
        // A file the second user makes there is shown as the owner's, and its bits are his to
        // write but not to change.
        const std::string probe = mapped.mountPoint() + "/probe";
        const int status = test::inChildProcess([&] {
            becomeSecondUser();
            writeBytes(probe, "");
            struct stat info {};
            if (::stat(probe.c_str(), &info) != 0 || info.st_uid != kShownOwner) ::_exit(3);
            if (::chmod(probe.c_str(), 0644) == 0 || errno != EPERM) ::_exit(4);
        });
        ASSERT_EQ(status, 0) << "the folder is not mapped as a share maps it";
        stdfs::remove(probe);
    }
    const auto asSecondUser = [&](const std::vector<std::string>& command) {
        SCOPED_TRACE(command.front());
        const auto run = runInChild(command, becomeSecondUser);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_FALSE(holds(run.out + run.err, "changed by someone else")) << run.out << run.err;
    };
    asSecondUser(setCommand(kStyle));
    EXPECT_TRUE(holds(readBytes(backingStyleFolder() + "/Standard.xml"), R"(IsoScale="50")"));
    const auto before = filesIn(backingStyleFolder());
    asSecondUser(commandFor(Change::Export, "Share"));
    auto expected = filesIn(backingStyleFolder());
    expected["Standard.xml"] = before.at("Standard.xml");

    // Killed at its first rename after its journal. The folder is put back through the mount,
    // which may cache what it read.
    restoreFolder(styleFolderOf(mapped.mountPoint() + "/iso"), before);
    const int status = test::inChildProcess([&] {
        becomeSecondUser();
        FaultPoint::setHook([journal = false](Step step, const std::string&) mutable {
            if (step == Step::Journal) journal = true;
            if (step == Step::Rename && journal) ::_exit(test::kEndedAtStep);
            return 0;
        });
        test::runCommand(commandFor(Change::Export, "Share"));
    });
    EXPECT_EQ(status, test::kEndedAtStep) << "the export was not killed after its commit";
    ASSERT_TRUE(stdfs::exists(backingStyleFolder() + "/.kestrium/journal"));
    asSecondUser(readCommand(kStyle));
    EXPECT_FALSE(stdfs::exists(backingStyleFolder() + "/.kestrium/journal"));
    EXPECT_EQ(filesIn(backingStyleFolder()), expected);
    asSecondUser(commandFor(Change::Export, "Share"));
}

// Where the file system refuses the chmod of the staging folder a command has just made (bindfs's
// chmod-deny, as some mapped shares do), the command says that: the chmod, the folder and the
// system's reason, in the words a refused chmod of a file is told in, never a bare "Permission
// denied". Each command meets a staging folder of its own: a style's, a project's, a directory's.
TEST_F(ShareTest, ARefusedChmodOfAStagingFolderIsToldAsARefusedChmod) {
    ShareMount denying(Kind::Bindfs, backing(), mountPoint(), {"--chmod-deny"});
    if (!denying.unavailable().empty()) GTEST_SKIP() << "no bindfs here: " << denying.unavailable();
    addShare(denying);
    const std::string iso = denying.mountPoint() + "/iso";
    struct Case {
        std::vector<std::string> command;
        std::string staging;
    };
    const Case cases[] = {
        {setCommand(kStyle), styleFolderOf(iso) + "/.kestrium"},
        {{"styles", "copy", kStyle, "Copy"}, iso + "/ref/.kestrium"},
        {{"projects", "copy", "Share", "Refinery", "Copy"}, iso + "/.kestrium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.front() + " " + c.command[1]);
        ASSERT_FALSE(stdfs::exists(c.staging));
        const auto run = test::runCommand(c.command);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(holds(run.err, c.staging + " (the permission bits of its new folder could not be set (chmod): " +
                                       std::strerror(EPERM) + ")"))
            << run.err;
    }
}

}  // namespace
}  // namespace share
}  // namespace kestrium
