/*
 * Writes a file's contents under a temporary name, flushes them to disk, then gives the finished
 * file its target name or drops it. An open descriptor marks a live copy, and a non-empty
 * temporary name marks one that still has to be unlinked. Construction opens the temporary and
 * records its identity, copyFrom fills it, place names it, and withdraw can undo that through the
 * recorded identity.
 */
#include "platform/StagedFile.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FileLock.h"
#include "platform/FileWriting.h"
#include "platform/OpenedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace kestrium {
StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
    fd_ = fs::createTemporaryBeside(target_, temporary_);
    if (fd_ < 0) fs::raiseFileError(errno, target_);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // Saved first, because the unlink and close inside remove() may overwrite errno.
        const int error = errno;
        remove();
        fs::raiseFileError(error, target_);
    }
    identity_ = {info.st_dev, info.st_ino};
}

// Once the delegated constructor returns, the object counts as built, so the destructor still runs
// if copyFrom throws.
StagedFile::StagedFile(const OpenedFile& source, std::string target, unsigned mode, uint64_t limit)
    : StagedFile(std::move(target)) {
    copyFrom(source, mode, limit);
}

void StagedFile::copyFrom(const OpenedFile& source, unsigned mode, uint64_t limit) {
    if (fd_ < 0 || placed_) raiseRuntime(RuntimeError::PathFileAccess, target_);
    int error = fs::copyContents(source.descriptor(), fd_, limit);
    // The first failure is kept and skips the later steps.
    if (error == 0 && ::fchmod(fd_, static_cast<mode_t>(mode)) != 0) error = errno;
    if (error == 0 && ::fsync(fd_) != 0) error = errno;
    if (error != 0) {
        remove();
        fs::raiseFileError(error, target_);
    }
}

StagedFile::~StagedFile() { remove(); }

void StagedFile::remove() {
    if (fd_ < 0) return;
    // Placing clears the temporary's name, so dropping a placed copy only closes the descriptor
    // and leaves the target.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    release();
}

bool StagedFile::isHeldCopy(int fd) { return isLockedByAnother(fd); }

void StagedFile::release() { ::close(std::exchange(fd_, -1)); }

bool StagedFile::removeIfStill(const std::string& path, const Identity& identity) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_dev != identity.device || info.st_ino != identity.inode) return false;
    if (::unlink(path.c_str()) != 0) return false;
    fs::syncFolderOf(path);
    return true;
}

bool StagedFile::withdraw() {
    // Clearing the flag first makes a second call return false without touching the disk.
    if (!std::exchange(placed_, false)) return false;
    // The descriptor is still open here, so the inode number cannot have passed to a new file.
    return removeIfStill(target_, identity_);
}

// A link never replaces what has the name, not even a file that appeared since it was looked
// for; the temporary is unlinked while it is still locked, so no save takes it for abandoned.
StagedFile::Placement StagedFile::place() {
    if (fd_ < 0) return Placement::Occupied;
    // The placed copy stays open, and so locked, until it is taken back or let go.
    if (::link(temporary_.c_str(), target_.c_str()) == 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        fs::syncFolderOf(target_);
        placed_ = true;
        return Placement::Placed;
    }
    const int error = errno;
    const bool noLinks = error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
    struct stat info {};
    // rename would replace an existing target, so it is tried only after lstat reports the name
    // missing.
    if (noLinks && ::lstat(target_.c_str(), &info) != 0 && errno == ENOENT) {
        // A file system without links: the name was free a moment ago.
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fs::raiseFileError(errno, target_);
        temporary_.clear();
        fs::syncFolderOf(target_);
        placed_ = true;
        return Placement::Placed;
    }
    if (error != EEXIST && !noLinks) fs::raiseFileError(error, target_);
    const OpenedFile there = OpenedFile::exactly(target_);
    const OpenedFile mine = OpenedFile::exactly(temporary_);
    // Compared before remove(), which unlinks the temporary. A target that is not a regular file
    // counts as Occupied.
    const bool same = there.isOpen() && S_ISREG(there.info().st_mode) && mine.sameBytesAs(there);
    remove();
    return same ? Placement::AlreadyThere : Placement::Occupied;
}

}  // namespace kestrium
