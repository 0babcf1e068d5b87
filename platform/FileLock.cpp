#include "platform/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FolderHandle.h"

#include <cstring>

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

// The errors of a folder that refuses this user any new file, whatever its name. A full disk, a
// quota or no free inode is no refusal: it is told as what it is.
bool refusesNewFiles(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR: return true;
    default: return false;
    }
}

// A lock file is opened for writing by everyone who takes the lock (an exclusive lock needs that on
// network file systems), so its mode lets in, for writing, whoever may write its folder: a lock
// file a killed command left then stops none of them.
void shareWithFolderWriters(int fd, const struct stat& file, int folder) {
    struct stat info {};
    if (file.st_uid != ::geteuid() || ::fstat(folder, &info) != 0) return;
    const mode_t wanted = S_IRUSR | S_IWUSR | ((info.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
                          ((info.st_mode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
    if ((file.st_mode & 07777) != wanted) (void)::fchmod(fd, wanted);
}

// Whether someone holds a lock on the lock file, judged on a descriptor open for reading.
bool isHeld(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = isLockedByAnother(fd);
    ::close(fd);
    return held;
}

// Removes a lock file this user cannot open for writing, while no one holds it, where its owner
// could have removed it himself. A read lock is held while it goes, so that no one takes the lock
// on the file in between: whoever tries finds the name gone and starts again on a new file.
bool removeUnheldLockFile(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat file {};
    struct stat where {};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    bool removed = false;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ::fstat(folder, &where) == 0 &&
        FolderHandle::ownerMayChange(where, file) && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 && sameFile(folder, name, file))
        removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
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
        // A lock file that is there is opened without O_CREAT: a system that protects files in
        // sticky folders (fs.protected_regular) refuses O_CREAT on another user's file there, even
        // one whose bits let everyone write it, as the lock file of a killed command does.
        int fd = ::openat(folder_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0600);
            if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: opened as it is
        }
        if (fd < 0) {
            const int error = errno;
            // Whatever the open answered (a link in a sticky folder is refused with EACCES), what
            // stands under the name is said for what it is.
            struct stat there {};
            const bool exists = ::fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && !S_ISREG(there.st_mode)) refuseWhatStands(there.st_mode);
            if (exists && (error == EACCES || error == EPERM)) {
                // A lock file that another user left and that this user may not open for writing:
                // taken away where its owner could have done so himself and no one holds it.
                if (removeUnheldLockFile(folder_, name)) continue;
                if (std::chrono::steady_clock::now() < deadline && isHeld(folder_, name)) {
                    std::this_thread::sleep_for(pause);
                    pause = std::min(pause * 2, std::chrono::microseconds(2000));
                    continue;
                }
                release();
                raiseRuntime(RuntimeError::PathFileAccess,
                             lockPath_ + " (the lock file cannot be opened for writing: " + std::strerror(error) +
                                 "; it belongs to " + FolderHandle::userName(there.st_uid) + ")");
            }
            release();
            if (!exists && folderRefuses && refusesNewFiles(error)) folderRefuses();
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
                shareWithFolderWriters(fd, info, folder_);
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
