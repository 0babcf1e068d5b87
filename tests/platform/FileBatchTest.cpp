// Several files replaced as one: a batch that goes through leaves every target as it was given,
// permission bits included; one that fails at any step (a file that cannot be made, written,
// synced or renamed, memory that runs out, a folder where a file should go) leaves the folder
// exactly as it was, with no temporary file behind, and so does a batch that is never committed.
#include "platform/FileBatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::ScopedWriteFault;
using test::TempDir;
using test::treeSnapshot;
using test::writeBytes;
namespace stdfs = std::filesystem;

using Step = AtomicFile::Step;

unsigned bitsOf(const std::string& path) { return static_cast<unsigned>(stdfs::status(path).permissions()); }

// A folder with files that a batch changes in every way: replaced (one of them read-only, one with
// bits of its own), made new, and removed.
class FileBatchTest : public ::testing::Test {
protected:
    FileBatchTest() {
        writeBytes(dir / "out/a.txt", "old a\r\n");
        writeBytes(dir / "out/b.txt", "old b\r\n");
        writeBytes(dir / "out/gone.txt", "old gone\r\n");
        writeBytes(dir / "out/locked.txt", "old locked\r\n");
        stdfs::permissions(dir / "out/b.txt", stdfs::perms(0640));
        stdfs::permissions(dir / "out/locked.txt", stdfs::perms(0444));
    }

    void fill(FileBatch& batch) const {
        batch.replace(dir / "out/a.txt", "new a\r\n");
        batch.replace(dir / "out/new.txt", "new file\r\n");
        batch.remove(dir / "out/gone.txt");
        batch.replace(dir / "out/b.txt", "new b\r\n");
        batch.replace(dir / "out/locked.txt", "new locked\r\n", AtomicFile::Bits::Fresh);
        batch.remove(dir / "out/never-there.txt");
    }

    TempDir dir;
};

TEST_F(FileBatchTest, CommitReplacesMakesAndRemovesEveryFile) {
    FileBatch batch;
    fill(batch);
    batch.commit();
    EXPECT_EQ(readBytes(dir / "out/a.txt"), "new a\r\n");
    EXPECT_EQ(readBytes(dir / "out/b.txt"), "new b\r\n");
    EXPECT_EQ(bitsOf(dir / "out/b.txt"), 0640u);  // the old file's bits
    EXPECT_EQ(readBytes(dir / "out/new.txt"), "new file\r\n");
    EXPECT_EQ(readBytes(dir / "out/locked.txt"), "new locked\r\n");
    EXPECT_NE(bitsOf(dir / "out/locked.txt") & 0200u, 0u);  // a fresh file, no longer read-only
    EXPECT_FALSE(stdfs::exists(dir / "out/gone.txt"));
    EXPECT_EQ(treeSnapshot(dir / "out").size(), 4u);  // nothing else: no temporary, no second name
}

TEST_F(FileBatchTest, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        Step step;
        int nth;
        int error;  // 0: memory runs out
        std::string detail;
    };
    const Case cases[] = {
        {"the second new file cannot be made", Step::Create, 2, EACCES, "Permission denied: "},
        {"the disk fills while the third file is written", Step::Write, 3, ENOSPC, "(disk full)"},
        {"memory runs out while the second file is written", Step::Write, 2, 0, ""},
        {"the last file cannot be synced", Step::Sync, 4, EIO, "Input/output error"},
        {"the first rename fails", Step::Rename, 1, EIO, "Input/output error"},
        {"a rename after a removal fails", Step::Rename, 3, EROFS, "(read-only file system)"},
        {"the last rename fails", Step::Rename, 4, EXDEV, "Invalid cross-device link"},
    };
    const auto before = treeSnapshot(dir / "out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBatch batch;
        fill(batch);
        ScopedWriteFault fault(c.step, c.nth, c.error);
        if (c.error == 0) {
            EXPECT_THROW(batch.commit(), std::bad_alloc);
        } else {
            const ComError error = test::expectComError([&] { batch.commit(); });
            EXPECT_NE(error.description().find(c.detail), std::string::npos) << error.description();
        }
        EXPECT_GE(fault.reached(), c.nth);
        EXPECT_EQ(treeSnapshot(dir / "out"), before);
    }
    // The same batch goes through once nothing fails.
    FileBatch batch;
    fill(batch);
    batch.commit();
    EXPECT_EQ(readBytes(dir / "out/a.txt"), "new a\r\n");
}

// What stands in the way of a file is found before any target changes.
TEST_F(FileBatchTest, WhatCannotBeReplacedIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        std::function<void(FileBatch&)> add;
        RuntimeError error;
        std::string detail;
    };
    const Case cases[] = {
        {"a folder where a file is to go",
         [&](FileBatch& batch) {
             stdfs::create_directories(dir / "out/folder.txt/inside");
             batch.replace(dir / "out/folder.txt", "x\r\n");
         },
         RuntimeError::PermissionDenied, dir / "out/folder.txt (is a folder)"},
        {"a read-only file keeping its bits", [&](FileBatch& batch) { batch.replace(dir / "out/locked.txt", "x\r\n"); },
         RuntimeError::PermissionDenied, dir / "out/locked.txt"},
        {"a missing folder", [&](FileBatch& batch) { batch.replace(dir / "out/missing/x.txt", "x\r\n"); },
         RuntimeError::PathNotFound, dir / "out/missing/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBatch batch;
        fill(batch);
        c.add(batch);
        const auto before = treeSnapshot(dir / "out");
        test::expectRuntimeError([&] { batch.commit(); }, c.error, c.detail);
        EXPECT_EQ(treeSnapshot(dir / "out"), before);
        std::error_code ignored;
        stdfs::remove_all(dir / "out/folder.txt", ignored);
    }
}

TEST_F(FileBatchTest, ABatchNeverCommittedChangesNothingAndTheLastWordForATargetCounts) {
    const auto before = treeSnapshot(dir / "out");
    {
        FileBatch batch;
        fill(batch);
    }
    EXPECT_EQ(treeSnapshot(dir / "out"), before);

    FileBatch batch;
    batch.replace(dir / "out/a.txt", "first\r\n");
    batch.remove(dir / "out/a.txt");
    batch.replace(dir / "out/b.txt", "dropped\r\n");
    batch.replace(dir / "out/b.txt", "kept\r\n", AtomicFile::Bits::Given, 0600);
    batch.commit();
    EXPECT_FALSE(stdfs::exists(dir / "out/a.txt"));
    EXPECT_EQ(readBytes(dir / "out/b.txt"), "kept\r\n");
    EXPECT_EQ(bitsOf(dir / "out/b.txt"), 0600u);
}

}  // namespace
}  // namespace kestrium
