#include "platform/files/OpenedFile.h"
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/Text.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

// Read-only, never blocking on a FIFO, never taking a terminal as the controlling one.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The kernel answers EAGAIN to a RESOLVE_BENEATH open of a path with ".." when a rename ran
// anywhere on the system meanwhile; a busy machine may do that every time, so after a few tries
// the walk answers instead, which never depends on what else runs.
constexpr int kOpenat2Tries = 8;

// The open by openat2; -1 with errno ENOSYS where the kernel (or a filter in front of it) does not
// know the call, or where it kept answering EAGAIN: a container's filter may answer EPERM for a
// call it does not know.
int openByOpenat2(int folder, const std::string& relative) {
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    for (int attempt = 0; attempt < kOpenat2Tries; ++attempt) {
        const int injected = FaultPoint::at(Step::Openat2, relative);
        const long fd = injected != 0 ? -1 : ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        if (injected != 0) errno = injected;
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EPERM) break;
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
#else
    (void)folder;
    (void)relative;
#endif
    errno = ENOSYS;
    return -1;
}

// Each level opened from the one above without following a link: a level's own descriptor says
// what it is, so a link swapped in for a folder is seen, never gone through.
int openByWalk(int folder, const std::string& relative, int lastFlags = kReadFlags) {
    std::vector<std::string> levels;
    for (std::string& level : text::split(relative, "/"))
        if (!level.empty() && level != ".") levels.push_back(std::move(level));
    const bool leaves = relative.starts_with("/") || std::find(levels.begin(), levels.end(), "..") != levels.end();
    if (leaves || levels.empty()) {
        errno = leaves ? EXDEV : EINVAL;
        return -1;
    }
    Descriptor current(::dup(folder));
    if (!current.isOpen()) return -1;
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        Descriptor next(::openat(current.get(), levels[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.isOpen() || ::fstat(next.get(), &info) != 0) return -1;
        if (!S_ISDIR(info.st_mode)) {
            errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        }
        current = std::move(next);
    }
    return ::openat(current.get(), levels.back().c_str(), lastFlags | O_NOFOLLOW);
}

}  // namespace

OpenedFile::OpenedFile(int fd, int error) : fd_(fd), error_(error) {
    if (fd_.isOpen() && ::fstat(fd_.get(), &info_) != 0) {
        error_ = errno;
        fd_.close();
    }
}

OpenedFile::OpenedFile(int fd) : OpenedFile(fd, fd < 0 ? errno : 0) {}

OpenedFile OpenedFile::beneathFolder(const OpenedFile& folder, const std::string& relative) {
    if (!folder.isOpen()) return OpenedFile(-1, folder.error() != 0 ? folder.error() : EBADF);
    const int fd = openByOpenat2(folder.fd_.get(), relative);
    return OpenedFile(fd < 0 && errno == ENOSYS ? openByWalk(folder.fd_.get(), relative) : fd);
}

// Every level without a link, from the root down: a folder swapped for a link anywhere in the
// path is refused. The descriptor only names the folder (O_PATH); it reads nothing.
OpenedFile OpenedFile::folder(const std::string& path) {
    if (!path.starts_with("/")) return OpenedFile(-1, EINVAL);
    const Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen()) return OpenedFile(-1);
    std::string relative = path.substr(1);
    while (relative.ends_with("/")) relative.pop_back();
    OpenedFile opened(relative.empty() ? ::dup(root.get()) : openByWalk(root.get(), relative, O_PATH | O_CLOEXEC));
    if (!opened.isOpen()) return opened;
    if (!S_ISDIR(opened.info_.st_mode)) return OpenedFile(-1, S_ISLNK(opened.info_.st_mode) ? ELOOP : ENOTDIR);
    return opened;
}

OpenedFile OpenedFile::exactly(const std::string& path) { return OpenedFile(::open(path.c_str(), kReadFlags | O_NOFOLLOW)); }

std::string OpenedFile::failure() const {
    switch (error_) {
    case 0: return {};
    case ELOOP: return "a symbolic link lies in its path";
    case EXDEV: return "its path leads out of the folder";
    default: return std::strerror(error_);
    }
}

}  // namespace kestrium
