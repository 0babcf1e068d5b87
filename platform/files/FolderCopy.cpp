#include "platform/files/FolderCopy.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrium {

namespace {

constexpr std::string_view kKind = "copy";
constexpr size_t kPiece = 128 * 1024;

// The folder `relative` below `top`, opened level by level, never through a link.
FolderHandle openBelow(const FolderHandle& top, const std::string& relative) {
    std::optional<FolderHandle> level;
    for (const std::string& name : text::split(relative, "/")) {
        auto inner = FolderHandle::inside(level ? *level : top, name);
        if (!inner) fs::raiseFileError(ENOENT, (level ? *level : top).pathOf(name));
        level = std::move(inner);
    }
    return std::move(*level);
}

unsigned folderBits(unsigned mode, unsigned umask) { return fs::ownBits(mode, umask) | (mode & S_ISGID); }

}  // namespace

FolderCopy::FolderCopy(const FolderHandle& staging, const struct stat& like, const std::string& shownAs)
    : staging_(staging), umask_(fs::currentUmask()), bits_(folderBits(like.st_mode, umask_)) {
    // Copies into one staging folder run one at a time (under the lock of the list that names what is
    // copied there): what a copy that did not end left goes first.
    WorkMark::sweep(staging_, kKind, [&](const WorkMark::Found& left) {
        try {
            // Only a folder of this user's goes with his mark: what else has the name was not made under it.
            const auto info = staging_.entry(left.working);
            if (info && S_ISDIR(info->st_mode) && info->st_uid == ::geteuid()) removeTree(staging_, left.working);
            return true;
        } catch (const ComError&) {
            return false;  // what cannot go stays in the program's own folder, in no one's way
        }
    });
    // The mark first, then the folder it names.
    name_ = mark_.emplace(staging_, kKind, "").working();
    if (const int error = fs::makeOwnFolder(staging_.fd(), name_, 0700); error != 0) {
        mark_->remove();
        fs::raiseFileError(error, staging_.pathOf(name_));
    }
    folder_ = FolderHandle::inside(staging_, name_, shownAs);
    if (folder_) return;
    discard();
    fs::raiseFileError(ENOENT, staging_.pathOf(name_));
}

void FolderCopy::merge(const FolderHandle& from, const FolderHandle& to, const fs::CopySkip& skip) {
    FolderCopy copy(to);
    copy.copyLevel(from, to, skip, {});
    copy.syncMade(to);
    to.syncOrWarn(copy.warnings_);
}

void FolderCopy::discard() {
    folder_.reset();
    try {
        removeTree(staging_, name_);
    } catch (const ComError&) {
        return;  // left in the program's own folder, marked: the next copy there removes it
    }
    mark_->remove();
}

void FolderCopy::leaveOut(const std::string& path, unsigned mode) {
    warnings_.push_back("Left out of the copy, as " + fs::kindOf(mode) + " holds nothing to copy: " + path);
}

// The parent is synced with the rest as the copy is placed.
void FolderCopy::makeFolder(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    std::optional<FolderHandle> level;
    if (slash != std::string::npos) level.emplace(openBelow(*folder_, relative.substr(0, slash)));
    const FolderHandle& parent = level ? *level : *folder_;
    const std::string name = relative.substr(slash + 1);
    FaultPoint::raiseAt(Step::Folder, parent.pathOf(name));
    if (const int error = fs::makeOwnFolder(parent.fd(), name, 0777)) fs::raiseFileError(error, parent.pathOf(name));
    if (level) unsynced_.insert(relative.substr(0, slash));
}

void FolderCopy::syncMade(const FolderHandle& top) {
    for (const std::string& relative : std::exchange(unsynced_, {}))
        openBelow(top, relative).syncOrWarn(warnings_);
}

void FolderCopy::copyLevel(const FolderHandle& from, const FolderHandle& to, const fs::CopySkip& skip,
                           const std::string& below) {
    for (const std::string& name : from.names()) {
        const std::string relative = below.empty() ? name : below + "/" + name;
        if (skip && skip(relative)) continue;
        const auto info = from.entry(name);
        if (!info) continue;  // gone meanwhile
        if (S_ISDIR(info->st_mode)) {
            const auto source = FolderHandle::inside(from, name);
            if (!source) continue;
            FaultPoint::raiseAt(Step::Folder, to.pathOf(name));
            // Merging, a folder that stands is entered and keeps its bits.
            const int error = fs::makeOwnFolder(to.fd(), name, 0700);
            const bool made = error == 0;
            if (!made && !(name_.empty() && error == EEXIST)) fs::raiseFileError(error, to.pathOf(name));
            const FolderHandle copy = openBelow(to, name);
            copyLevel(*source, copy, skip, relative);
            if (made && ::fchmod(copy.fd(), static_cast<mode_t>(folderBits(source->info().st_mode, umask_))) != 0 &&
                !fs::keepsNoBits(errno))
                fs::raiseRefusedChmod(errno, copy.path(), "folder");
            unsynced_.insert(relative);
        } else if (S_ISLNK(info->st_mode)) {
            std::vector<char> target(static_cast<size_t>(info->st_size) + 2);  // zeroed: the text read ends in a NUL
            const ssize_t length = ::readlinkat(from.fd(), name.c_str(), target.data(), target.size() - 1);
            if (length < 0) fs::raiseFileError(errno, from.pathOf(name));
            if (::symlinkat(target.data(), to.fd(), name.c_str()) != 0) fs::raiseFileError(errno, to.pathOf(name));
        } else if (S_ISREG(info->st_mode)) {
            copyFileInto(from, name, to, name);
        } else {
            leaveOut(from.pathOf(name), info->st_mode);
        }
    }
}

void FolderCopy::copyFileInto(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                              const std::string& as) {
    struct stat opened {};
    const Descriptor source = from.openToRead(name, &opened);
    if (!source.isOpen()) fs::raiseFileError(errno, from.pathOf(name));
    // What was opened is judged, not what the listing saw.
    if (!S_ISREG(opened.st_mode)) return leaveOut(from.pathOf(name), opened.st_mode);
    const std::string path = to.pathOf(as);
    FaultPoint::raiseAt(Step::Copy, path);
    if (!piece_) piece_ = std::make_unique_for_overwrite<char[]>(kPiece);
    std::optional<AtomicFile> file;
    if (name_.empty()) file.emplace(path, fs::Sync::Durable, AtomicFile::Bits::Given, fs::ownBits(opened.st_mode, umask_));
    else file.emplace(to.fd(), as, path, fs::ownBits(opened.st_mode, umask_));
    file->copyFrom(source.get(), opened.st_size, {piece_.get(), kPiece}, from.pathOf(name));
    if (name_.empty()) file->rename();
    else file->keep();
}

bool FolderCopy::place(const FolderHandle& into, const std::string& name) {
    syncMade(*folder_);
    if (::fchmod(folder_->fd(), static_cast<mode_t>(bits_)) != 0 && !fs::keepsNoBits(errno))
        fs::raiseRefusedChmod(errno, folder_->path(), "folder");
    folder_->syncOrWarn(warnings_);
    folder_.reset();
    if (!staging_.renameToIfFree(name_, into, name, [&] { return FaultPoint::at(Step::Rename, into.pathOf(name)); }))
        return false;
    placed_ = true;
    into.syncOrWarn(warnings_);
    staging_.syncOrWarn(warnings_);
    // Only once the folder is durably gone from the staging folder: a mark left meanwhile marks nothing.
    mark_->remove();
    return true;
}

void FolderCopy::removeTree(const FolderHandle& parent, const std::string& name, bool force) {
    const auto info = parent.entry(name);
    if (!info) return;
    const bool isFolder = S_ISDIR(info->st_mode);
    // Where the file system keeps no bits, the folder is removed as far as what it shows allows.
    if (isFolder && force && (info->st_mode & S_IRWXU) != S_IRWXU &&
        ::fchmodat(parent.fd(), name.c_str(), (info->st_mode | S_IRWXU) & 07777, 0) != 0 && !fs::keepsNoBits(errno))
        fs::raiseFileError(errno, parent.pathOf(name));
    if (const auto folder = isFolder ? FolderHandle::inside(parent, name) : std::nullopt)
        for (const std::string& inner : folder->names()) removeTree(*folder, inner, force);
    parent.remove(name, {}, isFolder);
}

}  // namespace kestrium
