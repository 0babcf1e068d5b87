#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/ComError.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileWriting.h"
#include "platform/files/FolderHandle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrium {
namespace {

// The least that goes to the file in one write, the last one aside: a writer handing over a line
// or a tag at a time would otherwise cost a system call for every few dozen bytes. A larger piece
// goes to the file as it is, without a copy.
constexpr size_t kBufferBytes = size_t{64} << 10;

}  // namespace

// One look at the old file serves both the read-only refusal and the permission bits it passes on.
AtomicFile::AtomicFile(std::string target, fs::Sync sync, Bits bits, unsigned given, bool underLock)
    : target_(std::move(target)), sync_(sync) {
    if (bits == Bits::Given || (bits == Bits::Kept && given != 0)) mode_ = given & 07777;
    struct stat old {};
    if (bits != Bits::Fresh && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (bits == Bits::Kept)
            mode_ = old.st_mode & 07777;
        else if ((old.st_mode & S_IWUSR) == 0)
            raiseRuntime(RuntimeError::PermissionDenied, target_);
        if (!mode_) mode_ = old.st_mode & 07777;
    }
    if (const int error = FaultPoint::at(Step::FileCreate, target_)) fs::raiseFileError(error, target_);
    fd_ = fs::createTemporaryBeside(target_, temporary_, underLock);
    if (fd_ < 0) fs::raiseFileError(errno, target_);
    made_ = true;
}

// A staged name lies in a folder of the batch's own: no sweep of abandoned temporaries looks for
// it, so it needs no lock to tell it from one. Like a temporary, it is made for its owner alone
// (finish() gives it its bits).
AtomicFile::AtomicFile(int folder, std::string name, std::string target, std::optional<unsigned> mode)
    : target_(std::move(target)), temporary_(std::move(name)), folder_(folder), sync_(fs::Sync::Durable), mode_(mode) {
    if (const int error = FaultPoint::at(Step::FileCreate, target_)) fs::raiseFileError(error, target_);
    fd_ = ::openat(folder_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) fs::raiseFileError(errno, target_);
    made_ = true;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    buffer_ = {};
    close();
    if (std::exchange(made_, false)) ::unlinkat(folder_, temporary_.c_str(), 0);
}

void AtomicFile::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void AtomicFile::fail(int error) {
    discard();
    fs::raiseFileError(error, target_);
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0 || finished_) raiseRuntime(RuntimeError::PathFileAccess, target_);
    if (buffer_.size() + bytes.size() > kBufferBytes) flush();
    if (bytes.size() >= kBufferBytes) return writeOut(bytes);
    buffer_.append(bytes);
}

void AtomicFile::flush() {
    if (buffer_.empty()) return;
    writeOut(buffer_);
    buffer_.clear();
}

void AtomicFile::writeOut(std::string_view bytes) {
    if (const int error = FaultPoint::at(Step::FileWrite, target_)) fail(error);
    if (!fs::writeAll(fd_, bytes)) fail(errno);
    written_.add(bytes);
}

ContentSum AtomicFile::writeFrom(int fd, uint64_t limit) {
    if (fd_ < 0 || finished_) raiseRuntime(RuntimeError::PathFileAccess, target_);
    flush();
    if (const int error = FaultPoint::at(Step::FileWrite, target_)) fail(error);
    ContentSum copied;
    if (const int error = fs::readPieces(fd, [&](std::string_view piece) {
            if (copied.size() + piece.size() > limit) return EFBIG;
            if (!fs::writeAll(fd_, piece)) return errno;
            copied.add(piece);
            written_.add(piece);
            return 0;
        }))
        fail(error);
    return copied;
}

// The file was made for its owner alone, so that no one who may not read the target reads a part
// of its content while it is written: only now that the content is whole does it get its bits.
// Without a mode they are those a file made under its own name would have had, 0666 less the
// umask; a file system that keeps bits of its own (FAT, exFAT) may refuse that change, and the
// file then has the bits it would have had anyway. The file takes fsync, not fdatasync: the
// permission bits are metadata that fdatasync need not write, and a file kept private must not
// come back readable after a power cut. Without the sync a power cut could leave the new name on
// an empty file.
void AtomicFile::finish() {
    if (finished_) return;
    if (fd_ < 0) raiseRuntime(RuntimeError::PathFileAccess, target_);
    flush();
    buffer_ = {};
    setBits();
    if (sync_ == fs::Sync::Durable) {
        if (const int error = FaultPoint::at(Step::FileSync, target_)) fail(error);
        if (::fsync(fd_) != 0) fail(errno);
    }
    finished_ = true;
}

// The bits asked for, or, without a mode, those a file made under its own name would have had. A
// file system that keeps bits of its own may refuse: without a mode the file keeps what it has;
// where the file, which this process just made, shows another owner (a mapped share shows every
// file as its owner's), the bits it shows are its own and the change goes on with them. Any other
// refusal is told, naming the chmod.
void AtomicFile::setBits() {
    const unsigned bits = mode_ ? *mode_ : fs::ownBits(0666);
    int error = FaultPoint::at(Step::FileBits, target_);
    if (error == 0 && ::fchmod(fd_, static_cast<mode_t>(bits)) != 0) error = errno;
    if (error == 0) {
        mode_ = bits;
        return;
    }
    struct stat shown {};
    if (::fstat(fd_, &shown) != 0) fail(errno);
    if (!mode_ || (error == EPERM && shown.st_uid != ::geteuid())) {
        mode_ = static_cast<unsigned>(shown.st_mode & 07777);
        return;
    }
    discard();
    raiseRuntime(RuntimeError::PermissionDenied,
                 target_ + " (the permission bits of its new file could not be set (chmod): " + std::strerror(error) + ")");
}

// The temporary is closed before its rename: a share may refuse to rename a file that is open,
// and no sweep takes it meanwhile, as its maker holds the target's lock (FileWriting.h). A rename
// refused as busy is tried again (FolderHandle).
int AtomicFile::renameAttempts(const std::function<int()>& call) {
    finish();
    close();
    const int error = FolderHandle::retriedWhileBusy(call, [&] { return FaultPoint::at(Step::FileRename, target_); });
    if (error != 0 && error != EEXIST) fail(error);
    return error;
}

void AtomicFile::rename() {
    renameAttempts([&] { return std::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno; });
    made_ = false;
}

bool AtomicFile::renameIfFree() {
    const auto free = [&] {
        if (::renameat2(folder_, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        // A file system that cannot refuse a replacement in the rename, nor make links, is asked
        // first whether the name is free.
        struct stat there {};
        if (::lstat(target_.c_str(), &there) == 0) return EEXIST;
        if (errno != ENOENT) return errno;
        return ::renameat(folder_, temporary_.c_str(), AT_FDCWD, target_.c_str()) == 0 ? 0 : errno;
    };
    if (renameAttempts(free) == EEXIST) return false;
    made_ = false;
    return true;
}

// The bits are those finish() gave, or those the file shows where the file system kept its own.
AtomicFile::Kept AtomicFile::keep() {
    finish();
    close();
    made_ = false;
    return {written_, *mode_ & 07777};
}

void AtomicFile::commit() {
    rename();
    if (sync_ == fs::Sync::Durable) fs::syncFolderOf(target_);
}

}  // namespace kestrium
