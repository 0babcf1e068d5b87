// The names in folders, listed once and kept while the folder shows that nothing in it changed, so
// that finding a file without regard to case does not read the whole folder each time (a style's
// folder is looked through on every read of the style).
//
// Making, removing or renaming an entry sets the folder's modification and change times (nobody can
// set the change time back); a listing serves again only while the folder is the same one (device
// and inode) with both times as when it was listed. The times move in steps (a tick; one or two
// whole seconds on some file systems), so a listing taken within a step of the folder's last change
// is never kept: every change after a kept listing falls in a later step and shows.
#pragma once

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrium::fs {

class FolderListingCache {
public:
    // The names in the folder `folder` (stat gave `info` for it just now), never "." or "..", equal to
    // `name` without regard to case, in byte order; nothing when it cannot be listed.
    std::vector<std::string> matchesWithoutCase(const std::string& folder, const struct stat& info,
                                                std::string_view name);

    static FolderListingCache& shared();  // every lookup of the process shares it

private:
    struct Listing {
        struct stat folder;              // what stat gave for the folder as it was listed
        std::vector<std::string> names;  // in byte order
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

}  // namespace kestrium::fs
