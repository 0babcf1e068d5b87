// Removing a project while other commands read the directory: every command's start-up reads every
// listed project and writes the data file of one that has none (a new project). A removal under way
// must neither have its folder filled again that way nor leave it behind in silence: a folder that
// cannot be deleted is reported with its state, and a name is never stuck.
#include "cli/HostRunner.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/LockHolder.h"
#include "repository/StyleFixture.h"
#include "support/HeldLock.h"
#include "support/TestInstall.h"

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using HostRun = test::TestInstall::HostRun;

const std::string kStyle = std::string(R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT">)") +
                           test::kMinimalSupplementary + "</STYLE>";
const std::string kRemovalFailed =
    "Error 0x80045627 (Kestrium.Projects)\nError deleting project, probably a sharing violation. Delete directory using "
    "Explorer\n";

class ProjectRemovalTest : public ::testing::Test {
protected:
    ProjectRemovalTest() {
        install.writeCatalogue();
        test::addDirectoryWithOneStyle("Plant", iso(), kStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string staging() const { return iso() + "/.kestrium"; }
    // The names a removal works under in the staging folder: its moved folder and its mark.
    std::vector<std::string> removalNames() const {
        std::vector<std::string> found;
        if (stdfs::exists(staging()))
            for (const auto& entry : stdfs::directory_iterator(staging()))
                if (entry.path().filename().string().starts_with("remove.")) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }
    // The project's folder as a removal must leave it where it undoes itself: the locks a kill left
    // are taken over by the next taker, and are not the project's.
    std::map<std::string, std::string> jobWithoutLocks() const {
        auto tree = test::treeSnapshot(job());
        std::erase_if(tree, [](const auto& entry) { return entry.first.find(".lock") != std::string::npos; });
        return tree;
    }
    std::string job() const { return iso() + "/Job"; }
    std::string list() const { return readBytes(iso() + "/ProjectList.xml"); }
    bool listsJob() const { return list().find("\"Job\"") != std::string::npos; }

    HostRun copyJob() const { return test::runCommand({"projects", "copy", "Plant", "Refinery", "Job"}); }
    HostRun removeJob() const { return test::runCommand({"projects", "remove", "Plant", "Job"}); }
    // A removal killed at its first sync, once its folder has moved aside and before the list's save,
    // run as `user` where given: the child's status.
    int removalKilledAfterItsMove(std::optional<uid_t> user = std::nullopt) const {
        return test::inChildProcess([&] {
            if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) std::_Exit(1);
            FaultPoint::setHook([](Step step, const std::string&) {
                if (step == Step::Sync) ::_exit(test::kEndedAtStep);
                return 0;
            });
            removeJob();
        });
    }

    test::TestInstall install;
};

// Child processes that run commands over and over, each until they are told to stop, which they
// are however the test ends; a run that fails leaves what it said in failures().
class Readers {
public:
    explicit Readers(const test::TempDir& scratch) : stop_(scratch / "stop"), failures_(scratch / "reader-failures") {}
    ~Readers() { stop(); }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    void start(const std::vector<std::string>& command) {
        const std::string stop = stop_;
        const std::string failures = failures_;
        children_.push_back(test::startChildProcess([=] {
            while (!stdfs::exists(stop)) {
                const HostRun run = test::runCommand(command);
                if (run.status != 0) writeBytes(failures, run.out + run.err);
            }
        }));
    }
    // Stops them all: true when each ended well.
    bool stop() {
        if (!stdfs::exists(stop_)) writeBytes(stop_, "");
        bool ended = true;
        for (int child : std::exchange(children_, {})) ended = test::waitForChild(child) == 0 && ended;
        return ended;
    }
    std::string failures() const { return stdfs::exists(failures_) ? readBytes(failures_) : std::string(); }

private:
    std::string stop_;
    std::string failures_;
    std::vector<int> children_;
};

// Readers of the whole directory (the list of projects, and a setting of another project's style)
// run beside a copy and a removal of one project, round after round: the removal deletes the
// folder every time, with whatever a reading wrote into it, and the next copy finds the name free.
TEST_F(ProjectRemovalTest, ARemovalBesideReadersDeletesTheFolderAndFreesTheName) {
    Readers readers(install.dir());
    readers.start({"projects", "Plant"});
    readers.start({"get", "Plant/Refinery/Standard", "ExportBehaviour"});
    for (int round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const HostRun copied = copyJob();
        ASSERT_EQ(copied.status, 0) << copied.out << copied.err;
        const HostRun removed = removeJob();
        ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_EQ(removed.out, "Removed project Job\nDeleted its folder " + job() + "\n");
        ASSERT_FALSE(stdfs::exists(job())) << test::folderTree(job()).size() << " entries left";
        ASSERT_FALSE(listsJob()) << list();
    }
    EXPECT_TRUE(readers.stop());
    EXPECT_EQ(readers.failures(), "");
    EXPECT_FALSE(stdfs::exists(job()));
}

// Another user's change goes on in the project, under a style's lock, for longer than a change
// waits for a lock: the removal removes nothing and says so. Once the change has ended, the
// removal goes through and the name is free.
TEST_F(ProjectRemovalTest, ARemovalBesideAChangeThatGoesOnRemovesNothingAndSaysSo) {
    ASSERT_EQ(copyJob().status, 0);
    const std::string styleFile = job() + "/Standard/Standard.xml";
    const auto before = test::treeSnapshot(job());
    const std::string listed = list();
    {
        const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "200");
        test::HeldLock change(styleFile);
        ASSERT_TRUE(change.held);
        const HostRun removed = removeJob();
        EXPECT_EQ(removed.status, 1);
        EXPECT_EQ(removed.out, "");
        // The lock's own words follow, with its holder.
        EXPECT_TRUE(removed.err.starts_with(kRemovalFailed + "Nothing was removed: the project Job stays listed with its "
                                            "folder " + job() + ", as a lock of its files could not be had: Path/File "
                                            "access error: " + FileLock::lockFilePath(styleFile) + " ("))
            << removed.err;
        EXPECT_EQ(change.release(), 0);
    }
    EXPECT_EQ(list(), listed);
    EXPECT_EQ(test::treeSnapshot(job()), before);

    const HostRun removed = removeJob();
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(stdfs::exists(job()));
    EXPECT_EQ(copyJob().status, 0);
}

// What this user may not delete (a folder of another user's in the project folder, with a file in
// it) stops the deletion: the removal says so with the project's state, no longer listed, and what
// stands. Once that has gone by hand, as the message says, the name is free.
TEST_F(ProjectRemovalTest, AFolderThatCannotBeDeletedIsReportedWithTheProjectsState) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file that the removing user may not delete is made by another user, "
                                          "which takes root";
    constexpr uid_t kRemover = 65534;
    ASSERT_EQ(copyJob().status, 0);
    for (const auto& entry : stdfs::recursive_directory_iterator(iso()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kRemover, kRemover), 0) << entry.path();
    ASSERT_EQ(::chown(iso().c_str(), kRemover, kRemover), 0);
    stdfs::permissions(install.dir().path(), stdfs::perms(0755));
    const std::string theirs = job() + "/Theirs";
    writeBytes(theirs + "/kept.txt", "not the remover's\r\n");
    const std::string scratch = install.dir() / "scratch";
    stdfs::create_directories(scratch);
    stdfs::permissions(scratch, stdfs::perms(0777));

    const HostRun removed = test::runCommandAs(kRemover, {"projects", "remove", "Plant", "Job"}, scratch);
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.out, "");
    EXPECT_EQ(removed.err, kRemovalFailed + "The project Job is no longer listed, but its folder " + job() +
                               " stays with what could not be deleted: Permission denied: " + theirs + "/kept.txt\n");
    EXPECT_FALSE(listsJob()) << list();
    EXPECT_EQ(readBytes(theirs + "/kept.txt"), "not the remover's\r\n");

    stdfs::remove_all(job());
    EXPECT_EQ(copyJob().status, 0);
}

// A removal killed at each of its steps (the locks, the mark, the folder's move aside, the list's
// save, the deletion, the mark's removal) is finished or undone by the next command, a reading:
// either the project stays listed with its folder whole, or neither is there; nothing of the
// removal is left in the staging folder; nothing is said. The name is free: the project is copied
// (or, every other time, added) under it again, or, where still listed, removed and then copied.
TEST_F(ProjectRemovalTest, ARemovalKilledAtAnyStepIsFinishedOrUndoneByTheNextCommand) {
    ASSERT_EQ(copyJob().status, 0);
    const auto whole = jobWithoutLocks();
    const std::string saved = install.dir() / "saved";
    stdfs::copy(iso(), saved, stdfs::copy_options::recursive);
    int kills = 0;
    int finished = 0;
    const auto kinds = test::endAtEachStep(
        [&] {
            stdfs::remove_all(iso());
            stdfs::copy(saved, iso(), stdfs::copy_options::recursive);
        },
        [&] { removeJob(); },
        [&](const std::string&) {
            ++kills;
            const HostRun next = test::runCommand({"projects", "Plant"});
            ASSERT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.err, "");
            EXPECT_EQ(removalNames(), std::vector<std::string>{});
            if (listsJob()) {
                ASSERT_TRUE(stdfs::exists(job())) << "listed, but its folder is gone";
                EXPECT_EQ(jobWithoutLocks(), whole);
                const HostRun removed = removeJob();
                ASSERT_EQ(removed.status, 0) << removed.err;
            } else {
                ++finished;
                EXPECT_FALSE(stdfs::exists(job())) << test::folderTree(job()).size() << " entries left, unlisted";
            }
            const HostRun again = kills % 2 == 0 ? test::runCommand({"projects", "add", "Plant", "Job", "Job"}) : copyJob();
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(listsJob());
        });
    // The kills came at every part of the removal: its mark, the move, the list's save, the deletion.
    for (const char* kind : {"file create", "file sync", "batch rename", "batch sync", "file rename", "batch list", "batch remove"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    EXPECT_GT(finished, 0);
}

// A removal whose maker this machine cannot judge (another machine's: another boot) is left as it
// is and said, for as long as its mark says so; once its maker is one this machine knows to be gone,
// the next command finishes it.
TEST_F(ProjectRemovalTest, ARemovalCutShortOnAnotherMachineIsLeftAndSaid) {
    ASSERT_EQ(copyJob().status, 0);
    const int status = removalKilledAfterItsMove();
    ASSERT_EQ(status, test::kEndedAtStep);
    const auto names = removalNames();
    ASSERT_EQ(names.size(), 2u);
    const std::string moved = staging() + "/" + names[0], mark = staging() + "/" + names[1];
    const std::string ours = readBytes(mark);
    const size_t boot = ours.find("\nboot ") + 6;
    writeBytes(mark, ours.substr(0, boot) + "1c0ffee0-0000-4000-8000-000000000000" + ours.substr(ours.find('\n', boot)));

    const HostRun left = test::runCommand({"projects", "Plant"});
    EXPECT_EQ(left.status, 0);
    EXPECT_NE(left.err.find("Warning: A removal of the project Job by process "), std::string::npos) << left.err;
    EXPECT_NE(left.err.find(", which this machine cannot judge, is left as it is: if no program runs there, remove " +
                            moved + " and " + mark + "."),
              std::string::npos)
        << left.err;
    EXPECT_TRUE(listsJob());
    EXPECT_EQ(removalNames(), names);

    writeBytes(mark, ours);
    const HostRun finished = test::runCommand({"projects", "Plant"});
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.err, "");
    EXPECT_FALSE(listsJob());
    EXPECT_EQ(removalNames(), std::vector<std::string>{});
    EXPECT_EQ(copyJob().status, 0);
}

// In a team folder (writable by all, sticky or not), what a member's removal left is his: another
// member's commands remove nothing of it, and say it only where it is in the way of what they do (a
// change of the project it names), once, with what can be done; a reading, a listing and a change of
// another project say nothing. A mark that names no removal (an empty one, one not of this program's
// form) is in no one's way and never said. A removal cut short is finished by its member's own next
// command; the rest stays as it is.
TEST_F(ProjectRemovalTest, InATeamFolderAMembersRemovalMarkIsSaidOnlyToAChangeItIsInTheWayOf) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to be made";
    constexpr uid_t kMember = 65533, kOther = 65534;
    ASSERT_EQ(copyJob().status, 0);
    const std::string saved = install.dir() / "saved";
    stdfs::copy(iso(), saved, stdfs::copy_options::recursive);
    stdfs::permissions(install.dir().path(), stdfs::perms(0755));
    const auto scratchOf = [&](uid_t user) {
        const std::string scratch = install.dir() / ("scratch-" + std::to_string(user));
        stdfs::create_directories(scratch);
        stdfs::permissions(scratch, stdfs::perms(0777));
        return scratch;
    };
    const std::string member = FolderHandle::userName(kMember);
    // The mark as the kill left it (naming the member's process, gone), with another maker's lines.
    const auto withMaker = [](const std::string& mark, const std::string& maker) {
        return mark.substr(0, mark.find("kestrium lock holder\n")) + maker;
    };
    const auto onAnotherMachine = [](const std::string& mark) {
        const size_t boot = mark.find("\nboot ") + 6;
        return mark.substr(0, boot) + "1c0ffee0-0000-4000-8000-000000000000" + mark.substr(mark.find('\n', boot));
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> mark;  // from the mark the kill left
        std::string said;                                      // what the change of the project says; "": nothing
        std::string then;                                      // after where the folder waits
        bool finishedByHim;
    };
    const std::string mayRemove = "; " + member + ", or anyone who may change " + staging() + ", may remove both";
    const LockHolder running = LockHolder::current(1);
    const Case cases[] = {
        {"his removal cut short", [](const std::string& mark) { return mark; },
         " was cut short: his next command finishes it", mayRemove + ".", true},
        {"his mark naming a process that runs", [&](const std::string& mark) { return withMaker(mark, running.text()); },
         " is left as it is: its " + running.describe() + " still runs",
         "; once it has ended, his next command finishes it.", false},
        {"his mark of another machine", onAnotherMachine, " is left as it is: its process ",
         mayRemove + " if no program runs there.", false},
        {"an empty mark with its folder", [](const std::string&) { return std::string(); }, "", "", false},
        {"a mark not of this program's form", [](const std::string&) { return std::string("the member's notes\n"); }, "",
         "", false},
    };
    for (const bool sticky : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sticky ? ", sticky" : ", not sticky"));
            stdfs::remove_all(iso());
            stdfs::copy(saved, iso(), stdfs::copy_options::recursive);
            for (const auto& entry : stdfs::recursive_directory_iterator(iso()))
                ASSERT_EQ(::lchown(entry.path().c_str(), kMember, kMember), 0) << entry.path();
            ASSERT_EQ(::chown(iso().c_str(), kMember, kMember), 0);
            stdfs::permissions(iso(), stdfs::perms(sticky ? 01777 : 0777));
            ASSERT_EQ(removalKilledAfterItsMove(kMember), test::kEndedAtStep);
            const auto names = removalNames();
            ASSERT_EQ(names.size(), 2u);
            const std::string moved = staging() + "/" + names[0], mark = staging() + "/" + names[1];
            writeBytes(mark, c.mark(readBytes(mark)));
            const std::string markText = readBytes(mark);
            const auto movedTree = test::treeSnapshot(moved);

            // Only the last (a removal of the project the mark names) meets it.
            const std::vector<std::vector<std::string>> commands = {
                {"projects", "Plant"},
                {"get", "Plant/Refinery/Standard", "ExportBehaviour"},
                {"styles", "Plant/Refinery"},
                {"projects", "copy", "Plant", "Refinery", "Other"},
                {"projects", "remove", "Plant", "Other"},
                {"projects", "remove", "Plant", "Job"},
            };
            std::string saidToOthers;
            for (const auto& command : commands) {
                const HostRun run = test::runCommandAs(kOther, command, scratchOf(kOther));
                if (command != commands.back()) {
                    EXPECT_EQ(run.err.find(moved), std::string::npos) << run.err;
                }
                saidToOthers += run.err;
            }
            size_t times = 0;
            for (size_t at = saidToOthers.find(moved); at != std::string::npos; at = saidToOthers.find(moved, at + 1)) ++times;
            EXPECT_EQ(times, c.said.empty() ? 0u : 1u) << saidToOthers;
            if (!c.said.empty()) {
                EXPECT_NE(saidToOthers.find("Warning: A removal of the project Job by " + member + c.said), std::string::npos)
                    << saidToOthers;
                EXPECT_NE(saidToOthers.find(" (the folder waits, moved aside, at " + moved + ", beside its mark " + names[1] +
                                            ")" + c.then + "\n"),
                          std::string::npos)
                    << saidToOthers;
            }
            EXPECT_EQ(readBytes(mark), markText);
            EXPECT_EQ(test::treeSnapshot(moved), movedTree) << "something of the member's went";

            const HostRun own = test::runCommandAs(kMember, {"projects", "Plant"}, scratchOf(kMember));
            EXPECT_EQ(own.status, 0) << own.err;
            if (c.finishedByHim) {
                EXPECT_EQ(own.err, "");
                EXPECT_EQ(removalNames(), std::vector<std::string>{});
                EXPECT_FALSE(stdfs::exists(job()));
            } else {
                EXPECT_EQ(removalNames(), names);
            }
        }
    }
}

// A folder under the name that no listed project has is never copied into: the copy says what
// stands there and what the user may do, and adding it back, as said, lists it again.
TEST_F(ProjectRemovalTest, ACopyToAnUnlistedFolderSaysWhatStandsAndWhatToDo) {
    writeBytes(job() + "/notes.txt", "the user's own\r\n");
    const HostRun copied = copyJob();
    EXPECT_EQ(copied.status, 1);
    EXPECT_NE(copied.err.find("The folder " + job() + " stands (it holds notes.txt), and no project of the list is in "
                              "it: add it back to the list as a project (kestrium projects add Plant NAME Job), or "
                              "move it aside to copy to this name."),
              std::string::npos)
        << copied.err;
    EXPECT_EQ(readBytes(job() + "/notes.txt"), "the user's own\r\n");
    EXPECT_EQ(test::runCommand({"projects", "add", "Plant", "Job", "Job"}).status, 0);
    EXPECT_TRUE(listsJob());
    EXPECT_EQ(readBytes(job() + "/notes.txt"), "the user's own\r\n");
}

}  // namespace
}  // namespace kestrium
