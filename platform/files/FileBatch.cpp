#include "platform/files/FileBatch.h"
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FileWriting.h"
#include "platform/files/FolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace kestrium {
namespace {

using Plan = BatchJournal::Plan;

// The hook's answer for each attempt of a rename or removal (FolderHandle retries one that the
// file system refuses as busy): `first`, where given, is the answer for the first attempt, asked
// before the files were judged so that a test may act then; every further attempt asks anew.
FolderHandle::Fault faultOf(Step step, std::string path, std::optional<int> first = std::nullopt) {
    return [step, path = std::move(path), first]() mutable {
        return first ? std::exchange(first, std::nullopt).value() : FaultPoint::at(step, path);
    };
}

// The hook's answer for a step that comes before the files are judged: raised unless it is one
// that the step's retries take (EBUSY).
int askedFirst(Step step, const std::string& path) {
    const int error = FaultPoint::at(step, path);
    if (error != 0 && error != EBUSY) fs::raiseFileError(error, path);
    return error;
}

const std::string kStaging(BatchJournal::kStagingFolder);
const std::string kJournal(BatchJournal::kName);

// One warning of a kind for a change, however many of its steps it concerns.
void warnOnce(std::vector<std::string>& warnings, std::string warning) {
    const std::string_view kind = std::string_view(warning).substr(0, warning.find(':'));
    if (std::none_of(warnings.begin(), warnings.end(), [&](const std::string& said) { return said.starts_with(kind); }))
        warnings.push_back(std::move(warning));
}

std::string mayNotSurvive(int error, const std::string& path) {
    try {
        fs::raiseFileError(error, path);
    } catch (const ComError& described) {
        return "The change may not survive a power cut: " + described.description();
    }
    return {};
}

// Makes a folder's entries durable. A file system that offers no such sync counts as synced, with
// the warning; any other failure raises.
void syncFolder(const FolderHandle& folder, std::vector<std::string>& warnings) {
    int error = FaultPoint::at(Step::Sync, folder.path());
    if (error == 0 && !folder.sync()) error = errno;
    if (error == 0) return;
    if (!FolderHandle::syncNotOffered(error)) fs::raiseFileError(error, folder.path());
    warnOnce(warnings, mayNotSurvive(error, folder.path()));
}

std::string belongsTo(const struct stat& info) {
    return "it belongs to " + FolderHandle::userName(info.st_uid) + ", who may not change the files of this folder himself";
}

// ---- What stands under a name, known by what it holds ----

class Held {
public:
    Held() = default;
    Held(Held&& other) noexcept : info(other.info), fd_(std::exchange(other.fd_, -1)), sum_(std::move(other.sum_)) {}
    Held& operator=(Held&& other) noexcept {
        if (this != &other) {
            close();
            info = other.info;
            fd_ = std::exchange(other.fd_, -1);
            sum_ = std::move(other.sum_);
        }
        return *this;
    }
    ~Held() { close(); }

    // What stands under `name` in `folder`, never followed when a link: nothing when nothing does.
    // A file is held open, so that what it held can be read whatever happens to its name.
    static std::optional<Held> at(const FolderHandle& folder, const std::string& name) {
        Held held;
        held.fd_ = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const int openError = held.fd_ >= 0 ? 0 : errno;
        if (held.fd_ >= 0) {
            if (::fstat(held.fd_, &held.info) != 0) fs::raiseFileError(errno, folder.pathOf(name));
            if (S_ISREG(held.info.st_mode)) return held;
            held.close();
        } else if (errno == ENOENT) {
            return std::nullopt;
        }
        // A link, or what cannot be opened for reading: judged by what stands there.
        const auto info = folder.entry(name);
        if (!info) return std::nullopt;
        held.info = *info;
        if (S_ISLNK(info->st_mode)) {
            std::string target(static_cast<size_t>(info->st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(folder.fd(), name.c_str(), target.data(), target.size());
            if (length < 0) fs::raiseFileError(errno, folder.pathOf(name));
            target.resize(static_cast<size_t>(length));
            held.sum_ = ContentSum::of("link " + target);
        } else if (S_ISREG(info->st_mode)) {
            // A file that could not be opened is told by why (refused, an I/O error, no descriptor
            // left); one put under the name since the open found something else, as refused.
            fs::raiseFileError(openError != 0 ? openError : EACCES, folder.pathOf(name));
        }
        return held;
    }

    bool isFile() const { return S_ISREG(info.st_mode); }
    int fd() const { return fd_; }
    // What it holds: a file's bytes, a link's target.
    const ContentSum& sum(const std::string& path) {
        if (!sum_) {
            const auto read = fd_ >= 0 ? ContentSum::ofFile(fd_) : std::optional<ContentSum>(ContentSum());
            if (!read) fs::raiseFileError(errno, path);
            sum_ = *read;
        }
        return *sum_;
    }
    // Whether `name` in `folder` still holds this: the same file, as the name and the open
    // descriptor tell at this instant, or, where a file system hands out new numbers, the same
    // bytes.
    bool standsAt(const FolderHandle& folder, const std::string& name) {
        const auto now = folder.entry(name);
        return now && standsAt(folder, name, *now);
    }
    // The same, with what stands under the name now.
    bool standsAt(const FolderHandle& folder, const std::string& name, const struct stat& now) {
        if ((now.st_mode & S_IFMT) != (info.st_mode & S_IFMT)) return false;
        if (fd_ >= 0 && FolderHandle::isSameFile(now, info)) return true;
        auto again = at(folder, name);
        return again && again->sum(folder.pathOf(name)) == sum(folder.pathOf(name));
    }

    // Lets the file go once it has been judged: no name is ever replaced or removed while the
    // batch holds its file open, which a file system may refuse (EBUSY) or carry out by moving the
    // open file aside first. What it held (sum) stays known where it was read.
    void close() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    struct stat info {};

private:
    int fd_ = -1;
    std::optional<ContentSum> sum_;
};

// ---- The staging folder ----

// Whether a folder another user left can go: only when empty, and only where this user may remove
// it from its folder (rmdir says both).
bool removeIfEmpty(const FolderHandle& folder, const std::string& name) {
    return ::unlinkat(folder.fd(), name.c_str(), AT_REMOVEDIR) == 0;
}

// The staging folder where it is another user's: what stands there.
std::optional<struct stat> othersStaging(const FolderHandle& folder) {
    const auto info = folder.entry(kStaging);
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid == ::geteuid()) return std::nullopt;
    return info;
}

// The staging folder as another user left it, who could not have changed the style folder himself:
// what stands there; nothing where it is the user's to use, or missing. Judged by what stands under
// the name, so that one this user may not even open is named with its owner.
std::optional<struct stat> foreignStaging(const FolderHandle& folder, const std::function<const struct stat&()>& folderInfo) {
    const auto info = othersStaging(folder);
    if (!info || FolderHandle::ownerMayChange(folderInfo(), *info)) return std::nullopt;
    return info;
}

// Whether this user may not look into the folder `name` in `folder` (a descriptor, or AT_FDCWD
// with a path).
bool closedToThisUser(int folder, const std::string& name) {
    return ::faccessat(folder, name.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Another user's staging folder that a change cannot use (`why` says why), named with its owner and
// the way on.
std::string namedStaging(const std::string& path, const struct stat& info, const std::string& why) {
    return path + " (" + why + "; nothing was changed. It is the folder in which this program prepares its changes: once nothing of " +
           FolderHandle::userName(info.st_uid) + "'s is left in it, remove it, and the next change makes it anew)";
}

// The same for one this user may not look into, so that whether a change of its owner's waits in it
// cannot be told: `foreign` where its owner could not have changed the style folder himself.
std::string closedStaging(const std::string& path, const struct stat& info, bool foreign) {
    const std::string whose = foreign ? belongsTo(info) : "it belongs to " + FolderHandle::userName(info.st_uid);
    return namedStaging(path, info, whose + ", and it is closed to others, so whether a change of his waits in it cannot be told");
}

// Another user's staging folder that stands where it is (its owner may change the folder himself;
// one of anyone else's has gone or been named before) serves this user's change only where he may
// look into it and write in it; otherwise it is named before anything is prepared, with its owner
// and the way on.
void refuseUnusableStaging(const FolderHandle& folder) {
    const auto info = othersStaging(folder);
    if (!info) return;
    const std::string path = folder.pathOf(kStaging);
    if (closedToThisUser(folder.fd(), kStaging))
        raiseRuntime(RuntimeError::PathFileAccess, closedStaging(path, *info, !folder.ownerMayChange(*info)));
    if (::faccessat(folder.fd(), kStaging.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES)
        raiseRuntime(RuntimeError::PathFileAccess,
                     namedStaging(path, *info, "it belongs to " + FolderHandle::userName(info->st_uid) + ", and this user may not write in it"));
}

// The staging folder, made when missing with the style folder's permission bits (sticky included)
// and group, and the folder's owner (where root makes it), so that whoever may change the style
// folder may use it as well. `made` tells whether it was made now: its name is durable in the
// style folder only once that folder is synced. One that another user left, who could not have
// changed the folder himself, is replaced where it is empty and may go; otherwise refused, named
// with its owner and the way on.
FolderHandle openStaging(const FolderHandle& folder, const struct stat& folderInfo, bool& made) {
    made = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto info = foreignStaging(folder, [&]() -> const struct stat& { return folderInfo; })) {
            if (attempt == 0 && removeIfEmpty(folder, kStaging)) continue;
            raiseRuntime(RuntimeError::PathFileAccess, namedStaging(folder.pathOf(kStaging), *info, belongsTo(*info)));
        }
        refuseUnusableStaging(folder);
        if (auto staging = FolderHandle::inside(folder, kStaging)) return std::move(*staging);
        if (::mkdirat(folder.fd(), kStaging.c_str(), 0700) != 0 && errno != EEXIST)
            fs::raiseFileError(errno, folder.pathOf(kStaging));
        auto staging = FolderHandle::inside(folder, kStaging);
        if (!staging) fs::raiseFileError(ENOENT, folder.pathOf(kStaging));
        const struct stat info = staging->info();
        if (info.st_uid == ::geteuid()) {
            made = true;
            // Root works for the folder's owner: the folder is his, not root's.
            if (::geteuid() == 0 && info.st_uid != folderInfo.st_uid)
                (void)::fchown(staging->fd(), folderInfo.st_uid, folderInfo.st_gid);
            // The group first: a change of group may clear the set-group bit the mode then sets.
            else if (info.st_gid != folderInfo.st_gid)
                (void)::fchown(staging->fd(), static_cast<uid_t>(-1), folderInfo.st_gid);
            if (::fchmod(staging->fd(), folderInfo.st_mode & 07777) != 0) fs::raiseFileError(errno, staging->path());
        }
        return std::move(*staging);
    }
    fs::raiseFileError(EEXIST, folder.pathOf(kStaging));
}

// Removes from the staging folder what a batch that died left: names of the staged form only, and
// only files. Whatever else stands there is no batch's, and stays. What cannot go is said; the next
// batch tries again.
void sweep(const FolderHandle& staging, const std::vector<std::string>& listing, std::vector<std::string>& warnings) {
    for (const std::string& name : listing) {
        if (!BatchJournal::stagedId(name)) continue;
        try {
            if (const auto info = staging.entry(name); !info || S_ISDIR(info->st_mode)) continue;
            staging.remove(name, faultOf(Step::Remove, staging.pathOf(name)));
        } catch (const ComError& error) {
            warnings.push_back("A working file could not be removed: " + error.description());
        }
    }
}

// Whether the staged files of a torn journal show that its renames began: they go in order, so a
// batch whose first staged file is gone while a later one stands had begun to put files in place.
// What remains is named in `remaining`.
bool renamesBegan(const std::vector<std::string>& listing, const std::string& id, std::string& remaining) {
    std::map<std::string, std::set<size_t>> numbers;
    for (const std::string& name : listing)
        if (const auto found = BatchJournal::stagedId(name); found && (id.empty() || *found == id))
            numbers[std::string(*found)].insert(std::stoul(name.substr(found->size() + 1)));
    for (const auto& [batch, present] : numbers) {
        if (present.count(0) != 0) continue;
        for (const size_t number : present) remaining += (remaining.empty() ? "" : ", ") + BatchJournal::stagedName(batch, number);
        return true;
    }
    return false;
}

// What a batch plans for one new content: the entry it comes from, its permission bits, and what
// stood under its name.
struct Staged {
    size_t entry = 0;
    std::optional<unsigned> mode;
    std::optional<Held> old;
};
// A file to go, and what it was when planned.
struct Planned {
    std::string name;
    Held held;
};

// The folders a batch acts in, opened once for the whole command.
struct Folders {
    const FolderHandle& folder;
    const FolderHandle& staging;
    const struct stat& folderInfo;
};

std::string changedMeanwhile(const std::string& target) {
    return target + " was changed by someone else while the style's change was under way; it is kept, and the "
                    "change's new content for it was not put in its place.";
}

void removeJournal(const FolderHandle& staging) { staging.remove(kJournal, faultOf(Step::Remove, staging.pathOf(kJournal))); }

// A journal of the version that kept it beside the style's files, as "<style>.journal".
bool earlierJournalWaits(const FolderHandle& folder, const std::string& name, FileBatch::Recovery& found) {
    const auto held = Held::at(folder, name);
    if (!held || !held->isFile()) return false;
    char heading[BatchJournal::kHeadingBytes];
    const ssize_t got = ::pread(held->fd(), heading, sizeof heading, 0);
    if (got <= 0 || !BatchJournal::isEarlierVersions(std::string_view(heading, static_cast<size_t>(got)))) return false;
    found.state = FileBatch::Recovery::State::Unusable;
    found.journal = folder.pathOf(name);
    found.reason = BatchJournal::kEarlierVersionsReason;
    return true;
}

// Puts the checked staged file, open as `checked`, in the place of `name`: by its own name while
// that still leads to the file checked, else by a copy of what was checked, made now under a name
// of this batch's own, so that a file put under the staged name after the check is never placed.
// The name is judged while the file is held, and the file let go before the rename: in the
// program's own staging folder, under the style's lock, nothing of the program's takes the name
// between.
bool place(const Folders& at, Held& checked, const std::string& staged, unsigned mode, const std::string& name,
           bool replace, const FolderHandle::Fault& fault) {
    std::string from = staged;
    bool copied = false;
    if (const auto there = at.staging.entry(staged); !there || !FolderHandle::isSameFile(*there, checked.info)) {
        from = BatchJournal::stagedName(BatchJournal::newId(), 0);
        AtomicFile copy(at.staging.fd(), from, at.folder.pathOf(name), mode);
        copy.writeFrom(checked.fd(), UINT64_MAX);
        copy.keep();
        copied = true;
    }
    checked.close();
    if (replace) {
        at.staging.renameTo(from, at.folder, name, fault);
        return true;
    }
    const bool placed = at.staging.renameToIfFree(from, at.folder, name, fault);
    if (!placed && copied) at.staging.remove(from);
    return placed;
}

// Carries a whole journal, written by user `writer`, forward after a kill: each staged file, opened
// once and judged (a regular file, of a user who could have made the change himself, holding what
// the journal says), takes its target's place where the target still holds what it held when the
// batch began; a target that holds anything else is kept and named. The files that go, go while
// they hold what they held. Unusable, with the reason in `found`, for a staged file of a user who
// could not have made the change.
enum class Carried { Forward, NeverCommitted, Unusable };
Carried carryForward(const Folders& at, const Plan& plan, uid_t writer, FileBatch::Recovery& found) {
    const auto holdsStaged = [&](Held& file, const BatchJournal::Put& put, const std::string& path) {
        return file.isFile() && file.info.st_uid == writer && (file.info.st_mode & 07777) == put.mode &&
               file.sum(path) == put.staged;
    };
    std::vector<std::optional<Held>> stagedFiles;
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const std::string staged = BatchJournal::stagedName(plan.id, i);
        auto held = Held::at(at.staging, staged);
        if (held && !FolderHandle::ownerMayChange(at.folderInfo, held->info)) {
            found.reason = "its file " + at.staging.pathOf(staged) + ": " + belongsTo(held->info);
            return Carried::Unusable;
        }
        stagedFiles.push_back(std::move(held));
    }
    // A staged name lost while the journal's was kept, its target as it was (a power cut where the
    // file system syncs no folder), is a batch that never committed, so long as no target has taken
    // its new content yet.
    bool lost = false;
    bool begun = false;
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        if (stagedFiles[i]) continue;
        const BatchJournal::Put& put = plan.puts[i];
        const std::string target = at.folder.pathOf(put.name);
        auto now = Held::at(at.folder, put.name);
        if (now && holdsStaged(*now, put, target))
            begun = true;
        else if (put.old ? now && now->sum(target) == *put.old : !now)
            lost = true;
    }
    if (lost && !begun) return Carried::NeverCommitted;
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const BatchJournal::Put& put = plan.puts[i];
        const std::string staged = BatchJournal::stagedName(plan.id, i);
        const std::string target = at.folder.pathOf(put.name);
        auto now = Held::at(at.folder, put.name);
        auto& stagedFile = stagedFiles[i];
        if (!stagedFile) {
            // Renamed already, or gone: in place only where the target holds the staged content
            // in a file of the writer's own with the staged bits.
            if (!now || !holdsStaged(*now, put, target))
                found.left.push_back(target + " does not hold the new content of the interrupted change, whose working " +
                                     "file " + at.staging.pathOf(staged) + " is gone; it is kept as it is.");
            continue;
        }
        if (!stagedFile->isFile() || stagedFile->sum(at.staging.pathOf(staged)) != put.staged) {
            found.left.push_back(at.staging.pathOf(staged) + " is not the file the change staged; " + target +
                                 " is kept as it is.");
            continue;
        }
        if (now && !(put.old && now->sum(target) == *put.old)) {
            // In place already (its staged name goes with the sweep), or changed by someone else.
            if (!holdsStaged(*now, put, target)) found.left.push_back(changedMeanwhile(target));
            continue;
        }
        const bool replace = now.has_value();
        now.reset();
        const int first = askedFirst(Step::Rename, target);
        if (!place(at, *stagedFile, staged, put.mode, put.name, replace, faultOf(Step::Rename, target, first)))
            found.left.push_back(changedMeanwhile(target));
    }
    for (const BatchJournal::Remove& remove : plan.removes) {
        const std::string path = at.folder.pathOf(remove.name);
        if (auto now = Held::at(at.folder, remove.name); !now || now->sum(path) != remove.old) continue;
        at.folder.remove(remove.name, faultOf(Step::Remove, path));
    }
    syncFolder(at.folder, found.left);
    syncFolder(at.staging, found.left);
    return Carried::Forward;
}

// In the committing process: each staged file takes its target's place where the target still
// holds what it held when the batch was planned (a new file only where nothing has the name), and
// what goes, goes while it is what was planned to go. What someone changed meanwhile is said.
void putInPlace(const Folders& at, const Plan& plan, std::vector<Staged>& staged, std::vector<Planned>& removes,
                std::vector<std::string>& left) {
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const std::string& name = plan.puts[i].name;
        const std::string path = at.folder.pathOf(name);
        const std::string stagedName = BatchJournal::stagedName(plan.id, i);
        auto& old = staged[i].old;
        const auto now = old ? at.folder.entry(name) : std::nullopt;
        // Judged by what it holds: the old file was let go when the batch was planned.
        const bool stands = now && old->standsAt(at.folder, name, *now);
        const int first = askedFirst(Step::Rename, path);
        bool placed = false;
        if (!now)
            placed = at.staging.renameToIfFree(stagedName, at.folder, name, faultOf(Step::Rename, path, first));
        else if ((placed = stands))
            at.staging.renameTo(stagedName, at.folder, name, faultOf(Step::Rename, path, first));
        if (!placed) left.push_back(changedMeanwhile(path));
    }
    for (Planned& remove : removes) {
        if (!remove.held.standsAt(at.folder, remove.name)) continue;
        at.folder.remove(remove.name, faultOf(Step::Remove, at.folder.pathOf(remove.name)));
    }
}

// Writes the journal and syncs it. A failure takes the journal away again, so that the batch is
// known as never committed.
void writeJournal(const FolderHandle& staging, const Plan& plan) {
    const std::string path = staging.pathOf(kJournal);
    FaultPoint::raiseAt(Step::Journal, path);
    const int fd = ::openat(staging.fd(), kJournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fs::raiseFileError(errno, path);
    int error = fs::writeAll(fd, BatchJournal::text(plan)) ? 0 : errno;
    if (error == 0) error = FaultPoint::at(Step::Sync, path);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0) return;
    ::unlinkat(staging.fd(), kJournal.c_str(), 0);
    fs::raiseFileError(error, path);
}

[[noreturn]] void raiseUnusable(const FileBatch::Recovery& found) {
    raiseRuntime(RuntimeError::PathFileAccess,
                 found.journal + " (the journal of an interrupted change cannot be acted on: " + found.reason +
                     "; nothing was changed. Once the folder's files are checked, remove the journal)");
}

}  // namespace

// ---- The batch ----


FolderHandle FileBatch::stagingFolder(const FolderHandle& folder) {
    bool made = false;
    FolderHandle staging = openStaging(folder, folder.info(), made);
    std::vector<std::string> warnings;
    if (made) syncFolder(folder, warnings);
    return staging;
}

void FileBatch::syncFolder(const FolderHandle& folder, std::vector<std::string>& warnings) {
    kestrium::syncFolder(folder, warnings);
}

FileBatch::FileBatch(std::optional<BatchNames> names) : names_(std::move(names)) {}
FileBatch::~FileBatch() = default;

FileBatch::Entry& FileBatch::entryFor(const std::string& target) {
    for (Entry& entry : entries_)
        if (entry.target == target) return entry;
    Entry& entry = entries_.emplace_back();
    entry.target = target;
    return entry;
}

void FileBatch::replace(const std::string& target, std::string bytes, AtomicFile::Bits bits, unsigned given) {
    Entry& entry = entryFor(target);
    entry.action = Action::Replace;
    entry.bytes = std::move(bytes);
    entry.bits = bits;
    entry.given = given;
}

void FileBatch::remove(const std::string& target) {
    Entry& entry = entryFor(target);
    entry.action = Action::Remove;
    entry.bytes.reset();
}

void FileBatch::commitFile(const std::string& target, Writer write) {
    Entry& entry = entryFor(target);
    entry.action = Action::Commit;
    entry.bits = AtomicFile::Bits::FromOld;
    entry.write = std::move(write);
}

void FileBatch::add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode) {
    Entry& entry = entryFor(target);
    entry.action = Action::Add;
    entry.write = std::move(write);
    entry.sameAs = std::move(sameAs);
    entry.bits = AtomicFile::Bits::Given;
    entry.given = mode;
}

std::string FileBatch::journalPath(const BatchNames& names) {
    return fs::join(fs::join(names.folder, kStaging), kJournal);
}

bool FileBatch::hasJournal(const BatchNames& names, std::string* closed) {
    struct stat info {};
    const std::string journal = journalPath(names);
    if (::lstat(journal.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    if (errno != EACCES) fs::raiseFileError(errno, journal);
    // A staging folder this user may not look into may hold one: the settling tells. One of another
    // user's is named for what it is, whether or not a journal waits in it.
    const std::string staging = fs::join(names.folder, kStaging);
    struct stat folder {};
    if (closed && ::lstat(staging.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid != ::geteuid() &&
        closedToThisUser(AT_FDCWD, staging) && ::stat(names.folder.c_str(), &folder) == 0)
        *closed = closedStaging(staging, info, !FolderHandle::ownerMayChange(folder, info));
    return true;
}

FileBatch::Recovery FileBatch::recover(const BatchNames& names) { return FileBatch(names).settle(); }

const struct stat& FileBatch::folderInfo() {
    if (!folderInfo_) folderInfo_ = folder_->info();
    return *folderInfo_;
}

FileBatch::Recovery FileBatch::settle() {
    Recovery found;
    if (!names_) return found;
    found.journal = journalPath(*names_);
    folder_.emplace(names_->folder);
    settled_ = true;
    if (!names_->earlierJournal.empty() && earlierJournalWaits(*folder_, names_->earlierJournal, found)) return found;
    staging_.reset();
    folderInfo_.reset();
    // Whoever left the journal or the staging folder must have been able to make the change himself;
    // nothing in a staging folder of anyone else's is touched (a change replaces it only where it is
    // empty).
    if (const auto others = othersStaging(*folder_)) {
        const std::string path = folder_->pathOf(kStaging);
        if (FolderHandle::ownerMayChange(folderInfo(), *others)) {
            // His, who may change the folder himself: used where this user may look into it, and
            // otherwise never touched, and named.
            if (closedToThisUser(folder_->fd(), kStaging))
                raiseRuntime(RuntimeError::PathFileAccess, closedStaging(path, *others, false));
        } else {
            // Where no journal is there, the change replaces the folder if it is empty; one that
            // this user cannot even look into goes now if it is empty, and is named otherwise.
            struct stat journal {};
            const bool seen = ::fstatat(folder_->fd(), (kStaging + "/" + kJournal).c_str(), &journal, AT_SYMLINK_NOFOLLOW) == 0;
            const int error = seen ? 0 : errno;
            if (error == ENOENT || (!seen && removeIfEmpty(*folder_, kStaging))) return found;
            if (error == EACCES) raiseRuntime(RuntimeError::PathFileAccess, closedStaging(path, *others, true));
            found.state = Recovery::State::Unusable;
            found.reason = "its folder " + path + ": " + belongsTo(*others);
            return found;
        }
    }
    if (auto staging = FolderHandle::inside(*folder_, kStaging)) staging_.emplace(std::move(*staging));
    if (!staging_) return found;
    const BatchJournal::Reading reading = BatchJournal::read(*staging_, *names_);
    const std::vector<std::string> listing = staging_->names();
    if (reading.state == BatchJournal::Reading::State::None) {
        // Staged files with no journal are a batch's that never committed.
        sweep(*staging_, listing, found.left);
        return found;
    }
    found.state = Recovery::State::Unusable;
    // Judged on the file that was read or, where none could be opened (a journal its writer alone
    // may read), on what stands under its name: whose it is comes before why it cannot be read.
    struct stat journal = reading.info;
    if (journal.st_nlink == 0)
        if (const auto there = staging_->entry(kJournal)) journal = *there;
    if (journal.st_nlink > 0 && !FolderHandle::ownerMayChange(folderInfo(), journal)) {
        found.reason = belongsTo(journal);
        return found;
    }
    if (reading.state == BatchJournal::Reading::State::Unusable) {
        found.reason = reading.reason;
        return found;
    }
    if (reading.state == BatchJournal::Reading::State::Torn) {
        // A journal torn while it was written never committed, and its staged files all stand. One
        // cut short after its renames began is no such thing: the folder holds a mix that only the
        // user can judge.
        if (std::string remaining; renamesBegan(listing, reading.id, remaining)) {
            found.reason = "it is cut short, though its change had begun to put files in place (its working files " +
                           remaining + " remain, and those before them are gone)";
            return found;
        }
    } else if (carryForward({*folder_, *staging_, folderInfo()}, reading.plan, journal.st_uid, found) == Carried::Unusable) {
        return found;
    }
    removeJournal(*staging_);
    sweep(*staging_, staging_->names(), found.left);
    found.state = Recovery::State::Settled;
    return found;
}

void FileBatch::commit() {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    warnings_.clear();
    if (names_) {
        const Recovery settled = settled_ ? Recovery() : settle();
        if (settled.state == Recovery::State::Unusable) raiseUnusable(settled);
        warnings_ = settled.left;
        settled_ = false;
    }
    if (entries.empty()) return;

    // One folder holds every target: a journal speaks only of names in its own folder.
    const std::string folderPath = names_ ? names_->folder : fs::parentFolder(entries.front().target);
    for (const Entry& entry : entries) {
        if (fs::parentFolder(entry.target) == folderPath) continue;
        if (!names_ && !fs::folderExists(fs::parentFolder(entry.target))) fs::raiseFileError(ENOENT, entry.target);
        raiseRuntime(RuntimeError::PathFileAccess, entry.target + " (not in the folder " + folderPath + ")");
    }
    if (!folder_) folder_.emplace(folderPath, entries.front().target);
    const FolderHandle& folder = *folder_;

    // What stands under each name now, and the other spellings that are to go with it, found from
    // one listing of the folder (taken only where a spelling can matter). Anything but a file in
    // the way is refused before anything is made.
    const bool spellingsMatter = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.action == Action::Replace || entry.action == Action::Remove;
    });
    const std::vector<std::string> listing = spellingsMatter ? folder.names() : std::vector<std::string>();
    const auto listed = [&](const std::string& name) { return std::binary_search(listing.begin(), listing.end(), name); };
    const auto named = [&](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return fs::fileName(e.target) == name; });
    };
    const uid_t me = ::geteuid();
    Plan plan;
    std::vector<Staged> staged;
    std::vector<Planned> removes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const std::string name = fs::fileName(entry.target);
        auto old = Held::at(folder, name);
        if (old && !old->isFile() && !S_ISLNK(old->info.st_mode)) fs::raiseNotAFile(entry.target, fs::kindOf(old->info.st_mode));
        const bool oldFile = old && old->isFile();
        if (entry.action == Action::Add && old) {
            // An added file that is there already is kept when it holds the same content; another
            // file under the name is never replaced, and the batch is refused before anything is made.
            if (!(oldFile && entry.sameAs(old->fd())))
                raiseRuntime(RuntimeError::FileAlreadyExists,
                             entry.target + " (another file has the name; it is kept, and nothing was changed)");
            continue;
        }
        std::optional<unsigned> mode;
        if (entry.action != Action::Remove) {
            const unsigned oldMode = oldFile ? static_cast<unsigned>(old->info.st_mode & 07777) : 0;
            if (oldFile && (entry.bits == AtomicFile::Bits::FromOld || entry.bits == AtomicFile::Bits::Given) &&
                (oldMode & S_IWUSR) == 0)
                raiseRuntime(RuntimeError::PermissionDenied, entry.target);
            if (entry.bits == AtomicFile::Bits::Given || (entry.bits == AtomicFile::Bits::Kept && entry.given != 0))
                mode = entry.given & 07777;
            // The bits of a file of the user's own go on; another user's file passes on only what
            // the user's own rules allow.
            if (oldFile && (entry.bits == AtomicFile::Bits::Kept || !mode) && entry.bits != AtomicFile::Bits::Fresh)
                mode = fs::bitsPassedOn(old->info, true, me);
        }
        // Other spellings of an export's names go with them, where the folder tells names apart by
        // letter case: in one that does not, a name found though no entry is listed under it is
        // that very spelling, and there is none other to remove.
        const bool caseBlind = old && !listed(name);
        for (const std::string& other : listing) {
            if (caseBlind || entry.action == Action::Commit || entry.action == Action::Add || other == name ||
                !text::iequals(other, name) || named(other))
                continue;
            auto spelling = Held::at(folder, other);
            if (!spelling || !spelling->isFile()) continue;
            // Another name of the very file (a hard link), as the two names tell at this instant.
            if (old && FolderHandle::isSameFile(spelling->info, old->info)) continue;
            if (!old && entry.bits == AtomicFile::Bits::Kept) mode = fs::bitsPassedOn(spelling->info, false, me);
            removes.push_back({other, std::move(*spelling)});
        }
        if (entry.action == Action::Remove) {
            if (old) removes.push_back({name, std::move(*old)});
            continue;
        }
        plan.puts.push_back({name, {}, 0, std::nullopt});
        staged.push_back({i, mode, std::move(old)});
    }
    // Another spelling goes after the targets are in place; the targets that go, with them.
    std::stable_partition(removes.begin(), removes.end(), [&](const Planned& remove) { return !named(remove.name); });
    if (plan.puts.empty() && removes.empty()) return;

    if (!names_) {
        // Outside a style folder each file is replaced on its own.
        for (Staged& one : staged) {
            const Entry& entry = entries[one.entry];
            one.old.reset();
            AtomicFile file(entry.target, fs::Sync::Durable, one.mode ? AtomicFile::Bits::Kept : AtomicFile::Bits::Fresh,
                            one.mode.value_or(0));
            if (entry.bytes) file.write(*entry.bytes);
            if (entry.write) entry.write(file);
            file.commit();
        }
        for (Planned& remove : removes) {
            if (!remove.held.standsAt(folder, remove.name)) continue;
            remove.held.close();
            folder.remove(remove.name);
        }
        syncFolder(folder, warnings_);
        return;
    }

    // What each old file holds, read now, before anything is made: the journal says it, and every
    // later judgement of the file rests on it. The file is let go at once, long before its name is
    // replaced: a share's path layer learns of a close only a moment after it, and moves aside a
    // file it still believes open when a rename replaces it.
    const bool journaled = plan.puts.size() + removes.size() > 1;
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!staged[i].old) continue;
        const ContentSum& old = staged[i].old->sum(folder.pathOf(plan.puts[i].name));
        if (journaled) plan.puts[i].old = old;
        staged[i].old->close();
    }
    for (Planned& remove : removes) {
        const ContentSum& old = remove.held.sum(folder.pathOf(remove.name));
        plan.removes.push_back({remove.name, journaled ? old : ContentSum()});
        remove.held.close();
    }
    // A batch never names what the folder's owner does not allow: its journal could never be
    // acted on.
    plan.id = BatchJournal::newId();
    if (const auto planned = BatchJournal::parse(BatchJournal::text(plan), *names_);
        planned.state != BatchJournal::Reading::State::Read)
        raiseRuntime(RuntimeError::PathFileAccess, journalPath(*names_) + " (" + planned.reason + ")");

    // The settling above emptied the staging folder of what earlier batches left.
    bool madeStaging = false;
    if (!staging_) staging_.emplace(openStaging(folder, folderInfo(), madeStaging));
    else refuseUnusableStaging(folder);
    const FolderHandle& staging = *staging_;

    // 1. Every new content, written and synced in the staging folder.
    size_t made = 0;
    const auto dropStaged = [&] {
        for (size_t i = 0; i < made; ++i) ::unlinkat(staging.fd(), BatchJournal::stagedName(plan.id, i).c_str(), 0);
    };
    try {
        for (; made < staged.size(); ++made) {
            const Entry& entry = entries[staged[made].entry];
            AtomicFile file(staging.fd(), BatchJournal::stagedName(plan.id, made), entry.target, staged[made].mode);
            if (entry.bytes) file.write(*entry.bytes);
            if (entry.write) entry.write(file);
            const AtomicFile::Kept kept = file.keep();
            plan.puts[made].staged = kept.content;
            plan.puts[made].mode = kept.mode;
        }
    } catch (...) {
        dropStaged();
        throw;
    }

    // A change of one file needs no journal: its rename is the whole change. A folder that cannot
    // be synced after it holds the new file all the same, as every reader sees: that is said.
    if (!journaled) {
        std::vector<std::string> left;
        try {
            putInPlace({folder, staging, folderInfo()}, plan, staged, removes, left);
        } catch (...) {
            dropStaged();
            throw;
        }
        try {
            syncFolder(folder, warnings_);
        } catch (const ComError& error) {
            warnOnce(warnings_, "The change may not survive a power cut: " + error.description());
        }
        if (!left.empty()) {
            dropStaged();
            raiseRuntime(RuntimeError::FileAlreadyExists, left.front());
        }
        return;
    }

    // 2. The staged names made durable, and a new staging folder's name in the style folder, so
    // that a whole journal always finds every staged file; 3. the journal written and synced, then
    // the staging folder synced: the commit.
    try {
        if (madeStaging) syncFolder(folder, warnings_);
        syncFolder(staging, warnings_);
        writeJournal(staging, plan);
        syncFolder(staging, warnings_);
    } catch (...) {
        ::unlinkat(staging.fd(), kJournal.c_str(), 0);
        dropStaged();
        throw;
    }
    // 4. Forward only: the renames, the removals, then both folders synced, which makes each rename
    // durable at both its ends. A failure here leaves the journal, and the next change or reading of
    // the style finishes the batch. 5. The journal goes last.
    const size_t warned = warnings_.size();
    putInPlace({folder, staging, folderInfo()}, plan, staged, removes, warnings_);
    syncFolder(folder, warnings_);
    syncFolder(staging, warnings_);
    try {
        removeJournal(staging);
        // What could not take its place goes with the journal.
        if (warnings_.size() != warned) dropStaged();
    } catch (const ComError& error) {
        warnings_.push_back("The journal of a finished change could not be removed; the next change of the style "
                            "removes it: " +
                            error.description());
    }
}

}  // namespace kestrium
