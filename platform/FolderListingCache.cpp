/*
 * Looks names up without regard to case, from a kept listing when the caller's stat matches the
 * one stored with it, otherwise from a new listing. A new listing is stored only if it is small
 * enough and the folder had been quiet long enough. The mutex guards the map alone and is not held
 * while a folder is read, so two threads may list the same folder and the later one's result
 * stays.
 */
#include "platform/FolderListingCache.h"

#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FolderHandle.h"

#include <algorithm>
#include <cstdint>

namespace kestrium::fs {
namespace {

// Beyond these, listings are not kept: a lookup then lists the folder as it always did.
constexpr size_t kMaxFolders = 64;
constexpr size_t kMaxNames = 4096;

int64_t nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

// Times with no fraction step by whole seconds. A share's clock ahead of ours keeps no listing: slower, never stale.
bool settledBefore(const struct stat& info, const timespec& listedAt) {
    // With a last change at 10.25 s, a listing at 10.30 is not kept (10.35 is not before it) but
    // one at 10.40 is. With whole-second times, a change at 100 needs a listing after 103.
    const int64_t settledAfter = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0 ? 3'000'000'000 : 100'000'000;
    return std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)) + settledAfter < nanoseconds(listedAt);
}

bool isUnchanged(const struct stat& listed, const struct stat& now) {
    return listed.st_dev == now.st_dev && listed.st_ino == now.st_ino &&
           nanoseconds(listed.st_mtim) == nanoseconds(now.st_mtim) && nanoseconds(listed.st_ctim) == nanoseconds(now.st_ctim);
}

std::vector<std::string> matchesIn(const std::vector<std::string>& names, std::string_view name) {
    std::vector<std::string> matches;
    for (const std::string& candidate : names)
        if (text::iequals(candidate, name)) matches.push_back(candidate);
    return matches;
}

}  // namespace

FolderListingCache& FolderListingCache::shared() {
    static FolderListingCache cache;
    return cache;
}

std::vector<std::string> FolderListingCache::matchesWithoutCase(const std::string& folder, const struct stat& info,
                                                                std::string_view name) {
    {
        const std::lock_guard lock(mutex_);
        if (auto kept = listings_.find(folder); kept != listings_.end() && isUnchanged(kept->second.folder, info))
            return matchesIn(kept->second.names, name);
    }
    // Taken before the folder is opened: a time taken afterwards would count the reading itself as
    // quiet time and could pass a listing that a change overlapped.
    timespec listedAt{};
    ::clock_gettime(CLOCK_REALTIME, &listedAt);
    const auto opened = FolderHandle::ifOpens(folder);
    if (!opened && !FolderHandle::answered(errno)) raiseFileError(errno, folder);
    if (!opened) return {};
    std::vector<std::string> names = opened->listing();
    std::vector<std::string> matches = matchesIn(names, name);
    if (names.size() > kMaxNames || !settledBefore(info, listedAt)) return matches;
    const std::lock_guard lock(mutex_);
    // The 65th folder empties the whole map before it goes in; a folder already kept just has its
    // listing replaced.
    if (listings_.size() >= kMaxFolders && !listings_.contains(folder)) listings_.clear();
    listings_.insert_or_assign(folder, Listing{info, std::move(names)});
    return matches;
}

}  // namespace kestrium::fs
