/*
 * Walks a folder tree level by level, either to copy it or to delete it. The copy hands down the
 * path relative to the top, which Skip is asked about, makes subfolders and links itself and
 * leaves regular files to copyFile. The first failing step raises and ends the walk, so what was
 * already made or removed stays so.
 */
#include "platform/FolderCopy.h"

#include "kestrium/platform/FileSystem.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kestrium {

void FolderCopy::copyTree(const FolderHandle& from, const FolderHandle& to, const Skip& skip) {
    copyLevel(from, to, skip, {});
}

void FolderCopy::copyLevel(const FolderHandle& from, const FolderHandle& to, const Skip& skip, const std::string& below) {
    for (const std::string& name : from.names()) {
        // At the top the path is the plain name; below "a" the name "b" gives "a/b". Skipping a
        // folder leaves out all below it, since it is not entered.
        const std::string relative = below.empty() ? name : below + "/" + name;
        if (skip && skip(relative)) continue;
        const auto info = from.entry(name);
        if (!info) continue;  // gone meanwhile
        if (S_ISDIR(info->st_mode)) {
            const auto source = FolderHandle::inside(from, name);
            // Checked before mkdirat, so that a source that is not to be had leaves no empty
            // folder in the copy.
            if (!source) continue;
            // A name already taken fails here with EEXIST, which is why the target must start
            // empty.
            if (::mkdirat(to.fd(), name.c_str(), 0777) != 0) fs::raiseFileError(errno, to.pathOf(name));
            const auto copy = FolderHandle::inside(to, name);
            if (!copy) fs::raiseFileError(ENOENT, to.pathOf(name));
            copyLevel(*source, *copy, skip, relative);
            copy->sync();
        } else if (S_ISLNK(info->st_mode)) {
            // For a size of 5 the buffer has 7 bytes: readlinkat, which adds no terminator, may
            // fill 6, and the '\0' still fits.
            std::vector<char> target(static_cast<size_t>(info->st_size) + 2);
            const ssize_t length = ::readlinkat(from.fd(), name.c_str(), target.data(), target.size() - 1);
            if (length < 0) fs::raiseFileError(errno, from.pathOf(name));
            target[static_cast<size_t>(length)] = '\0';
            if (::symlinkat(target.data(), to.fd(), name.c_str()) != 0) fs::raiseFileError(errno, to.pathOf(name));
        } else if (S_ISREG(info->st_mode)) {
            copyFile(from, name, to, name);
        }
    }
}

void FolderCopy::copyFile(const FolderHandle& from, const std::string& name, const FolderHandle& to, const std::string& as) {
    // The name may have changed since it was listed: O_NOFOLLOW refuses a link, and O_NONBLOCK
    // keeps a FIFO from waiting for a writer.
    const int source = ::openat(from.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) fs::raiseFileError(errno, from.pathOf(name));
    struct stat opened {};
    try {
        if (::fstat(source, &opened) != 0) fs::raiseFileError(errno, from.pathOf(name));
        // What was opened is judged, not what the listing saw: anything but a file has nothing to copy.
        if (S_ISREG(opened.st_mode)) {
            // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
            AtomicFile file(to.fd(), as, to.pathOf(as), static_cast<unsigned>(opened.st_mode & 07777));
            file.writeFrom(source, UINT64_MAX);
            file.keep();
        }
    } catch (...) {
        ::close(source);
        throw;
    }
    ::close(source);
}

void FolderCopy::removeTree(const FolderHandle& parent, const std::string& name) {
    const auto info = parent.entry(name);
    if (!info) return;
    if (S_ISDIR(info->st_mode)) {
        if (const auto folder = FolderHandle::inside(parent, name)) {
            for (const std::string& inner : folder->names()) removeTree(*folder, inner);
        }
        // Only an empty folder can go, hence the entries first. One already gone is as good as
        // removed.
        if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            fs::raiseFileError(errno, parent.pathOf(name));
        return;
    }
    parent.remove(name);
}

}  // namespace kestrium
