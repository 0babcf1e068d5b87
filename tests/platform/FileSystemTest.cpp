/*
 * Runs the fs functions against real files in temporary folders and checks what they return, raise
 * and leave on disk. A typical test sets a scene with writeBytes, std::filesystem or plain POSIX
 * calls, calls the function, then looks at the outcome through readBytes, namesIn or modeOf, so
 * the result is mostly not judged by the code that made it. Refusals go through
 * expectRuntimeError, which takes the error expected and the path text it should carry. Some tests
 * change state of the whole process (current folder, umask, environment, file size limit) and do
 * so through scoped guards, so that the next test finds it as it was.
 */
#include "kestrium/platform/FileSystem.h"

#include "kestrium/platform/ComError.h"
#include "platform/files/FileLock.h"
#include "platform/FileReading.h"
#include "platform/files/FileWriting.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Lists one level of the folder, hidden names and leftover temporaries included, which is why so
// many tests end with it. directory_iterator gives no fixed order, so the names are sorted by byte
// value; expected lists have to be written that way, "Source.txt" before "copy.txt".
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows a symbolic link to what it names. The mask drops the file type that st_mode also holds,
// so a regular file with mode 0640 compares equal to plain 0640u.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    // ASSERT_EQ can't be used in a function that returns a value. If stat fails, the test is
    // marked as failed and the zeroed struct yields mode 0.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

using test::ScopedUmask;

// The current folder belongs to the whole process, so it has to be put back even when a test
// leaves early. Declare it after the TempDir it enters: it is then destroyed first, and the
// process has left the folder before the TempDir goes.
class ScopedCurrentFolder {
public:
    // The old folder is read in the initialiser, before the body changes it. If the change throws,
    // the destructor doesn't run, and nothing has to be put back.
    explicit ScopedCurrentFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Root passes the kernel's permission checks, so tests that rely on the kernel to refuse a read or
// a write skip themselves when this is true. The effective user counts, as it does for those
// checks.
bool runningAsRoot() { return ::geteuid() == 0; }

// ---- Path texts ----

struct PathParts {
    const char* path;
    const char* parent;
    const char* file;
    // The file name up to its last dot: "file.tar.gz" gives "file.tar", and ".hidden" gives an
    // empty base because its only dot comes first.
    const char* base;
    // What follows the last dot, without the dot itself. It is empty both for "name", which has no
    // dot, and for "trailing.", which has nothing after it.
    const char* extension;
};

TEST(FileSystemPathText, TakesPathsApartAtEitherSeparator) {
    // The last separator of either kind splits the path, also where both kinds are mixed. A root
    // keeps its separator as the parent ("/x" gives "/"), a path that ends in a separator has an
    // empty file name, and a dot in a folder's name makes no extension: "a.b/c" has none.
    const PathParts cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", "c", "txt"},
        {"$STYLE$\\Title.txt", "$STYLE$", "Title.txt", "Title", "txt"},
        {"C:\\Styles\\Site A/file.tar.gz", "C:\\Styles\\Site A", "file.tar.gz", "file.tar", "gz"},
        {"x/file.tar.gz", "x", "file.tar.gz", "file.tar", "gz"},
        {"name", "", "name", "name", ""},
        {"/x", "/", "x", "x", ""},
        {"\\x", "\\", "x", "x", ""},
        {"/", "", "", "", ""},
        {"a.b/c", "a.b", "c", "c", ""},
        {"a.b\\c", "a.b", "c", "c", ""},
        {"$STYLE$\\DRAWINGS\\", "$STYLE$\\DRAWINGS", "", "", ""},
        {"dir/.hidden", "dir", ".hidden", "", "hidden"},
        {"trailing.", "", "trailing.", "trailing", ""},
        {"", "", "", "", ""},
    };
    for (const PathParts& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::parentFolder(c.path), c.parent);
        EXPECT_EQ(fs::fileName(c.path), c.file);
        EXPECT_EQ(fs::baseName(c.path), c.base);
        EXPECT_EQ(fs::extension(c.path), c.extension);
    }
}

TEST(FileSystemPathText, JoinsWithOneSlash) {
    EXPECT_EQ(fs::join("a", "b.txt"), "a/b.txt");
    EXPECT_EQ(fs::join("a/", "b.txt"), "a/b.txt");
    // Every trailing slash of the folder goes before the one slash is put in.
    EXPECT_EQ(fs::join("/srv/cfg//", "b.txt"), "/srv/cfg/b.txt");
    // A folder of nothing but slashes still means the root, so one slash has to stay.
    EXPECT_EQ(fs::join("//", "b.txt"), "/b.txt");
    EXPECT_EQ(fs::join("/", "b.txt"), "/b.txt");
    // No slash is put after an empty folder; it would turn a relative name into one at the root.
    EXPECT_EQ(fs::join("", "b.txt"), "b.txt");
    // An empty name still gets the slash, so the result reads as a folder.
    EXPECT_EQ(fs::join("a", ""), "a/");
}

TEST(FileSystemPathText, SingleLevelNameHoldsNoSeparatorAndIsNoDotName) {
    // Only the exact names "." and ".." are refused; "..." and "a.b" are ordinary names. Both
    // separators are refused, the backslash too, although resolve() takes it as part of a name.
    for (const char* good : {"Style", "a.b", "...", "with blank"}) EXPECT_TRUE(fs::isSingleLevelName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/", "\\"}) EXPECT_FALSE(fs::isSingleLevelName(bad)) << bad;
}

// An absolute path that is normal already is given back at once; every path beside that border
// is still normalised.
TEST(FileSystemPathText, AbsolutePathKeepsANormalPathAndNormalisesEveryOtherAbsolutePath) {
    // The input stands left and the expected path right. The first row is normal already and holds
    // near misses, names that merely begin with dots; the later rows each hold something to
    // normalise, save the last, where the backslash is an ordinary character and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a/b"},   {"/.hidden", "/.hidden"}, {"/a/...", "/a/..."}, {"/a/..b", "/a/..b"},
        {"/a/b/", "/a/b"},  {"/a//b", "/a/b"},        {"/a/./b", "/a/b"},   {"/a/../b", "/b"},
        {"/a/.", "/a"},     {"/a/..", "/"},           {"//a", "/a"},        {"/a\\b", "/a\\b"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(fs::absolutePath(path), normal) << path;
}

TEST(FileSystemPathText, AbsolutePathIsNormalisedWithoutTrailingSlash) {
    // Step by step: ".." takes away "b", "." and the last slash fall away, and "/a/c/d" is left.
    EXPECT_EQ(fs::absolutePath("/a/b/../c/./d/"), "/a/c/d");
    EXPECT_EQ(fs::absolutePath("/a//b"), "/a/b");
    EXPECT_EQ(fs::absolutePath("/"), "/");
    // There is nothing above the root, so ".." stays there.
    EXPECT_EQ(fs::absolutePath("/.."), "/");
    TempDir dir;
    // The system reports the current folder with its symbolic links resolved. The expected text
    // needs the same form, or the test would fail where the temporary folder is reached through a
    // link.
    std::string real = std::filesystem::canonical(dir.path()).string();
    ScopedCurrentFolder inside(real);
    // Neither "x" nor "x/y" exists here: the path is worked out as text, without a look at the
    // disk.
    EXPECT_EQ(fs::absolutePath("x/y/.."), real + "/x");
    // An empty path stands for the current folder, as "." does.
    EXPECT_EQ(fs::absolutePath(""), real);
    EXPECT_EQ(fs::absolutePath("."), real);
}

// ---- Finding files without regard to case ----

TEST(FileSystemResolve, FindsFileUnderAnotherLetterCaseLevelByLevel) {
    TempDir dir;
    writeBytes(dir / "Style/Title.txt", "t");
    // The result carries the names as they are on disk, not as the caller wrote them. All its
    // levels are matched, so a folder in another case is no hindrance.
    EXPECT_EQ(fs::resolve(dir / "STYLE/TITLE.TXT"), dir / "Style/Title.txt");
    EXPECT_EQ(fs::resolve(dir / "style/title.txt"), dir / "Style/Title.txt");
    EXPECT_EQ(fs::resolve(dir / "style"), dir / "Style");
    EXPECT_TRUE(fs::fileExists(dir / "STYLE/TITLE.TXT"));
    EXPECT_TRUE(fs::folderExists(dir / "STYLE"));
    // A miss gives an empty result and no error, whether the last level is missing, an inner one
    // is, or the path is empty.
    EXPECT_FALSE(fs::resolve(dir / "STYLE/MISSING.TXT"));
    EXPECT_FALSE(fs::resolve(dir / "OTHER/TITLE.TXT"));
    EXPECT_FALSE(fs::resolve(""));
}

TEST(FileSystemResolve, PrefersExactNameThenFirstMatchByName) {
    TempDir dir;
    // Three names that differ only in letter case can stand side by side only on a file system
    // that tells case apart, so this test needs one.
    writeBytes(dir / "title.txt", "lower");
    writeBytes(dir / "TITLE.TXT", "upper");
    writeBytes(dir / "Title.txt", "mixed");
    EXPECT_EQ(fs::resolve(dir / "title.txt"), dir / "title.txt");
    EXPECT_EQ(fs::resolve(dir / "Title.txt"), dir / "Title.txt");
    // Byte order puts upper-case letters first.
    EXPECT_EQ(fs::resolve(dir / "tItLe.TxT"), dir / "TITLE.TXT");
}

TEST(FileSystemResolve, InnerLevelMustBeFolder) {
    TempDir dir;
    writeBytes(dir / "style", "a file, not the folder");
    writeBytes(dir / "Style/x.txt", "x");
    // No entry is called exactly "STYLE". Both "Style" and "style" match without case, but only
    // the folder can lead on to a file.
    EXPECT_EQ(fs::resolve(dir / "STYLE/X.TXT"), dir / "Style/x.txt");
    // Here the exact name belongs to the file. The preference for an exact name gives way, as an
    // inner level has to be a folder.
    EXPECT_EQ(fs::resolve(dir / "style/X.TXT"), dir / "Style/x.txt");
}

TEST(FileSystemResolve, RelativePathStaysRelative) {
    TempDir dir;
    writeBytes(dir / "Style/Title.txt", "t");
    ScopedCurrentFolder inside(dir.path());
    // The answer isn't made absolute; it can be used from the same current folder as the path
    // asked for.
    EXPECT_EQ(fs::resolve("STYLE/TITLE.TXT"), "Style/Title.txt");
    // Dot levels are followed but kept in the answer, and only "STYLE" and "TITLE.TXT" change
    // their spelling.
    EXPECT_EQ(fs::resolve("./STYLE/../Style/TITLE.TXT"), "./Style/../Style/Title.txt");
    // The folder exists as named: only the file's own level is matched.
    EXPECT_EQ(fs::resolve("Style/../Style/TITLE.TXT"), "Style/../Style/Title.txt");
    // Doubled and trailing slashes are dropped from the answer, even where the path names a file.
    EXPECT_EQ(fs::resolve("Style//title.txt/"), "Style/Title.txt");
    // "Style/.." leads back to the current folder, which has no "Missing" in any case.
    EXPECT_FALSE(fs::resolve("Style/../Missing/TITLE.TXT"));
}

TEST(FileSystemResolve, BackslashIsPartOfTheName) {
    TempDir dir;
    writeBytes(dir / "Style/Title.txt", "t");
    // Lookup splits at the slash alone, unlike parentFolder() and fileName(), so this asks for one
    // entry with a backslash in its name, and there is none.
    EXPECT_FALSE(fs::resolve(dir / "STYLE\\TITLE.TXT"));
    // With such an entry there, it is found without regard to case like any other name.
    writeBytes(dir / "a\\b", "backslash in the name");
    EXPECT_EQ(fs::resolve(dir / "A\\B"), dir / "a\\b");
}

TEST(FileSystemResolve, ExistenceChecksTheKind) {
    TempDir dir;
    writeBytes(dir / "Folder/file.txt", "f");
    EXPECT_TRUE(fs::fileExists(dir / "FOLDER/FILE.TXT"));
    // Something is found under this name, but of the wrong kind. Each check answers for its own
    // kind only, so false doesn't mean that the name is free.
    EXPECT_FALSE(fs::folderExists(dir / "FOLDER/FILE.TXT"));
    EXPECT_TRUE(fs::folderExists(dir / "folder"));
    EXPECT_FALSE(fs::fileExists(dir / "folder"));
    EXPECT_FALSE(fs::fileExists(dir / "nothing"));
    EXPECT_FALSE(fs::folderExists(dir / "nothing"));
}

TEST(FileSystemResolve, NamesWhatStandsWhereAFileIsExpected) {
    TempDir dir;
    // Each kind comes with a maker and a text. The text serves twice, as the name of the entry and
    // as the answer expected for it.
    for (const auto& kind : test::notAFileKinds()) {
        kind.make(dir / kind.what);
        EXPECT_EQ(fs::notAFile(dir / kind.what), kind.what);
    }
    writeBytes(dir / "file.txt", "f");
    // An empty answer has two meanings: a proper file is there, found in any letter case, or
    // nothing is there at all. A caller can't take it as proof that the file exists.
    EXPECT_EQ(fs::notAFile(dir / "FILE.TXT"), std::nullopt);
    EXPECT_EQ(fs::notAFile(dir / "nothing"), std::nullopt);
}

// The looks at what a caller made itself go by the exact name; a file's size is found as the file
// is found.
TEST(FileSystemResolve, ExactExistenceAndSize) {
    TempDir dir;
    writeBytes(dir / "Folder/file.txt", "four");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    struct Case {
        std::string path;
        bool existsAsNamed;
        // Empty for whatever has no file size to give: a folder, a link that leads nowhere, a
        // missing name.
        std::optional<uint64_t> size;
    };
    // The second row tells the two functions apart: the wrong case fails the look by exact name,
    // yet the size is found. The dangling link counts as existing, since the look is at the entry
    // itself and not at what it points to.
    const Case cases[] = {
        {dir / "Folder/file.txt", true, 4},
        {dir / "FOLDER/FILE.TXT", false, 4},
        {dir / "Folder", true, std::nullopt},
        {dir / "dangling", true, std::nullopt},
        {dir / "nothing", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::existsAsNamed(c.path), c.existsAsNamed) << c.path;
        EXPECT_EQ(fs::fileSize(c.path), c.size) << c.path;
    }
}

// A lookup keeps what it read of a folder while the folder is unchanged: every entry created,
// renamed or deleted since is still seen, also when someone set the folder's modification time
// back or put another folder in its place.
TEST(FileSystemResolve, SeesEveryChangeInAFolderBetweenLookups) {
    TempDir dir;
    const std::string folder = dir / "Style";
    writeBytes(folder + "/Frame.dxf", "frame");
    // One change to the folder, with what a lookup has to find right after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<std::string> found;  // for "Frame.xml" after the change
    };
    // The steps build on one another: "renamed" needs the file that "created" made, and "deleted"
    // needs the renamed one. A new step has to start from what the one before it leaves.
    const Step steps[] = {
        {"created", [&] { writeBytes(folder + "/frame.XML", "f"); }, folder + "/frame.XML"},
        {"renamed", [&] { std::filesystem::rename(folder + "/frame.XML", folder + "/FRAME.xml"); }, folder + "/FRAME.xml"},
        {"deleted", [&] { std::filesystem::remove(folder + "/FRAME.xml"); }, std::nullopt},
        {"created, the folder's time set back",
         [&] {
             // Takes the folder's times, adds a file, which moves the modification time, then sets
             // the old times again. Someone who compares that time alone would see no change; the
             // new entry has to be noticed by other means.
             struct stat before {};
             ASSERT_EQ(::stat(folder.c_str(), &before), 0);
             writeBytes(folder + "/frame.xml", "f");
             const timespec times[] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
         },
         folder + "/frame.xml"},
        {"another folder in its place",
         [&] {
             // The path stays the same, but another folder now stands behind it. Frame.dxf is made
             // again because each round looks for it.
             std::filesystem::remove_all(folder);
             writeBytes(folder + "/Frame.dxf", "frame");
             writeBytes(folder + "/FRAME.XML", "f");
         },
         folder + "/FRAME.XML"},
    };
    // What the last step left to be found. It starts empty, since only Frame.dxf exists at first.
    std::optional<std::string> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Long enough after the folder's last change for a lookup to keep what it read.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // This lookup comes before the change so that something may be kept from it. Without it,
        // the lookup after the change would read the folder afresh and prove nothing.
        EXPECT_EQ(fs::resolve(folder + "/Frame.xml"), before);
        // Stands in the folder in every round, so it shows that lookups work there also while
        // Frame.xml is rightly not found.
        EXPECT_EQ(fs::resolve(folder + "/FRAME.DXF"), folder + "/Frame.dxf");
        step.change();
        // Asked at once after the change, with no wait, when an outdated listing would be most
        // likely to show.
        EXPECT_EQ(fs::resolve(folder + "/Frame.xml"), step.found);
        EXPECT_EQ(fs::fileExists(folder + "/Frame.xml"), step.found.has_value());
        before = step.found;
    }
}

// ---- Folders ----

TEST(FileSystemFolders, CreatesOneLevel) {
    TempDir dir;
    fs::createFolder(dir / "new");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
    // A folder already there is an error here, where ensureFolder() accepts it.
    expectRuntimeError([&] { fs::createFolder(dir / "new"); }, RuntimeError::FileAlreadyExists, dir / "new");
    // Only the last level is made. The error carries the whole path asked for, not the level that
    // is missing.
    expectRuntimeError([&] { fs::createFolder(dir / "missing/new"); }, RuntimeError::PathNotFound,
                       dir / "missing/new");
    writeBytes(dir / "file", "f");
    expectRuntimeError([&] { fs::createFolder(dir / "file"); }, RuntimeError::FileAlreadyExists, dir / "file");
}

// A folder that is to be there: one already there is fine, whoever made it and however it is
// reached; anything else under its name is refused, and no level above is made.
TEST(FileSystemFolders, EnsureFolderTakesAFolderAlreadyThere) {
    TempDir dir;
    fs::ensureFolder(dir / "new");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
    fs::ensureFolder(dir / "new");
    // A link to a folder serves as the folder, so it is accepted.
    std::filesystem::create_directory_symlink(dir / "new", dir / "linked");
    fs::ensureFolder(dir / "linked");
    writeBytes(dir / "file", "f");
    expectRuntimeError([&] { fs::ensureFolder(dir / "file"); }, RuntimeError::FileAlreadyExists, dir / "file");
    // The name is taken, so no folder can be made, yet no folder stands behind the link either:
    // refused like a file.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    expectRuntimeError([&] { fs::ensureFolder(dir / "dangling"); }, RuntimeError::FileAlreadyExists, dir / "dangling");
    expectRuntimeError([&] { fs::ensureFolder(dir / "missing/new"); }, RuntimeError::PathNotFound, dir / "missing/new");
    // The refusal must not have touched the file that was in the way.
    EXPECT_EQ(readBytes(dir / "file"), "f");
}

// Threads that make the same folders at the same moment all succeed, whichever of them made each.
TEST(FileSystemFolders, FoldersMadeAtOnceByManyAreMadeForAll) {
    TempDir dir;
    constexpr int kThreads = 8;
    constexpr int kFolders = 100;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Each thread reports itself and then spins until all eight have done so. Otherwise
            // the first could be through its folders before the last has started, and they would
            // never meet.
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int i = 0; i < kFolders; ++i) {
                const std::string level = dir / ("f" + std::to_string(i));
                // Failures are counted and judged after the threads are joined. An exception that
                // left a thread's function would end the whole test program.
                if (!tryStep([&] { fs::ensureFolder(level); })) ++failures;
                // Goes on below the folder just ensured, so the threads also meet on the inner
                // levels "a" and "a/b".
                if (!tryStep([&] { fs::createFolders(level + "/a/b"); })) ++failures;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / ("f" + std::to_string(kFolders - 1) + "/a/b")));
}

TEST(FileSystemFolders, CreatesEveryMissingLevel) {
    TempDir dir;
    fs::createFolders(dir / "a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // Unlike createFolder(), this accepts levels that are there already, and a trailing or doubled
    // slash makes no level of its own.
    fs::createFolders(dir / "a/b/c/");
    fs::createFolders(dir / "a//b/d");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/d"));
    writeBytes(dir / "file", "f");
    expectRuntimeError([&] { fs::createFolders(dir / "file"); }, RuntimeError::FileAlreadyExists, dir / "file");
    // The file blocks the first level, but the error names the full path asked for. It is
    // FileAlreadyExists, not PathNotFound, as there is something in the way and not something
    // missing.
    expectRuntimeError([&] { fs::createFolders(dir / "file/sub/deeper"); }, RuntimeError::FileAlreadyExists,
                       dir / "file/sub/deeper");
}

TEST(FileSystemFolders, CopiesFolderWithEverythingInIt) {
    TempDir dir;
    writeBytes(dir / "src/top.txt", "top");
    writeBytes(dir / "src/sub/inner.txt", "inner");
    // An empty folder has no file that would bring it along, so it shows that folders are copied
    // for their own sake.
    std::filesystem::create_directories(dir / "src/empty");
    // The destination exists with a file of its own: the copy is merged into it, and what the
    // source doesn't have stays.
    writeBytes(dir / "dst/old.txt", "stays");
    fs::copyFolder(dir / "SRC", dir / "dst");
    EXPECT_EQ(namesIn(dir / "dst"), (std::vector<std::string>{"empty", "old.txt", "sub", "top.txt"}));
    EXPECT_EQ(readBytes(dir / "dst/top.txt"), "top");
    EXPECT_EQ(readBytes(dir / "dst/sub/inner.txt"), "inner");
    EXPECT_EQ(readBytes(dir / "dst/old.txt"), "stays");
    // Neither "new" nor "new/deep" exists; the missing levels of the destination are made.
    fs::copyFolder(dir / "src", dir / "new/deep");
    EXPECT_EQ(readBytes(dir / "new/deep/sub/inner.txt"), "inner");
}

TEST(FileSystemFolders, RefusesToCopyFolderIntoItself) {
    TempDir dir;
    writeBytes(dir / "src/a.txt", "a");
    // A copy into its own source would meet its own output as it goes along, so it is refused
    // before "copy" is made; the list of names below checks that.
    expectRuntimeError([&] { fs::copyFolder(dir / "src", dir / "src/copy"); }, RuntimeError::PermissionDenied,
                       dir / "src/copy");
    expectRuntimeError([&] { fs::copyFolder(dir / "src", dir / "src"); }, RuntimeError::PermissionDenied,
                       dir / "src");
    EXPECT_EQ(namesIn(dir / "src"), std::vector<std::string>{"a.txt"});
    // "src-copy" begins with the text "src" but doesn't lie inside it. A comparison of bare text,
    // without regard to where a level ends, would refuse this copy by mistake.
    fs::copyFolder(dir / "src", dir / "src-copy");
    EXPECT_EQ(readBytes(dir / "src-copy/a.txt"), "a");
    expectRuntimeError([&] { fs::copyFolder(dir / "missing", dir / "x"); }, RuntimeError::PathNotFound,
                       dir / "missing");
}

TEST(FileSystemFolders, DeletesFolderRecursively) {
    TempDir dir;
    writeBytes(dir / "Gone/sub/file.txt", "f");
    fs::deleteFolder(dir / "GONE");
    EXPECT_FALSE(std::filesystem::exists(dir / "Gone"));
    expectRuntimeError([&] { fs::deleteFolder(dir / "Gone"); }, RuntimeError::PathNotFound, dir / "Gone");
    writeBytes(dir / "file.txt", "f");
    // The file exists, but there is no folder of that name, so the error is PathNotFound and the
    // file stays.
    expectRuntimeError([&] { fs::deleteFolder(dir / "file.txt"); }, RuntimeError::PathNotFound, dir / "file.txt");
}

TEST(FileSystemFolders, DeletesAFolderOnlyWhenEmptyAndExactlyNamed) {
    TempDir dir;
    writeBytes(dir / "Full/file.txt", "f");
    std::filesystem::create_directories(dir / "Empty");
    std::filesystem::create_directories(dir / "Other");
    // Every refusal is a plain false and not an error: a folder with content, a file, a missing
    // name.
    EXPECT_FALSE(fs::deleteEmptyFolder(dir / "Full"));
    EXPECT_FALSE(fs::deleteEmptyFolder(dir / "Full/file.txt"));
    // "Other" is empty and would match without case, but this deletion goes by the exact name
    // only, so it must stay.
    EXPECT_FALSE(fs::deleteEmptyFolder(dir / "OTHER"));
    EXPECT_FALSE(fs::deleteEmptyFolder(dir / "missing"));
    EXPECT_TRUE(fs::deleteEmptyFolder(dir / "Empty"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Empty"));
    EXPECT_EQ(readBytes(dir / "Full/file.txt"), "f");
    EXPECT_TRUE(std::filesystem::exists(dir / "Other"));
}

TEST(FileSystemFolders, ReadOnlyFileInsideStopsDeletionBeforeAnythingGoes) {
    TempDir dir;
    writeBytes(dir / "keep/a.txt", "a");
    writeBytes(dir / "keep/sub/locked.txt", "locked");
    writeBytes(dir / "keep/z.txt", "z");
    // The locked file lies one level down, with free files before and after it by name. Whatever
    // the order of the walk, deleting while still checking would be likely to take one of them
    // first.
    fs::setReadOnly(dir / "keep/sub/locked.txt", true);
    // The error names the file that stops the deletion, not the folder that was asked for.
    expectRuntimeError([&] { fs::deleteFolder(dir / "keep"); }, RuntimeError::PermissionDenied,
                       dir / "keep/sub/locked.txt");
    EXPECT_EQ(namesIn(dir / "keep"), (std::vector<std::string>{"a.txt", "sub", "z.txt"}));
    EXPECT_EQ(readBytes(dir / "keep/sub/locked.txt"), "locked");
    // The second argument forces the deletion past read-only entries.
    fs::deleteFolder(dir / "keep", true);
    EXPECT_FALSE(std::filesystem::exists(dir / "keep"));
}

TEST(FileSystemFolders, ForcedDeletionRemovesReadOnlyFolders) {
    TempDir dir;
    writeBytes(dir / "keep/sub/file.txt", "f");
    // Mode 0500 takes away the owner's right to remove entries from the folder. The file inside is
    // writable, so it is the folder that the error has to name.
    std::filesystem::permissions(dir / "keep/sub", std::filesystem::perms(0500));
    expectRuntimeError([&] { fs::deleteFolder(dir / "keep"); }, RuntimeError::PermissionDenied, dir / "keep/sub");
    EXPECT_TRUE(std::filesystem::exists(dir / "keep/sub/file.txt"));
    // To empty such a folder as an ordinary user, its write permission has to be given back first.
    fs::deleteFolder(dir / "keep", true);
    EXPECT_FALSE(std::filesystem::exists(dir / "keep"));
}

// ---- Files ----

TEST(FileSystemFiles, CopiesFileWithItsPermissionBits) {
    TempDir dir;
    writeBytes(dir / "Source.txt", "content");
    // With the common umask 022 a new file gets 0644, so 0640 on the copy can only come from the
    // source.
    std::filesystem::permissions(dir / "Source.txt", std::filesystem::perms(0640));
    fs::copyFile(dir / "SOURCE.TXT", dir / "copy.txt");
    EXPECT_EQ(readBytes(dir / "copy.txt"), "content");
    EXPECT_EQ(modeOf(dir / "copy.txt"), 0640u);
    writeBytes(dir / "Source.txt", "changed");
    // With true as the last argument an existing target is replaced. The list of names then shows
    // that no helper file was left beside it.
    fs::copyFile(dir / "Source.txt", dir / "copy.txt", true);
    EXPECT_EQ(readBytes(dir / "copy.txt"), "changed");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Source.txt", "copy.txt"}));
}

TEST(FileSystemFiles, CopyRefusals) {
    TempDir dir;
    writeBytes(dir / "source.txt", "new");
    writeBytes(dir / "existing.txt", "old");
    // Overwriting is turned off, so the existing target is an error and keeps its content.
    expectRuntimeError([&] { fs::copyFile(dir / "source.txt", dir / "existing.txt", false); },
                       RuntimeError::FileAlreadyExists, dir / "existing.txt");
    EXPECT_EQ(readBytes(dir / "existing.txt"), "old");
    expectRuntimeError([&] { fs::copyFile(dir / "missing.txt", dir / "x.txt"); }, RuntimeError::FileNotFound,
                       dir / "missing.txt");
    std::filesystem::create_directories(dir / "folder");
    expectRuntimeError([&] { fs::copyFile(dir / "folder", dir / "x.txt"); }, RuntimeError::FileNotFound,
                       dir / "folder");
    // A folder as the target gives PermissionDenied, whereas a folder as the source counts as no
    // file found.
    expectRuntimeError([&] { fs::copyFile(dir / "source.txt", dir / "folder"); }, RuntimeError::PermissionDenied,
                       dir / "folder");
    expectRuntimeError([&] { fs::copyFile(dir / "source.txt", dir / "nowhere/x.txt"); }, RuntimeError::PathNotFound,
                       dir / "nowhere/x.txt");
    fs::setReadOnly(dir / "existing.txt", true);
    // The argument is left out here, and the error is about the read-only target, not about its
    // existence: overwriting is the default, but it doesn't override the read-only mark.
    expectRuntimeError([&] { fs::copyFile(dir / "source.txt", dir / "existing.txt"); },
                       RuntimeError::PermissionDenied, dir / "existing.txt");
    EXPECT_EQ(readBytes(dir / "existing.txt"), "old");
    // Several refused copies named x.txt as their target; none may have left even an empty file.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
}

TEST(FileSystemFiles, RenamesFilesAndFolders) {
    TempDir dir;
    writeBytes(dir / "Old.txt", "a");
    writeBytes(dir / "target.txt", "replaced");
    // An existing file gives way to the renamed one, whose old name is found without case.
    fs::rename(dir / "OLD.TXT", dir / "target.txt");
    EXPECT_EQ(readBytes(dir / "target.txt"), "a");
    EXPECT_FALSE(std::filesystem::exists(dir / "Old.txt"));

    writeBytes(dir / "Folder/inner.txt", "i");
    fs::rename(dir / "folder", dir / "Moved");
    EXPECT_EQ(readBytes(dir / "Moved/inner.txt"), "i");

    std::filesystem::create_directories(dir / "empty");
    // POSIX rename would let a folder take the place of an empty one. Here any folder in the
    // target's place is refused, whether a folder or a file is to be renamed.
    expectRuntimeError([&] { fs::rename(dir / "Moved", dir / "empty"); }, RuntimeError::FileAlreadyExists,
                       dir / "empty");
    expectRuntimeError([&] { fs::rename(dir / "target.txt", dir / "empty"); }, RuntimeError::FileAlreadyExists,
                       dir / "empty");
    expectRuntimeError([&] { fs::rename(dir / "Moved", dir / "target.txt"); }, RuntimeError::FileAlreadyExists,
                       dir / "target.txt");
    expectRuntimeError([&] { fs::rename(dir / "missing", dir / "x"); }, RuntimeError::FileNotFound, dir / "missing");
    expectRuntimeError([&] { fs::rename(dir / "target.txt", dir / "nowhere/x"); }, RuntimeError::PathNotFound,
                       dir / "nowhere/x");
    writeBytes(dir / "locked.txt", "locked");
    fs::setReadOnly(dir / "locked.txt", true);
    // POSIX rename asks for write permission on the folder, not on the file it replaces, so this
    // refusal has to come from a check made beforehand.
    expectRuntimeError([&] { fs::rename(dir / "target.txt", dir / "locked.txt"); }, RuntimeError::PermissionDenied,
                       dir / "locked.txt");
    // After all the refusals, sources and targets still hold what they held.
    EXPECT_EQ(readBytes(dir / "Moved/inner.txt"), "i");
    EXPECT_EQ(readBytes(dir / "target.txt"), "a");
    EXPECT_EQ(readBytes(dir / "locked.txt"), "locked");
}

TEST(FileSystemFiles, MovesAcrossFileSystems) {
    TempDir here;
    // Filled in the block below, where the environment is changed, but needed after it, hence the
    // optional.
    std::optional<TempDir> there;
    {
        test::ScopedEnv shared("TMPDIR", "/dev/shm");
        if (::access("/dev/shm", W_OK) == 0) there.emplace();
    }
    // Two paths lie on one file system when their device numbers are equal.
    auto device = [](const TempDir& dir) {
        struct stat info {};
        ::stat(dir.path().c_str(), &info);
        return info.st_dev;
    };
    // Without two different devices the moves below would be plain renames and would test nothing
    // new.
    if (!there || device(here) == device(*there))
        GTEST_SKIP() << "no second file system to move to";
    writeBytes(here / "file.txt", "f");
    writeBytes(here / "folder/sub/inner.txt", "i");
    // The system's rename fails between file systems, so a move has to copy and then delete. The
    // folder's move has to carry a whole tree, and nothing may stay behind in the old place.
    fs::rename(here / "file.txt", *there / "file.txt");
    fs::rename(here / "folder", *there / "folder");
    EXPECT_EQ(readBytes(*there / "file.txt"), "f");
    EXPECT_EQ(readBytes(*there / "folder/sub/inner.txt"), "i");
    EXPECT_TRUE(namesIn(here.path()).empty());
}

TEST(FileSystemFiles, DeleteFileRespectsReadOnlyUnlessForced) {
    TempDir dir;
    writeBytes(dir / "Plain.txt", "p");
    fs::deleteFile(dir / "PLAIN.TXT");
    EXPECT_FALSE(std::filesystem::exists(dir / "Plain.txt"));
    expectRuntimeError([&] { fs::deleteFile(dir / "Plain.txt"); }, RuntimeError::FileNotFound, dir / "Plain.txt");

    writeBytes(dir / "locked.txt", "l");
    fs::setReadOnly(dir / "locked.txt", true);
    // The system lets a read-only file be deleted as long as its folder is writable, so the
    // refusal has to come from a look at the file's own mode.
    expectRuntimeError([&] { fs::deleteFile(dir / "locked.txt"); }, RuntimeError::PermissionDenied,
                       dir / "locked.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "locked.txt"));
    fs::deleteFile(dir / "locked.txt", true);
    EXPECT_FALSE(std::filesystem::exists(dir / "locked.txt"));

    std::filesystem::create_directories(dir / "folder");
    // A folder is no file to delete, so the error says that no file was found, and the folder
    // stays.
    expectRuntimeError([&] { fs::deleteFile(dir / "folder"); }, RuntimeError::FileNotFound, dir / "folder");
    EXPECT_TRUE(std::filesystem::exists(dir / "folder"));
}

TEST(FileSystemFiles, ReadOnlyIsTheOwnerWriteBit) {
    TempDir dir;
    writeBytes(dir / "File.txt", "f");
    std::filesystem::permissions(dir / "File.txt", std::filesystem::perms(0664));
    EXPECT_FALSE(fs::isReadOnly(dir / "file.txt"));
    // Takes the write bit from everyone, not just the owner: 0664 becomes 0444.
    fs::setReadOnly(dir / "file.txt", true);
    EXPECT_TRUE(fs::isReadOnly(dir / "File.txt"));
    EXPECT_EQ(modeOf(dir / "File.txt"), 0444u);
    // Gives back the owner's write bit alone: 0444 becomes 0644. The group's bit from the original
    // 0664 is not remembered.
    fs::setReadOnly(dir / "File.txt", false);
    EXPECT_FALSE(fs::isReadOnly(dir / "File.txt"));
    EXPECT_EQ(modeOf(dir / "File.txt"), 0644u);
    // Group and others may write here, but the owner may not, and that alone makes the file
    // read-only.
    std::filesystem::permissions(dir / "File.txt", std::filesystem::perms(0466));
    EXPECT_TRUE(fs::isReadOnly(dir / "File.txt"));
    expectRuntimeError([&] { fs::isReadOnly(dir / "none"); }, RuntimeError::FileNotFound, dir / "none");
    expectRuntimeError([&] { fs::setReadOnly(dir / "none", true); }, RuntimeError::FileNotFound, dir / "none");
}

TEST(FileSystemFiles, TemporaryNameIsFreshRadName) {
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name = fs::temporaryName();
        EXPECT_TRUE(std::regex_match(name, std::regex("rad[0-9A-F]{5}\\.tmp"))) << name;
        names.insert(name);
    }
    // Distinct names are not promised: five hexadecimal digits allow 1,048,576 of them, so a
    // repeat is rare but possible. The test asks only that the name isn't the same each time.
    EXPECT_GT(names.size(), 1u);
}

// The write probe runs whenever a style is read; a process killed while it runs must not leave a
// stray file in the style folder (or any other folder it looks at), so the folder must never show
// the probe under a name. The folder is watched for every name made or removed in it.
TEST(FileSystemFiles, WriteProbeNeverGivesTheFolderAName) {
    TempDir dir;
    // Non-blocking, since the good outcome is that there is nothing to read; a blocking read would
    // then wait for ever.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch has to be set before the probe runs, as inotify reports only what happens
    // afterwards.
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    EXPECT_TRUE(fs::canCreateFileIn(dir.path()));
    // A missing folder gives false and no error.
    EXPECT_FALSE(fs::canCreateFileIn(dir.path() + "/missing"));
    char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    // Kept before close(), which may change errno.
    const int error = errno;
    ::close(watch);
    EXPECT_EQ(got, -1) << "the probe made or removed a name in the folder";
    // EAGAIN means that the queue of events is empty. Any other error would mean that the watch
    // itself failed, and so proved nothing.
    EXPECT_EQ(error, EAGAIN);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(FileSystemFiles, ReadsWholeFileFoundWithoutCase) {
    TempDir dir;
    // The length is given because the text holds a NUL, at which a plain C string would end. The
    // bytes after it would show a conversion of line ends or of the character set.
    std::string bytes("a\0b\r\n\xFF", 6);
    writeBytes(dir / "Data/Bytes.bin", bytes);
    EXPECT_EQ(fs::readFile(dir / "DATA/BYTES.BIN"), bytes);
    writeBytes(dir / "empty", "");
    EXPECT_EQ(fs::readFile(dir / "empty"), "");
    expectRuntimeError([&] { fs::readFile(dir / "missing"); }, RuntimeError::FileNotFound, dir / "missing");
    expectRuntimeError([&] { fs::readFile(dir / "Data"); }, RuntimeError::FileNotFound, dir / "Data");
}

// Nothing waits for a writer: a FIFO is no file to read, under its own name or another case.
TEST(FileSystemFiles, ReadingAFifoFailsAtOnce) {
    TempDir dir;
    // To open a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"pipe", "PIPE"})
        expectRuntimeError([&] { fs::readFile(dir / name); }, RuntimeError::FileNotFound, dir / name);
}

TEST(FileSystemFiles, ReadsAFileLargerThanOneReadWhole) {
    TempDir dir;
    std::string bytes;
    // A run of rising numbers differs at every place, so a piece that is lost, doubled or out of
    // order changes the result; equal bytes would hide all but a wrong length.
    for (int i = 0; bytes.size() < 3'000'000; ++i) bytes += std::to_string(i) + '\n';
    writeBytes(dir / "large.txt", bytes);
    EXPECT_EQ(fs::readFile(dir / "large.txt"), bytes);
    EXPECT_EQ(fs::readFile(dir / "LARGE.TXT"), bytes);
}

TEST(FileSystemFiles, UnreadableFileIsPermissionDenied) {
    if (runningAsRoot()) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    writeBytes(dir / "secret", "s");
    std::filesystem::permissions(dir / "secret", std::filesystem::perms::none);
    expectRuntimeError([&] { fs::readFile(dir / "secret"); }, RuntimeError::PermissionDenied, dir / "secret");
}

TEST(FileSystemFiles, AppendsCreatingTheFile) {
    TempDir dir;
    fs::appendFile(dir / "log.txt", "one ");
    fs::appendFile(dir / "log.txt", "two");
    EXPECT_EQ(readBytes(dir / "log.txt"), "one two");
    expectRuntimeError([&] { fs::appendFile(dir / "nowhere/log.txt", "x"); }, RuntimeError::PathNotFound,
                       dir / "nowhere/log.txt");
    fs::setReadOnly(dir / "log.txt", true);
    // The refused text must not reach the file, not even in part; the content is compared again
    // below.
    expectRuntimeError([&] { fs::appendFile(dir / "log.txt", "x"); }, RuntimeError::PermissionDenied,
                       dir / "log.txt");
    EXPECT_EQ(readBytes(dir / "log.txt"), "one two");
}

// A file is handed over in order, every byte once, in pieces that fit it: a small one in one
// piece, a large one in pieces of at most a mebibyte; an error that the receiver answers stops it.
TEST(FileSystemFiles, ReadInPiecesThatFitTheFile) {
    TempDir dir;
    constexpr size_t kMostPiece = size_t{1} << 20;
    // No byte, one byte, a small file, exactly one full piece, and two full pieces with seven
    // bytes over.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{20000}, kMostPiece, 2 * kMostPiece + 7}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'x');
        // Letters are set 4093 bytes apart, a step that doesn't divide the piece size. The pieces
        // therefore differ from each other, and an exchange of two would show.
        for (size_t i = 0; i < size; i += 4093) bytes[i] = static_cast<char>('a' + i % 26);
        writeBytes(dir / "file", bytes);
        const int fd = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string read;
        size_t pieces = 0;
        // The receiver answers 0 to go on; readPieces gives 0 back once the file is through.
        EXPECT_EQ(fs::readPieces(fd, [&](std::string_view piece) {
                      EXPECT_LE(piece.size(), kMostPiece);
                      read.append(piece);
                      ++pieces;
                      return 0;
                  }),
                  0);
        EXPECT_EQ(read, bytes);
        // The size divided by the largest piece, rounded up: two full pieces and seven bytes make
        // 3. For an empty file it is 0, so the receiver isn't called at all.
        EXPECT_EQ(pieces, (size + kMostPiece - 1) / kMostPiece);
        // The empty file is left out because its receiver is never called and could answer no
        // error.
        if (size > 0) {
            // The same descriptor is read again without a seek, so the reading has to begin at the
            // start of the file wherever the first pass left the offset.
            EXPECT_EQ(fs::readPieces(fd, [](std::string_view) { return ENOSPC; }), ENOSPC);
        }
        ::close(fd);
    }
}

// ---- Atomic save ----

TEST(FileSystemAtomicSave, ReplacesContentAndKeepsPermissionBits) {
    TempDir dir;
    // Longer than the text that replaces it: a write over the old bytes without cutting the file
    // off would leave a tail.
    writeBytes(dir / "style.xml", "old and longer");
    std::filesystem::permissions(dir / "style.xml", std::filesystem::perms(0640));
    fs::writeFileAtomic(dir / "style.xml", "new");
    EXPECT_EQ(readBytes(dir / "style.xml"), "new");
    EXPECT_EQ(modeOf(dir / "style.xml"), 0640u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"style.xml"});
}

// A scratch save waits for no disk, but to every reader it is the same atomic replacement as a
// durable one: the whole new content, the old permission bits, no temporary file left, and a
// read-only file refused and kept.
TEST(FileSystemAtomicSave, ScratchSaveReplacesAsAtomicallyAsADurableOne) {
    for (const fs::Sync sync : {fs::Sync::Durable, fs::Sync::Scratch}) {
        SCOPED_TRACE(sync == fs::Sync::Durable ? "durable" : "scratch");
        TempDir dir;
        writeBytes(dir / "log.txt", "old and longer");
        std::filesystem::permissions(dir / "log.txt", std::filesystem::perms(0600));
        fs::writeFileAtomic(dir / "log.txt", "new", sync);
        EXPECT_EQ(readBytes(dir / "log.txt"), "new");
        EXPECT_EQ(modeOf(dir / "log.txt"), 0600u);
        fs::writeFileAtomic(dir / "fresh.txt", "fresh", sync);
        EXPECT_EQ(readBytes(dir / "fresh.txt"), "fresh");
        fs::setReadOnly(dir / "log.txt", true);
        expectRuntimeError([&] { fs::writeFileAtomic(dir / "log.txt", "newer", sync); },
                           RuntimeError::PermissionDenied, dir / "log.txt");
        EXPECT_EQ(readBytes(dir / "log.txt"), "new");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"fresh.txt", "log.txt"}));
    }
}

// A new file takes its name whole, or not at all where something has the name already; nothing of
// the attempt is left beside it.
TEST(FileSystemNewFile, IsMadeWholeOnlyWhereNothingHasTheName) {
    TempDir dir;
    {
        // A new file asks for 0666, and the umask 022 takes the write bits of group and others:
        // 0644.
        ScopedUmask mask(022);
        EXPECT_TRUE(fs::writeNewFile(dir / "list.xml", "<LIST/>"));
    }
    EXPECT_EQ(readBytes(dir / "list.xml"), "<LIST/>");
    EXPECT_EQ(modeOf(dir / "list.xml"), 0644u);
    // A name already taken is an answer, false, and not an error; a missing folder, further down,
    // is an error.
    EXPECT_FALSE(fs::writeNewFile(dir / "list.xml", "<OTHER/>"));
    EXPECT_EQ(readBytes(dir / "list.xml"), "<LIST/>");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(fs::writeNewFile(dir / "folder", "x"));
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    // The link leads nowhere, but its name is taken. To follow it would make the file "nowhere"
    // instead, so that name is checked as well.
    EXPECT_FALSE(fs::writeNewFile(dir / "dangling", "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dangling", "folder", "list.xml"}));
    expectRuntimeError([&] { fs::writeNewFile(dir / "missing/list.xml", "x"); }, RuntimeError::PathNotFound,
                       dir / "missing/list.xml");
}

// Of threads that make the same new file at once, one makes it, and it holds that one's bytes whole.
TEST(FileSystemNewFile, OfManyMakingItAtOnceOneMakesIt) {
    TempDir dir;
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        // Every round needs a name that nobody has used yet.
        const std::string target = dir / ("list" + std::to_string(round) + ".xml");
        std::atomic<int> ready{0};
        // Each thread writes its own int. A vector<bool> packs several flags into one byte, and
        // writes to neighbours from different threads would be a data race.
        std::vector<int> made(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready < kThreads) std::this_thread::yield();
                // Each thread writes 5000 times its own letter, so a mixture of two writers or a
                // file cut short can't pass for a whole one.
                made[t] = fs::writeNewFile(target, std::string(5000, static_cast<char>('a' + t))) ? 1 : 0;
            });
        for (auto& thread : threads) thread.join();
        // An ASSERT, because the next step needs a maker: with none, the index found would be
        // kThreads and name no thread.
        ASSERT_EQ(std::count(made.begin(), made.end(), 1), 1) << round;
        const int maker = static_cast<int>(std::find(made.begin(), made.end(), 1) - made.begin());
        EXPECT_EQ(readBytes(target), std::string(5000, static_cast<char>('a' + maker)));
    }
    // One file for each of the 20 rounds; the losers' temporaries would raise the number.
    EXPECT_EQ(namesIn(dir.path()).size(), 20u);
}

TEST(FileSystemAtomicSave, NewFileFollowsTheUmask) {
    TempDir dir;
    {
        // The umask holds for the whole process, so it is changed only around the write. It leaves
        // 0644 of 0666 here and 0600 in the next block, where appendFile() has to follow it as
        // well.
        ScopedUmask mask(022);
        fs::writeFileAtomic(dir / "a", "a");
    }
    {
        ScopedUmask mask(077);
        fs::writeFileAtomic(dir / "b", "b");
        fs::appendFile(dir / "c", "c");
    }
    EXPECT_EQ(modeOf(dir / "a"), 0644u);
    EXPECT_EQ(modeOf(dir / "b"), 0600u);
    EXPECT_EQ(modeOf(dir / "c"), 0600u);
}

TEST(FileSystemAtomicSave, MissingFolderCreatesNothing) {
    TempDir dir;
    expectRuntimeError([&] { fs::writeFileAtomic(dir / "missing/style.xml", "x"); }, RuntimeError::PathNotFound,
                       dir / "missing/style.xml");
    // A file stands where the folder should be. For the caller that is the same as a missing
    // folder: PathNotFound.
    writeBytes(dir / "file", "f");
    expectRuntimeError([&] { fs::writeFileAtomic(dir / "file/style.xml", "x"); }, RuntimeError::PathNotFound,
                       dir / "file/style.xml");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"file"});
}

TEST(FileSystemAtomicSave, FailedRenameLeavesNoTemporaryFile) {
    TempDir dir;
    writeBytes(dir / "taken/inner.txt", "i");
    // Whatever was prepared for the save has to be gone after the refusal, and the folder in the
    // way keeps its content.
    expectRuntimeError([&] { fs::writeFileAtomic(dir / "taken", "x"); }, RuntimeError::PermissionDenied,
                       (dir / "taken") + " (is a folder)");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(readBytes(dir / "taken/inner.txt"), "i");
}

TEST(FileSystemAtomicSave, FailedWriteLeavesOldFileWhole) {
    TempDir dir;
    writeBytes(dir / "style.xml", "old content");
    // A file size limit makes the write into the temporary file fail halfway.
    ComError error = test::expectComError([&] {
        // The limit lives inside the lambda, so it ends as the error leaves and doesn't hinder
        // what the test does next. 10000 bytes can't fit under 4096.
        test::ScopedFileSizeLimit limit(4096);
        fs::writeFileAtomic(dir / "style.xml", std::string(10000, 'n'));
    });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::PathFileAccess));
    EXPECT_EQ(error.description(), "Path/File access error: " + (dir / "style.xml") + " (file too large)");
    EXPECT_EQ(readBytes(dir / "style.xml"), "old content");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"style.xml"});
}

// A name longer than the file system allows, a file too large and a folder where a file should be
// each say what went wrong after the path.
TEST(FileSystemErrors, NameTheCauseAfterThePath) {
    TempDir dir;
    // Common Linux file systems allow 255 bytes for a name, so 300 is too long on them while the
    // path as a whole is still short enough.
    const std::string longName = dir / std::string(300, 'n');
    expectRuntimeError([&] { fs::writeFileAtomic(longName, "x"); }, RuntimeError::PathFileAccess,
                       longName + " (name too long)");
    expectRuntimeError([&] { fs::createFolder(longName); }, RuntimeError::PathFileAccess,
                       longName + " (name too long)");
    std::filesystem::create_directories(dir / "folder");
    expectRuntimeError([&] { fs::appendFile(dir / "folder", "x"); }, RuntimeError::PermissionDenied,
                       (dir / "folder") + " (is a folder)");
    // The limit of 10 bytes stops an append of 100, and the cause follows the path in the error,
    // as it does for a save.
    expectRuntimeError([&] {
        test::ScopedFileSizeLimit limit(10);
        fs::appendFile(dir / "log.txt", std::string(100, 'x'));
    }, RuntimeError::PathFileAccess, (dir / "log.txt") + " (file too large)");
}

// A save that died leaves its temporary file; the next save of the same file removes it, but
// never the temporary file of a save still at work (it holds a lock on it), nor one of another file.
TEST(FileSystemAtomicSave, NextSaveRemovesTemporaryFileOfDeadSave) {
    TempDir dir;
    writeBytes(dir / "style.xml", "old");
    writeBytes(dir / "style.xml.radAB12C.tmp", "half");
    writeBytes(dir / "other.xml.radAB12C.tmp", "other");
    writeBytes(dir / "style.xml.radLIVE1.tmp", "live");
    // All three are made equally old, so age can't be what tells the dead one from the live one or
    // from the one of another file.
    for (const char* name : {"style.xml.radAB12C.tmp", "other.xml.radAB12C.tmp", "style.xml.radLIVE1.tmp"}) {
        std::filesystem::last_write_time(dir / name, std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::minutes(5));
    }
    // This descriptor stands for the save still at work. It stays open, and with it the lock,
    // until the save under test is over.
    int live = ::open((dir / "style.xml.radLIVE1.tmp").c_str(), O_WRONLY);
    ASSERT_GE(live, 0);
    ASSERT_TRUE(tryLockOpenFile(live));

    fs::writeFileAtomic(dir / "style.xml", "new");
    ::close(live);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"other.xml.radAB12C.tmp", "style.xml", "style.xml.radLIVE1.tmp"}));
    EXPECT_EQ(readBytes(dir / "style.xml"), "new");
}

// A file saved again at once is not searched for dead saves a second time, but that must not
// spare another file of the same folder its own search.
TEST(FileSystemAtomicSave, EachFileOfAFolderRemovesItsOwnDeadTemporaries) {
    TempDir dir;
    fs::writeFileAtomic(dir / "first.xml", "one");
    // Put there after the first save of first.xml, whose search is therefore already past.
    writeBytes(dir / "first.xml.radAB12C.tmp", "half");
    writeBytes(dir / "second.xml.radAB12C.tmp", "half");
    for (const char* name : {"first.xml.radAB12C.tmp", "second.xml.radAB12C.tmp"}) {
        std::filesystem::last_write_time(dir / name, std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::minutes(5));
    }

    fs::writeFileAtomic(dir / "second.xml", "two");
    fs::writeFileAtomic(dir / "first.xml", "three");

    // Only the temporary of second.xml is checked. The one of first.xml may still be there, since
    // that file was saved again at once and need not be searched a second time.
    EXPECT_FALSE(std::filesystem::exists(dir / "second.xml.radAB12C.tmp"));
    EXPECT_EQ(readBytes(dir / "first.xml"), "three");
    EXPECT_EQ(readBytes(dir / "second.xml"), "two");
}

// A temporary beside a target goes only under the target's lock, which every maker of one holds
// while it stands: a live maker's stays, however old and though no POSIX lock holds it (such locks
// do not reach from one client of a share to another); one left where no one holds the lock goes
// with the next save, whatever its age by a clock that may be another machine's.
TEST(FileSystemAtomicSave, ATemporaryGoesOnlyUnderTheTargetsLockNeverForItsAge) {
    TempDir dir;
    const std::string target = dir / "list.xml";
    const std::string temporary = target + ".radAB12C.tmp";
    writeBytes(target, "old");
    writeBytes(temporary, "half");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(temporary, now - std::chrono::minutes(5));
    // Two pipes keep the processes in step: through "ready" the child says that it holds the lock,
    // through "release" the parent lets it go.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const int maker = test::startChildProcess([&] {
        // Taken before the ready byte is sent and held until the release byte arrives, so the save
        // below surely runs while another process has the lock. A failed pipe makes the child end
        // with 3, which the wait further down would show.
        const FileLock lock(target);
        char go = 0;
        if (::write(ready[1], "r", 1) != 1 || ::read(release[0], &go, 1) != 1) ::_exit(3);
    });
    ASSERT_GT(maker, 0);
    char answer = 0;
    // Blocks until the child holds the lock.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    // The save itself goes through although another process holds the target's lock; only the
    // clearing away of temporaries is left out.
    fs::writeFileAtomic(target, "new");
    EXPECT_TRUE(std::filesystem::exists(temporary)) << "the temporary of a maker that holds the lock";
    EXPECT_EQ(::write(release[1], "g", 1), 1);
    // The child has to be gone before the second half, as the lock counts as free only then.
    EXPECT_EQ(test::waitForChild(maker), 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

    // Its maker gone, written "an hour from now" by another machine's clock: a save of another
    // thread (which has not looked at this target lately) removes it.
    std::filesystem::last_write_time(temporary, now + std::chrono::hours(1));
    // The join makes sure that the save is over before the folder is looked at.
    std::thread([&] { fs::writeFileAtomic(target, "newer"); }).join();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(readBytes(target), "newer");
}

TEST(FileSystemAtomicSave, RefusesReadOnlyFile) {
    TempDir dir;
    writeBytes(dir / "style.xml", "old");
    fs::setReadOnly(dir / "style.xml", true);
    // A save that renames a new file over the old one needs write permission on the folder only,
    // so the system wouldn't refuse this; the old file's mode has to be checked first.
    expectRuntimeError([&] { fs::writeFileAtomic(dir / "style.xml", "new"); }, RuntimeError::PermissionDenied,
                       dir / "style.xml");
    EXPECT_EQ(readBytes(dir / "style.xml"), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"style.xml"});
}

TEST(FileSystemAtomicSave, UnwritableFolderIsPermissionDenied) {
    if (runningAsRoot()) GTEST_SKIP() << "root writes any folder";
    TempDir dir;
    std::filesystem::create_directories(dir / "locked");
    // Mode 0555 lets the folder be listed and entered, but nothing can be made in it, neither a
    // file nor a folder.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    expectRuntimeError([&] { fs::writeFileAtomic(dir / "locked/a", "x"); }, RuntimeError::PermissionDenied,
                       dir / "locked/a");
    expectRuntimeError([&] { fs::createFolder(dir / "locked/sub"); }, RuntimeError::PermissionDenied,
                       dir / "locked/sub");
}

}  // namespace
}  // namespace kestrium
