#include "platform/files/AtomicFile.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileWriting.h"
#include "platform/files/PendingFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace kestrium {
// The least that goes to the file in one write, the last one aside: a writer handing over a line
// or a tag at a time would otherwise cost a system call for every few dozen bytes.
constexpr size_t kBufferBytes = size_t{64} << 10;

std::optional<unsigned> AtomicFile::modeFor(Bits bits, unsigned given, const struct stat* old, const std::string& target,
                                            uid_t user) {
    if (old && (bits == Bits::FromOld || bits == Bits::Given) && (old->st_mode & S_IWUSR) == 0)
        raiseRuntime(RuntimeError::PermissionDenied, target);
    if (old && (bits == Bits::FromOld || bits == Bits::Kept)) return fs::bitsPassedOn(*old, true, user);
    if (bits == Bits::Given || (bits == Bits::Kept && given != 0)) return given & 07777;
    return std::nullopt;
}

// The old file is looked at through the folder held for the rename, its link followed: a link
// saved through is replaced by the file, and the file it led to lends its bits.
AtomicFile::AtomicFile(std::string target, fs::Sync sync, Bits bits, unsigned given, bool underLock)
    : target_(std::move(target)), home_(std::in_place, fs::parentFolder(target_), target_), folder_(home_->fd()),
      sync_(sync) {
    const std::string name = fs::fileName(target_);
    struct stat old {};
    const bool named = (bits != Bits::Fresh || underLock) && ::fstatat(folder_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool oldFile = bits != Bits::Fresh && named &&
                         (!S_ISLNK(old.st_mode) || ::fstatat(folder_, name.c_str(), &old, 0) == 0) && S_ISREG(old.st_mode);
    // Where nothing has the name yet, the rename replaces nothing: one step on every client.
    throughPending_ = underLock && named;
    mode_ = modeFor(bits, given, oldFile ? &old : nullptr, target_);
    FaultPoint::raiseAt(Step::FileCreate, target_);
    fd_ = Descriptor(fs::createTemporaryIn(folder_, target_, name_, underLock));
    if (!fd_.isOpen()) fs::raiseFileError(errno, target_);
}

// No sweep of abandoned temporaries looks in a folder of the program's own, so the file needs no
// lock to tell it from one.
AtomicFile::AtomicFile(int folder, std::string name, std::string target, std::optional<unsigned> mode)
    : target_(std::move(target)), name_(std::move(name)), folder_(folder), sync_(fs::Sync::Durable), mode_(mode) {
    FaultPoint::raiseAt(Step::FileCreate, target_);
    fd_ = Descriptor(fs::createOwn(folder_, name_, O_RDWR, 0600));
    if (!fd_.isOpen()) fs::raiseFileError(errno, target_);
}

void AtomicFile::discard() {
    buffer_ = {};
    fd_.close();
    if (!name_.empty()) ::unlinkat(folder_, std::exchange(name_, {}).c_str(), 0);
}

void AtomicFile::fail(int error, const std::string& path) {
    discard();
    fs::raiseFileError(error, path.empty() ? target_ : path);
}

void AtomicFile::write(std::string_view bytes) {
    if (!fd_.isOpen() || finished_ || buffer_.size() + bytes.size() > kBufferBytes) flush();
    if (bytes.size() >= kBufferBytes) return writeOut(bytes);
    buffer_.append(bytes);
}

void AtomicFile::flush(bool more) {
    if (!fd_.isOpen() || finished_) raiseRuntime(RuntimeError::PathFileAccess, target_);
    if (!buffer_.empty()) writeOut(buffer_);
    buffer_.clear();
    if (const int error = more ? FaultPoint::at(Step::FileWrite, target_) : 0) fail(error);
}

void AtomicFile::writeOut(std::string_view bytes) {
    if (const int error = FaultPoint::at(Step::FileWrite, target_)) fail(error);
    if (!fs::writeAll(fd_.get(), bytes)) fail(errno);
    written_.add(bytes);
}

const ContentSum& AtomicFile::writeFrom(int fd, uint64_t limit) {
    flush(true);
    if (const int error = fs::readPieces(fd, [&](std::string_view piece) {
            if (written_.size() + piece.size() > limit) return EFBIG;
            if (!fs::writeAll(fd_.get(), piece)) return errno;
            written_.add(piece);
            return 0;
        }))
        fail(error);
    return written_;
}

// Holes are skipped by a seek; where the file system cannot tell them (SEEK_DATA refused), all is data.
void AtomicFile::copyFrom(int fd, off_t size, std::span<char> piece, const std::string& source) {
    const auto own = piece.empty() ? std::make_unique_for_overwrite<char[]>(fs::pieceFor(size)) : nullptr;
    if (own) piece = {own.get(), fs::pieceFor(size)};
    flush(true);
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        off_t hole = size;
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole to the end
        if (data < 0) data = at;
        else if (const off_t found = ::lseek(fd, data, SEEK_HOLE); found >= 0) hole = std::min(found, size);
        if (data != at && ::lseek(fd_.get(), data, SEEK_SET) < 0) fail(errno);
        for (at = data; at < hole;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - at, static_cast<off_t>(piece.size())));
            const ssize_t got = ::pread(fd, piece.data(), want, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) fail(errno, source);
            if (got == 0) size = hole = at;  // the source shrank
            else if (!fs::writeAll(fd_.get(), {piece.data(), static_cast<size_t>(got)})) fail(errno);
            at += got;
        }
    }
    if (::ftruncate(fd_.get(), size) != 0) fail(errno);
}

// The bits only once the content is whole, so that no one who may not read the target reads a part of
// it; without a mode, the umask's. A refusal leaves the bits the file shows where it has no mode (as
// FAT and exFAT refuse), where it shows another owner though this process made it (a mapped share), or
// where the file system keeps no bits at all (fs::keepsNoBits) and shows the group and others no more
// than the mode (the old file, which lent it, showed no more); any other is told, naming the chmod.
// fsync, not fdatasync, which need not write the bits: a private file must not come back readable after
// a power cut, nor the new name on an empty file.
void AtomicFile::finish() {
    if (finished_) return;
    flush();
    buffer_ = {};
    const unsigned bits = mode_ ? *mode_ : fs::ownBits(0666);
    int error = FaultPoint::at(Step::FileBits, target_);
    if (error == 0 && ::fchmod(fd_.get(), static_cast<mode_t>(bits)) != 0) error = errno;
    struct stat shown {};
    if (error != 0 && ::fstat(fd_.get(), &shown) != 0) fail(errno);
    const bool shownStands = fs::keepsNoBits(error) ? (shown.st_mode & 077 & ~bits) == 0
                                                    : error == EPERM && shown.st_uid != ::geteuid();
    if (error != 0 && mode_ && !shownStands) {
        discard();
        fs::raiseRefusedChmod(error, target_, "file");
    }
    mode_ = error == 0 ? bits : static_cast<unsigned>(shown.st_mode & 07777);
    if (sync_ == fs::Sync::Durable) {
        if ((error = FaultPoint::at(Step::FileSync, target_)) != 0) fail(error);
        if (::fsync(fd_.get()) != 0) fail(errno);
    }
    finished_ = true;
}

// Closed before its rename (FileBatch.h); no sweep takes it meanwhile, as its maker holds the target's
// lock (FileWriting.h). A failed sync of the folder leaves the change standing, said to be at risk.
bool AtomicFile::renameHome(bool ifFree, bool sync) {
    if (!home_) raiseRuntime(RuntimeError::PathFileAccess, target_);
    finish();
    if (const int error = fd_.close()) fail(error);
    const FolderHandle::Fault fault = [&] { return FaultPoint::at(Step::FileRename, target_); };
    try {
        if (!ifFree) placeOver(*home_, name_, fs::fileName(target_), throughPending_, fault);
        else if (!home_->renameToIfFree(name_, *home_, fs::fileName(target_), fault)) return false;
    } catch (...) {
        discard();
        throw;
    }
    name_.clear();
    std::vector<std::string> warnings;
    if (sync && sync_ == fs::Sync::Durable) home_->syncOrWarn(warnings, true);
    for (const std::string& warning : warnings) fs::warn(warning);
    return true;
}

// No sync between the renames (PendingFile.h).
void AtomicFile::placeOver(const FolderHandle& folder, std::string& name, const std::string& target, bool throughPending,
                           const FolderHandle::Fault& fault) {
    const std::string pending = PendingFile::nameFor(target);
    if (!throughPending || !PendingFile::take(folder, name, folder, target, fault)) {
        folder.renameTo(name, folder, target, fault);
        name.clear();
        return;
    }
    name.clear();
    try {
        folder.renameTo(pending, folder, target, fault);
    } catch (...) {
        const Descriptor old = folder.openToRead(target);
        if (old.isOpen() || errno == ELOOP) ::unlinkat(folder.fd(), pending.c_str(), 0);
        throw;
    }
}

unsigned AtomicFile::keep() {
    finish();
    fd_.close();
    name_.clear();
    return mode_.value_or(0) & 07777;
}

}  // namespace kestrium
