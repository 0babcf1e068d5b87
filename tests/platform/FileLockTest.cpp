#include "platform/files/FileLock.h"
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/LockHolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <random>
#include <sched.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrium {
namespace {

using test::TempDir;

// One read-change-write of a counter file under its lock; without the lock, two writers that read
// the same value lose one increment.
void increment(const std::string& counter) {
    FileLock lock(counter);
    const int value = std::stoi(fs::readFile(counter));
    fs::writeFileAtomic(counter, std::to_string(value + 1));
}

TEST(FileLock, SerialisesChangesOfThreads) {
    TempDir dir;
    const std::string counter = dir / "counter.txt";
    test::writeBytes(counter, "0");
    auto work = [&] {
        for (int i = 0; i < 100; ++i) increment(counter);
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(test::readBytes(counter), "200");
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(counter))) << "the lock file goes with the lock";
}

TEST(FileLock, SerialisesChangesOfProcesses) {
    TempDir dir;
    const std::string counter = dir / "counter.txt";
    test::writeBytes(counter, "0");
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            try {
                for (int i = 0; i < 100; ++i) increment(counter);
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(test::readBytes(counter), "200");
}

TEST(FileLock, NestsWithinOneThread) {
    TempDir dir;
    const std::string file = dir / "list.xml";
    {
        FileLock outer(file);
        {
            FileLock inner(file, std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(std::filesystem::exists(FileLock::lockFilePath(file))) << "the outer holder keeps it";
    }
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(file)));
}

TEST(FileLock, GivesUpAfterTheTimeoutNamingTheLockFile) {
    TempDir dir;
    const std::string file = dir / "list.xml";
    FileLock held(file);
    std::string description;
    std::thread other([&] {
        try {
            FileLock waiting(file, std::chrono::milliseconds(50));
        } catch (const ComError& error) {
            description = error.description();
        }
    });
    other.join();
    EXPECT_EQ(description, "Path/File access error: " + FileLock::lockFilePath(file) + " (locked by another process)");
}

TEST(FileLock, MissingFolderIsPathNotFound) {
    TempDir dir;
    test::expectRuntimeError([&] { FileLock lock(dir / "missing/list.xml"); }, RuntimeError::PathNotFound,
                             FileLock::lockFilePath(dir / "missing/list.xml"));
}

// A caller that must know whether the folder takes a new file has its own error raised where the
// lock file cannot be made there; any other failure keeps the file error.
TEST(FileLock, AFolderThatRefusesTheLockFileRaisesTheCallersError) {
    TempDir dir;
    auto refuses = [] { raiseRuntime(RuntimeError::PermissionDenied, "folder refuses"); };
    test::expectRuntimeError([&] { FileLock lock(dir / "missing/list.xml", FileLock::kDefaultTimeout, refuses); },
                             RuntimeError::PermissionDenied, "folder refuses");
    test::writeBytes(dir / "plain", "x");
    test::expectRuntimeError([&] { FileLock lock(dir / "plain/list.xml", FileLock::kDefaultTimeout, refuses); },
                             RuntimeError::PermissionDenied, "folder refuses");
    // A folder under the lock file's name: the folder itself takes new files.
    const std::string blocked = dir / "blocked.xml";
    std::filesystem::create_directories(FileLock::lockFilePath(blocked));
    const ComError error =
        test::expectComError([&] { FileLock lock(blocked, std::chrono::milliseconds(10), refuses); });
    EXPECT_NE(error.description(), "Permission denied: folder refuses");

    bool called = false;
    {
        FileLock outer(dir / "list.xml", FileLock::kDefaultTimeout, [&] { called = true; });
        EXPECT_TRUE(outer.madeLockFile());
        FileLock inner(dir / "list.xml");
        EXPECT_FALSE(inner.madeLockFile()) << "the outer lock holds the file";
    }
    EXPECT_FALSE(called);
}

}  // namespace
// A lock file is made and opened one level inside its folder, never through a link: whatever else
// was planted under its name (a link to a file elsewhere, to nothing, a FIFO, a folder) is refused
// with what it is, and nothing is made, opened for writing or removed elsewhere.
TEST(FileLock, ALockFileNameHoldingAnythingButAFileIsRefusedAndNothingIsMadeThroughIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& outside)> plant;
        const char* what;
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [](const std::string& lock, const std::string& outside) {
             test::writeBytes(outside, "someone's file");
             std::filesystem::create_symlink(outside, lock);
         },
         "a symbolic link"},
        {"a link to nothing", [](const std::string& lock, const std::string& outside) { std::filesystem::create_symlink(outside, lock); },
         "a symbolic link"},
        {"a FIFO", [](const std::string& lock, const std::string&) { test::notAFileKinds()[1].make(lock); }, "a FIFO"},
        {"a folder", [](const std::string& lock, const std::string&) { test::notAFileKinds()[0].make(lock); }, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string guarded = dir / "in/Std.xml";
        std::filesystem::create_directories(dir / "in");
        c.plant(FileLock::lockFilePath(guarded), dir / "outside");
        const auto before = test::treeSnapshot(dir.path());
        const ComError error = test::expectComError([&] { FileLock lock(guarded, std::chrono::milliseconds(10)); });
        EXPECT_EQ(error.description(), "Path/File access error: " + FileLock::lockFilePath(guarded) + " (is " + c.what +
                                           ", not a lock file)");
        EXPECT_EQ(test::treeSnapshot(dir.path()), before);
    }
}

namespace {

mode_t lockFileBits(const std::string& guarded) {
    struct stat info {};
    if (::lstat(FileLock::lockFilePath(guarded).c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Users of the lock-sharing tests: `nobody` (whose groups the user database knows) and one it
// knows nothing of, who is made a member of nobody's group for the test.
constexpr uid_t kLockLeaver = 65534;
constexpr gid_t kSharedGroup = 65534;
constexpr uid_t kLockTaker = 65533;

// A user as a child process becomes him: his user, his own group and his supplementary groups.
struct LockUser {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Starts `work` in a child that has become `user`; the description of what it raised, if
// anything, goes to the file `said`.
int startAsMember(const LockUser& user, const std::string& said, const std::function<void()>& work) {
    std::filesystem::remove(said);
    return test::startChildProcess([&] {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
            ::setresuid(user.uid, user.uid, user.uid) != 0)
            throw std::runtime_error("cannot become the user");
        try {
            work();
        } catch (const ComError& error) {
            test::writeBytes(said, error.description());
        }
    });
}

std::optional<std::string> saidIn(const std::string& said) {
    if (!std::filesystem::exists(said)) return std::nullopt;
    return test::readBytes(said);
}

// Runs `work` in a child that has become `user` (its own group `user`, its supplementary groups
// `groups`); what it raised, if anything, is handed back.
std::optional<std::string> asLockUser(uid_t user, const std::vector<gid_t>& groups, const std::string& scratch,
                                      const std::function<void()>& work) {
    const std::string said = scratch + "/said";
    EXPECT_EQ(test::waitForChild(startAsMember({user, user, groups}, said, work)), 0);
    return saidIn(said);
}

}  // namespace

// A lock file is opened for writing by everyone who takes the lock, so it lets in whoever may
// write its folder: the owner alone, the group too, or everyone. It has those bits, and the
// folder's group where the group may write the folder, before its maker takes the lock on it.
TEST(FileLock, TheLockFilesBitsFollowTheFoldersWriteBits) {
    struct Case {
        mode_t folder;
        mode_t lock;
    };
    // Root may give a file any group: the folder's is then another than his own.
    const gid_t folderGroup = ::geteuid() == 0 ? kSharedGroup : ::getegid();
    for (const Case c : {Case{0755, 0600}, Case{0775, 0660}, Case{01777, 0666}, Case{0700, 0600}, Case{0757, 0606}}) {
        SCOPED_TRACE(std::to_string(c.folder));
        TempDir dir;
        const std::string folder = dir / "in";
        std::filesystem::create_directories(folder);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), 0, folderGroup), 0);
        }
        std::filesystem::permissions(folder, std::filesystem::perms(c.folder));
        struct stat atLock {};
        FaultPoint::setHook([&](Step step, const std::string& lockFile) {
            if (step == Step::LockLock) {
                EXPECT_EQ(::lstat(lockFile.c_str(), &atLock), 0);
            }
            return 0;
        });
        {
            FileLock lock(folder + "/Std.xml");
            EXPECT_EQ(lockFileBits(folder + "/Std.xml"), c.lock);
        }
        FaultPoint::setHook({});
        EXPECT_EQ(atLock.st_mode & 07777, c.lock) << "its bits come before the lock";
        EXPECT_EQ(atLock.st_gid, (c.folder & S_IWGRP) ? folderGroup : ::getegid());
        std::filesystem::permissions(folder, std::filesystem::perms(0700));
    }
}

// A step of taking the lock that fails is told with the lock file's path and the reason: a lock
// file that could not get its bits goes, so that no one else finds it without them; one that
// could not be removed as the lock was let go is taken by the next lock.
TEST(FileLock, AStepThatFailsIsToldWithTheLockFile) {
    for (const Step failing : {Step::LockCreate, Step::LockBits, Step::LockLock, Step::LockRemove}) {
        SCOPED_TRACE(static_cast<int>(failing));
        TempDir dir;
        const std::string folder = dir / "team";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0775));
        const std::string guarded = folder + "/Std.xml";
        FaultPoint::setHook([&](Step step, const std::string&) { return step == failing ? EIO : 0; });
        std::string said;
        try {
            FileLock lock(guarded);
        } catch (const ComError& error) {
            said = error.description();
        }
        FaultPoint::setHook({});
        if (failing == Step::LockRemove) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(lockFileBits(guarded), 0660u) << "left as the lock was let go";
            FileLock next(guarded, std::chrono::milliseconds(10));
        } else {
            EXPECT_EQ(said, "Path/File access error: " + FileLock::lockFilePath(guarded) + " (Input/output error)");
        }
        if (failing == Step::LockCreate || failing == Step::LockBits) {
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
        }
    }
}

// What another user's lock file that no one holds means for whoever else may write the folder:
// a lock file this program made, and a command of his left when it was killed, stops no one; one
// he made only for himself (0644) is taken where he could have removed it himself, and otherwise
// refused with its path and its owner.
TEST(FileLock, AnotherUsersLockFileThatNoOneHoldsStopsOnlyWhereHeCouldNotRemoveIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "leaving a lock file as one user and taking it as another takes root";
    struct Case {
        const char* name;
        mode_t folder;
        bool killedCommand;        // left by a killed command of this program, else made 0644 by hand
        bool taken;
    };
    const Case cases[] = {
        {"a killed command's, in a group folder", 0775, true, true},
        {"a killed command's, in a sticky folder", 01777, true, true},
        {"mode 0644, in a group folder", 0775, false, true},
        {"mode 0644, in a group folder with the set-group bit", 02775, false, true},
        {"mode 0644, in a sticky folder", 01777, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
        const std::string scratch = dir / "scratch";
        std::filesystem::create_directories(scratch);
        std::filesystem::permissions(scratch, std::filesystem::perms(01777));
        const std::string folder = dir / "shared";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, kSharedGroup), 0);
        std::filesystem::permissions(folder, std::filesystem::perms(c.folder));
        const std::string guarded = folder + "/Std.xml";
        const std::string lockFile = FileLock::lockFilePath(guarded);
        if (c.killedCommand) {
            // Taken, and the process ended with it held, nothing released.
            EXPECT_EQ(asLockUser(kLockLeaver, {kSharedGroup}, scratch,
                                 [&] {
                                     static std::optional<FileLock> left;
                                     left.emplace(guarded);
                                 }),
                      std::nullopt);
        } else {
            test::writeBytes(lockFile, "");
            ASSERT_EQ(::chown(lockFile.c_str(), kLockLeaver, kSharedGroup), 0);
            ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
        }
        struct stat left {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &left), 0);
        ASSERT_EQ(left.st_uid, kLockLeaver);
        uid_t heldBy = 0;
        const auto said = asLockUser(kLockTaker, {kSharedGroup}, scratch, [&] {
            FileLock lock(guarded, std::chrono::milliseconds(100));
            struct stat held {};
            if (::lstat(lockFile.c_str(), &held) == 0) test::writeBytes(scratch + "/holder", std::to_string(held.st_uid));
        });
        if (c.taken) {
            EXPECT_EQ(said, std::nullopt);
            if (std::filesystem::exists(scratch + "/holder")) heldBy = std::stoul(test::readBytes(scratch + "/holder"));
            // His 0644 file is not one the taker may write: it went, and the taker's own stood in its place.
            EXPECT_EQ(heldBy, c.killedCommand ? kLockLeaver : kLockTaker);
        } else {
            EXPECT_EQ(said, "Path/File access error: " + lockFile +
                                " (the lock file cannot be opened for writing: Permission denied; it belongs to nobody)");
            struct stat still {};
            ASSERT_EQ(::lstat(lockFile.c_str(), &still), 0) << "his lock file stays";
            EXPECT_EQ(still.st_ino, left.st_ino);
        }
    }
}

// Two members of a team folder (0775, its group one both belong to) whose own groups differ, so
// that a lock file left with its maker's group would shut the other out. The first is nobody,
// whom the user database knows as a member of the folder's group (it is his own group there), so
// that a lock file of his counts as one he could have removed himself; the second is a user the
// database does not know.
const LockUser kFirstMember{65534, 65532, {kSharedGroup}};
const LockUser kSecondMember{65533, 65533, {kSharedGroup}};

class TeamFolder {
public:
    explicit TeamFolder(mode_t mode) {
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
        std::filesystem::create_directories(scratch());
        std::filesystem::permissions(scratch(), std::filesystem::perms(01777));
        std::filesystem::create_directories(folder());
        EXPECT_EQ(::chown(folder().c_str(), 0, kSharedGroup), 0);
        std::filesystem::permissions(folder(), std::filesystem::perms(mode));
    }
    std::string folder() const { return dir / "team"; }
    std::string guarded() const { return folder() + "/Std.xml"; }
    std::string lockFile() const { return FileLock::lockFilePath(guarded()); }
    std::string scratch() const { return dir / "scratch"; }

    TempDir dir;
};

// The first member is held where he has made the lock file and not yet given it its bits (so that
// the second cannot open it yet), or where he holds the lock; the second, started then, waits for
// him and takes the lock once he lets it go, never both at once.
TEST(FileLock, AMemberWaitsForAnotherMembersLockWhateverGroupsTheyHave) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to become";
    struct Case {
        const char* name;
        std::optional<Step> heldAt;  // none: while he holds the lock
    };
    for (const Case& c : {Case{"before his lock file has its bits", Step::LockBits}, Case{"while he holds the lock", {}}}) {
        SCOPED_TRACE(c.name);
        TeamFolder team(0775);
        const std::string firstIn = team.scratch() + "/first in";
        const std::string secondIn = team.scratch() + "/second in";
        // Each notes that he holds the lock, and that the other does not.
        const auto hold = [](const std::string& mine, const std::string& theirs) {
            if (std::filesystem::exists(theirs)) throw std::runtime_error("both hold the lock");
            test::writeBytes(mine, "");
        };
        int reached[2] = {-1, -1};
        int go[2] = {-1, -1};
        ASSERT_EQ(::pipe(reached), 0);
        ASSERT_EQ(::pipe(go), 0);
        const int first = startAsMember(kFirstMember, team.scratch() + "/first said", [&] {
            ::close(reached[0]);
            const auto pause = [&] {
                char signal = 0;
                if (::write(reached[1], "r", 1) != 1 || ::read(go[0], &signal, 1) != 1) ::_exit(3);
            };
            FaultPoint::setHook([&](Step step, const std::string&) {
                if (c.heldAt && step == *c.heldAt) pause();
                return 0;
            });
            FileLock lock(team.guarded());
            hold(firstIn, secondIn);
            if (!c.heldAt) pause();
            std::filesystem::remove(firstIn);
        });
        ::close(reached[1]);
        char signal = 0;
        ASSERT_EQ(::read(reached[0], &signal, 1), 1) << "the first member got as far as he is held";
        const int second = startAsMember(kSecondMember, team.scratch() + "/second said", [&] {
            FileLock lock(team.guarded(), std::chrono::seconds(30));
            hold(secondIn, firstIn);
            std::filesystem::remove(secondIn);
        });
        // Time for him to give up, which he must not.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        EXPECT_EQ(::waitpid(second, &status, WNOHANG), 0) << "the second waits";
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        EXPECT_EQ(test::waitForChild(first), 0);
        EXPECT_EQ(test::waitForChild(second), 0);
        EXPECT_EQ(saidIn(team.scratch() + "/first said"), std::nullopt);
        EXPECT_EQ(saidIn(team.scratch() + "/second said"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(team.lockFile()));
        for (int fd : {reached[0], go[0], go[1]}) ::close(fd);
    }
}

// The first member is killed at each step of taking the lock and of letting it go; the second
// then takes the lock within his own short wait. A lock file killed before it had its bits, which
// he cannot open, is taken over once his wait ends (a wait of none drawn out to a moment), where
// its maker could have removed it himself; in a sticky folder he could not, and it is refused with
// why and whose it is.
TEST(FileLock, AMemberKilledAtAnyStepOfTakingTheLockHoldsUpTheOthersOnlyForTheirWait) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to become";
    struct Case {
        Step killedAt;
        mode_t folder;
        std::chrono::milliseconds wait;
        bool taken;
    };
    constexpr std::chrono::seconds kShortWait{1};
    const Case cases[] = {
        {Step::LockCreate, 0775, kShortWait, true},
        {Step::LockBits, 0775, kShortWait, true},
        {Step::LockBits, 0775, std::chrono::seconds(0), true},
        {Step::LockBits, 02775, kShortWait, true},
        {Step::LockLock, 0775, kShortWait, true},
        {Step::LockRemove, 0775, kShortWait, true},
        {Step::LockBits, 01777, kShortWait, false},
        {Step::LockLock, 01777, kShortWait, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("killed at ") + std::string(FaultPoint::name(c.killedAt)) + " in a folder " +
                     std::to_string(c.folder) + ", a wait of " + std::to_string(c.wait.count()) + " ms");
        TeamFolder team(c.folder);
        const int first = startAsMember(kFirstMember, team.scratch() + "/first said", [&] {
            FaultPoint::setHook([&](Step step, const std::string&) {
                if (step == c.killedAt) ::_exit(test::kEndedAtStep);
                return 0;
            });
            FileLock lock(team.guarded());
        });
        ASSERT_EQ(test::waitForChild(first), test::kEndedAtStep);
        const std::string held = team.scratch() + "/held";
        const int second = startAsMember(kSecondMember, team.scratch() + "/second said", [&] {
            FileLock lock(team.guarded(), c.wait);
            test::writeBytes(held, "");
        });
        EXPECT_EQ(test::waitForChild(second), 0);
        const auto said = saidIn(team.scratch() + "/second said");
        if (c.taken) {
            EXPECT_EQ(said, std::nullopt);
            EXPECT_TRUE(std::filesystem::exists(held));
        } else {
            EXPECT_EQ(said, "Path/File access error: " + team.lockFile() +
                                " (the lock file cannot be opened for writing: Permission denied; it belongs to nobody)");
            EXPECT_TRUE(std::filesystem::exists(team.lockFile())) << "his lock file stays";
        }
        // Where the folder's group may remove it, the lock file goes with the second's lock.
        if (c.taken && (c.folder & S_ISVTX) == 0) {
            EXPECT_FALSE(std::filesystem::exists(team.lockFile()));
        }
    }
}

// Three users, two processes each, add their marks to one list under its lock; each life of a
// process is ended at a random step of taking the lock, of writing the list or of letting the lock
// go, and another started. Whatever a kill leaves (a lock file without its bits among them), every
// mark a process saw saved, once it had let the lock go, is in the list: no change is lost to
// another made at the same time.
TEST(FileLock, UsersKilledAtRandomStepsLoseNoChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "three users take root to become";
    // A folder everyone may write, not sticky, so that each may take over what another left.
    TeamFolder team(0777);
    const std::string list = team.folder() + "/list.txt";
    test::writeBytes(list, "");
    ::chmod(list.c_str(), 0666);
    const LockUser users[] = {{65534, 65532, {}}, {65533, 65533, {}}, {65531, 65531, {}}};
    constexpr int kProcessesEach = 2;
    constexpr int kLivesEach = 3;        // lives that end of themselves, per process
    constexpr int kMarksEachLife = 6;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    struct Process {
        LockUser user;
        int slot = 0;
        int lives = 0;     // begun
        int finished = 0;  // ended of themselves
        int running = -1;
    };
    std::vector<Process> processes;
    for (const LockUser& user : users)
        for (int i = 0; i < kProcessesEach; ++i) processes.push_back({user, static_cast<int>(processes.size())});
    const auto seen = [&](const Process& p) { return team.scratch() + "/seen" + std::to_string(p.slot); };
    const auto start = [&](Process& p) {
        const int life = p.lives++;
        p.running = startAsMember(p.user, team.scratch() + "/said" + std::to_string(p.slot), [&, life] {
            // The step at which this life ends: one of the lock's four or the list's four, while one
            // of its marks is added; a third of the lives reach no such mark and end of themselves.
            std::mt19937 random(seed + static_cast<unsigned>(p.slot * 1000 + life));
            const int endAtMark = std::uniform_int_distribution<int>(0, kMarksEachLife * 3 / 2 - 1)(random);
            const int endAtStep = std::uniform_int_distribution<int>(0, 7)(random);
            int mark = 0;
            const auto maybeEnd = [&](int step) {
                if (mark == endAtMark && step == endAtStep) ::_exit(test::kEndedAtStep);
                return 0;
            };
            FaultPoint::setHook([&](Step step, const std::string&) {
                const int at = static_cast<int>(step);
                if (step >= Step::LockCreate && step <= Step::LockBreak) return maybeEnd(at - static_cast<int>(Step::LockCreate));
                if (step <= Step::FileBits) return maybeEnd(4 + at - static_cast<int>(Step::FileCreate));
                return 0;
            });
            for (; mark < kMarksEachLife; ++mark) {
                const std::string text = std::to_string(p.slot) + "." + std::to_string(life) + "." + std::to_string(mark);
                for (bool saved = false; !saved;) {
                    try {
                        FileLock lock(list, std::chrono::milliseconds(300));
                        fs::writeFileAtomic(list, fs::readFile(list) + text + "\n");
                        saved = true;
                    } catch (const ComError&) {
                        // Waited long enough, or something left in the way: tried again.
                    }
                }
                fs::appendFile(seen(p), text + "\n");
            }
        });
    };
    for (Process& p : processes) start(p);
    int ended = 0;
    for (int running = static_cast<int>(processes.size()); running > 0;) {
        int status = -1;
        const pid_t child = ::waitpid(-1, &status, 0);
        ASSERT_GT(child, 0);
        Process& p = *std::find_if(processes.begin(), processes.end(), [&](const Process& one) { return one.running == child; });
        p.running = -1;
        --running;
        ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == test::kEndedAtStep))
            << "status " << status;
        ended += WEXITSTATUS(status) == test::kEndedAtStep;
        p.finished += WEXITSTATUS(status) == 0;
        if (p.finished < kLivesEach) {
            start(p);
            ++running;
        }
    }
    EXPECT_GT(ended, 0);
    std::set<std::string> inList;
    std::istringstream lines(test::readBytes(list));
    for (std::string line; std::getline(lines, line);) inList.insert(line);
    size_t marks = 0;
    for (const Process& p : processes) {
        std::istringstream saved(test::readBytes(seen(p)));
        for (std::string mark; std::getline(saved, mark); ++marks) EXPECT_EQ(inList.count(mark), 1u) << "lost: " << mark;
    }
    EXPECT_GE(marks, processes.size() * kLivesEach * kMarksEachLife);
}

}  // namespace kestrium

namespace kestrium {
namespace {

// The lock's waits in these tests: long enough to tell a wait from none, short enough for a table.
constexpr auto kTestTimeout = std::chrono::milliseconds(300);

// A child process that does `first` and then sleeps until it is ended: a live process of this
// machine, for a lock file to name.
class LiveChild {
public:
    explicit LiveChild(const std::function<void()>& first) {
        int ready[2] = {-1, -1};
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            try {
                first();
            } catch (...) {
                ::_exit(1);
            }
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char signal = 0;
        if (pid_ > 0 && ::read(ready[0], &signal, 1) != 1) end();
        ::close(ready[0]);
    }
    ~LiveChild() { end(); }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool started() const { return pid_ > 0; }
    // Kills it and reaps it: its process id then names no process.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The holder's text with the value of one of its lines (`key`) replaced.
std::string withLine(const std::string& text, const std::string& key, const std::string& value) {
    const size_t at = text.find("\n" + key + " ") + 1;
    const size_t end = text.find('\n', at);
    return text.substr(0, at) + key + " " + value + text.substr(end);
}

// "locked by ..." as a refusal names a holder that this machine cannot prove gone.
std::string lockedBy(const std::string& holderText, const std::string& lockFile) {
    return "Path/File access error: " + lockFile + " (locked by " + LockHolder::parse(holderText)->describe() +
           "; if no program runs there, remove " + lockFile + ")";
}

// Takes the lock of `guarded` in a child and ends the child without letting it go, as a kill
// would; the child is reaped unless `reap` is false (a zombie until the caller reaps it).
pid_t leaveLockOfAChild(const std::string& guarded, bool reap) {
    const pid_t child = test::startChildProcess([&] {
        static std::optional<FileLock> left;
        left.emplace(guarded);
    });
    if (reap) {
        test::waitForChild(child);
    } else {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    }
    return child;
}

// The text of a process of this machine that has ended.
std::string aGoneHoldersText(const std::string& scratch) {
    EXPECT_EQ(test::inChildProcess([&] { test::writeBytes(scratch, LockHolder::current(5).text()); }), 0);
    return test::readBytes(scratch);
}

enum class Judged {
    Taken,            // within a second
    TakenAfterGrace,  // not while it may be being written
    Refused,          // after the timeout
    RefusedAtOnce,    // what it is tells enough
};

// The case of a lock file found under the lock file's name, planted or left by a holder, and how
// it is judged; `plant` gives the refusal expected where it is refused.
struct HolderCase {
    const char* name;
    std::function<std::string(const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live)>
        plant;
    Judged judged;
};

const std::vector<HolderCase>& holderCases() {
    static const std::vector<HolderCase> cases = {
        // Two clients of a share whose POSIX locks do not meet: the other's lock file names a
        // live process and holds no POSIX lock here.
        {"a live holder whose POSIX lock does not reach here",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live) {
             live.emplace([&] { test::writeBytes(scratch, LockHolder::current(3).text()); });
             const std::string text = test::readBytes(scratch);
             test::writeBytes(FileLock::lockFilePath(guarded), text);
             return lockedBy(text, FileLock::lockFilePath(guarded));
         },
         Judged::Refused},
        {"a holder killed on this machine",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             leaveLockOfAChild(guarded, true);
             return std::string();
         },
         Judged::Taken},
        {"a zombie holder",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             test::writeBytes(scratch + ".zombie", std::to_string(leaveLockOfAChild(guarded, false)));
             return std::string();
         },
         Judged::Taken},
        {"a reused process id: a live process that started at another time",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live) {
             live.emplace([&] { test::writeBytes(scratch, LockHolder::current(3).text()); });
             test::writeBytes(FileLock::lockFilePath(guarded), withLine(test::readBytes(scratch), "start", "1"));
             return std::string();
         },
         Judged::Taken},
        {"a holder of another boot",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             const std::string text = withLine(aGoneHoldersText(scratch), "boot", "1c0ffee0-0000-4000-8000-000000000000");
             test::writeBytes(FileLock::lockFilePath(guarded), text);
             return lockedBy(text, FileLock::lockFilePath(guarded));
         },
         Judged::Refused},
        {"an empty lock file",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             test::writeBytes(FileLock::lockFilePath(guarded), "");
             return std::string();
         },
         Judged::TakenAfterGrace},
        {"a holder's text cut short",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             const std::string text = aGoneHoldersText(scratch);
             test::writeBytes(FileLock::lockFilePath(guarded), text.substr(0, text.find("\npid ")));
             return std::string();
         },
         Judged::TakenAfterGrace},
        {"a text of someone else's, with control characters",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             test::writeBytes(FileLock::lockFilePath(guarded), "held by\x1b[2J me\n");
             return "Path/File access error: " + FileLock::lockFilePath(guarded) +
                    " (holds no holder this program wrote: \"held by?[2J me?\"; if no program runs there, remove " +
                    FileLock::lockFilePath(guarded) + ")";
         },
         Judged::Refused},
        {"a text longer than any holder's, read no further",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             test::writeBytes(FileLock::lockFilePath(guarded), std::string(1 << 20, 'x'));
             return "Path/File access error: " + FileLock::lockFilePath(guarded) +
                    " (holds more than a lock's holder; if no program runs there, remove " + FileLock::lockFilePath(guarded) + ")";
         },
         Judged::Refused},
        {"a live holder's word that he let it go",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live) {
             live.emplace([&] { test::writeBytes(scratch, LockHolder::current(3).text(true)); });
             test::writeBytes(FileLock::lockFilePath(guarded), test::readBytes(scratch));
             return std::string();
         },
         Judged::Taken},
        // The earlier version holds its lock by a POSIX lock on an empty lock file.
        {"the earlier version's holder",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>& live) {
             live.emplace([&] {
                 const int fd = ::open(FileLock::lockFilePath(guarded).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                 if (fd < 0 || !tryLockOpenFile(fd)) throw std::runtime_error("no lock");
             });
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + " (locked by another process)";
         },
         Judged::Refused},
        {"a left lock file and a break lock left by a killed breaker",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             const std::string text = aGoneHoldersText(scratch);
             test::writeBytes(FileLock::lockFilePath(guarded), text);
             test::writeBytes(FileLock::lockFilePath(guarded) + ".break", text);
             return std::string();
         },
         Judged::Taken},
        {"a left lock file and a live breaker",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live) {
             test::writeBytes(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch));
             live.emplace([&] { test::writeBytes(scratch, LockHolder::current(3).text()); });
             const std::string breaker = test::readBytes(scratch);
             test::writeBytes(FileLock::lockFilePath(guarded) + ".break", breaker);
             return lockedBy(breaker, FileLock::lockFilePath(guarded) + ".break");
         },
         Judged::Refused},
        {"a left lock file and a link planted as its break lock",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             test::writeBytes(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch));
             std::filesystem::create_symlink(scratch, FileLock::lockFilePath(guarded) + ".break");
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + ".break (is a symbolic link, not a lock file)";
         },
         Judged::RefusedAtOnce},
        {"a left lock file and a FIFO planted as its break lock",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             test::writeBytes(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch));
             test::notAFileKinds()[1].make(FileLock::lockFilePath(guarded) + ".break");
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + ".break (is a FIFO, not a lock file)";
         },
         Judged::RefusedAtOnce},
    };
    return cases;
}

// Takes the lock of `guarded` with the default timeout, as every way in does, shortened by the
// environment: the description of the refusal ("" where taken) and how long it took.
std::pair<std::string, std::chrono::milliseconds> takeWithTheDefault(const std::string& guarded) {
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", std::to_string(kTestTimeout.count()));
    const auto start = std::chrono::steady_clock::now();
    std::string said;
    try {
        const FileLock lock(guarded);
        EXPECT_TRUE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    } catch (const ComError& error) {
        said = error.description();
    }
    return {said, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

}  // namespace

// A lock file found there is judged by the holder it names: taken where that proves him gone (a
// kill on this machine within a second), after the waiter's own grace where it names none yet,
// and otherwise waited on up to the timeout, then refused naming the holder and the file to
// remove. The timeout comes from the environment, as the default one.
TEST(FileLock, ALockFileIsTakenOnlyWhereItsHolderIsProvenGone) {
    for (const HolderCase& c : holderCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        std::optional<LiveChild> live;
        const std::string refusal = c.plant(guarded, dir / "scratch", live);
        const auto [said, took] = takeWithTheDefault(guarded);
        switch (c.judged) {
        case Judged::Taken:
            EXPECT_EQ(said, "");
            EXPECT_LT(took, std::chrono::seconds(1));
            break;
        case Judged::TakenAfterGrace:
            EXPECT_EQ(said, "");
            EXPECT_GE(took, std::chrono::milliseconds(900)) << "not taken while it may be being written";
            break;
        case Judged::Refused:
            EXPECT_EQ(said, refusal);
            EXPECT_GE(took, kTestTimeout);
            EXPECT_LT(took, std::chrono::seconds(5)) << "the timeout comes from the environment";
            break;
        case Judged::RefusedAtOnce:
            EXPECT_EQ(said, refusal);
            EXPECT_LT(took, kTestTimeout);
            break;
        }
        if (c.judged == Judged::Taken || c.judged == Judged::TakenAfterGrace) {
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded) + ".break"));
        }
        if (std::filesystem::exists(dir / "scratch.zombie")) test::waitForChild(std::stoi(test::readBytes(dir / "scratch.zombie")));
    }
}

// A process id too large for a number is no holder this program wrote: the text is judged as any
// other such text, and reading it raises nothing.
TEST(LockHolder, AProcessIdTooLargeForANumberNamesNoHolder) {
    const std::string text = LockHolder::current(3).text();
    ASSERT_NE(LockHolder::parse(text), std::nullopt);
    EXPECT_EQ(LockHolder::parse(withLine(text, "pid", "9999999999999999999")), std::nullopt);
}

// A holder in another pid namespace of this machine cannot be looked up from here: his lock file is
// waited on and refused, never taken for his process id's sake.
TEST(FileLock, AHolderInAnotherPidNamespaceIsNeverJudgedGone) {
    TempDir dir;
    const std::string guarded = dir / "Std.xml";
    const int status = test::inChildProcess([&] {
        if (::unshare(CLONE_NEWPID) != 0) ::_exit(3);
        // The first process in the new namespace takes the lock and ends without letting it go.
        if (test::inChildProcess([&] {
                static std::optional<FileLock> left;
                left.emplace(guarded);
            }) != 0)
            ::_exit(4);
    });
    if (status == 3) GTEST_SKIP() << "this system refuses a new pid namespace (unshare -p) to the tests";
    ASSERT_EQ(status, 0);
    const std::string text = test::readBytes(FileLock::lockFilePath(guarded));
    ASSERT_NE(LockHolder::parse(text), std::nullopt);
    const auto [said, took] = takeWithTheDefault(guarded);
    EXPECT_EQ(said, lockedBy(text, FileLock::lockFilePath(guarded)));
    EXPECT_EQ(test::readBytes(FileLock::lockFilePath(guarded)), text) << "his lock file stays as it is";
}

// In a sticky team folder a member may not remove another's file: a lock file that a killed
// command of the first member left is taken over in place by the second, and is his while he
// holds it.
TEST(FileLock, AKilledMembersLockFileInAStickyTeamFolderIsTakenOverInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to become";
    TeamFolder team(03775);
    EXPECT_EQ(asLockUser(kFirstMember.uid, kFirstMember.groups, team.scratch(),
                         [&] {
                             static std::optional<FileLock> left;
                             left.emplace(team.guarded());
                         }),
              std::nullopt);
    struct stat left {};
    ASSERT_EQ(::lstat(team.lockFile().c_str(), &left), 0);
    const std::string heldBy = team.scratch() + "/held by";
    const auto said = asLockUser(kSecondMember.uid, kSecondMember.groups, team.scratch(), [&] {
        const FileLock lock(team.guarded(), kTestTimeout);
        const auto holder = LockHolder::parse(test::readBytes(team.lockFile()));
        test::writeBytes(heldBy, holder && holder->isThisProcess() ? "him" : "someone else");
    });
    EXPECT_EQ(said, std::nullopt);
    EXPECT_EQ(test::readBytes(heldBy), "him");
    struct stat after {};
    ASSERT_EQ(::lstat(team.lockFile().c_str(), &after), 0) << "the first member's file, which he may not remove";
    EXPECT_EQ(after.st_ino, left.st_ino);
    const auto letGo = LockHolder::parse(test::readBytes(team.lockFile()));
    ASSERT_NE(letGo, std::nullopt);
    EXPECT_TRUE(letGo->released()) << "says it was let go";
    EXPECT_FALSE(std::filesystem::exists(team.lockFile() + ".break"));
}

// Waiters that all find a lock file left by a gone holder at once take it over one at a time: one
// through the break lock, the others after him.
TEST(FileLock, WaitersThatFindALeftLockFileTakeItOneAtATime) {
    constexpr int kWaiters = 4;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        test::writeBytes(FileLock::lockFilePath(guarded), aGoneHoldersText(dir / "scratch"));
        const std::string inside = dir / "inside";
        int go[2] = {-1, -1};
        ASSERT_EQ(::pipe(go), 0);
        std::vector<int> waiters;
        for (int i = 0; i < kWaiters; ++i) {
            waiters.push_back(test::startChildProcess([&] {
                char signal = 0;
                ::close(go[1]);
                if (::read(go[0], &signal, 1) != 0) ::_exit(3);
                const FileLock lock(guarded, std::chrono::seconds(10));
                const int mark = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (mark < 0) ::_exit(4);  // someone else holds it too
                ::close(mark);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::filesystem::remove(inside);
            }));
        }
        ::close(go[0]);
        ::close(go[1]);  // all start at once
        for (const int waiter : waiters) EXPECT_EQ(test::waitForChild(waiter), 0);
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded) + ".break"));
    }
}

// A lock file that cannot be looked at is told with the errno of the failure, never as a kind of
// file it is not.
TEST(FileLock, ALockFileThatCannotBeLookedAtIsToldWithItsErrno) {
    for (const int error : {EIO, ESTALE}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        test::writeBytes(FileLock::lockFilePath(guarded), "");
        FaultPoint::setHook([&](Step step, const std::string&) { return step == Step::LockLook ? error : 0; });
        const ComError failure = test::expectComError([&] { FileLock lock(guarded, kTestTimeout); });
        FaultPoint::setHook({});
        EXPECT_EQ(failure.description(), "Path/File access error: " + FileLock::lockFilePath(guarded) + " (" +
                                             std::strerror(error) + ")");
    }
}

// Letting go removes the lock file, also where the share refuses to remove it while it is open
// (EBUSY); where it cannot be removed at all, it says that it was let go, and another process
// takes it at once although its holder still runs.
TEST(FileLock, LettingGoLeavesNothingThatHoldsAnyoneUp) {
    for (const int error : {EBUSY, EIO}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        FaultPoint::setHook([&](Step step, const std::string&) { return step == Step::LockRemove ? error : 0; });
        { const FileLock lock(guarded); }
        FaultPoint::setHook({});
        if (error == EBUSY) {
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded))) << "removed once closed";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
        EXPECT_EQ(test::inChildProcess([&] { const FileLock lock(guarded, std::chrono::milliseconds(0)); }), 0);
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    }
}

// Every name a lock makes beside its guarded file is the guarded name and at most kLongestSuffix
// bytes more: a guarded name that leaves that room in the folder's limit is locked, broken and
// let go like any other.
TEST(FileLock, TheNamesALockMakesFitBesideTheLongestNameItLeavesRoomFor) {
    TempDir dir;
    const std::string name(fs::maxNameLength(dir.path()) - FileLock::kLongestSuffix, 'n');
    const std::string guarded = dir / name;
    test::writeBytes(FileLock::lockFilePath(guarded), aGoneHoldersText(dir / "scratch"));
    std::set<std::string> made;
    FaultPoint::setHook([&](Step step, const std::string& path) {
        if (step == Step::LockBreak || step == Step::LockCreate) made.insert(fs::fileName(path));
        return 0;
    });
    const auto [said, took] = takeWithTheDefault(guarded);
    FaultPoint::setHook({});
    EXPECT_EQ(said, "");
    EXPECT_EQ(made, (std::set<std::string>{name + ".lock", name + ".lock.break"}));
    for (const std::string& one : made) EXPECT_LE(one.size(), name.size() + FileLock::kLongestSuffix);
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
}

}  // namespace kestrium
