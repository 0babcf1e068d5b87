#include "platform/files/FolderHandle.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Deadline.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileWriting.h"

#include <grp.h>
#include <pwd.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>

namespace kestrium {
namespace {

int answerOf(int result) { return result == 0 ? 0 : errno; }

// Opens `name` at `at` with `flags`: the descriptor, or -1 with errno set.
int openLooked(int at, const char* name, int flags) {
    int fd = -1;
    errno = Deadline::retried([&] {
        fd = ::openat(at, name, flags);
        return fd >= 0 ? 0 : errno;
    });
    return fd;
}

// The user database's name and group for `uid`; none where it knows none.
std::optional<std::pair<std::string, gid_t>> userOf(uid_t uid) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return std::pair(std::string(found->pw_name), found->pw_gid);
}

bool isMember(uid_t uid, gid_t gid) {
    const auto user = userOf(uid);
    if (!user) return false;
    if (user->second == gid) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(user->first.c_str(), user->second, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user->first.c_str(), user->second, groups.data(), &count) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

FolderHandle::FolderHandle(std::string path, const std::string& reportAs)
    : path_(std::move(path)),
      fd_(openLooked(AT_FDCWD, path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.isOpen()) fs::raiseFileError(errno, reportAs.empty() ? path_ : reportAs);
}

std::optional<FolderHandle> FolderHandle::ifOpens(std::string path) {
    const int fd = openLooked(AT_FDCWD, path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return FolderHandle(std::move(path), fd);
}

std::optional<FolderHandle> FolderHandle::inside(const FolderHandle& parent, const std::string& name,
                                                 const std::string& shownAs) {
    const int fd = openLooked(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return FolderHandle(shownAs.empty() ? parent.pathOf(name) : shownAs, fd);
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    if (const auto info = parent.entry(name); info && !S_ISDIR(info->st_mode))
        raiseRuntime(RuntimeError::PathFileAccess,
                     parent.pathOf(name) + " (is " + fs::kindOf(info->st_mode) + ", not a folder of this program's)");
    fs::raiseFileError(error, parent.pathOf(name));
}

std::string FolderHandle::pathOf(std::string_view name) const { return fs::join(path_, name); }

Descriptor FolderHandle::openToRead(const std::string& name, struct stat* info) const {
    Descriptor fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (info && fd.isOpen() && ::fstat(fd.get(), info) != 0) {
        const int error = errno;
        fd.close();
        errno = error;
    }
    return fd;
}

std::optional<struct stat> FolderHandle::entry(const std::string& name) const {
    struct stat info {};
    const auto look = [&] { return answerOf(::fstatat(fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW)); };
    const int error = Deadline::retried(look);
    if (error == 0) return info;
    if (error == ENOENT) return std::nullopt;
    fs::raiseFileError(error, pathOf(name));
}

bool FolderHandle::holds(const std::string& name, const struct stat& file) const {
    struct stat named {};
    return ::fstatat(fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile(file, named);
}

int FolderHandle::retriedWhilePassing(const std::function<int()>& call, const Fault& fault,
                                      const std::function<bool()>& doneIfGone) {
    bool passingSeen = false;
    const int error = Deadline::retried([&] {
        if (const int injected = fault ? fault() : 0) return injected;
        const int answer = call();
        passingSeen = passingSeen || (answer != EBUSY && Deadline::isPassing(answer));
        return answer;
    });
    return error == ENOENT && passingSeen && doneIfGone && doneIfGone() ? 0 : error;
}

bool FolderHandle::answered(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ENAMETOOLONG ||
           error == ELOOP;
}

bool FolderHandle::unanswered(const ComError& error) {
    const auto* file = dynamic_cast<const FileError*>(&error);
    return file && !answered(file->systemError());
}

bool FolderHandle::remove(const std::string& name, const Fault& fault, bool folder) const {
    const int error = retriedWhilePassing(
        [&] { return answerOf(::unlinkat(fd(), name.c_str(), folder ? AT_REMOVEDIR : 0)); }, fault, [] { return true; });
    if (error != 0 && error != ENOENT) fs::raiseFileError(error, pathOf(name));
    return error == 0;
}

void FolderHandle::renameTo(const std::string& from, const FolderHandle& into, const std::string& to,
                            const Fault& fault) const {
    // A rename over a file replaces it: an SMB client through FUSE tells the server's refusal while
    // another client has the file open as EEXIST now and then, which is tried again as EBUSY is.
    bool overFile = false;
    int error = retriedWhilePassing(
        [&] {
            const int renamed = answerOf(::renameat(fd(), from.c_str(), into.fd(), to.c_str()));
            struct stat target {};
            overFile = renamed == EEXIST && ::fstatat(into.fd(), to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                       !S_ISDIR(target.st_mode);
            return overFile ? EBUSY : renamed;
        },
        fault, [&] { return renamedMeanwhile(from, into, to); });
    if (error == EBUSY && overFile) error = EEXIST;
    if (error != 0) fs::raiseFileError(error, into.pathOf(to));
}

bool FolderHandle::renameToIfFree(const std::string& from, const FolderHandle& into, const std::string& to,
                                  const Fault& fault) const {
    const int error = retriedWhilePassing(
        [&] { return answerOf(::renameat2(fd(), from.c_str(), into.fd(), to.c_str(), RENAME_NOREPLACE)); }, fault,
        [&] { return renamedMeanwhile(from, into, to); });
    if (error == 0 || error == EEXIST) return error == 0;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) fs::raiseFileError(error, into.pathOf(to));
    // Every change of these folders runs under the style's lock: only someone acting by hand could
    // take the name between the look and the rename. The fault was asked for this rename already.
    if (into.entry(to)) return false;
    renameTo(from, into, to);
    return true;
}

bool FolderHandle::renamedMeanwhile(const std::string& from, const FolderHandle& into, const std::string& to) const {
    struct stat info {};
    return ::fstatat(fd(), from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::fstatat(into.fd(), to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

struct stat FolderHandle::info() const {
    struct stat info {};
    if (::fstat(fd(), &info) != 0) fs::raiseFileError(errno, path_);
    return info;
}

// The folder's owner may change any entry, a sticky folder's too; anyone else, in a sticky folder,
// only his own. Root is judged as anyone: a file of his that another user can link or leave in the
// folder (a hard link where links are not protected) says nothing of what root meant.
bool FolderHandle::ownerMayChange(const struct stat& folder, const struct stat& file) {
    if (file.st_uid == ::geteuid()) return true;
    if (folder.st_uid == file.st_uid) return (folder.st_mode & S_IWUSR) != 0;
    if (folder.st_mode & S_ISVTX) return false;
    if (isMember(file.st_uid, folder.st_gid)) return (folder.st_mode & S_IWGRP) != 0;
    return (folder.st_mode & S_IWOTH) != 0;
}

std::string FolderHandle::userName(unsigned uid) {
    const auto user = userOf(uid);
    return user ? user->first : "user " + std::to_string(uid);
}

std::string FolderHandle::belongsTo(const struct stat& file, bool foreign) {
    return "it belongs to " + userName(file.st_uid) +
           (foreign ? ", who may not change the files of this folder himself" : "");
}

// Read from the handle's own descriptor: a second one, or a C library stream, costs more calls than the
// listing. A failure (a bad disk's EIO, a dropped share) is never taken for the end: a listing cut short
// must never pass for the folder. A passing one lists the folder again from its start.
std::vector<std::string> FolderHandle::listing() const {
    std::vector<std::string> names;
    alignas(8) char buffer[32768];
    const int error = Deadline::retried([&] {
        names.clear();
        if (listed_ && ::lseek(fd(), 0, SEEK_SET) != 0) return errno;
        listed_ = true;
        for (;;) {
            const ssize_t got = ::getdents64(fd(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return got < 0 ? errno : 0;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                const std::string_view name = entry->d_name;
                if (name != "." && name != "..") names.emplace_back(name);
                at += entry->d_reclen;
            }
        }
    });
    if (error != 0) fs::raiseFileError(error, path_);
    std::sort(names.begin(), names.end());
    return names;
}

void FolderHandle::syncOrWarn(std::vector<std::string>& warnings, bool mayFail) const {
    int error = FaultPoint::at(Step::Sync, path_);
    if (error == 0 && ::fsync(fd()) != 0) error = errno;
    if (error == 0) return;
    if (!mayFail && !syncNotOffered(error)) fs::raiseFileError(error, path_);
    const auto said = [](const std::string& warning) { return warning.starts_with(fs::kMayNotSurvive); };
    if (std::none_of(warnings.begin(), warnings.end(), said))
        warnings.push_back(std::string(fs::kMayNotSurvive) + ": " + fs::fileError(error, path_).description());
}

bool FolderHandle::syncNotOffered(int error) {
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace kestrium
