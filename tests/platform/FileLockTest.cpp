#include "platform/FileLock.h"

#include "kestrium/platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

}  // namespace kestrium
