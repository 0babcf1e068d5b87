#include "platform/FileLock.h"

#include "kestrium/platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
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

// Runs `work` in a child that has become `user` (its own group `user`, its supplementary groups
// `groups`); what it raised, if anything, is handed back.
std::optional<std::string> asLockUser(uid_t user, const std::vector<gid_t>& groups, const std::string& scratch,
                                      const std::function<void()>& work) {
    const std::string said = scratch + "/said";
    std::filesystem::remove(said);
    const int status = test::inChildProcess([&] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            throw std::runtime_error("cannot become the user");
        try {
            work();
        } catch (const ComError& error) {
            test::writeBytes(said, error.description());
        }
    });
    EXPECT_EQ(status, 0);
    if (!std::filesystem::exists(said)) return std::nullopt;
    return test::readBytes(said);
}

}  // namespace

// A lock file is opened for writing by everyone who takes the lock, so it lets in whoever may
// write its folder: the owner alone, the group too, or everyone.
TEST(FileLock, TheLockFilesBitsFollowTheFoldersWriteBits) {
    struct Case {
        mode_t folder;
        mode_t lock;
    };
    for (const Case c : {Case{0755, 0600}, Case{0775, 0660}, Case{01777, 0666}, Case{0700, 0600}, Case{0757, 0606}}) {
        SCOPED_TRACE(std::to_string(c.folder));
        TempDir dir;
        const std::string folder = dir / "in";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(c.folder));
        {
            FileLock lock(folder + "/Std.xml");
            EXPECT_EQ(lockFileBits(folder + "/Std.xml"), c.lock);
        }
        std::filesystem::permissions(folder, std::filesystem::perms(0700));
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

}  // namespace kestrium
