#include "platform/files/FolderCopy.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace kestrium {

namespace {

constexpr std::string_view kWorkingPrefix = "copy.";
constexpr size_t kPiece = 128 * 1024;

bool isWorkingForm(std::string_view name) {
    return name.starts_with(kWorkingPrefix) && BatchJournal::isId(name.substr(kWorkingPrefix.size()));
}

// The mark's name is the working folder's own, which no file of the source can have: the id is
// drawn afresh for each copy.
std::string markText(const std::string& name) { return "kestrium " + name + "\n"; }

// Writes `bytes` at `offset`; false (errno set) on a failure.
bool writeAt(int fd, const char* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Copies `size` bytes of `source` into `target` a piece at a time; where the source says where its
// holes are, only its data is read and written, and the target's length leaves the rest a hole.
// Gives 0, or the errno of the step that failed and whether it was the reading.
std::pair<int, bool> copyBytes(int source, int target, off_t size) {
    std::vector<char> piece(kPiece);
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(source, at, SEEK_DATA);
        off_t hole = size;
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole to the end
            data = at;                  // the file system cannot tell: everything is data
        } else if (const off_t found = ::lseek(source, data, SEEK_HOLE); found >= 0) {
            hole = std::min(found, size);
        }
        for (at = data; at < hole;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - at, static_cast<off_t>(piece.size())));
            const ssize_t got = ::pread(source, piece.data(), want, at);
            if (got < 0) {
                if (errno == EINTR) continue;
                return {errno, true};
            }
            if (got == 0) return {::ftruncate(target, at) == 0 ? 0 : errno, false};  // the source shrank
            if (!writeAt(target, piece.data(), static_cast<size_t>(got), at)) return {errno, false};
            at += got;
        }
    }
    if (::ftruncate(target, size) != 0) return {errno, false};
    return {0, false};
}

}  // namespace

FolderCopy::FolderCopy(const FolderHandle& staging, const struct stat& like, const std::string& shownAs)
    : staging_(staging),
      name_(std::string(kWorkingPrefix) + BatchJournal::newId()),
      umask_(fs::currentUmask()),
      bits_(folderBits(like)) {
    sweep(staging_);
    if (::mkdirat(staging_.fd(), name_.c_str(), 0700) != 0) fs::raiseFileError(errno, staging_.pathOf(name_));
    auto made = FolderHandle::inside(staging_, name_, shownAs);
    if (!made) fs::raiseFileError(ENOENT, staging_.pathOf(name_));
    folder_.emplace(std::move(*made));
    made_ = true;
    const int mark = ::openat(folder_->fd(), name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written = mark >= 0 && fs::writeAll(mark, markText(name_));
    const int error = errno;
    if (mark >= 0) ::close(mark);
    if (written) return;
    // Not yet marked, so no later copy would take it away: it goes now.
    discard();
    fs::raiseFileError(error, staging_.pathOf(name_) + "/" + name_);
}

FolderCopy::~FolderCopy() {
    if (!placed_) discard();
}

void FolderCopy::discard() {
    if (!made_) return;
    made_ = false;
    folder_.reset();
    try {
        removeTree(staging_, name_);
    } catch (const ComError&) {
        // Left in the program's own folder, marked where it got so far; the next copy there
        // removes it.
    }
}

unsigned FolderCopy::folderBits(const struct stat& source) const {
    return fs::ownBits(source.st_mode, umask_) | (source.st_mode & S_ISGID);
}

void FolderCopy::sync(const FolderHandle& folder) { FileBatch::syncFolder(folder, warnings_); }

void FolderCopy::leaveOut(const std::string& path, unsigned mode) {
    warnings_.push_back("Left out of the copy, as " + fs::kindOf(mode) + " holds nothing to copy: " + path);
}

void FolderCopy::copyTree(const FolderHandle& from, const Skip& skip) { copyLevel(from, *folder_, skip, {}); }

void FolderCopy::copyFile(const FolderHandle& from, const std::string& name, const std::string& as) {
    copyFileInto(from, name, *folder_, as);
}

bool FolderCopy::holds(const std::string& name) const { return folder_->entry(name).has_value(); }

void FolderCopy::makeFolder(const std::string& relative) {
    // Made where its parent is, level by level from the copy's top, never through a link.
    std::vector<FolderHandle> levels;
    const FolderHandle* parent = &*folder_;
    std::string name = relative;
    for (size_t slash; (slash = name.find('/')) != std::string::npos; name = name.substr(slash + 1)) {
        auto inner = FolderHandle::inside(*parent, name.substr(0, slash));
        if (!inner) fs::raiseFileError(ENOENT, parent->pathOf(name.substr(0, slash)));
        levels.push_back(std::move(*inner));
        parent = &levels.back();
    }
    FaultPoint::raiseAt(Step::Folder, parent->pathOf(name));
    if (::mkdirat(parent->fd(), name.c_str(), 0777) != 0) fs::raiseFileError(errno, parent->pathOf(name));
    // A level below the top was synced once its copy was whole; the top is synced as it is placed.
    if (!levels.empty()) sync(levels.back());
}

void FolderCopy::copyLevel(const FolderHandle& from, const FolderHandle& to, const Skip& skip, const std::string& below) {
    for (const std::string& name : from.names()) {
        const std::string relative = below.empty() ? name : below + "/" + name;
        if (skip && skip(relative)) continue;
        const auto info = from.entry(name);
        if (!info) continue;  // gone meanwhile
        if (S_ISDIR(info->st_mode)) {
            const auto source = FolderHandle::inside(from, name);
            if (!source) continue;
            FaultPoint::raiseAt(Step::Folder, to.pathOf(name));
            if (::mkdirat(to.fd(), name.c_str(), 0700) != 0) fs::raiseFileError(errno, to.pathOf(name));
            const auto copy = FolderHandle::inside(to, name);
            if (!copy) fs::raiseFileError(ENOENT, to.pathOf(name));
            copyLevel(*source, *copy, skip, relative);
            if (::fchmod(copy->fd(), static_cast<mode_t>(folderBits(source->info()))) != 0)
                fs::raiseFileError(errno, copy->path());
            sync(*copy);
        } else if (S_ISLNK(info->st_mode)) {
            std::vector<char> target(static_cast<size_t>(info->st_size) + 2);
            const ssize_t length = ::readlinkat(from.fd(), name.c_str(), target.data(), target.size() - 1);
            if (length < 0) fs::raiseFileError(errno, from.pathOf(name));
            target[static_cast<size_t>(length)] = '\0';
            if (::symlinkat(target.data(), to.fd(), name.c_str()) != 0) fs::raiseFileError(errno, to.pathOf(name));
        } else if (S_ISREG(info->st_mode)) {
            copyFileInto(from, name, to, name);
        } else {
            leaveOut(from.pathOf(name), info->st_mode);
        }
    }
}

// The file is made for its owner alone and gets its bits once its content is whole, so that no
// one who may not read the source reads a part of it meanwhile.
void FolderCopy::copyFileInto(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                              const std::string& as) {
    const Descriptor source(::openat(from.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (source.get() < 0) fs::raiseFileError(errno, from.pathOf(name));
    struct stat opened {};
    if (::fstat(source.get(), &opened) != 0) fs::raiseFileError(errno, from.pathOf(name));
    // What was opened is judged, not what the listing saw.
    if (!S_ISREG(opened.st_mode)) {
        leaveOut(from.pathOf(name), opened.st_mode);
        return;
    }
    const std::string path = to.pathOf(as);
    FaultPoint::raiseAt(Step::Copy, path);
    const Descriptor target(::openat(to.fd(), as.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.get() < 0) fs::raiseFileError(errno, path);
    if (const auto [error, reading] = copyBytes(source.get(), target.get(), opened.st_size); error != 0)
        fs::raiseFileError(error, reading ? from.pathOf(name) : path);
    if (::fchmod(target.get(), static_cast<mode_t>(fs::ownBits(opened.st_mode, umask_))) != 0) fs::raiseFileError(errno, path);
    if (::fsync(target.get()) != 0) fs::raiseFileError(errno, path);
}

// The copy's folder is let go before it is renamed: a share may refuse to rename what is open.
bool FolderCopy::place(const FolderHandle& into, const std::string& name) {
    folder_->remove(name_);
    if (::fchmod(folder_->fd(), static_cast<mode_t>(bits_)) != 0) fs::raiseFileError(errno, folder_->path());
    sync(*folder_);
    folder_.reset();
    const std::string path = into.pathOf(name);
    if (!staging_.renameToIfFree(name_, into, name, [&] { return FaultPoint::at(Step::Rename, path); }))
        return false;
    placed_ = true;
    sync(into);
    sync(staging_);
    return true;
}

// Only a folder of the working form, this user's, that holds his mark as made: a regular file of
// his under the folder's own name, with one link and the mark's text. Anything else under such a
// name was put there by someone, and is left.
bool FolderCopy::isMarked(const FolderHandle& staging, const std::string& name) {
    const auto info = staging.entry(name);
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid != ::geteuid()) return false;
    const auto folder = FolderHandle::inside(staging, name);
    if (!folder) return false;
    const Descriptor mark(::openat(folder->fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (mark.get() < 0 || ::fstat(mark.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || opened.st_nlink != 1)
        return false;
    const std::string expected = markText(name);
    std::string held(expected.size() + 1, '\0');
    const ssize_t got = ::pread(mark.get(), held.data(), held.size(), 0);
    return got == static_cast<ssize_t>(expected.size()) && held.compare(0, expected.size(), expected) == 0;
}

void FolderCopy::sweep(const FolderHandle& staging) {
    for (const std::string& name : staging.names()) {
        if (!isWorkingForm(name)) continue;
        try {
            if (isMarked(staging, name)) removeTree(staging, name);
        } catch (const ComError&) {
            // What cannot go stays in the program's own folder, where it is in no one's way.
        }
    }
}

void FolderCopy::removeTree(const FolderHandle& parent, const std::string& name) {
    const auto info = parent.entry(name);
    if (!info) return;
    if (S_ISDIR(info->st_mode)) {
        if (const auto folder = FolderHandle::inside(parent, name)) {
            for (const std::string& inner : folder->names()) removeTree(*folder, inner);
        }
        const int error = FolderHandle::retriedWhileBusy(
            [&] { return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno; });
        if (error != 0 && error != ENOENT) fs::raiseFileError(error, parent.pathOf(name));
        return;
    }
    parent.remove(name);
}

}  // namespace kestrium
