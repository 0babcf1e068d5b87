/*
 * Wraps one folder descriptor and runs the calls on single names against it, so that renaming the
 * folder itself meanwhile does not redirect them. Expected outcomes, such as a missing or a taken
 * name, come back as values in entry, remove and renameNoReplace; other failures raise with a
 * path. The descriptor lives as long as the object.
 */
#include "platform/FolderHandle.h"

#include "kestrium/platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kestrium {

FolderHandle::FolderHandle(std::string path, const std::string& reportAs) : path_(std::move(path)) {
    // An empty path means the working folder. O_DIRECTORY makes anything but a folder fail.
    fd_ = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) fs::raiseFileError(errno, reportAs.empty() ? path_ : reportAs);
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FolderHandle::pathOf(std::string_view name) const { return fs::join(path_, name); }

std::optional<struct stat> FolderHandle::entry(const std::string& name) const {
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return info;
    // Only ENOENT counts as absent; a link whose target is missing is still an entry.
    if (errno == ENOENT) return std::nullopt;
    fs::raiseFileError(errno, pathOf(name));
}

std::optional<FileId> FolderHandle::idOf(const std::string& name) const {
    const auto info = entry(name);
    if (!info) return std::nullopt;
    return FileId::of(*info);
}

bool FolderHandle::remove(const std::string& name) const {
    if (::unlinkat(fd_, name.c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    fs::raiseFileError(errno, pathOf(name));
}

void FolderHandle::rename(const std::string& from, const std::string& to) const {
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) fs::raiseFileError(errno, pathOf(to));
}

bool FolderHandle::renameNoReplace(const std::string& from, const std::string& to) const {
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // These two errors say that the flag or the call is not supported; others are real failures.
    if (errno != EINVAL && errno != ENOSYS) fs::raiseFileError(errno, pathOf(to));
    // A file system that cannot refuse to replace in one call: a link takes the name only while it
    // is free, and the old name then goes.
    if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0) {
        if (errno == EEXIST) return false;
        fs::raiseFileError(errno, pathOf(to));
    }
    // Until this step the file has both names. If removing the old one fails, the error is raised
    // with both in place; if it is already gone, that is fine.
    remove(from);
    return true;
}

std::vector<std::string> FolderHandle::names() const {
    // A fresh open has a read position of its own, so each call lists from the start; a duplicate
    // of fd_ would share its position. closedir closes this descriptor, not fd_.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fs::raiseFileError(errno, path_);
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        // Saved first because close may change errno.
        const int error = errno;
        ::close(fd);
        fs::raiseFileError(error, path_);
    }
    std::vector<std::string> found = namesOf(listing);
    ::closedir(listing);
    return found;
}

std::vector<std::string> FolderHandle::namesOf(DIR* listing) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        // The view points into the entry, which the next readdir may overwrite; emplace_back makes
        // the copy that is kept.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void FolderHandle::sync() const {
    if (::fsync(fd_) != 0) fs::raiseFileError(errno, path_);
}

}  // namespace kestrium
