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

int failWith(int error) {
    errno = error;
    return -1;
}

// -1 with errno ENOSYS where the kernel, or a filter in front of it (a container's may answer EPERM),
// does not know the call, or where it kept answering EAGAIN.
int openByOpenat2([[maybe_unused]] int folder, [[maybe_unused]] const std::string& relative) {
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    for (int attempt = 0; attempt < kOpenat2Tries; ++attempt) {
        const int injected = FaultPoint::at(Step::Openat2, relative);
        const long fd = injected != 0 ? failWith(injected) : ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EPERM) break;
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
#endif
    return failWith(ENOSYS);
}

// Each level opened from the one above without following a link: a level's own descriptor says
// what it is, so a link swapped in for a folder is seen, never gone through.
int openByWalk(int folder, const std::string& relative, int lastFlags = kReadFlags) {
    std::vector<std::string> levels = text::split(relative, "/");
    std::erase_if(levels, [](const std::string& level) { return level.empty() || level == "."; });
    const bool leaves = relative.starts_with("/") || std::ranges::find(levels, "..") != levels.end();
    if (leaves || levels.empty()) return failWith(leaves ? EXDEV : EINVAL);
    Descriptor current(::dup(folder));
    if (!current.isOpen()) return -1;
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        Descriptor next(::openat(current.get(), levels[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.isOpen() || ::fstat(next.get(), &info) != 0) return -1;
        if (!S_ISDIR(info.st_mode)) return failWith(S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR);
        current = std::move(next);
    }
    return ::openat(current.get(), levels.back().c_str(), lastFlags | O_NOFOLLOW);
}

}  // namespace

OpenedFile::OpenedFile(int fd, int error) : fd_(fd), error_(fd >= 0 ? 0 : error != 0 ? error : errno) {
    if (fd_.isOpen() && ::fstat(fd_.get(), &info_) != 0) {
        error_ = errno;
        fd_.close();
    }
}

OpenedFile OpenedFile::beneathFolder(const OpenedFile& folder, const std::string& relative) {
    if (!folder.isOpen()) return OpenedFile(-1, folder.error() != 0 ? folder.error() : EBADF);
    const int fd = openByOpenat2(folder.fd_.get(), relative);
    return OpenedFile(fd < 0 && errno == ENOSYS ? openByWalk(folder.fd_.get(), relative) : fd);
}

OpenedFile OpenedFile::folder(const std::string& path) {
    if (!path.starts_with("/")) return OpenedFile(-1, EINVAL);
    const Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen()) return OpenedFile(-1);
    const bool isRoot = path.find_first_not_of('/') == std::string::npos;
    OpenedFile opened(isRoot ? ::dup(root.get()) : openByWalk(root.get(), path.substr(1), O_PATH | O_CLOEXEC));
    if (opened.isOpen() && !S_ISDIR(opened.info_.st_mode))
        return OpenedFile(-1, S_ISLNK(opened.info_.st_mode) ? ELOOP : ENOTDIR);
    return opened;
}

OpenedFile OpenedFile::exactly(const std::string& path) { return OpenedFile(::open(path.c_str(), kReadFlags | O_NOFOLLOW)); }

std::string OpenedFile::failure() const {
    if (error_ == ELOOP) return "a symbolic link lies in its path";
    if (error_ == EXDEV) return "its path leads out of the folder";
    return error_ == 0 ? "" : std::strerror(error_);
}

}  // namespace kestrium
