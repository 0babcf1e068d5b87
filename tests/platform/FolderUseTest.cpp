// A folder used by several at once: shared uses go together, the folder is had alone only while no
// one else uses it, and a use that waited while the folder was taken away makes it again.
#include "kestrium/platform/FolderUse.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

namespace kestrium {
namespace {

using test::TempDir;

TEST(FolderUse, SharedUsesGoTogetherAndTheFolderIsAloneOnlyWithoutThem) {
    TempDir dir;
    const std::string folder = dir / "a/b/base";
    std::optional<FolderUse> first(std::in_place, folder);
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::optional<FolderUse> second(std::in_place, folder, FolderUse::Missing::Leave);
    EXPECT_TRUE(second->held());
    EXPECT_FALSE(FolderUse::alone(folder));
    first.reset();
    EXPECT_FALSE(FolderUse::alone(folder));
    second.reset();
    std::optional<FolderUse> alone = FolderUse::alone(folder);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->held());
    EXPECT_FALSE(FolderUse::alone(folder)) << "a folder had alone is had by one";
}

// Leave uses only a folder that is there, and alone() finds nothing where there is none; neither
// makes anything.
TEST(FolderUse, AMissingFolderIsMadeOnlyWhenAskedFor) {
    TempDir dir;
    EXPECT_FALSE(FolderUse(dir / "missing", FolderUse::Missing::Leave).held());
    EXPECT_FALSE(FolderUse::alone(dir / "missing"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    test::writeBytes(dir / "file", "f");
    EXPECT_FALSE(FolderUse(dir / "file").held()) << "a file is no folder to use";
}

// A use that waits while another has the folder alone, and takes it away, makes the folder again
// and holds the new one.
TEST(FolderUse, AUseThatWaitedWhileTheFolderWentMakesItAgain) {
    TempDir dir;
    const std::string folder = dir / "base";
    std::filesystem::create_directory(folder);
    std::optional<FolderUse> alone = FolderUse::alone(folder);
    ASSERT_TRUE(alone);
    auto waiting = std::async(std::launch::async, [&] { return FolderUse(folder).held(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it waits";
    std::filesystem::remove(folder);
    alone.reset();
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace kestrium
