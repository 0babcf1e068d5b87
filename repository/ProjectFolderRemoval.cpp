#include "repository/ProjectFolderRemoval.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FolderCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace kestrium {
namespace {

// Each round waits for whoever holds a lock, so a round is lost only to a command that took one in
// the moment between the letting go and the removal of the emptied folders.
constexpr int kRounds = 20;

struct FolderRefusesLockFile {};

constexpr std::string_view kKind = "remove";
// A reading that meets a removal to finish waits this long at most for the list's lock.
constexpr std::chrono::milliseconds kListWait{1000};

// Names in the mark as hexadecimal digits, so that any name is one line.
std::string hex(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) out.append({kDigits[c >> 4], kDigits[c & 15]});
    return out;
}

std::optional<std::string> unhex(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t at = 0; at < digits.size(); at += 2) {
        const int high = value(digits[at]), low = value(digits[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

// What a removal's mark says besides its remover: the project, its folder's name in the directory,
// and the owner of the folder moved.
struct Mark {
    std::string project;
    std::string folder;
    unsigned owner = 0;

    std::string text() const {
        return "project " + hex(project) + "\nfolder " + hex(folder) + "\nowner " + std::to_string(owner) + "\n";
    }
    static std::optional<Mark> parse(std::string_view text) {
        std::string_view values[3];
        constexpr std::string_view kKeys[] = {"project ", "folder ", "owner "};
        for (size_t i = 0; i < 3; ++i) {
            const size_t end = text.find('\n');
            if (end == std::string_view::npos || !text.starts_with(kKeys[i])) return std::nullopt;
            values[i] = text.substr(kKeys[i].size(), end - kKeys[i].size());
            text.remove_prefix(end + 1);
        }
        auto project = unhex(values[0]);
        auto folder = unhex(values[1]);
        const std::string owner(values[2]);
        if (!text.empty() || !project || !folder || owner.empty() || owner.find_first_not_of("0123456789") != std::string::npos ||
            owner.size() > 10 || !fs::isSingleLevelName(*folder))
            return std::nullopt;
        return Mark{std::move(*project), std::move(*folder), static_cast<unsigned>(std::stoul(owner))};
    }
};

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

ProjectFolderRemoval::ProjectFolderRemoval(std::string folder, std::vector<std::string> guardedFiles, std::string project)
    : folder_(std::move(folder)), ownPath_(folder_), project_(std::move(project)), guardedFiles_(std::move(guardedFiles)) {}

ProjectFolderRemoval::~ProjectFolderRemoval() { letGo(); }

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

void ProjectFolderRemoval::moveAside(const std::string& directory) {
    const auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    if (trimmed(fs::absolutePath(fs::parentFolder(ownPath_))) != trimmed(fs::absolutePath(directory))) return;
    directory_.emplace(fs::parentFolder(ownPath_));
    const std::string name = fs::fileName(ownPath_);
    const auto info = directory_->entry(name);
    if (!info) return;
    staging_.emplace(FileBatch::stagingFolder(*directory_));
    // A folder moved into another takes its ".." along, which its owner may change only with his
    // write bit: he may delete a folder he made read-only, and so move it.
    if (S_ISDIR(info->st_mode) && info->st_uid == ::geteuid() && (info->st_mode & S_IRWXU) != S_IRWXU)
        (void)::fchmodat(directory_->fd(), name.c_str(), (info->st_mode | S_IRWXU) & 07777, 0);
    const std::string working = mark_.emplace(*staging_, kKind, Mark{project_, name, info->st_uid}.text()).working();
    bool moved = false;
    // An SMB server refuses to move a folder while another client has a file in it open (a reading of
    // the project's data file); a desktop's client tells that as EACCES. Where the folder's bits let
    // this user write it, the move is tried again within the command's window of passing errors.
    const Deadline::Command command;
    const auto giveUp = Deadline::left() - Deadline::passingWindow();
    for (;;) {
        try {
            moved = directory_->renameToIfFree(name, *staging_, working,
                                               [&] { return FaultPoint::at(Step::Rename, staging_->pathOf(working)); });
            break;
        } catch (const FileError& error) {
            const bool refused = error.systemError() == EACCES || error.systemError() == EPERM;
            const struct stat where = directory_->info();
            const bool sticky = (where.st_mode & S_ISVTX) && where.st_uid != ::geteuid() && info->st_uid != ::geteuid();
            if (refused && !sticky && Deadline::left() > giveUp && ::faccessat(directory_->fd(), ".", W_OK, AT_EACCESS) == 0 &&
                Deadline::pause(std::chrono::milliseconds(50), ownPath_))
                continue;
            unmark();
            fs::raiseFileError(error.systemError(), ownPath_);
        }
    }
    if (!moved) {
        unmark();
        fs::raiseFileError(EEXIST, staging_->pathOf(working));
    }
    moved_ = true;
    rebase(ownPath_, staging_->pathOf(working));
    std::vector<std::string> warnings;
    try {
        // Both ends of the move durable before the list says the project has gone.
        directory_->syncOrWarn(warnings);
        staging_->syncOrWarn(warnings);
    } catch (const ComError&) {
        putBack();
        throw;
    }
    for (std::string& warning : warnings) fs::warn(std::move(warning));
}

void ProjectFolderRemoval::rebase(const std::string& from, const std::string& to) {
    for (std::string& file : guardedFiles_)
        if (file.starts_with(from + "/")) file = to + file.substr(from.size());
    folder_ = to;
}

bool ProjectFolderRemoval::putBack() {
    if (!moved_) return true;
    try {
        if (!staging_->renameToIfFree(mark_->working(), *directory_, fs::fileName(ownPath_))) return false;
    } catch (const ComError&) {
        return false;  // left marked: its maker's next command finishes the removal
    }
    unmark();
    rebase(folder_, ownPath_);
    return true;
}

void ProjectFolderRemoval::unmark() {
    mark_->remove();
    mark_.reset();
    moved_ = false;
}

void ProjectFolderRemoval::deleteFolder() {
    try {
        deleteMoved();
    } catch (const ComError& error) {
        // What stands is the user's to see where he left it, under the folder's own name.
        const std::string moved = folder_;
        letGo();
        if (!moved_ || !putBack()) throw;
        raiseComError(error.number(), error.source(), text::replaceAll(error.description(), moved, ownPath_));
    }
    if (moved_) unmark();
}

namespace {

// Takes the project of `mark` out of the list, where the list names it in its folder and that folder
// is gone: the removal was cut before it wrote the list. False where the list cannot be read.
bool dropFromList(const FolderHandle& directory, const std::string& listFile, const Mark& mark) {
    if (directory.entry(mark.folder)) return true;
    xml::Document list;
    if (!list.loadSaved(listFile)) return false;
    bool dropped = false;
    for (const xml::Element& entry : list.root().children()) {
        if (entry.attributeText("Name") != mark.project || entry.attributeText("Directory") != mark.folder) continue;
        list.root().removeChild(entry);
        dropped = true;
    }
    if (dropped) list.save(listFile);
    return true;
}

// Finishes the removal that `mark` (of `found` in `staging`) tells of, under the list's lock: true
// where its mark may go.
bool finish(const FolderHandle& directory, const FolderHandle& staging, const WorkMark::Found& found, const Mark& mark,
            const std::string& listFile) {
    const std::string& working = found.working;
    const std::string moved = staging.pathOf(working);
    const auto info = staging.entry(working);
    // Something else under the working name was not moved there by the remover: left as it is.
    if (info && info->st_uid != mark.owner) {
        fs::warn("A removal of the project " + mark.project + " was cut short, and " + moved + " is not the folder it "
                 "moved there (it is " + FolderHandle::userName(info->st_uid) + "'s): it is left as it is, and its mark " +
                 staging.pathOf(found.name) + " too.");
        return false;
    }
    if (info) {
        if (!dropFromList(directory, listFile, mark)) {
            fs::warn("A removal of the project " + mark.project + " was cut short, and its list " + listFile +
                     " cannot be read: its folder is left, moved aside, at " + moved + ".");
            return false;
        }
        try {
            FolderCopy::removeTree(staging, working, true);
        } catch (const ComError& error) {
            // What cannot go is the user's to see under the folder's own name, where that is free.
            const bool back = directory.entry(mark.folder) ? false : [&] {
                try {
                    return staging.renameToIfFree(working, directory, mark.folder);
                } catch (const ComError&) {
                    return false;
                }
            }();
            const std::string at = back ? directory.pathOf(mark.folder) : moved;
            fs::warn("A removal of the project " + mark.project + " was cut short and has been finished, but its folder " +
                     at + " stays with what could not be deleted: " +
                     text::replaceAll(error.description(), moved, at) + ".");
            if (!back) return false;
        }
    }
    return true;
}

// The directory's staging folder, where this user may look into it.
std::optional<FolderHandle> stagingOf(const std::string& directoryPath) {
    const auto directory = FolderHandle::ifOpens(directoryPath);
    return directory ? FolderHandle::inside(*directory, std::string(BatchJournal::kStagingFolder)) : std::nullopt;
}

}  // namespace

void ProjectFolderRemoval::finishInterrupted(const std::string& directoryPath, const std::string& listFile) {
    const auto notFinished = [&](const std::string& why) {
        fs::warn("A removal cut short in " + directoryPath + " could not be finished: " + why);
        return false;
    };
    try {
        // A staging folder this user may not look into holds nothing he could finish.
        const auto staging = stagingOf(directoryPath);
        if (!staging) return;
        const FolderHandle directory(directoryPath);
        std::optional<FileLock> listLock;
        const auto lockList = [&](const WorkMark::Found& found) {
            try {
                listLock.emplace(listFile, kListWait, [] { throw FolderRefusesLockFile{}; });
                return true;
            } catch (const FolderRefusesLockFile&) {
                return notFinished("the list " + listFile + " cannot be locked: its folder waits, moved aside, at " +
                                   staging->pathOf(found.working) + ".");
            } catch (const ComError& error) {
                return notFinished(error.description());
            }
        };
        const auto left = WorkMark::sweep(*staging, kKind, [&](const WorkMark::Found& found) {
            const auto mark = Mark::parse(found.body);
            try {
                return mark && finish(directory, *staging, found, *mark, listFile);
            } catch (const ComError& error) {
                return notFinished(error.description());
            }
        }, lockList);
        // Only his own of another machine is said here, at each of his commands: it is his alone to judge.
        for (const WorkMark::Found& found : left)
            if (const auto mark = Mark::parse(found.body); mark && found.isOwn() && !found.maker.isOfThisSystem())
                fs::warn("A removal of the project " + mark->project + " by " + found.maker.describe() +
                         ", which this machine cannot judge, is left as it is: if no program runs there, remove " +
                         staging->pathOf(found.working) + " and " + staging->pathOf(found.name) + ".");
    } catch (const ComError&) {
        // A staging folder that cannot be listed holds nothing this command could finish.
    }
}

void ProjectFolderRemoval::sayInTheWay(const std::string& directoryPath, const std::vector<std::string>& names) {
    try {
        const auto staging = stagingOf(directoryPath);
        if (!staging) return;
        for (const WorkMark::Found& found : WorkMark::find(*staging, kKind)) {
            const auto mark = Mark::parse(found.body);
            const auto named = [&](const std::string& name) {
                return text::iequals(name, mark->project) || name == mark->folder;
            };
            // Only a folder moved aside stands for a removal: a mark alone never took anything away.
            if (found.isOwn() || !mark || std::none_of(names.begin(), names.end(), named) || !staging->entry(found.working))
                continue;
            const std::string who = FolderHandle::userName(found.user);
            const std::string where = " (the folder waits, moved aside, at " + staging->pathOf(found.working) +
                                      ", beside its mark " + found.name + ")";
            const std::string mayRemove = "; " + who + ", or anyone who may change " + staging->path() + ", may remove both";
            std::string said = "A removal of the project " + mark->project + " by " + who;
            if (found.makerIsGone())
                said += " was cut short: his next command finishes it" + where + mayRemove;
            else if (found.maker.isOfThisSystem())
                said += " is left as it is: its " + found.maker.describe() + " still runs" + where +
                        "; once it has ended, his next command finishes it";
            else
                said += " is left as it is: its " + found.maker.describe() + " is of another machine, which this one "
                        "cannot judge" + where + mayRemove + " if no program runs there";
            fs::warn(said + ".");
        }
    } catch (const ComError&) {
        // Nothing that cannot be looked at is said.
    }
}

std::string ProjectFolderRemoval::standing(const std::string& folder) {
    std::vector<std::string> found;
    const auto parent = FolderHandle::ifOpens(fs::parentFolder(folder));
    if (parent) collectStanding(*parent, fs::fileName(folder), "", found);
    std::string listed;
    for (const std::string& path : found) listed += (listed.empty() ? "" : ", ") + path;
    return listed;
}

void ProjectFolderRemoval::deleteMoved() {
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
    raiseRuntime(RuntimeError::PathFileAccess,
                 folder_ + " (written into again and again while it was being deleted; it holds " + standing(folder_) + ")");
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
    const int error = FolderHandle::retriedWhilePassing(
        [&] { return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno; });
    if (error == 0 || error == ENOENT) return true;
    if (error == ENOTEMPTY || error == EEXIST) return false;
    fs::raiseFileError(error, parent.pathOf(name));
}

}  // namespace kestrium
