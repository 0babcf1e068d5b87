#include "platform/files/FolderListingCache.h"

#include "platform/files/FolderHandle.h"

#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium::fs {
namespace {

// Beyond these, listings are not kept: a lookup then lists the folder as it always did.
constexpr size_t kMaxFolders = 64;
constexpr size_t kMaxNames = 4096;

int64_t nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

// How long after a folder's last change a listing of it must be taken to be kept, given the
// folder's times: on a file system whose times hold no fraction of a second, a change within the
// same (or an odd two-second) step cannot be told apart. A folder's times come from another
// machine's clock on a network share; one that lies ahead of ours keeps its listings from being
// kept at all, which costs time but never sees a stale name.
bool settledBefore(const struct stat& info, const timespec& listedAt) {
    const bool wholeSeconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    const int64_t settledAfter = wholeSeconds ? 3'000'000'000 : 100'000'000;
    return std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)) + settledAfter < nanoseconds(listedAt);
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
        if (auto kept = listings_.find(folder); kept != listings_.end() && describes(kept->second, info))
            return matchesIn(kept->second.names, name);
    }
    timespec listedAt{};
    ::clock_gettime(CLOCK_REALTIME, &listedAt);
    const auto opened = FolderHandle::ifOpens(folder);
    if (!opened) return {};
    std::vector<std::string> names = opened->listing();
    std::vector<std::string> matches = matchesIn(names, name);
    if (names.size() > kMaxNames || !settledBefore(info, listedAt)) return matches;
    const std::lock_guard lock(mutex_);
    if (listings_.size() >= kMaxFolders && !listings_.contains(folder)) listings_.clear();
    listings_.insert_or_assign(folder, Listing{info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
                                               std::move(names)});
    return matches;
}

bool FolderListingCache::describes(const Listing& listing, const struct stat& info) {
    return listing.device == info.st_dev && listing.inode == info.st_ino &&
           listing.modified == nanoseconds(info.st_mtim) && listing.changed == nanoseconds(info.st_ctim);
}

}  // namespace kestrium::fs
