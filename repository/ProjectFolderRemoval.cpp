#include "repository/ProjectFolderRemoval.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FolderCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace kestrium {
namespace {

// Each round waits for whoever holds a lock, so a round is lost only to a command that took one in
// the moment between the letting go and the removal of the emptied folders.
constexpr int kRounds = 20;

struct FolderRefusesLockFile {};

// What stands in the folder `name` of `parent`, in a few of its paths below the project folder.
void collectStanding(const FolderHandle& parent, const std::string& name, const std::string& below,
                     std::vector<std::string>& found) {
    const auto folder = FolderHandle::inside(parent, name);
    if (!folder) return;
    for (const std::string& inner : folder->names()) {
        if (found.size() == 3) return;
        const std::string relative = below.empty() ? inner : below + "/" + inner;
        const auto info = folder->entry(inner);
        if (info && S_ISDIR(info->st_mode))
            collectStanding(*folder, inner, relative, found);
        else
            found.push_back(relative);
    }
}

}  // namespace

ProjectFolderRemoval::ProjectFolderRemoval(std::string folder, std::vector<std::string> guardedFiles)
    : folder_(std::move(folder)), guardedFiles_(std::move(guardedFiles)) {}

void ProjectFolderRemoval::lock() {
    for (const std::string& file : guardedFiles_) {
        if (!file.starts_with(folder_ + "/")) continue;  // no lock file of it stands in the way
        try {
            locks_.push_back(std::make_unique<FileLock>(file, FileLock::kDefaultTimeout, [] { throw FolderRefusesLockFile{}; }));
        } catch (const FolderRefusesLockFile&) {
            continue;
        }
        heldLockFiles_.insert(FileLock::lockFilePath(file).substr(folder_.size() + 1));
    }
}

void ProjectFolderRemoval::letGo() {
    // Let go in the reverse order of taking.
    while (!locks_.empty()) locks_.pop_back();
    heldLockFiles_.clear();
}

void ProjectFolderRemoval::deleteFolder() {
    const FolderHandle directory(fs::parentFolder(folder_));
    const std::string name = fs::fileName(folder_);
    for (int round = 1; round <= kRounds; ++round) {
        const auto info = directory.entry(name);
        if (!info) return;
        // A link in the folder's place is removed as a link: nothing it leads to is the project's.
        if (!S_ISDIR(info->st_mode)) {
            letGo();
            FolderCopy::removeTree(directory, name, true);
            return;
        }
        // Its owner may delete a folder he made read-only, as every folder inside it.
        if ((info->st_mode & S_IRWXU) != S_IRWXU)
            (void)::fchmodat(directory.fd(), name.c_str(), (info->st_mode | S_IRWXU) & 07777, 0);
        if (round > 1) lock();
        if (const auto folder = FolderHandle::inside(directory, name)) clear(*folder, "");
        letGo();
        if (removeEmptied(directory, name)) return;
    }
    std::vector<std::string> standing;
    collectStanding(directory, name, "", standing);
    std::string listed;
    for (const std::string& path : standing) listed += (listed.empty() ? "" : ", ") + path;
    raiseRuntime(RuntimeError::PathFileAccess,
                 folder_ + " (written into again and again while it was being deleted; it holds " + listed + ")");
}

void ProjectFolderRemoval::clear(const FolderHandle& folder, const std::string& below) const {
    for (const std::string& name : folder.names()) {
        const std::string relative = below.empty() ? name : below + "/" + name;
        if (heldLockFiles_.contains(relative)) continue;
        const auto info = folder.entry(name);
        if (!info) continue;
        const auto holdsHeld = [&](const std::string& held) { return held.starts_with(relative + "/"); };
        if (!S_ISDIR(info->st_mode) || std::none_of(heldLockFiles_.begin(), heldLockFiles_.end(), holdsHeld)) {
            FolderCopy::removeTree(folder, name, true);
            continue;
        }
        if (const auto inner = FolderHandle::inside(folder, name)) clear(*inner, relative);
    }
}

bool ProjectFolderRemoval::removeEmptied(const FolderHandle& parent, const std::string& name) {
    const auto info = parent.entry(name);
    if (!info) return true;
    if (!S_ISDIR(info->st_mode)) return false;
    if (const auto folder = FolderHandle::inside(parent, name))
        for (const std::string& inner : folder->names()) removeEmptied(*folder, inner);
    const int error = FolderHandle::retriedWhileBusy(
        [&] { return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno; });
    if (error == 0 || error == ENOENT) return true;
    if (error == ENOTEMPTY || error == EEXIST) return false;
    fs::raiseFileError(error, parent.pathOf(name));
}

}  // namespace kestrium
