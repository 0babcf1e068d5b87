// The names in folders, listed once and kept for as long as the folder shows that nothing in it
// changed, so that finding a file without regard to case does not read the whole folder every
// time (a style's folder is looked through on every read of the style).
//
// Creating, deleting or renaming an entry sets the folder's modification and change times (the
// change time cannot be set back by anyone); a listing is used again only while the folder is the
// same one (device and inode) with both times as they were when it was listed. Those times come
// from a clock that moves in steps (a tick; whole seconds on some file systems), so a listing
// taken within a step of the folder's last change is never kept: every change made after a kept
// listing falls in a later step and shows.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrium::fs {

class FolderListingCache {
public:
    // The names in `folder` (not "." or "..") equal to `name` without regard to case, in byte
    // order; `folder` is a folder and `info` what stat gave for it just now. Nothing when the folder
    // cannot be listed.
    std::vector<std::string> matchesWithoutCase(const std::string& folder, const struct stat& info,
                                                std::string_view name);

    // The cache that every lookup of the process shares.
    static FolderListingCache& shared();

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t modified = 0;  // the folder's times, in nanoseconds
        int64_t changed = 0;
        std::vector<std::string> names;  // in byte order
    };

    static bool describes(const Listing& listing, const struct stat& info);

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

}  // namespace kestrium::fs
