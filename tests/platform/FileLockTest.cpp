#include "platform/files/FileLock.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/LockWatch.h"
#include "kestrium/platform/Deadline.h"

#include "kestrium/platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/Descriptor.h"
#include "platform/files/LockHolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrium {
namespace {

using test::TempDir;

// The tests' stand-in for the watch of a lock that shows no holder (90 s): long enough to tell from
// a wait of none, short enough for a table.
constexpr const char* kWatchVariable = "KESTRIUM_LOCK_WATCH_MS";
constexpr auto kTestWatch = std::chrono::milliseconds(1000);
std::string testWatch() { return std::to_string(kTestWatch.count()); }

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
    // A FIFO under the lock's name: the folder itself takes new folders.
    const std::string blocked = dir / "blocked.xml";
    test::notAFileKinds()[1].make(FileLock::lockFilePath(blocked));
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
// A lock is made and looked at one level inside its folder, and its holder one level inside the lock,
// never through a link: whatever else was planted under the lock's name (a link to a file elsewhere,
// to nothing, a FIFO) or as its holder is refused with what it is, and a folder holding anything but
// a holder is not removed; nothing is made, opened for writing or removed, here or elsewhere.
TEST(FileLock, ALockNameHoldingAnythingButALockIsRefusedAndNothingIsMadeThroughIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& outside)> plant;
        const char* what;  // what stands at the lock's name; none: at its holder's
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
        {"a link to a file elsewhere as the holder",
         [](const std::string& lock, const std::string& outside) {
             test::writeBytes(outside, "someone's file");
             std::filesystem::create_directories(lock);
             std::filesystem::create_symlink(outside, lock + "/holder");
         },
         "a symbolic link"},
        {"a FIFO as the holder",
         [](const std::string& lock, const std::string&) {
             std::filesystem::create_directories(lock);
             test::notAFileKinds()[1].make(lock + "/holder");
         },
         "a FIFO"},
        {"a folder holding a folder", [](const std::string& lock, const std::string&) { test::notAFileKinds()[0].make(lock); },
         nullptr},
    };
    const test::ScopedEnv watch(kWatchVariable, testWatch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string guarded = dir / "in/Std.xml";
        const std::string lock = FileLock::lockFilePath(guarded);
        std::filesystem::create_directories(dir / "in");
        c.plant(lock, dir / "outside");
        const auto before = test::treeSnapshot(dir.path());
        // Past a local disk's watch of a lock showing no holder, its pauses skipped.
        const test::ScopedFault skipped([](Step step, const std::string&) { return step == Step::Pause ? 1 : 0; });
        const ComError error = test::expectComError([&] { FileLock taken(guarded, std::chrono::seconds(3)); });
        const bool asHolder = std::string_view(c.name).ends_with("as the holder");
        EXPECT_EQ(error.description(),
                  !c.what ? "Path/File access error: " + lock + " (holds more than a lock's holder; if no program runs there, "
                                                                "remove the folder " + lock + ")"
                  : asHolder ? "Path/File access error: " + lock + "/holder (is " + c.what + ", not a lock's holder)"
                             : "Path/File access error: " + lock + " (is " + c.what + ", not a lock file)");
        EXPECT_EQ(test::treeSnapshot(dir.path()), before);
    }
}

namespace {

// The holder's file inside the lock folder of `guarded`.
std::string holderOf(const std::string& guarded) { return FileLock::lockFilePath(guarded) + "/holder"; }

// The holder's file that holds a lock folder: in a sticky one, where a taker numbers his own past
// those he may not remove, the highest numbered ("holder.2" after "holder" and "holder.1").
std::string currentHolderIn(const std::string& lock) {
    std::string current = lock + "/holder";
    unsigned highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lock)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("holder.") && std::stoul(name.substr(7)) > highest) {
            highest = static_cast<unsigned>(std::stoul(name.substr(7)));
            current = entry.path().string();
        }
    }
    return current;
}

mode_t lockBitsOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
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

// Whoever may write its folder may take over a lock a killed command left: the owner alone, the
// group too, or everyone. The lock folder lets them in (sticky in a sticky folder, so that no member
// may remove another's live holder), and its holder's file lets them read it; both have the
// folder's group where the group may write the folder, before the lock is its maker's.
TEST(FileLock, TheLocksBitsFollowTheFoldersWriteBits) {
    struct Case {
        mode_t folder;
        mode_t lock;
        mode_t holder;
    };
    // Root may give a file any group: the folder's is then another than his own.
    const gid_t folderGroup = ::geteuid() == 0 ? kSharedGroup : ::getegid();
    const Case cases[] = {{0755, 0700, 0600},   {0775, 0770, 0640},   {01777, 01777, 0644}, {03775, 01770, 0640},
                          {0700, 0700, 0600}, {0757, 0707, 0604}};
    const test::ScopedUmask umask(077);  // none of these bits come from the umask
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.folder));
        TempDir dir;
        const std::string folder = dir / "in";
        std::filesystem::create_directories(folder);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), 0, folderGroup), 0);
        }
        std::filesystem::permissions(folder, std::filesystem::perms(c.folder));
        struct stat atLock {};
        struct stat atHolder {};
        FaultPoint::setHook([&](Step step, const std::string& lock) {
            if (step == Step::LockCheck) {
                EXPECT_EQ(::lstat(lock.c_str(), &atLock), 0);
                EXPECT_EQ(::lstat((lock + "/holder").c_str(), &atHolder), 0);
            }
            return 0;
        });
        {
            FileLock lock(folder + "/Std.xml");
            EXPECT_EQ(lockBitsOf(FileLock::lockFilePath(folder + "/Std.xml")), c.lock);
        }
        FaultPoint::setHook({});
        EXPECT_EQ(atLock.st_mode & 07777, c.lock) << "its bits come before the lock";
        EXPECT_EQ(atHolder.st_mode & 07777, c.holder);
        for (const struct stat& made : {atLock, atHolder}) EXPECT_EQ(made.st_gid, (c.folder & S_IWGRP) ? folderGroup : ::getegid());
        std::filesystem::permissions(folder, std::filesystem::perms(0700));
    }
}

// A step of taking the lock that fails is told with the lock's path and the reason: a lock that
// could not be finished (its bits, its holder) goes, so that no one else finds it unfinished; one
// that could not be removed as the lock was let go says so, and is taken by the next lock at once.
TEST(FileLock, AStepThatFailsIsToldWithTheLock) {
    for (const Step failing : {Step::LockCreate, Step::LockBits, Step::LockWrite, Step::LockCheck, Step::LockRemove}) {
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
        const std::vector<std::string> warnings = fs::takeWarnings();
        if (failing == Step::LockRemove) {
            EXPECT_EQ(said, "");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(FileLock::lockFilePath(guarded) + " could not be removed as its lock was let go"),
                      std::string::npos)
                << warnings[0];
            EXPECT_EQ(lockBitsOf(FileLock::lockFilePath(guarded)), 0770u) << "left as the lock was let go";
            const auto holder = LockHolder::parse(test::readBytes(holderOf(guarded)));
            ASSERT_NE(holder, std::nullopt);
            EXPECT_TRUE(holder->released());
            { const FileLock next(guarded, std::chrono::milliseconds(0)); }
        } else {
            EXPECT_EQ(said, "Path/File access error: " + FileLock::lockFilePath(guarded) + " (Input/output error; tried again for 1 s)")
                << "tried again for the command's window of passing errors";
        }
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    }
}

// A client that loses the holder's write (a desktop's SMB mount that handed the file to another
// opener of the same mount meanwhile) leaves the holder's file empty: the taker that made the folder
// finds so on reading it back, and makes the lock again at once, never watching its own empty
// folder as one that shows no holder and taking it over.
TEST(FileLock, AHoldersWriteTheShareLostIsMadeAgainNotTakenOver) {
    TempDir dir;
    const std::string guarded = dir / "Std.xml";
    const std::string trace = dir / "takeovers";
    const test::ScopedEnv traced("KESTRIUM_LOCK_TRACE", trace);
    int checks = 0;
    const test::ScopedFault hook([&](Step step, const std::string& lock) {
        if (step == Step::LockCheck && ++checks == 1) std::filesystem::resize_file(lock + "/holder", 0);
        return 0;
    });
    {
        const FileLock lock(guarded);
        const auto holder = LockHolder::parse(test::readBytes(holderOf(guarded)));
        ASSERT_NE(holder, std::nullopt);
        EXPECT_TRUE(holder->isThisProcess());
    }
    EXPECT_EQ(checks, 2) << "written and read back again";
    EXPECT_FALSE(std::filesystem::exists(trace)) << test::readBytes(trace);
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
}

// A taking that ends by an error (a step that fails for good) leaves no lock folder it made, also one
// that the share would not let it remove at first (a passing error): it goes before the error is
// told, so that no one watches it as a lock that shows no holder and takes it over.
TEST(FileLock, ATakingThatEndsByAnErrorLeavesNoLockFolderItMade) {
    TempDir dir;
    const std::string guarded = dir / "Std.xml";
    int removals = 0;
    const test::ScopedFault hook([&](Step step, const std::string&) {
        if (step == Step::LockWrite) return ENOSPC;
        if (step == Step::LockRemove) return removals++ == 0 ? EIO : 0;
        return 0;
    });
    std::string said;
    try {
        const FileLock lock(guarded);
    } catch (const ComError& error) {
        said = error.description();
    }
    EXPECT_NE(said.find(FileLock::lockFilePath(guarded)), std::string::npos) << said;
    EXPECT_EQ(removals, 2) << "its removal tried again before the error is told";
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
}

// What another user's lock that no one holds means for whoever else may write the folder: a lock
// this program made, and a command of his left when it was killed, stops no one: removed and made
// anew where he could have removed it himself, else (a sticky folder) the taker's by a holder of his
// own in it. An empty lock file of an earlier version's (0644) is removed where he could have
// removed it himself, and otherwise refused with its path and its owner.
TEST(FileLock, AnotherUsersLockThatNoOneHoldsStopsOnlyWhereHeCouldNotRemoveIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "leaving a lock as one user and taking it as another takes root";
    struct Case {
        const char* name;
        mode_t folder;
        bool killedCommand;        // left by a killed command of this program, else a file made 0644 by hand
        std::optional<uid_t> heldIn;  // whose lock folder the taker holds; none: refused
    };
    const Case cases[] = {
        {"a killed command's, in a group folder", 0775, true, kLockTaker},
        {"a killed command's, in a sticky folder", 01777, true, kLockLeaver},
        {"mode 0644, in a group folder", 0775, false, kLockTaker},
        {"mode 0644, in a group folder with the set-group bit", 02775, false, kLockTaker},
        {"mode 0644, in a sticky folder", 01777, false, std::nullopt},
    };
    const test::ScopedEnv watch(kWatchVariable, testWatch());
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
            FileLock lock(guarded, std::chrono::seconds(3));  // past a local disk's watch of a lock showing no holder
            struct stat held {};
            if (::lstat(lockFile.c_str(), &held) == 0) test::writeBytes(scratch + "/holder", std::to_string(held.st_uid));
        });
        if (c.heldIn) {
            EXPECT_EQ(said, std::nullopt);
            if (std::filesystem::exists(scratch + "/holder")) heldBy = std::stoul(test::readBytes(scratch + "/holder"));
            EXPECT_EQ(heldBy, *c.heldIn);
        } else {
            EXPECT_EQ(said, "Path/File access error: " + lockFile +
                                " (left, and cannot be taken over: Permission denied; it belongs to nobody)");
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
// then takes the lock within his own short wait. A lock folder killed before it had its bits, which
// he cannot look into, is taken over once his wait ends (a wait of none drawn out to a moment),
// where its maker could have removed it himself; in a sticky folder he could not, nor write his
// holder into it, and it is refused with why and whose it is. One with its bits becomes his in a
// sticky folder by a holder of his own.
TEST(FileLock, AMemberKilledAtAnyStepOfTakingTheLockHoldsUpTheOthersOnlyForTheirWait) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to become";
    struct Case {
        Step killedAt;
        mode_t folder;
        std::chrono::milliseconds wait;
        bool taken;
    };
    // Past a local disk's watch of a lock that shows no holder.
    constexpr std::chrono::seconds kShortWait{3};
    const Case cases[] = {
        {Step::LockCreate, 0775, kShortWait, true},
        {Step::LockBits, 0775, kShortWait, true},
        {Step::LockBits, 02775, kShortWait, true},
        {Step::LockWrite, 0775, kShortWait, true},
        {Step::LockCheck, 0775, kShortWait, true},
        {Step::LockRemove, 0775, kShortWait, true},
        {Step::LockBits, 01777, kShortWait, false},
        {Step::LockCheck, 01777, kShortWait, true},
        {Step::LockRemove, 01777, kShortWait, true},
    };
    const test::ScopedEnv watch(kWatchVariable, testWatch());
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
                                " (left, and cannot be taken over: Permission denied; it belongs to nobody)");
            EXPECT_TRUE(std::filesystem::exists(team.lockFile())) << "his lock folder stays";
        }
        // Where the folder's group may remove it, the lock folder goes with the second's lock.
        if (c.taken && (c.folder & S_ISVTX) == 0) {
            EXPECT_FALSE(std::filesystem::exists(team.lockFile()));
        }
    }
}

// Three users, two processes each, add their marks to one list under its lock; each life of a
// process is ended at a random step of taking the lock, of writing the list or of letting the lock
// go, and another started. Whatever a kill leaves (a lock folder without its bits among them), every
// mark a process saw saved, once it had let the lock go, is in the list: no change is lost to
// another made at the same time.
TEST(FileLock, UsersKilledAtRandomStepsLoseNoChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "three users take root to become";
    // A folder everyone may write, not sticky, so that each may take over what another left.
    TeamFolder team(0777);
    const test::ScopedEnv watch(kWatchVariable, testWatch());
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

// How a lock stands under its name: as this version makes it, a folder holding its holder's file;
// or as the earlier versions made it, a file holding the holder's text.
enum class Form { Folder, File };

// What a refusal tells the user to remove where no program runs there.
std::string removeHint(const std::string& lock, Form form) {
    return "; if no program runs there, remove " + std::string(form == Form::Folder ? "the folder " : "") + lock;
}

// "locked by ..." as a refusal names a holder that this machine cannot prove gone.
std::string lockedBy(const std::string& holderText, const std::string& lock, Form form = Form::Folder) {
    return "Path/File access error: " + lock + " (locked by " + LockHolder::parse(holderText)->describe() +
           removeHint(lock, form) + ")";
}

// Plants a lock holding `text` under `lock` (the lock's name or its break lock's), made as `form` makes it.
void plantLock(const std::string& lock, const std::string& text, Form form) {
    if (form == Form::File) return test::writeBytes(lock, text);
    std::filesystem::create_directories(lock);
    test::writeBytes(lock + "/holder", text);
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

// The text of a live process of this machine, which `live` keeps.
std::string aLiveHoldersText(const std::string& scratch, std::optional<LiveChild>& live, bool released = false) {
    live.emplace([&] { test::writeBytes(scratch, LockHolder::current(3).text(released)); });
    return test::readBytes(scratch);
}

enum class Judged {
    Taken,              // at once
    TakenAfterASecond,  // once seen so for a local disk's watch
    Refused,            // after the timeout
    RefusedAtOnce,      // what it is tells enough
};

// The case of a lock found under the lock's name, planted or left by a holder, made as `form` makes
// it, and how it is judged; `plant` gives the refusal expected where it is refused.
struct HolderCase {
    const char* name;
    std::function<std::string(const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live,
                              Form form)>
        plant;
    Judged judged;
    std::optional<Form> only = {};  // the one form the case is of
};

const std::vector<HolderCase>& holderCases() {
    static const std::vector<HolderCase> cases = {
        // Two clients of a share whose POSIX locks do not meet: the other's lock names a live
        // process and holds no POSIX lock here.
        {"a live holder whose POSIX lock does not reach here",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live, Form form) {
             const std::string text = aLiveHoldersText(scratch, live);
             plantLock(FileLock::lockFilePath(guarded), text, form);
             return lockedBy(text, FileLock::lockFilePath(guarded), form);
         },
         Judged::Refused},
        {"a holder killed on this machine",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&, Form) {
             leaveLockOfAChild(guarded, true);
             return std::string();
         },
         Judged::Taken, Form::Folder},
        {"a holder of this machine that has ended",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), form);
             return std::string();
         },
         Judged::Taken},
        {"a zombie holder",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form) {
             test::writeBytes(scratch + ".zombie", std::to_string(leaveLockOfAChild(guarded, false)));
             return std::string();
         },
         Judged::Taken, Form::Folder},
        {"a reused process id: a live process that started at another time",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live, Form form) {
             plantLock(FileLock::lockFilePath(guarded), withLine(aLiveHoldersText(scratch, live), "start", "1"), form);
             return std::string();
         },
         Judged::Taken},
        {"a holder of another boot",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             const std::string text = withLine(aGoneHoldersText(scratch), "boot", "1c0ffee0-0000-4000-8000-000000000000");
             plantLock(FileLock::lockFilePath(guarded), text, form);
             return lockedBy(text, FileLock::lockFilePath(guarded), form);
         },
         Judged::Refused},
        {"an empty holder",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), "", form);
             return std::string();
         },
         Judged::TakenAfterASecond},
        {"a lock folder with no holder yet",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&, Form) {
             std::filesystem::create_directories(FileLock::lockFilePath(guarded));
             return std::string();
         },
         Judged::TakenAfterASecond, Form::Folder},
        {"a holder's text cut short",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             const std::string text = aGoneHoldersText(scratch);
             plantLock(FileLock::lockFilePath(guarded), text.substr(0, text.find("\npid ")), form);
             return std::string();
         },
         Judged::TakenAfterASecond},
        {"a text of someone else's, with control characters",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), "held by\x1b[2J me\n", form);
             return "Path/File access error: " + FileLock::lockFilePath(guarded) +
                    " (holds no holder this program wrote: \"held by?[2J me?\"" +
                    removeHint(FileLock::lockFilePath(guarded), form) + ")";
         },
         Judged::Refused},
        {"a text longer than any holder's, read no further",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), std::string(1 << 20, 'x'), form);
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + " (holds more than a lock's holder" +
                    removeHint(FileLock::lockFilePath(guarded), form) + ")";
         },
         Judged::Refused},
        {"a live holder's word that he let it go",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aLiveHoldersText(scratch, live, true), form);
             return std::string();
         },
         Judged::Taken},
        // The version before the earlier one held its lock by a POSIX lock on an empty lock file.
        {"a holder by a POSIX lock",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>& live, Form) {
             live.emplace([&] {
                 const int fd = ::open(FileLock::lockFilePath(guarded).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                 if (fd < 0 || !tryLockOpenFile(fd)) throw std::runtime_error("no lock");
             });
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + " (locked by another process)";
         },
         Judged::Refused, Form::File},
        {"a left lock and a break lock left by a killed breaker",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             const std::string text = aGoneHoldersText(scratch);
             plantLock(FileLock::lockFilePath(guarded), text, form);
             plantLock(FileLock::lockFilePath(guarded) + ".break", text, form);
             return std::string();
         },
         Judged::Taken},
        // A takeover cut short (its client or command killed) leaves its break lock: one of this
        // machine's is proven gone above; one of another machine's, which stands for a moment only
        // while a takeover runs, is left once seen unchanged for the watch.
        {"a left lock and a break lock of another machine's takeover cut short",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             const std::string text = aGoneHoldersText(scratch);
             plantLock(FileLock::lockFilePath(guarded), text, form);
             plantLock(FileLock::lockFilePath(guarded) + ".break",
                       withLine(text, "boot", "1c0ffee0-0000-4000-8000-000000000000"), form);
             return std::string();
         },
         Judged::TakenAfterASecond},
        {"a left lock and a break lock cut short before its holder",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), form);
             plantLock(FileLock::lockFilePath(guarded) + ".break", "", form);
             return std::string();
         },
         Judged::TakenAfterASecond},
        {"a left lock and a live breaker",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), form);
             const std::string breaker = aLiveHoldersText(scratch, live);
             plantLock(FileLock::lockFilePath(guarded) + ".break", breaker, form);
             return lockedBy(breaker, FileLock::lockFilePath(guarded) + ".break", form);
         },
         Judged::Refused},
        {"a left lock and a link planted as its break lock",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), form);
             std::filesystem::create_symlink(scratch, FileLock::lockFilePath(guarded) + ".break");
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + ".break (is a symbolic link, not a lock file)";
         },
         Judged::RefusedAtOnce},
        {"a left lock and a FIFO planted as its break lock",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&, Form form) {
             plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), form);
             test::notAFileKinds()[1].make(FileLock::lockFilePath(guarded) + ".break");
             return "Path/File access error: " + FileLock::lockFilePath(guarded) + ".break (is a FIFO, not a lock file)";
         },
         Judged::RefusedAtOnce},
    };
    return cases;
}

// The timeout of the holders' table: past a local disk's watch of a lock showing no holder.
constexpr auto kTableTimeout = std::chrono::milliseconds(3000);

struct Taking {
    std::string said;               // the refusal's description, "" where taken
    int pauses = 0;                 // the pauses the wait made, each skipped and counted
    std::chrono::milliseconds took; // what the wait spent of the command's budget
};

// Takes the lock of `guarded` with the default timeout, as every way in does, shortened by the
// environment, each of its pauses skipped and counted (the command's budget counts them as spent).
Taking takeWithTheDefault(const std::string& guarded) {
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", std::to_string(kTableTimeout.count()));
    Taking taking;
    const test::ScopedFault skipped([&](Step step, const std::string&) { return step == Step::Pause ? ++taking.pauses : 0; });
    const Deadline::Command command;
    const auto before = Deadline::left();
    try {
        const FileLock lock(guarded);
        EXPECT_TRUE(std::filesystem::is_directory(FileLock::lockFilePath(guarded)));
    } catch (const ComError& error) {
        taking.said = error.description();
    }
    taking.took = before - Deadline::left();
    return taking;
}

}  // namespace

// A lock found there, as this version makes it or as the earlier versions made it (a file), is
// judged by the holder it names: taken where that proves him gone (a kill on this machine within a
// second), after the waiter's own grace where it names none yet, and otherwise waited on up to the
// timeout, then refused naming the holder and what to remove. The timeout comes from the
// environment, as the default one.
TEST(FileLock, ALockIsTakenOnlyWhereItsHolderIsProvenGone) {
    for (const Form form : {Form::Folder, Form::File}) {
        for (const HolderCase& c : holderCases()) {
            if (c.only && *c.only != form) continue;
            SCOPED_TRACE(std::string(c.name) + (form == Form::File ? ", as an earlier version's file" : ""));
            TempDir dir;
            const std::string guarded = dir / "Std.xml";
            std::optional<LiveChild> live;
            const std::string refusal = c.plant(guarded, dir / "scratch", live, form);
            const auto before = test::treeSnapshot(dir.path());
            const auto [said, pauses, took] = takeWithTheDefault(guarded);
            switch (c.judged) {
            case Judged::Taken:
                EXPECT_EQ(said, "");
                EXPECT_EQ(pauses, 0);
                break;
            case Judged::TakenAfterASecond:
                EXPECT_EQ(said, "");
                EXPECT_GE(took, LockWatch::kLocal) << "not taken while its maker may still write its holder";
                EXPECT_LT(took, kTableTimeout);
                break;
            case Judged::Refused:
                EXPECT_EQ(said, refusal);
                EXPECT_GE(took, kTableTimeout) << "the timeout comes from the environment";
                break;
            case Judged::RefusedAtOnce:
                EXPECT_EQ(said, refusal);
                EXPECT_EQ(pauses, 0);
                break;
            }
            if (c.judged == Judged::Taken || c.judged == Judged::TakenAfterASecond) {
                EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
                EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded) + ".break"));
            } else {
                EXPECT_EQ(test::treeSnapshot(dir.path()), before) << "nothing of the holder's is touched";
            }
            if (std::filesystem::exists(dir / "scratch.zombie")) test::waitForChild(std::stoi(test::readBytes(dir / "scratch.zombie")));
        }
    }
}

// A reading's try (a timeout of 0) never waits, whatever holds the lock: a live holder, one this
// machine cannot judge, a text of someone else's, or a lock that shows no holder; it makes no pause
// and touches nothing. A change's wait ends at the command's deadline, whatever the holder.
TEST(FileLock, AReadingsTryNeverWaitsWhateverHoldsTheLock) {
    struct Case {
        const char* name;
        std::function<void(const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live)> plant;
    };
    const Case cases[] = {
        {"a holder of another boot",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>&) {
             plantLock(FileLock::lockFilePath(guarded),
                       withLine(aGoneHoldersText(scratch), "boot", "1c0ffee0-0000-4000-8000-000000000000"), Form::Folder);
         }},
        {"a text of someone else's",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             plantLock(FileLock::lockFilePath(guarded), "held by me\n", Form::Folder);
         }},
        {"a live holder of this machine",
         [](const std::string& guarded, const std::string& scratch, std::optional<LiveChild>& live) {
             plantLock(FileLock::lockFilePath(guarded), aLiveHoldersText(scratch, live), Form::Folder);
         }},
        {"a lock folder with no holder",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>&) {
             std::filesystem::create_directories(FileLock::lockFilePath(guarded));
         }},
        {"an earlier version's lock file under a POSIX lock",
         [](const std::string& guarded, const std::string&, std::optional<LiveChild>& live) {
             live.emplace([&] {
                 const int fd = ::open(FileLock::lockFilePath(guarded).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                 if (fd < 0 || !tryLockOpenFile(fd)) throw std::runtime_error("no lock");
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        std::optional<LiveChild> live;
        c.plant(guarded, dir / "scratch", live);
        const auto before = test::treeSnapshot(dir.path());
        int pauses = 0;
        const test::ScopedFault counted([&](Step step, const std::string&) { return step == Step::Pause ? ++pauses : 0; });
        EXPECT_THROW(FileLock(guarded, std::chrono::milliseconds(0)), ComError);
        EXPECT_EQ(pauses, 0) << "a reading never waits";
        std::optional<FileLock> free;
        EXPECT_FALSE(FileLock::takeIfFree(free, guarded));
        EXPECT_EQ(pauses, 0);
        EXPECT_EQ(test::treeSnapshot(dir.path()), before);
    }
}

// A process id too large for a number is no holder this program wrote: the text is judged as any
// other such text, and reading it raises nothing.
TEST(LockHolder, AProcessIdTooLargeForANumberNamesNoHolder) {
    const std::string text = LockHolder::current(3).text();
    ASSERT_NE(LockHolder::parse(text), std::nullopt);
    EXPECT_EQ(LockHolder::parse(withLine(text, "pid", "9999999999999999999")), std::nullopt);
}

// A holder in another pid namespace of this machine cannot be looked up from here: his lock is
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
    const std::string text = test::readBytes(holderOf(guarded));
    ASSERT_NE(LockHolder::parse(text), std::nullopt);
    EXPECT_EQ(takeWithTheDefault(guarded).said, lockedBy(text, FileLock::lockFilePath(guarded)));
    EXPECT_EQ(test::readBytes(holderOf(guarded)), text) << "his lock stays as it is";
}

// In a sticky team folder a member may not remove another's entries, nor (the lock folder being
// sticky too) the first member's holder inside his lock: a lock folder that a killed command of the
// first member left becomes the second's by a holder's file of his own inside it, numbered past the
// first's and made under the break lock; nothing of the first member's is written into or removed.
// Let go, it says so, and the next takes it at once.
TEST(FileLock, AKilledMembersLockInAStickyTeamFolderIsTakenOverByAHolderOfTheTakersOwn) {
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
    // His holder's file, kept by a second link, to see that nothing is written into it.
    const std::string his = team.folder() + "/his holder";
    ASSERT_EQ(::link((team.lockFile() + "/holder").c_str(), his.c_str()), 0);
    const auto hisNow = [&] { return test::readBytes(his) + " " + std::to_string(lockBitsOf(his)); };
    const std::string hisBefore = hisNow();
    const std::string heldBy = team.scratch() + "/held by";
    const auto said = asLockUser(kSecondMember.uid, kSecondMember.groups, team.scratch(), [&] {
        const FileLock lock(team.guarded(), kTestTimeout);
        struct stat holder {};
        const std::string current = currentHolderIn(team.lockFile());
        const auto text = LockHolder::parse(test::readBytes(current));
        const bool his = current != team.lockFile() + "/holder" && ::lstat(current.c_str(), &holder) == 0 &&
                         holder.st_uid == ::geteuid();
        test::writeBytes(heldBy, text && text->isThisProcess() && his ? "him" : "someone else");
    });
    EXPECT_EQ(said, std::nullopt);
    EXPECT_EQ(test::readBytes(heldBy), "him");
    struct stat after {};
    ASSERT_EQ(::lstat(team.lockFile().c_str(), &after), 0) << "the first member's folder, which he may not remove";
    EXPECT_EQ(after.st_ino, left.st_ino);
    EXPECT_EQ(hisNow(), hisBefore) << "his holder's file is never written into";
    struct stat hisInLock {};
    ASSERT_EQ(::lstat((team.lockFile() + "/holder").c_str(), &hisInLock), 0) << "nor removed from his sticky lock";
    EXPECT_EQ(hisInLock.st_nlink, 2u);
    const auto letGo = LockHolder::parse(test::readBytes(currentHolderIn(team.lockFile())));
    ASSERT_NE(letGo, std::nullopt);
    EXPECT_TRUE(letGo->released()) << "says it was let go";
    EXPECT_FALSE(std::filesystem::exists(team.lockFile() + ".break"));
    const auto next = asLockUser(kSecondMember.uid, kSecondMember.groups, team.scratch(), [&] {
        const FileLock lock(team.guarded(), std::chrono::milliseconds(0));
    });
    EXPECT_EQ(next, std::nullopt) << "taken at once";
}

// Waiters that all find a lock left by a gone holder at once (this version's, or an earlier
// version's file) take it over one at a time: one through the break lock, the others after him.
TEST(FileLock, WaitersThatFindALeftLockTakeItOneAtATime) {
    constexpr int kWaiters = 4;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(dir / "scratch"), round % 2 ? Form::File : Form::Folder);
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

// A lock that cannot be looked at is told with the errno of the failure, never as a kind of file it
// is not.
TEST(FileLock, ALockThatCannotBeLookedAtIsToldWithItsErrno) {
    for (const int error : {EIO, ESTALE}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        plantLock(FileLock::lockFilePath(guarded), "", error == EIO ? Form::Folder : Form::File);
        FaultPoint::setHook([&](Step step, const std::string&) { return step == Step::LockLook ? error : 0; });
        const ComError failure = test::expectComError([&] { FileLock lock(guarded, kTestTimeout); });
        FaultPoint::setHook({});
        EXPECT_EQ(failure.description(), "Path/File access error: " + FileLock::lockFilePath(guarded) + " (" +
                                             std::strerror(error) + "; tried again for 1 s)");
    }
}

// Letting go removes the holder's file, then the lock folder, also where a share refuses the
// removal for a moment (EBUSY) or still shows the removed holder (SMB's "delete pending", a FUSE
// path layer's hidden file while a reader has it open: ENOTEMPTY); where the folder cannot be
// removed at all, a holder's file says that it was let go, and another process takes it at once
// although its holder still runs.
TEST(FileLock, LettingGoLeavesNothingThatHoldsAnyoneUp) {
    for (const int error : {EBUSY, ENOTEMPTY, EIO}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        int refusals = error == EIO ? 1000 : 3;
        FaultPoint::setHook([&](Step step, const std::string&) { return step == Step::LockRemove && refusals-- > 0 ? error : 0; });
        { const FileLock lock(guarded); }
        FaultPoint::setHook({});
        if (error != EIO) {
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded))) << "removed once the share lets it";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
        EXPECT_EQ(test::inChildProcess([&] { const FileLock lock(guarded, std::chrono::milliseconds(0)); }), 0);
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    }
}

namespace {

// The descriptors of this process open on `path` or on anything inside it.
std::vector<std::string> openOn(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && (target == path || target.starts_with(path + "/") || target.starts_with(path + " ")))
            found.push_back(entry.path().filename().string() + " -> " + target);
    }
    return found;
}

}  // namespace

// Nothing of the lock is open while it is held, made afresh or taken over: a removed open file
// would stay in its folder (".fuse_hiddenN" on a FUSE path layer, "delete pending" on SMB) and the
// folder with it, and a share may refuse to remove an open file.
TEST(FileLock, NothingOfTheLockIsOpenWhileItIsHeld) {
    const std::function<void(const std::string& guarded, const std::string& scratch)> plants[] = {
        [](const std::string&, const std::string&) {},
        [](const std::string& guarded, const std::string& scratch) {
            plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), Form::Folder);
        },
        [](const std::string& guarded, const std::string& scratch) {
            plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(scratch), Form::File);
        },
    };
    for (const auto& plant : plants) {
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        plant(guarded, dir / "scratch");
        const FileLock lock(guarded, kTestTimeout);
        ASSERT_TRUE(std::filesystem::is_directory(FileLock::lockFilePath(guarded)));
        EXPECT_EQ(openOn(FileLock::lockFilePath(guarded)), std::vector<std::string>{});
        EXPECT_EQ(openOn(FileLock::lockFilePath(guarded) + ".break"), std::vector<std::string>{});
    }
}

// A share may answer the exclusive make of a name that stands with EPERM (sshfs does) or EACCES:
// where the name then stands, the lock (or break lock) is held, waited on as for EEXIST. Where it
// does not (another client let go of it meanwhile), the make is tried again for a moment within the
// wait, and the lock is had once the share lets it be made; a folder that refuses this user to the
// end of that moment is told so (the caller's own error, where he has one), never later.
TEST(FileLock, AMakeRefusedWhereTheNameStandsIsAHeldLock) {
    struct Case {
        const char* name;
        Step step;
        int error;
        bool planted;  // a live holder's lock (or, for the break lock, a left lock and a live breaker)
        int answers = 1000;  // how many makes are answered so
    };
    const Case cases[] = {
        {"EPERM where a live holder's lock stands", Step::LockCreate, EPERM, true},
        {"EACCES where a live holder's lock stands", Step::LockCreate, EACCES, true},
        {"EPERM where a live breaker's break lock stands", Step::LockBreak, EPERM, true},
        {"EPERM where nothing stands", Step::LockCreate, EPERM, false},
        {"EACCES where nothing stands", Step::LockCreate, EACCES, false},
        {"EPERM once, for a name let go as it was looked up", Step::LockCreate, EPERM, false, 1},
        {"EACCES twice, for a name let go as it was looked up", Step::LockCreate, EACCES, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        const std::string lock = FileLock::lockFilePath(guarded);
        std::optional<LiveChild> live;
        const std::string holder = aLiveHoldersText(dir / "scratch", live);
        std::string refusal;
        if (c.planted && c.step == Step::LockBreak) {
            plantLock(lock, aGoneHoldersText(dir / "scratch"), Form::Folder);
            plantLock(lock + ".break", holder, Form::Folder);
            refusal = lockedBy(holder, lock + ".break");
        } else if (c.planted) {
            plantLock(lock, holder, Form::Folder);
            refusal = lockedBy(holder, lock);
        }
        const auto before = test::treeSnapshot(dir.path());
        int answers = c.answers;
        FaultPoint::setHook([&](Step step, const std::string&) { return step == c.step && answers-- > 0 ? c.error : 0; });
        const auto [said, pauses, took] = takeWithTheDefault(guarded);
        bool called = false;
        if (c.answers < 10) {
            FaultPoint::setHook({});
            EXPECT_EQ(said, "") << "had once the share lets it be made";
            EXPECT_LE(pauses, c.answers);
            continue;
        }
        const auto refusedFrom = std::chrono::steady_clock::now();
        if (!c.planted) {
            try {
                const FileLock refused(guarded, FileLock::kDefaultTimeout, [&] { called = true; });
            } catch (const ComError&) {
            }
        }
        const auto refusedIn = std::chrono::steady_clock::now() - refusedFrom;
        FaultPoint::setHook({});
        if (c.planted) {
            EXPECT_EQ(said, refusal);
            EXPECT_GE(took, kTableTimeout) << "waited on";
        } else {
            EXPECT_EQ(said, fs::fileError(c.error, lock).description());
            EXPECT_LE(took, Deadline::passingWindow() + std::chrono::milliseconds(400)) << "refused once tried again for the window";
            EXPECT_LT(refusedIn, std::chrono::milliseconds(1500)) << "a wait of a minute refuses within a moment";
            EXPECT_TRUE(called) << "the caller's own error";
        }
        EXPECT_EQ(test::treeSnapshot(dir.path()), before);
    }
}

// A file of someone's hard-linked under the lock's name or its break lock's (by a second user of a
// shared folder, where links are not protected) is judged as an earlier version's lock file: one
// that holds no holder is refused naming it, and an empty one is taken after the grace by removing
// the link. Either way the file keeps its bytes and bits: nothing is written into it or given bits.
TEST(FileLock, AFileHardLinkedUnderALocksNameKeepsItsBytesAndBits) {
    struct Case {
        const char* name;
        bool asBreakLock;
        std::string bytes;
    };
    const Case cases[] = {
        {"a file with text as the lock", false, "the owner's notes\n"},
        {"an empty file as the lock", false, ""},
        {"a file with text as the break lock", true, "the owner's notes\n"},
        {"an empty file as the break lock", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir / "team";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0775));
        const std::string guarded = folder + "/Std.xml";
        const std::string owners = folder + "/notes.txt";
        test::writeBytes(owners, c.bytes);
        std::filesystem::permissions(owners, std::filesystem::perms(0600));
        const std::string linked = FileLock::lockFilePath(guarded) + (c.asBreakLock ? ".break" : "");
        if (c.asBreakLock) plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(dir / "scratch"), Form::Folder);
        ASSERT_EQ(::link(owners.c_str(), linked.c_str()), 0);
        const auto [said, pauses, took] = takeWithTheDefault(guarded);
        if (c.bytes.empty()) {
            EXPECT_EQ(said, "");
            EXPECT_GE(took, LockWatch::kLocal) << "held for a local disk's watch";
            EXPECT_FALSE(std::filesystem::exists(linked)) << "the link went";
        } else {
            EXPECT_EQ(said, "Path/File access error: " + linked + " (holds no holder this program wrote: \"the owner's notes?\"" +
                                removeHint(linked, Form::File) + ")");
        }
        struct stat info {};
        ASSERT_EQ(::lstat(owners.c_str(), &info), 0);
        EXPECT_EQ(test::readBytes(owners), c.bytes);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_nlink, c.bytes.empty() ? 1u : 2u);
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
    const std::string said = takeWithTheDefault(guarded).said;
    FaultPoint::setHook({});
    EXPECT_EQ(said, "");
    EXPECT_EQ(made, (std::set<std::string>{name + ".lock", name + ".lock.break"}));
    for (const std::string& one : made) EXPECT_LE(one.size(), name.size() + FileLock::kLongestSuffix);
    EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
}

// The holders' table of FileLock.h, row by row: the judge decides from what the waiter saw alone.
// A live holder is never taken, however long he stalls; a lock that shows no holder, or a break
// lock of no holder or of another machine, is taken once seen so for the watch of its folder's kind
// (a second on a local disk, 90 s on a share).
TEST(FileLock, TheJudgeDecidesEachRowOfTheHoldersTable) {
    using Holder = FileLock::Seen::Holder;
    using std::chrono::seconds;
    const FileLock::Verdict taken{true, std::nullopt};
    const FileLock::Verdict waited{false, std::nullopt};
    const auto watched = [](bool take, std::chrono::milliseconds watch) { return FileLock::Verdict{take, watch}; };
    const std::chrono::milliseconds local = LockWatch::kLocal, share = LockWatch::kWatch;
    struct Row {
        const char* name;
        FileLock::Seen seen;
        FileLock::Verdict verdict;
    };
    const Row rows[] = {
        {"a holder proven gone", {Holder::Gone}, taken},
        {"a holder's word that he let it go", {Holder::Released}, taken},
        {"a break lock of a holder proven gone", {Holder::Gone, true}, taken},
        {"a live holder of this machine, stalled an hour on a share", {Holder::Live, false, false, seconds(3600), share}, waited},
        {"a live holder of this machine, stalled an hour on a local disk", {Holder::Live, false, false, seconds(3600), local}, waited},
        {"an earlier version's file under a POSIX lock seen here", {Holder::PosixLocked, false, false, seconds(3600)}, waited},
        {"a holder of another machine", {Holder::Unjudged, false, false, seconds(3600), share}, waited},
        {"a text of someone else's", {Holder::Foreign, false, false, seconds(3600)}, waited},
        {"a holder this user may not read", {Holder::Unreadable, false, false, seconds(3600)}, waited},
        {"no holder on a local disk, just seen", {Holder::None, false, false, seconds(0), local}, watched(false, local)},
        {"no holder on a local disk for a second: a cut make", {Holder::None, false, false, seconds(1), local}, watched(true, local)},
        {"no holder on a share for a minute", {Holder::None, false, false, seconds(60), share}, watched(false, share)},
        {"no holder on a share for 89 s", {Holder::None, false, false, seconds(89), share}, watched(false, share)},
        {"no holder on a share for the watch", {Holder::None, false, false, seconds(90), share}, watched(true, share)},
        {"a break lock of another machine on a share, seen for a minute", {Holder::Unjudged, true, false, seconds(60), share},
         watched(false, share)},
        {"a break lock of another machine left by a takeover cut short", {Holder::Unjudged, true, false, seconds(90), share},
         watched(true, share)},
        {"a break lock with no holder on a local disk for a second", {Holder::None, true, false, seconds(1), local}, watched(true, local)},
        {"a break lock with an empty holder on a share, just seen", {Holder::None, true, false, seconds(0), share}, watched(false, share)},
        {"a break lock that is an empty folder on a share, just seen", {Holder::None, true, true, seconds(0), share}, taken},
        {"a lock that is an empty folder on a share, just seen", {Holder::None, false, true, seconds(0), share}, watched(false, share)},
        {"a break lock of a live breaker of this machine", {Holder::Live, true, false, seconds(3600)}, waited},
        {"a break lock of someone else's text", {Holder::Foreign, true, false, seconds(3600)}, waited},
    };
    EXPECT_EQ(FileLock::kWatch, seconds(90));
    EXPECT_EQ(LockWatch::kLocal, seconds(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileLock::judge(row.seen), row.verdict);
    }
}

// A lock that shows no holder on a local disk was left by a cut make: a change takes it once it has
// seen it so for a second of its budget (its pauses counted, not timed), and a reading's try never
// waits for it. The look a command makes is remembered for this user: a lock seen so long ago is
// taken at once by the next command. Nothing of it is touched while it is not taken.
TEST(FileLock, ALockShowingNoHolderOnALocalDiskIsTakenAfterASecond) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> plant;
    };
    const Case cases[] = {
        {"an earlier version's empty file, its POSIX lock unseen here", [](const std::string& lock) { test::writeBytes(lock, ""); }},
        {"a lock folder with no holder", [](const std::string& lock) { std::filesystem::create_directories(lock); }},
        {"a lock folder whose holder shows empty",
         [](const std::string& lock) {
             std::filesystem::create_directories(lock);
             test::writeBytes(lock + "/holder", "");
         }},
        {"a holder cut short",
         [](const std::string& lock) {
             std::filesystem::create_directories(lock);
             test::writeBytes(lock + "/holder", "kestrium lock holder\nhost ");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const test::ScopedEnv memory("KESTRIUM_LOCK_MEMORY", dir / "memory");
        const std::string guarded = dir / "in/Std.xml";
        std::filesystem::create_directories(dir / "in");
        c.plant(FileLock::lockFilePath(guarded));
        const auto before = test::treeSnapshot(dir / "in");
        int pauses = 0;
        {
            const test::ScopedFault counted([&](Step step, const std::string&) { return step == Step::Pause ? ++pauses : 0; });
            const ComError refused = test::expectComError([&] { FileLock lock(guarded, std::chrono::milliseconds(0)); });
            EXPECT_NE(refused.description().find("it is taken over once it has shown just this for 1 s"), std::string::npos)
                << refused.description();
            EXPECT_EQ(pauses, 0);
            EXPECT_EQ(test::treeSnapshot(dir / "in"), before) << "not taken by a reading's try";
            const Deadline::Command command(std::chrono::seconds(60));
            const auto left = Deadline::left();
            { const FileLock lock(guarded); }
            EXPECT_GE(left - Deadline::left(), LockWatch::kLocal) << "taken after a second";
            EXPECT_GT(pauses, 0);
            EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
        }
        // Seen a second ago and more: the next try takes it at once.
        c.plant(FileLock::lockFilePath(guarded));
        EXPECT_THROW(FileLock(guarded, std::chrono::milliseconds(0)), ComError);
        std::this_thread::sleep_for(LockWatch::kLocal);
        { const FileLock lock(guarded, std::chrono::milliseconds(0)); }
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    }
}

// A desktop's SMB mount (gvfs) answers every chmod with EOPNOTSUPP: the lock's folder and holder
// are made and used there with the bits the file system shows, as on a mapped share.
TEST(FileLock, AFileSystemThatSetsNoBitsIsLockedWithTheBitsItShows) {
    for (const int error : {EOPNOTSUPP, ENOTSUP}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string folder = dir / "team";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0775));
        const std::string guarded = folder + "/Std.xml";
        const test::ScopedUmask umask(077);
        FaultPoint::setHook([&](Step step, const std::string&) { return step == Step::LockBits ? error : 0; });
        std::string said;
        try {
            const FileLock lock(guarded);
            EXPECT_EQ(lockBitsOf(FileLock::lockFilePath(guarded)), 0700u) << "the bits it shows";
            EXPECT_NE(LockHolder::parse(test::readBytes(holderOf(guarded))), std::nullopt);
        } catch (const ComError& failure) {
            said = failure.description();
        }
        FaultPoint::setHook({});
        EXPECT_EQ(said, "");
        EXPECT_FALSE(std::filesystem::exists(FileLock::lockFilePath(guarded)));
    }
}

// In a sticky team folder the lock folder is sticky too: a member may not remove the holder of
// the owner's live lock (nor the folder), so that the owner's next command never takes the lock
// while his first still holds it.
TEST(FileLock, AMemberCannotRemoveTheHolderOfAnothersLiveLockInAStickyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "two members of a team folder take root to become";
    for (const mode_t mode : {01777, 03775}) {
        SCOPED_TRACE(mode);
        TeamFolder team(mode);
        const std::string holder = team.lockFile() + "/holder";
        EXPECT_EQ(asLockUser(kFirstMember.uid, kFirstMember.groups, team.scratch(),
                             [&] {
                                 static std::optional<FileLock> held;  // held as long as the test runs
                                 held.emplace(team.guarded());
                             }),
                  std::nullopt);
        const std::string text = test::readBytes(holder);
        const auto said = asLockUser(kSecondMember.uid, kSecondMember.groups, team.scratch(), [&] {
            const int removed = ::unlink(holder.c_str()) == 0 ? 0 : errno;
            const int folderRemoved = ::rmdir(team.lockFile().c_str()) == 0 ? 0 : errno;
            test::writeBytes(team.scratch() + "/removed", std::to_string(removed) + " " + std::to_string(folderRemoved));
        });
        EXPECT_EQ(said, std::nullopt);
        EXPECT_EQ(test::readBytes(team.scratch() + "/removed"), std::to_string(EPERM) + " " + std::to_string(EPERM));
        EXPECT_EQ(test::readBytes(holder), text) << "the owner's holder stands";
        EXPECT_NE(lockBitsOf(team.lockFile()) & S_ISVTX, 0u);
    }
}

// A refusal tells the user what he may do in that folder: remove a lock he may remove with what it
// holds; move aside a member's lock folder that he may rename (his own sticky folder) but not
// empty; ask its owner where he may do neither.
TEST(FileLock, ARefusalTellsWhatTheUserMayDoWithTheLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "a lock of another user's takes root to plant";
    TeamFolder team(01777);
    ASSERT_EQ(::chown(team.folder().c_str(), kFirstMember.uid, kSharedGroup), 0);
    ASSERT_EQ(::chmod(team.folder().c_str(), 01777), 0);
    const std::string lock = team.lockFile();
    // The second member's lock, of another machine: never judged gone here.
    const std::string text =
        withLine(aGoneHoldersText(team.scratch() + "/text"), "boot", "1c0ffee0-0000-4000-8000-000000000000");
    plantLock(lock, text, Form::Folder);
    ASSERT_EQ(::chown(lock.c_str(), kSecondMember.uid, kSecondMember.gid), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 01777), 0);
    ASSERT_EQ(::chown((lock + "/holder").c_str(), kSecondMember.uid, kSecondMember.gid), 0);
    const std::string lockedBy = "Path/File access error: " + lock + " (locked by " + LockHolder::parse(text)->describe();
    const auto takenBy = [&](const LockUser& user) {
        return asLockUser(user.uid, user.groups, team.scratch(), [&] { FileLock taken(team.guarded(), kTestTimeout); });
    };
    EXPECT_EQ(takenBy(kFirstMember), lockedBy + "; if no program runs there, move the folder " + lock + " aside)")
        << "the folder's owner may rename it, not empty it";
    EXPECT_EQ(takenBy({kLockTaker - 2, kLockTaker - 2, {}}),
              lockedBy + "; if no program runs there, ask " + FolderHandle::userName(kSecondMember.uid) +
                  ", its owner, to remove the folder " + lock + ")");
    EXPECT_EQ(takenBy(kSecondMember), lockedBy + "; if no program runs there, remove the folder " + lock + ")");
}

// A folder that refuses the user (its bits say so) is told at once, however long the wait: the
// tries again that a share's EPERM is given are for a folder this user may write.
TEST(FileLock, AFolderThatRefusesTheUserIsToldAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder that refuses a user takes root to make";
    TeamFolder team(0755);
    const std::string took = team.scratch() + "/took";
    const auto said = asLockUser(kSecondMember.uid, kSecondMember.groups, team.scratch(), [&] {
        const auto start = std::chrono::steady_clock::now();
        try {
            const FileLock lock(team.guarded(), std::chrono::seconds(30),
                                [] { raiseRuntime(RuntimeError::PermissionDenied, "No write access"); });
        } catch (const ComError&) {
            test::writeBytes(took, std::to_string((std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1)));
            throw;
        }
    });
    EXPECT_EQ(said, "Permission denied: No write access");
    EXPECT_LT(std::stol(test::readBytes(took)), 900) << "never the moment of tries again (a second)";
}


// The wait ends at the command's deadline whoever holds the lock meanwhile: holders taking it in
// turn give it no time of its own.
TEST(FileLock, AWaitEndsAtTheDeadlineWhateverHoldersComeAndGo) {
    TempDir dir;
    const std::string guarded = dir / "Std.xml";
    const std::optional<LiveChild> live(std::in_place, [&] {
        for (int number = 1; number <= 2; ++number)
            test::writeBytes(dir / ("text" + std::to_string(number)), LockHolder::current(number).text());
    });
    plantLock(FileLock::lockFilePath(guarded), test::readBytes(dir / "text1"), Form::Folder);
    int pauses = 0;
    const test::ScopedFault turns([&](Step step, const std::string&) {
        if (step != Step::Pause) return 0;
        // Another holder at every pause, as a share shows others taking the lock in turn.
        test::writeBytes(holderOf(guarded), test::readBytes(dir / (++pauses % 2 ? "text2" : "text1")));
        return 1;
    });
    const Deadline::Command command(std::chrono::milliseconds(2000));
    const ComError refused = test::expectComError([&] { FileLock lock(guarded); });
    EXPECT_NE(refused.description().find("locked by"), std::string::npos) << refused.description();
    EXPECT_EQ(Deadline::left(), std::chrono::milliseconds(0)) << "the budget is spent";
    EXPECT_LE(pauses, 30);
}

// A share answers a step of the lock now and then with an I/O error, "busy" or a stale handle (sshfs,
// whose lock folder is made and removed anew at every turn): the step is tried again within the
// command's window of passing errors and the lock is had (or let go), nothing of a failed try left.
// One that lasts is told as itself with its path, or, as the lock is let go, warned of.
TEST(FileLock, AStepAShareFailsForAMomentIsTriedAgain) {
    const Step steps[] = {Step::LockCreate, Step::LockBits, Step::LockWrite, Step::LockCheck,
                          Step::LockLook,   Step::LockBreak, Step::LockRemove};
    for (const Step failing : steps) {
        for (const int error : {EIO, EBUSY, ESTALE}) {
            for (const bool lasting : {false, true}) {
                SCOPED_TRACE(std::string(FaultPoint::name(failing)) + ", " + std::strerror(error) + (lasting ? ", lasting" : ""));
                TempDir dir;
                const std::string folder = dir / "team";
                std::filesystem::create_directories(folder);
                std::filesystem::permissions(folder, std::filesystem::perms(0775));
                const std::string guarded = folder + "/Std.xml";
                const std::string lock = FileLock::lockFilePath(guarded);
                // A look and a break lock come only where a lock stands: one of a holder gone, taken over.
                if (failing == Step::LockLook || failing == Step::LockBreak)
                    plantLock(lock, aGoneHoldersText(dir / "scratch"), Form::Folder);
                int failures = lasting ? 1 << 20 : 3;
                const test::ScopedFault hook([&](Step step, const std::string&) {
                    if (step == Step::Pause) return 1;  // skipped, and counted as spent
                    return step == failing && failures-- > 0 ? error : 0;
                });
                (void)fs::takeWarnings();
                std::string said;
                try {
                    const FileLock taken(guarded, kTestTimeout);
                    EXPECT_TRUE(LockHolder::parse(test::readBytes(holderOf(guarded))).has_value());
                } catch (const ComError& refused) {
                    said = refused.description();
                }
                const auto warnings = fs::takeWarnings();
                EXPECT_FALSE(std::filesystem::exists(lock + ".break"));
                if (!lasting) {
                    EXPECT_EQ(said, "");
                    EXPECT_LT(failures, 0) << "the step failed as often as asked";
                    EXPECT_FALSE(std::filesystem::exists(lock));
                    EXPECT_EQ(warnings, std::vector<std::string>{});
                } else if (failing == Step::LockRemove) {
                    EXPECT_EQ(said, "") << "a lock that cannot be let go is warned of";
                    ASSERT_EQ(warnings.size(), 1u);
                    EXPECT_NE(warnings[0].find("The lock folder " + lock + " could not be removed"), std::string::npos) << warnings[0];
                    ASSERT_TRUE(std::filesystem::exists(lock));
                    const auto holder = LockHolder::parse(test::readBytes(holderOf(guarded)));
                    ASSERT_NE(holder, std::nullopt);
                    EXPECT_TRUE(holder->released()) << "says it was let go";
                } else {
                    const std::string path = failing == Step::LockBreak ? lock + ".break" : lock;
                    EXPECT_EQ(said, "Path/File access error: " + path + " (" + std::strerror(error) + "; tried again for 1 s)");
                    EXPECT_FALSE(std::filesystem::exists(lock) && failing != Step::LockLook && failing != Step::LockBreak)
                        << "nothing of a failed try left";
                }
            }
        }
    }
}

// A live holder of this machine is never taken over, however long he stalls past the watch: waited
// on, and refused at the end of the wait, his lock as it was; in a sticky team folder (another
// member's live lock) and in a folder of his own alike.
TEST(FileLock, ALiveHolderStalledPastTheWatchIsNeverTakenOver) {
    struct Case {
        const char* name;
        mode_t folder;
        std::optional<LockUser> holder, taker;  // none: this user
    };
    if (::geteuid() != 0) GTEST_SKIP() << "a team folder and another member take root to make";
    const Case cases[] = {{"a private folder", 0700, std::nullopt, std::nullopt},
                          {"a sticky team folder", 01777, kFirstMember, kSecondMember}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamFolder team(c.folder);
        const std::optional<LiveChild> live(std::in_place, [&] {
            if (c.holder && (::setgroups(c.holder->groups.size(), c.holder->groups.data()) != 0 ||
                             ::setresgid(c.holder->gid, c.holder->gid, c.holder->gid) != 0 ||
                             ::setresuid(c.holder->uid, c.holder->uid, c.holder->uid) != 0))
                throw std::runtime_error("cannot become the holder");
            static std::optional<FileLock> held;  // held while the child lives, stalled
            held.emplace(team.guarded());
        });
        const std::string holder = currentHolderIn(team.lockFile());
        const std::string text = test::readBytes(holder);
        const auto before = test::treeSnapshot(team.folder());
        const std::string said = team.scratch() + "/said";
        const auto take = [&] {
            int pauses = 0;
            const test::ScopedFault skipped([&](Step step, const std::string&) { return step == Step::Pause ? ++pauses : 0; });
            const test::ScopedEnv watch(kWatchVariable, "100");
            const Deadline::Command command(std::chrono::seconds(600));
            const auto left = Deadline::left();
            try {
                const FileLock taken(team.guarded(), std::chrono::seconds(300));
            } catch (const ComError& refused) {
                test::writeBytes(said, refused.description() + "\n" + std::to_string((left - Deadline::left()).count()));
            }
        };
        if (c.taker) {
            EXPECT_EQ(test::waitForChild(startAsMember(*c.taker, team.scratch() + "/raised", take)), 0);
        } else {
            take();
        }
        const std::string refusal = test::readBytes(said);
        EXPECT_TRUE(refusal.starts_with("Path/File access error: " + team.lockFile() + " (locked by " +
                                        LockHolder::parse(text)->describe()))
            << refusal;
        EXPECT_GE(std::stol(refusal.substr(refusal.rfind('\n') + 1)), 300000) << "waited on to the end of the wait";
        EXPECT_EQ(test::readBytes(holder), text);
        EXPECT_EQ(test::treeSnapshot(team.folder()), before) << "his lock as it was";
    }
}

// A takeover of a left lock ended at any step of its own (killed there, or failing there for good)
// leaves no break lock once the next command has taken the lock and let it go, and costs that
// command no watch for it: a break lock of a holder proven gone, or an empty one, is taken at once,
// and one that shows no holder while the lock is held goes with it.
TEST(FileLock, ATakeoverEndedAtAnyStepLeavesNoBreakLockAfterTheNextCommand) {
    // The lock steps a takeover makes, in turn.
    std::vector<std::pair<Step, std::string>> steps;
    {
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        plantLock(FileLock::lockFilePath(guarded), aGoneHoldersText(dir / "scratch"), Form::Folder);
        const test::ScopedFault listed([&](Step step, const std::string& path) {
            if (step != Step::Pause) steps.emplace_back(step, fs::fileName(path));
            return 0;
        });
        const FileLock lock(guarded, kTestTimeout);
    }
    ASSERT_GE(steps.size(), 8u);
    for (const bool killed : {true, false}) {
        for (size_t at = 0; at < steps.size(); ++at) {
            SCOPED_TRACE(std::string(killed ? "killed" : "failing") + " at " + std::string(FaultPoint::name(steps[at].first)) +
                         " of " + steps[at].second + " (step " + std::to_string(at) + ")");
            TempDir dir;
            const std::string guarded = dir / "Std.xml";
            const std::string lock = FileLock::lockFilePath(guarded);
            plantLock(lock, aGoneHoldersText(dir / "scratch"), Form::Folder);
            (void)test::inChildProcess([&] {
                size_t step = 0;
                FaultPoint::setHook([&](Step kind, const std::string&) {
                    if (kind == Step::Pause) return 1;
                    if (step++ < at) return 0;
                    if (killed) ::_exit(test::kEndedAtStep);
                    return EIO;
                });
                try {
                    const FileLock lock(guarded, kTestTimeout);
                } catch (const ComError&) {
                }
            });
            const test::ScopedFault skipped([&](Step step, const std::string&) { return step == Step::Pause ? 1 : 0; });
            const Deadline::Command command(std::chrono::seconds(60));
            { const FileLock next(guarded); }
            EXPECT_LT(std::chrono::seconds(60) - Deadline::left(), 2 * LockWatch::kLocal)
                << "at most a local disk's watch of a lock folder the cut left without a holder, none for its break lock";
            EXPECT_FALSE(std::filesystem::exists(lock));
            EXPECT_FALSE(std::filesystem::exists(lock + ".break"));
        }
    }
}

// Waiters that opened a holder's file every few milliseconds would keep it open on a share, which
// then refuses its removal to its holder (SMB) or its write (a desktop's SMB client): a holder's
// file that shows unchanged is read again about every tenth of a second, not at every try, and an
// empty one (its maker still writing it) not at all.
TEST(FileLock, AWaiterReadsAnUnchangedHolderSeldomAndAnEmptyOneNever) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty holder" : "a live holder");
        TempDir dir;
        const std::string guarded = dir / "Std.xml";
        std::optional<LiveChild> live;
        plantLock(FileLock::lockFilePath(guarded), empty ? "" : aLiveHoldersText(dir / "scratch", live), Form::Folder);
        const test::ScopedEnv watch(kWatchVariable, "60000");
        const Descriptor watching(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        ASSERT_TRUE(watching.isOpen());
        // Its closes too: two like events in a row are told as one.
        ASSERT_GE(::inotify_add_watch(watching.get(), holderOf(guarded).c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
        EXPECT_THROW(FileLock(guarded, std::chrono::milliseconds(500)), ComError);
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(watching.get(), events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(sizeof(inotify_event)) +
                                                 reinterpret_cast<const inotify_event*>(events + at)->len)
                opens += (reinterpret_cast<const inotify_event*>(events + at)->mask & IN_OPEN) != 0;
        if (empty) {
            EXPECT_EQ(opens, 0);
        } else {
            EXPECT_LE(opens, 10) << "half a second of tries, each some milliseconds apart";
        }
    }
}

}  // namespace kestrium
