#include "platform/files/PendingFile.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileWriting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace kestrium {
namespace {

// Whether anything has the name (a dangling link too); what cannot be looked at counts as there.
bool standsAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// How long a reading waits for a save that may be between its two renames.
constexpr std::chrono::milliseconds kReadingWait{1000};

// What stands under a name and whose it is, for a sentence: "a folder of nobody's".
std::string whatAndWhose(const struct stat& info) {
    return fs::kindOf(info.st_mode) + " of " + FolderHandle::userName(info.st_uid) + "'s";
}

std::string leftSentence(const std::string& target, const std::string& pending, const std::string& why) {
    return target + " is missing, and " + pending +
           ", where an interrupted save leaves its new content, is not put in its place: " + why + ".";
}

// A file a path layer moved aside (libfuse's ".fuse_hiddenN": an open target renamed over) holds the
// old content, most likely: it is named, and left to the user.
std::string movedAsideNote(const FolderHandle& folder) {
    std::vector<std::string> aside;
    try {
        for (const std::string& name : folder.listing())
            if (name.starts_with(".fuse_hidden")) aside.push_back(folder.pathOf(name));
    } catch (const ComError&) {  // the warning goes without them
    }
    if (aside.empty()) return {};
    return " Its old content may be in " + text::join(aside, ", ") + ", which the file system moved aside and this " +
           "program leaves as it is: remove it once it is no longer wanted.";
}

}  // namespace

std::optional<std::string> PendingFile::targetOf(std::string_view name) {
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
    return std::string(name.substr(0, name.size() - kSuffix.size()));
}

// Judged on what opens there, never on a second look by name: a file swapped in meanwhile is not
// the one judged, and the caller acts only on the very file it holds open (place()).
PendingFile::Judged PendingFile::judge(const FolderHandle& folder, const std::string& name, const FolderHandle& targetFolder) {
    Judged judged;
    judged.fd = folder.openToRead(name, &judged.info);
    int error = judged.fd.isOpen() ? 0 : errno;
    if (error == ENOENT) return judged;
    judged.is = Judged::Is::Others;
    if (error != 0) {
        // A link, or what cannot be opened for reading: told by what stands there.
        judged.fd.close();
        if (::fstatat(folder.fd(), name.c_str(), &judged.info, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
        else if (S_ISLNK(judged.info.st_mode)) error = 0;  // judged below, as what is no file
        if (error == ENOENT) judged.is = Judged::Is::Absent;
        else if (error != 0) judged.why = fs::fileError(error, folder.pathOf(name)).description();
        if (error != 0) return judged;
    }
    const struct stat& info = judged.info;
    if (!S_ISREG(info.st_mode)) judged.why = "it is " + fs::kindOf(info.st_mode) + ", not a file";
    else if (info.st_nlink != 1)
        judged.why = "it has " + std::to_string(info.st_nlink) + " names (a hard link), so it may be another file's too";
    else if (!targetFolder.ownerMayChange(info))
        judged.why = FolderHandle::belongsTo(info);
    else judged.is = Judged::Is::Whole;
    if (judged.is != Judged::Is::Whole) judged.fd.close();
    return judged;
}

bool PendingFile::isSaversOwn(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

bool PendingFile::take(const FolderHandle& folder, const std::string& name, const FolderHandle& targetFolder,
                       const std::string& target, const FolderHandle::Fault& fault) {
    const std::string pending = nameFor(target);
    // Free but for a cut save's leftover: one rename where nothing has the name, as ever.
    if (folder.renameToIfFree(name, folder, pending, fault)) return true;
    if (const auto there = folder.entry(pending); there && !isSaversOwn(*there)) {
        fs::warn(folder.pathOf(pending) + ", the name through which a save of " + targetFolder.pathOf(target) +
                 " puts its new content, is taken by " + whatAndWhose(*there) + ", which this program leaves " +
                 "as it is: the save went on without it, renaming its new file straight over " + target +
                 " (through a share's client that replaces a file in two steps, a save cut between them then leaves " +
                 "the file missing). Once it is no longer wanted, have it removed.");
        return false;
    }
    folder.renameTo(name, folder, pending, fault);
    return true;
}

std::optional<PendingFile::Placed> PendingFile::place(const FolderHandle& folder, const std::string& name,
                                                     const FolderHandle& targetFolder, const std::string& target,
                                                     const FolderHandle::Fault& fault) {
    if (targetFolder.entry(target)) return std::nullopt;
    Judged judged = judge(folder, name, targetFolder);
    if (judged.is == Judged::Is::Absent) return std::nullopt;
    const std::string targetPath = targetFolder.pathOf(target);
    const std::string pendingPath = folder.pathOf(name);
    if (judged.is == Judged::Is::Others) return Placed{false, leftSentence(targetPath, pendingPath, judged.why)};
    judged.fd.close();
    // Only the very file judged takes the target's place, and only while the name is free.
    if (!folder.holds(name, judged.info))
        return Placed{false, leftSentence(targetPath, pendingPath, "it changed while it was looked at")};
    if (!folder.renameToIfFree(name, targetFolder, target, fault)) return std::nullopt;
    return Placed{true, placedSentence(targetFolder, targetPath, pendingPath)};
}

std::string PendingFile::find(const std::string& target) {
    if (target.empty() || standsAt(target)) return target;
    const std::string pending = nameFor(target);
    if (!standsAt(pending)) return target;
    const auto folder = FolderHandle::ifOpens(fs::parentFolder(target));
    if (!folder) return target;
    const std::string name = fs::fileName(target);
    try {
        const FileLock lock(target, kReadingWait);
        const auto placed = place(*folder, nameFor(name), *folder, name, [&] { return FaultPoint::at(Step::FileRename, target); });
        if (!placed) return target;
        std::vector<std::string> warnings;
        if (placed->placed) folder->syncOrWarn(warnings, true);
        for (const std::string& warning : warnings) fs::warn(warning);
        fs::warn(placed->sentence);
        return target;
    } catch (const ComError&) {
        // The lock stays held, or this user may not take it: the pending file is read as it is.
    }
    if (standsAt(target)) return target;
    Judged judged = judge(*folder, nameFor(name), *folder);
    if (judged.is == Judged::Is::Absent) return target;
    if (judged.is == Judged::Is::Others) {
        fs::warn(leftSentence(target, pending, judged.why));
        return target;
    }
    fs::warn(readSentence(target, pending));
    return pending;
}

std::string PendingFile::placedSentence(const FolderHandle& targetFolder, const std::string& target, const std::string& pending) {
    return target + " was missing, and the new content an interrupted change left for it, " + pending +
           ", was put in its place." + movedAsideNote(targetFolder);
}

std::string PendingFile::readSentence(const std::string& target, const std::string& pending) {
    return target + " is missing, and the new content an interrupted change left for it waits in " + pending +
           ", which was read in its place: the next command of someone who may write the folder puts it there.";
}

}  // namespace kestrium
