#include "platform/FolderListingCache.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace kestrium {
namespace {

using test::TempDir;
using test::writeBytes;
using Names = std::vector<std::string>;

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// The folder's stat with both of its times moved to `secondsAgo` before now, and their fraction of
// a second kept (or dropped, as a file system with whole-second times gives them).
struct stat changedAgo(const std::string& folder, time_t secondsAgo, bool wholeSeconds = false) {
    struct stat info = statOf(folder);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (timespec* time : {&info.st_mtim, &info.st_ctim}) {
        time->tv_sec = now.tv_sec - secondsAgo;
        time->tv_nsec = wholeSeconds ? 0 : now.tv_nsec;
    }
    return info;
}

// Whether the listing taken with `info` was kept: a name added since is not seen while the folder
// still shows those times.
bool keptListing(fs::FolderListingCache& cache, const std::string& folder, const struct stat& info) {
    cache.matchesWithoutCase(folder, info, "probe");
    writeBytes(folder + "/PROBE", "added after the listing");
    const bool kept = cache.matchesWithoutCase(folder, info, "probe").empty();
    std::filesystem::remove(folder + "/PROBE");
    return kept;
}

TEST(FolderListingCache, MatchesWithoutCaseInByteOrder) {
    TempDir dir;
    for (const char* name : {"title.txt", "TITLE.TXT", "Title.txt", "other.txt"}) writeBytes(dir / name, name);
    fs::FolderListingCache cache;
    const std::string folder = dir.path();
    for (const struct stat& info : {statOf(folder), changedAgo(folder, 60)}) {
        EXPECT_EQ(cache.matchesWithoutCase(folder, info, "tItLe.TxT"), (Names{"TITLE.TXT", "Title.txt", "title.txt"}));
        EXPECT_EQ(cache.matchesWithoutCase(folder, info, "missing"), Names{});
    }
    EXPECT_EQ(cache.matchesWithoutCase(dir / "none", statOf(folder), "title.txt"), Names{});
}

// A listing is kept only when the folder's last change lies far enough back that any later change
// must show in its times; one taken just after a change is read again next time.
TEST(FolderListingCache, KeepsOnlyAListingTakenWellAfterTheFoldersLastChange) {
    struct Case {
        const char* what;
        time_t secondsAgo;
        bool wholeSeconds;
        bool kept;
    };
    const Case cases[] = {
        {"changed just now", 0, false, false},
        {"changed a minute ago", 60, false, true},
        {"whole-second times, a second ago", 1, true, false},
        {"whole-second times, a minute ago", 60, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::FolderListingCache cache;
        EXPECT_EQ(keptListing(cache, dir.path(), changedAgo(dir.path(), c.secondsAgo, c.wholeSeconds)), c.kept);
    }
}

// A kept listing serves only the folder in the state it was listed in: another folder under the
// same path, or a change that moved either time, lists afresh.
TEST(FolderListingCache, AKeptListingServesOnlyTheSameFolderWithTheSameTimes) {
    TempDir dir;
    const std::string folder = dir / "Style";
    writeBytes(folder + "/frame.XML", "fragment");
    const struct stat listed = changedAgo(folder, 60);
    struct stat modified = listed;
    ++modified.st_mtim.tv_nsec;
    struct stat changed = listed;
    ++changed.st_ctim.tv_nsec;
    struct stat otherFolder = listed;
    ++otherFolder.st_ino;
    for (const struct stat& now : {modified, changed, otherFolder}) {
        fs::FolderListingCache cache;
        EXPECT_EQ(cache.matchesWithoutCase(folder, listed, "Frame.xml"), Names{"frame.XML"});
        std::filesystem::rename(folder + "/frame.XML", folder + "/FRAME.xml");
        EXPECT_EQ(cache.matchesWithoutCase(folder, listed, "Frame.xml"), Names{"frame.XML"}) << "the kept listing";
        EXPECT_EQ(cache.matchesWithoutCase(folder, now, "Frame.xml"), Names{"FRAME.xml"});
        std::filesystem::rename(folder + "/FRAME.xml", folder + "/frame.XML");
    }
}

}  // namespace
}  // namespace kestrium
