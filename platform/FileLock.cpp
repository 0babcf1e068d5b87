#include "platform/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FolderHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrium {
namespace {

using Clock = std::chrono::steady_clock;

thread_local FileLock::FaultHook faultHook;

// The errno that a test's hook makes the step fail with, 0 for none.
int injectedFault(FileLock::Step step, const std::string& lockFile) { return faultHook ? faultHook(step, lockFile) : 0; }

// The least time for which a lock file that this user cannot open is watched before it counts as
// left by a maker killed between making it and giving it its bits. That moment lasts two system
// calls, so a file that has lacked its bits for this long has no maker any more; a wait shorter
// than this (a reading's, which does not wait at all) is drawn out to it for such a file alone.
constexpr auto kLeastWatch = std::chrono::seconds(1);

// The locks this thread holds, by lock file, with their nesting depth.
std::map<std::string, int>& heldLocks() {
    thread_local std::map<std::string, int> held;
    return held;
}

// Whether the name in the folder still holds the file that was opened (`open`, its fstat).
bool sameFile(int folder, const std::string& name, const struct stat& open) {
    struct stat named {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && FolderHandle::isSameFile(open, named);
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
// network file systems), so its mode lets in, for reading and writing, whoever may write its
// folder: a lock file a killed command left then stops none of them.
mode_t sharedBits(const struct stat& folder) {
    return S_IRUSR | S_IWUSR | ((folder.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
           ((folder.st_mode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
}

// Whether a lock file still lacks the bits its maker gives it as soon as he has made it: it is his
// alone where the folder's group, or everyone, may write the folder.
bool lacksItsBits(const struct stat& file, mode_t shared) { return (file.st_mode & 077) == 0 && (shared & 077) != 0; }

// Gives a lock file of this user's the folder's group, where the group may write the folder (and
// this user may give it: he is one of the group), and the shared bits. The group first: a change
// of group may clear bits that the mode then sets. 0, or the errno with which the bits (`injected`
// by a test's hook, or by the system) could not be given.
int giveBits(int fd, const struct stat& file, const struct stat& folder, int injected) {
    if ((folder.st_mode & S_IWGRP) && file.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder);
    if ((file.st_mode & 07777) == shared) return 0;
    if (injected != 0) return injected;
    return ::fchmod(fd, shared) == 0 ? 0 : errno;
}

// What a lock file that this user may not open for writing is to him.
enum class Unopenable {
    Gone,        // removed, or no longer there: the lock is tried again at once
    Held,        // someone holds the lock on it: waited for
    Left,        // no one holds it, and it stays: refused
    Unreadable,  // he cannot even read it, so cannot tell whether anyone holds it: watched
};

// Judged on a descriptor open for reading. One that no one holds goes where its owner could have
// removed it himself. A read lock is held while it goes, so that no one takes the lock on the file
// in between: whoever tries finds the name gone and starts again on a new file.
Unopenable judgeUnopenable(int folder, const std::string& name, const struct stat& where) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? Unopenable::Unreadable : Unopenable::Gone;
    struct stat file {};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    Unopenable judged = Unopenable::Left;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        judged = Unopenable::Gone;
    else if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        judged = isLockedByAnother(fd) ? Unopenable::Held : Unopenable::Left;
    else if (FolderHandle::ownerMayChange(where, file))
        judged = !sameFile(folder, name, file) || ::unlinkat(folder, name.c_str(), 0) == 0 ? Unopenable::Gone
                                                                                          : Unopenable::Left;
    ::close(fd);
    return judged;
}

// A lock file that this user can open neither for writing nor for reading, watched while he waits
// for it: a descriptor that asks for no right on the file (O_PATH) tells whether the name still
// holds the same file, and since when.
class Watched {
public:
    Watched() = default;
    ~Watched() {
        if (fd_ >= 0) ::close(fd_);
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    // Looks at what has the name now; false when nothing has.
    bool look(int folder, const std::string& name) {
        struct stat named {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
        struct stat open {};
        if (fd_ >= 0 && ::fstat(fd_, &open) == 0 && FolderHandle::isSameFile(open, named)) return true;
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        since_ = Clock::now();
        return fd_ >= 0;
    }
    Clock::time_point since() const { return since_; }

    // Removes the watched file where it still lacks its bits and its owner could have removed it
    // himself. Whether he could is asked first (it may take a look at the user database), so that
    // the last look at the name comes just before the removal.
    bool removeIfLeft(int folder, const std::string& name, const struct stat& where) const {
        struct stat file {};
        const mode_t shared = sharedBits(where);
        if (fd_ < 0 || ::fstat(fd_, &file) != 0 || !lacksItsBits(file, shared) || !FolderHandle::ownerMayChange(where, file))
            return false;
        struct stat named {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !FolderHandle::isSameFile(file, named) ||
            !lacksItsBits(named, shared))
            return false;
        return ::unlinkat(folder, name.c_str(), 0) == 0;
    }

private:
    int fd_ = -1;
    Clock::time_point since_;
};

// What follows the finding of a lock file that this user may not open for writing: its maker may
// not have given it its bits yet, someone may hold it, or another user left it.
enum class Next { TryAgain, Wait, Refuse };

Next afterUnopenable(int folder, const std::string& name, const struct stat& where, Watched& watched,
                     Clock::time_point deadline) {
    const Unopenable judged = judgeUnopenable(folder, name, where);
    if (judged == Unopenable::Gone) return Next::TryAgain;
    if (judged == Unopenable::Held) return Clock::now() < deadline ? Next::Wait : Next::Refuse;
    if (judged == Unopenable::Left) return Next::Refuse;
    if (!watched.look(folder, name)) return Next::TryAgain;
    if (Clock::now() < std::max(deadline, watched.since() + kLeastWatch)) return Next::Wait;
    return watched.removeIfLeft(folder, name, where) ? Next::TryAgain : Next::Refuse;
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

void FileLock::setFaultHook(FaultHook hook) { faultHook = std::move(hook); }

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
    struct stat where {};
    if (folder_ < 0 || ::fstat(folder_, &where) != 0) {
        const int error = errno;
        release();
        if (folderRefuses && refusesNewFiles(error)) folderRefuses();
        fs::raiseFileError(error, lockPath_);
    }
    // Anything but a file under the lock file's name is said for what it is, and never locked.
    const auto refuseWhatStands = [&](unsigned mode) { refuse("is " + fs::kindOf(mode) + ", not a lock file"); };
    const auto deadline = Clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    const auto waitAWhile = [&] {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    };
    Watched watched;
    for (;;) {
        // A lock file that is there is opened without O_CREAT: a system that protects files in
        // sticky folders (fs.protected_regular) refuses O_CREAT on another user's file there, even
        // one whose bits let everyone write it, as the lock file of a killed command does.
        int fd = ::openat(folder_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        bool making = false;
        if (fd < 0 && errno == ENOENT) {
            making = true;
            if (const int error = injectedFault(Step::Create, lockPath_)) {
                errno = error;
            } else {
                // Its maker's alone until he has given it its bits, just below.
                fd = ::openat(folder_, name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
            }
            if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: opened as it is
        }
        if (fd < 0) {
            const int error = errno;
            // Whatever the open answered (a link in a sticky folder is refused with EACCES), what
            // stands under the name is said for what it is.
            struct stat there {};
            const bool exists = ::fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
            const bool gone = !exists && errno == ENOENT;
            if (exists && !S_ISREG(there.st_mode)) refuseWhatStands(there.st_mode);
            if (exists && (error == EACCES || error == EPERM)) {
                const Next next = afterUnopenable(folder_, name, where, watched, deadline);
                if (next == Next::Wait) waitAWhile();
                if (next != Next::Refuse) continue;
                refuse(std::string("the lock file cannot be opened for writing: ") + std::strerror(error) +
                       "; it belongs to " + FolderHandle::userName(there.st_uid));
            }
            // Found, and gone before it could be looked at: tried again.
            if (gone && !making) continue;
            release();
            if (!exists && folderRefuses && refusesNewFiles(error)) folderRefuses();
            fs::raiseFileError(error, lockPath_);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            refuseWhatStands(info.st_mode);
        }
        if (making) {
            // A file that others of the folder's writers could not open while its maker holds it
            // would be taken from him: one that cannot be given its bits is not held.
            const int error = giveBits(fd, info, where, injectedFault(Step::Bits, lockPath_));
            if (error != 0 && lacksItsBits(info, sharedBits(where))) {
                if (sameFile(folder_, name, info)) ::unlinkat(folder_, name.c_str(), 0);
                ::close(fd);
                release();
                fs::raiseFileError(error, lockPath_);
            }
        } else if (info.st_uid == ::geteuid()) {
            // One of this user's that a command of his left before it had its bits.
            (void)giveBits(fd, info, where, 0);
        }
        const int lockFault = injectedFault(Step::Lock, lockPath_);
        if (lockFault == 0 && tryLockOpenFile(fd)) {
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
        const int error = lockFault != 0 ? lockFault : errno;
        ::close(fd);
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            release();
            fs::raiseFileError(error, lockPath_);
        }
        if (Clock::now() >= deadline) refuse("locked by another process");
        waitAWhile();
    }
}

void FileLock::release() {
    if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

void FileLock::refuse(const std::string& why) {
    release();
    raiseRuntime(RuntimeError::PathFileAccess, lockPath_ + " (" + why + ")");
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
    if (injectedFault(Step::Remove, lockPath_) == 0) ::unlinkat(folder_, fs::fileName(lockPath_).c_str(), 0);
    ::close(fd_);
    release();
}

}  // namespace kestrium
