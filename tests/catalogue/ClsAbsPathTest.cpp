/*
 * Drives ClsAbsPath against real folders in a temporary directory. SetPath brings its input into
 * one normal form and stores it, or returns false and leaves the stored path empty; CreateFolders,
 * Delete, Exists and IsSame then work from what is stored. Since SetPath refuses a path whose
 * parent is missing, the tests make the parent first and change the disk only after the path has
 * been accepted.
 */
#include "kestrium/catalogue/ClsAbsPath.h"

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::TempDir;
using test::writeBytes;

std::string withBackslashes(std::string path) { return text::replaceAll(path, "/", "\\"); }

class ClsAbsPathTest : public ::testing::Test {
protected:
    ClsAbsPathTest() { std::filesystem::create_directories(dir / "iso"); }
    TempDir dir;
};

TEST_F(ClsAbsPathTest, SetPathStoresTheNormalFormOrRefuses) {
    const std::string plant = dir / "iso/plant";
    struct Case {
        std::string input;
        std::string stored;  // "" for a refused path
    };
    const Case cases[] = {
        {" " + plant + "// ", plant},
        {withBackslashes(plant) + "\\", plant},
        {"/" + plant + "//", plant},
        {dir.path() + "//iso///plant", plant},
        {dir / "missing/plant", ""},    // the parent must exist
        {"/kestrium-no-such-folder", "/kestrium-no-such-folder"},  // directly below the root: not tested
        {"/", ""},
        {"\\\\", ""},
        {"", ""},
        {"   ", ""},
        {"iso/plant", ""},  // relative
        {dir / "iso/../iso/plant", ""},
        {dir / "iso/./plant", ""},
        {dir / "iso/..", ""},
    };
    for (const auto& c : cases) {
        ClsAbsPath path;
        // One string gives both expectations: "" means that SetPath returns false and Path() is
        // empty. The folder plant is never created here, so acceptance depends on the parent iso
        // and not on the folder itself.
        EXPECT_EQ(path.SetPath(c.input), !c.stored.empty()) << c.input;
        EXPECT_EQ(path.Path(), c.stored) << c.input;
    }
}

TEST_F(ClsAbsPathTest, RefusedPathReplacesTheStoredOne) {
    ClsAbsPath path;
    ASSERT_TRUE(path.SetPath(dir / "iso"));
    EXPECT_FALSE(path.SetPath("relative"));
    EXPECT_EQ(path.Path(), "");
    EXPECT_FALSE(path.Exists());
}

TEST_F(ClsAbsPathTest, SamenessIsExactText) {
    ClsAbsPath lower;
    ClsAbsPath upper;
    ClsAbsPath again;
    ASSERT_TRUE(lower.SetPath(dir / "iso/plant"));
    ASSERT_TRUE(upper.SetPath(dir / "iso/PLANT"));
    ASSERT_TRUE(again.SetPath(dir / "iso/plant/"));
    EXPECT_FALSE(lower.IsSame(upper));
    EXPECT_TRUE(lower.IsSame(again));
}

TEST_F(ClsAbsPathTest, CreateFoldersMakesEveryMissingLevel) {
    std::filesystem::create_directories(dir / "iso/a");
    ClsAbsPath path;
    ASSERT_TRUE(path.SetPath(dir / "iso/a/b"));
    // SetPath needed iso/a to accept the path. Removing it afterwards leaves two levels missing, a
    // and b, so CreateFolders has to make more than the last one.
    std::filesystem::remove(dir / "iso/a");
    EXPECT_FALSE(path.Exists());
    EXPECT_TRUE(path.CreateFolders());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "iso/a/b"));
    EXPECT_TRUE(path.Exists());

    writeBytes(dir / "iso/a/b/keep.txt", "x");
    EXPECT_TRUE(path.CreateFolders());
    EXPECT_TRUE(std::filesystem::exists(dir / "iso/a/b/keep.txt"));
}

TEST_F(ClsAbsPathTest, CreateFoldersOfNoPathCreatesNothing) {
    ClsAbsPath path;
    EXPECT_FALSE(path.CreateFolders());
}

TEST_F(ClsAbsPathTest, LevelThatCannotBeCreatedRaisesTheFileError) {
    std::filesystem::create_directories(dir / "iso/a/b");
    ClsAbsPath path;
    ASSERT_TRUE(path.SetPath(dir / "iso/a/b/c"));
    std::filesystem::remove(dir / "iso/a/b");
    // A file now holds the name of level b, so c cannot be made below it. The error is expected
    // with the full path down to c, not with the level that is blocked.
    writeBytes(dir / "iso/a/b", "a file where a level should be");
    test::expectRuntimeError([&] { path.CreateFolders(); }, RuntimeError::FileAlreadyExists, dir / "iso/a/b/c");
}

TEST_F(ClsAbsPathTest, DeleteRemovesTheFolderWithReadOnlyContent) {
    std::filesystem::create_directories(dir / "iso/plant/sub");
    writeBytes(dir / "iso/plant/sub/locked.txt", "x");
    std::filesystem::permissions(dir / "iso/plant/sub/locked.txt", std::filesystem::perms::owner_read);
    ClsAbsPath path;
    ASSERT_TRUE(path.SetPath(dir / "iso/plant"));
    EXPECT_TRUE(path.Delete());
    EXPECT_FALSE(std::filesystem::exists(dir / "iso/plant"));
    EXPECT_TRUE(std::filesystem::exists(dir / "iso"));
}

TEST_F(ClsAbsPathTest, DeleteNeverRaises) {
    ClsAbsPath missing;
    // The path is accepted because iso exists, although none does not; Delete answers that with
    // false instead of an error.
    ASSERT_TRUE(missing.SetPath(dir / "iso/none"));
    EXPECT_FALSE(missing.Delete());
    ClsAbsPath empty;
    EXPECT_FALSE(empty.Delete());  // never the working folder
    EXPECT_FALSE(ClsAbsPath::DeleteFolder(""));
}

}  // namespace
}  // namespace kestrium
