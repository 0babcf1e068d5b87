#include "kestrium/platform/FolderUse.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrium {
namespace {

// Whether the open folder is still the one under its name: one taken away while this process
// waited for its lock is not.
bool stillNamed(int fd, const std::string& folder) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(folder.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The open folder locked as `how` says; -1 when it cannot be opened or locked, with `gone` set
// when that is because the folder is no longer there.
int lockedFolder(const std::string& folder, int how, bool& gone) {
    gone = false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        gone = errno == ENOENT;
        return -1;
    }
    int locked = 0;
    while ((locked = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    if (locked == 0 && stillNamed(fd, folder)) return fd;
    gone = locked == 0;
    ::close(fd);
    return -1;
}

}  // namespace

// A folder taken away while this process waited is made again; each process takes it away once
// at most, so a few rounds suffice whatever the number of processes that end meanwhile.
FolderUse::FolderUse(const std::string& folder, Missing missing) {
    constexpr int kMostRounds = 1000;
    bool gone = false;
    for (int round = 0; round < kMostRounds; ++round) {
        if (missing == Missing::Make && !tryStep([&] { fs::createFolders(folder); })) return;
        fd_ = lockedFolder(folder, LOCK_SH, gone);
        if (fd_ >= 0 || !gone || missing == Missing::Leave) return;
    }
}

std::optional<FolderUse> FolderUse::alone(const std::string& folder) {
    FolderUse use;
    bool gone = false;
    use.fd_ = lockedFolder(folder, LOCK_EX | LOCK_NB, gone);
    if (!use.held()) return std::nullopt;
    return use;
}

FolderUse::~FolderUse() {
    if (fd_ >= 0) ::close(fd_);
}

FolderUse::FolderUse(FolderUse&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderUse& FolderUse::operator=(FolderUse&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace kestrium
