// A folder held by a descriptor while its caller acts on names one level inside it: every entry is
// looked at, opened, renamed or removed relative to that descriptor and never through a link, so
// that a path swapped for a link or for another folder meanwhile is never acted on, and nothing a
// name leads to outside the folder is ever touched.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

// What stands under a name: device and inode, which tell one file from another whatever its name.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
    static FileId of(const struct stat& info) {
        return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
    }
};

class FolderHandle {
public:
    // Opens the folder by its path (the path as configured, links in it included); raises the
    // runtime's file error with the path (or with `reportAs`, the file the caller meant to reach
    // there) when it cannot.
    explicit FolderHandle(std::string path, const std::string& reportAs = {});
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // The path of a name in the folder, for messages.
    std::string pathOf(std::string_view name) const;

    // What stands under `name`, not followed when a link; nothing when nothing does. Raises the
    // file error of any other failure.
    std::optional<struct stat> entry(const std::string& name) const;
    std::optional<FileId> idOf(const std::string& name) const;
    // Removes `name` (never a folder); false when it was not there. Raises the file error of any
    // other failure, with the name's path.
    bool remove(const std::string& name) const;
    // Renames `from` to `to` in the folder, replacing what `to` names; raises.
    void rename(const std::string& from, const std::string& to) const;
    // Renames `from` to `to` only while nothing has the name `to`; false (nothing changed) when
    // something has. Raises any other failure.
    bool renameNoReplace(const std::string& from, const std::string& to) const;
    // Makes the folder's entries durable; raises.
    void sync() const;
    // The names in the folder, read once, sorted (not "." or ".."); raises.
    std::vector<std::string> names() const;
    // The names an open listing gives, sorted; the listing is read to its end, not closed.
    static std::vector<std::string> namesOf(DIR* listing);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace kestrium
