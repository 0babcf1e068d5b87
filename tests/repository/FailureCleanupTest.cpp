// Failures clean up after themselves: an add or copy that fails (a full disk, played by a small
// file-size limit) takes away what it made and nothing else, so a retry goes through; a start-up
// that fails writes no file.
#include "kestrium/Styles.h"
#include "repository/StyleFixture.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::objectError;
using test::readBytes;

class FailureCleanupTest : public test::StyleTestBase {};

TEST_F(FailureCleanupTest, StyleCopyOnAFullDiskLeavesNothingAndCanBeRetried) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", test::styleFile("", std::string(test::kMinimalSupplementary) + std::string(400, ' ')));
    auto styles = startStyles();
    const std::string listBefore = readBytes(listFile());
    std::string name = "Copy";
    const ComError error = test::expectComError([&] {
        test::ScopedFileSizeLimit limit(200);
        styles->Copy(styles->Item(Variant("Std")), name);
    });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::PathFileAccess));
    EXPECT_TRUE(error.description().ends_with(" (file too large)")) << error.description();
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Copy")));
    EXPECT_EQ(readBytes(listFile()), listBefore);
    EXPECT_EQ(styles->Count(), 1);

    styles->Copy(styles->Item(Variant("Std")), name);
    EXPECT_TRUE(std::filesystem::exists(stylePath("Copy")));
    EXPECT_EQ(styles->Count(), 2);
}

TEST_F(FailureCleanupTest, DirectoryAddOnAFullDiskTakesItsFolderAway) {
    writePlant("");
    start();
    auto dirs = root->IsometricDirs();
    const std::string listPath = install.appDataFolder() + "/IsoDirList.xml";
    const std::string listBefore = readBytes(listPath);
    const std::string yard = install.dir() / "yard";
    const ComError error = test::expectComError([&] {
        test::ScopedFileSizeLimit limit(listBefore.size());
        dirs->Add(yard, "Yard");
    });
    EXPECT_EQ(error.number(), objectError(22048));
    EXPECT_TRUE(error.description().ends_with(" (file too large)")) << error.description();
    EXPECT_FALSE(std::filesystem::exists(yard));
    EXPECT_EQ(readBytes(listPath), listBefore);
    EXPECT_EQ(dirs->Count(), 1);
    dirs->Add(yard, "Yard");
    EXPECT_EQ(dirs->Count(), 2);
}

// A project added into a folder that is already there keeps the folder when the list cannot be
// written, but gets no data file in it.
TEST_F(FailureCleanupTest, ProjectAddThatFailsWritesNoDataFileIntoAnExistingFolder) {
    writePlant("");
    std::filesystem::create_directories(projectFolder("job"));
    auto projects = start();
    const std::string listBefore = readBytes(listFile());
    test::expectComError([&] {
        test::ScopedFileSizeLimit limit(listBefore.size());
        projects->Add("job", "Job");
    });
    EXPECT_TRUE(std::filesystem::is_directory(projectFolder("job")));
    EXPECT_TRUE(std::filesystem::is_empty(projectFolder("job")));
    EXPECT_EQ(readBytes(listFile()), listBefore);
    projects->Add("job", "Job");
    EXPECT_TRUE(std::filesystem::exists(dataFile("job", "Job")));
}

// The first project has no data file yet; the second entry breaks the list. The start-up fails
// and has written nothing; once the list is mended, the start-up writes the new data file.
TEST_F(FailureCleanupTest, FailedStartUpWritesNoFile) {
    std::filesystem::create_directories(projectFolder("job"));
    writeProjectList(test::projectEntry("Job", "job") + test::projectEntry("Broken", ""));
    writeProject("plant", "Plant");
    const ComError error = test::expectComError([&] { start(); });
    EXPECT_EQ(error.number(), objectError(22145));
    EXPECT_TRUE(std::filesystem::is_empty(projectFolder("job")));

    writeProjectList(test::projectEntry("Job", "job"));
    root.reset();
    start();
    EXPECT_TRUE(std::filesystem::exists(dataFile("job", "Job")));
}

}  // namespace
}  // namespace kestrium
