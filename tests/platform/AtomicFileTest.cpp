// A file replaced as a whole from content written in pieces of any size: the pieces are gathered
// into few writes, the bytes arrive exactly as given, and a write that fails, whether it comes
// while pieces are handed over or when the last of them goes out at the end, leaves the old file
// whole with no temporary file beside it.
#include "platform/AtomicFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::ScopedWriteFault;
using test::TempDir;
using test::treeSnapshot;
using test::writeBytes;

using Step = AtomicFile::Step;

// Pieces of every size around the buffer's: tiny ones, ones that fill it across several calls,
// and ones larger than it, which go out without it.
std::vector<std::string> mixedPieces() {
    std::vector<std::string> pieces;
    for (int i = 0; i < 20000; ++i) pieces.push_back("<e n=\"" + std::to_string(i) + "\"/>");
    pieces.push_back(std::string(200000, 'x'));
    for (int i = 0; i < 100; ++i) pieces.push_back(std::string(1000 + i, static_cast<char>('a' + i % 26)));
    pieces.push_back(std::string(65536, 'y'));
    pieces.push_back("end");
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    return whole;
}

TEST(AtomicFile, PiecesOfAnySizeArriveWholeInFewWrites) {
    TempDir dir;
    const auto pieces = mixedPieces();
    const std::string whole = joined(pieces);
    ScopedWriteFault counter(Step::Write, INT_MAX, EIO);
    {
        AtomicFile file(dir / "out.xml");
        for (const std::string& piece : pieces) file.write(piece);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xml")) << "nothing reaches the target before the commit";
        file.commit();
    }
    EXPECT_EQ(readBytes(dir / "out.xml"), whole);
    // Some twenty thousand calls, a few dozen writes at most: a write carries at least half the
    // buffer, unless a piece as large follows it.
    EXPECT_LE(counter.reached(), static_cast<int>(whole.size() / (32 << 10)) + 2);
    EXPECT_GE(counter.reached(), 2);
}

// The nth write fails however the content came: the old file stays, nothing else is left, and the
// file refuses further pieces.
TEST(AtomicFile, AFailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int nth;
        int error;  // 0: memory runs out
    };
    const Case cases[] = {
        {"the disk fills while pieces are handed over", mixedPieces(), 2, ENOSPC},
        {"the first write fails", mixedPieces(), 1, EIO},
        {"the last pieces fail as they go out at the end", {"small", " content"}, 1, ENOSPC},
        {"memory runs out while a large piece goes out", {std::string(300000, 'z')}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir / "out.xml", "old\r\n");
        const auto before = treeSnapshot(dir.path());
        {
            ScopedWriteFault fault(Step::Write, c.nth, c.error);
            AtomicFile file(dir / "out.xml");
            const auto writeAndCommit = [&] {
                for (const std::string& piece : c.pieces) file.write(piece);
                file.commit();
            };
            if (c.error == 0) {
                EXPECT_THROW(writeAndCommit(), std::bad_alloc);
            } else {
                EXPECT_THROW(writeAndCommit(), ComError);
                EXPECT_THROW(file.write("more"), ComError);
            }
            EXPECT_EQ(fault.reached(), c.nth);
        }
        EXPECT_EQ(treeSnapshot(dir.path()), before);
    }
}

// Content still gathered when the file is dropped never reaches the disk.
TEST(AtomicFile, AFileDroppedUncommittedLeavesNothing) {
    TempDir dir;
    writeBytes(dir / "out.xml", "old\r\n");
    const auto before = treeSnapshot(dir.path());
    {
        AtomicFile file(dir / "out.xml");
        file.write(std::string(100000, 'a'));
        file.write("gathered");
        file.finish();
    }
    EXPECT_EQ(treeSnapshot(dir.path()), before);
}

}  // namespace
}  // namespace kestrium
