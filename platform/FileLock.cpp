#include "platform/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <utility>

namespace kestrium {
namespace {

// The locks this thread holds, by lock file, with their nesting depth.
std::map<std::string, int>& heldLocks() {
    thread_local std::map<std::string, int> held;
    return held;
}

// Whether the name in the folder still holds the file that was opened (`open`, its fstat).
bool sameFile(int folder, const std::string& name, const struct stat& open) {
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The errors of a folder where no file can be made at all, whatever its name.
bool refusesNewFiles(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case ENOENT:
    case ENOTDIR: return true;
    default: return false;
    }
}

}  // namespace

// Open-file-description locks belong to the open file, not to the process, so two threads of one
// process exclude each other too; where the kernel lacks them, process locks are the fallback.
bool tryLockOpenFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINVAL) return false;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

bool isLockedByAnother(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
    if (errno != EINVAL) return false;
    lock.l_type = F_WRLCK;
#endif
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::string FileLock::lockFilePath(std::string_view guardedFile) { return std::string(guardedFile) + ".lock"; }

FileLock::FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout,
                   const FolderRefuses& folderRefuses)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    auto& held = heldLocks();
    if (auto found = held.find(lockPath_); found != held.end()) {
        ++found->second;
        return;
    }
    // The lock file is one level inside the guarded file's folder, made and opened from the
    // folder's descriptor: a link under its name is never followed, nor anything made through one.
    const std::string folderPath = fs::parentFolder(lockPath_);
    const std::string name = fs::fileName(lockPath_);
    folder_ = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        const int error = errno;
        if (folderRefuses && refusesNewFiles(error)) folderRefuses();
        fs::raiseFileError(error, lockPath_);
    }
    // Anything but a file under the lock file's name is said for what it is, and never locked.
    const auto refuseWhatStands = [&](unsigned mode) {
        release();
        raiseRuntime(RuntimeError::PathFileAccess, lockPath_ + " (is " + fs::kindOf(mode) + ", not a lock file)");
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int fd = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            // Whatever the open answered (a link in a sticky folder is refused with EACCES), what
            // stands under the name is said for what it is.
            struct stat there {};
            if (::fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode))
                refuseWhatStands(there.st_mode);
            release();
            if (folderRefuses && refusesNewFiles(error)) folderRefuses();
            fs::raiseFileError(error, lockPath_);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            refuseWhatStands(info.st_mode);
        }
        if (tryLockOpenFile(fd)) {
            // The holder before us may have removed the lock file after we opened it; a lock on a
            // removed file guards nothing, so we start again on the file now under the name.
            if (sameFile(folder_, name, info)) {
                fd_ = fd;
                held.emplace(lockPath_, 1);
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            release();
            fs::raiseFileError(error, lockPath_);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            release();
            raiseRuntime(RuntimeError::PathFileAccess, lockPath_ + " (locked by another process)");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
}

void FileLock::release() {
    if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

// The file is removed while still locked, so that no one can take a lock on it after us and then
// believe the name is theirs. Removed by its name in the folder it was made in: never a file that
// a link under that name leads to.
FileLock::~FileLock() {
    auto& held = heldLocks();
    auto found = held.find(lockPath_);
    if (found == held.end()) return;
    if (--found->second > 0) return;
    held.erase(found);
    if (fd_ < 0) return;
    ::unlinkat(folder_, fs::fileName(lockPath_).c_str(), 0);
    ::close(fd_);
    release();
}

}  // namespace kestrium
