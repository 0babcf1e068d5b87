// A staged copy exists only as a temporary beside its name until it is placed, never replaces a
// file when it is, leaves nothing when it is dropped or fails, and a dead one is swept by the next.
#include "platform/StagedFile.h"

#include "kestrium/platform/FileSystem.h"
#include "platform/OpenedFile.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

class StagedFileTest : public ::testing::Test {
protected:
    StagedFileTest() {
        stdfs::create_directories(style());
        writeBytes(source(), "frame");
    }
    std::string source() const { return dir / "legacy/Frame.dxf"; }
    std::string style() const { return dir / "style"; }
    std::string target() const { return style() + "/Frame.dxf"; }
    std::unique_ptr<StagedFile> stage(unsigned mode = 0640, uint64_t limit = 1 << 20) const {
        return std::make_unique<StagedFile>(OpenedFile::exactly(source()), target(), mode, limit);
    }

    test::TempDir dir;
};

TEST_F(StagedFileTest, TheCopyTakesItsNameOnlyWhenPlacedAndNeverOverAFile) {
    struct Case {
        const char* what;
        const char* there;  // nullptr: the name is free
        StagedFile::Placement placement;
        const char* after;
    };
    const Case cases[] = {
        {"a free name", nullptr, StagedFile::Placement::Placed, "frame"},
        {"the same bytes", "frame", StagedFile::Placement::AlreadyThere, "frame"},
        {"another file", "the user's frame", StagedFile::Placement::Occupied, "the user's frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stdfs::remove(target());
        auto staged = stage();
        EXPECT_FALSE(stdfs::exists(target()));
        EXPECT_FALSE(fs::fileExists(target())) << "no name is seen before it is placed, by any call";
        if (c.there) writeBytes(target(), c.there);  // appears while the copy waits
        EXPECT_EQ(staged->place(), c.placement);
        EXPECT_EQ(readBytes(target()), c.after);
        EXPECT_EQ(test::folderTree(style()).size(), 1u) << "no temporary is left";
        if (!c.there) {
            EXPECT_EQ(stdfs::status(target()).permissions(), stdfs::perms(0640)) << "placed with the bits it was given";
        }
    }
}

// A placed copy is taken back only while its name still holds that very copy: never a file put
// in its place since, nor a link to it, nor anything for a copy that was never placed.
TEST_F(StagedFileTest, APlacedCopyIsTakenBackOnlyWhileItsNameHoldsIt) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // after the placement
        bool withdrawn;
        const char* after;  // what the name then holds ("": nothing)
    };
    const std::string other = style() + "/other";
    const Case cases[] = {
        {"nothing changed", [] {}, true, ""},
        {"another file renamed over it",
         [&] {
             writeBytes(other, "the user's frame");
             stdfs::rename(other, target());
         },
         false, "the user's frame"},
        {"the copy renamed away and a link put in its place",
         [&] {
             stdfs::rename(target(), other);
             stdfs::create_symlink(other, target());
         },
         false, "frame"},
        {"the copy removed", [&] { stdfs::remove(target()); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stdfs::remove_all(style());
        stdfs::create_directories(style());
        auto staged = stage();
        ASSERT_EQ(staged->place(), StagedFile::Placement::Placed);
        EXPECT_TRUE(staged->placed());
        c.meanwhile();
        EXPECT_EQ(staged->withdraw(), c.withdrawn);
        EXPECT_EQ(stdfs::exists(target()) ? readBytes(target()) : "", c.after);
        EXPECT_FALSE(staged->withdraw()) << "taken back once";
    }
    stdfs::remove_all(style());
    stdfs::create_directories(style());
    writeBytes(target(), "the user's frame");
    auto occupied = stage();
    EXPECT_EQ(occupied->place(), StagedFile::Placement::Occupied);
    EXPECT_FALSE(occupied->withdraw());
    EXPECT_EQ(readBytes(target()), "the user's frame");
}

TEST_F(StagedFileTest, ADroppedOrFailedCopyLeavesNothing) {
    stage().reset();
    EXPECT_TRUE(stdfs::is_empty(style()));
    EXPECT_FALSE(fs::fileExists(target()));

    // Beyond the limit (the file may have grown since it was judged), and on a full disk.
    const ComError tooLarge = test::expectComError([&] { stage(0640, 4); });
    EXPECT_TRUE(tooLarge.description().ends_with(" (file too large)")) << tooLarge.description();
    const ComError full = test::expectComError([&] {
        test::ScopedFileSizeLimit limit(3);
        stage();
    });
    EXPECT_TRUE(full.description().ends_with(" (file too large)")) << full.description();
    EXPECT_TRUE(stdfs::is_empty(style()));
    EXPECT_FALSE(fs::fileExists(target()));
}

// A temporary whose process died holds no lock; once it is old, the next copy staged beside the
// same name removes it. A living copy's temporary is locked and stays.
TEST_F(StagedFileTest, ADeadTemporaryIsSweptByTheNextCopyOfTheSameName) {
    const std::string dead = target() + ".radDEAD0.tmp";
    writeBytes(dead, "half a frame");
    const struct timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dead.c_str(), old, 0), 0);
    auto living = stage();
    EXPECT_FALSE(stdfs::exists(dead));
    std::string livingTemporary;
    for (const auto& entry : stdfs::directory_iterator(style())) livingTemporary = entry.path();
    ASSERT_FALSE(livingTemporary.empty());
    ASSERT_EQ(::utimensat(AT_FDCWD, livingTemporary.c_str(), old, 0), 0);
    // Another thread has not swept this name lately, so it looks at once.
    std::unique_ptr<StagedFile> next;
    std::thread([&] { next = stage(); }).join();
    EXPECT_TRUE(stdfs::exists(livingTemporary)) << "a locked temporary is not taken for dead";
    EXPECT_EQ(living->place(), StagedFile::Placement::Placed);
    EXPECT_EQ(next->place(), StagedFile::Placement::AlreadyThere);
    EXPECT_EQ(test::folderTree(style()).size(), 1u);
}

}  // namespace
}  // namespace kestrium
