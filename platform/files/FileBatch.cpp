#include "platform/files/FileBatch.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileWriting.h"
#include "platform/files/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace kestrium {

struct FileBatch::Entry {
    std::string target;
    Action action = Action::Replace;
    AtomicFile::Bits bits = AtomicFile::Bits::FromOld;
    unsigned given = 0;
    Writer write = {};
    std::function<bool(int fd)> sameAs = {};
    ContentSum* written = nullptr;
    FileBatch::OldCheck unchanged = {};
};

namespace {

using Action = FileBatch::Action;
using Entry = FileBatch::Entry;
using Recovery = FileBatch::Recovery;
using Plan = BatchJournal::Plan;

const std::string kStaging(BatchJournal::kStagingFolder);
const std::string kJournal(BatchJournal::kName);

void removeAsked(const FolderHandle& folder, const std::string& name) {
    folder.remove(name, [path = folder.pathOf(name)] { return FaultPoint::at(Step::Remove, path); });
}

// A rename's first answer is asked now, before the files are judged, so that a test may act then;
// it is raised unless the rename's retries take it (EBUSY).
FolderHandle::Fault renameFault(std::string path) {
    std::optional<int> first = FaultPoint::at(Step::Rename, path);
    if (*first != 0 && *first != EBUSY) fs::raiseFileError(*first, path);
    return [path = std::move(path), first]() mutable {
        return first ? std::exchange(first, std::nullopt).value() : FaultPoint::at(Step::Rename, path);
    };
}

class Held {
public:
    // What stands under `name`, never followed; a file held open, to be read whatever befalls its name.
    static std::optional<Held> at(const FolderHandle& folder, const std::string& name) {
        Held held;
        held.name = name;
        held.path_ = folder.pathOf(name);
        held.fd_ = folder.openToRead(name, &held.info);
        const int openError = held.fd_.isOpen() ? 0 : errno;
        if (openError == ENOENT) return std::nullopt;
        if (held.isFile()) return held;
        held.close();
        // A link, or what cannot be opened for reading: judged by what stands there.
        const auto info = folder.entry(name);
        if (!info) return std::nullopt;
        held.info = *info;
        if (S_ISLNK(info->st_mode)) {
            std::string target(static_cast<size_t>(info->st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(folder.fd(), name.c_str(), target.data(), target.size());
            if (length < 0) fs::raiseFileError(errno, held.path_);
            held.link_ = "link " + target.substr(0, static_cast<size_t>(length));
        } else if (S_ISREG(info->st_mode)) {
            // Told by why it could not be opened; one put there since the open failed, as refused.
            fs::raiseFileError(openError != 0 ? openError : EACCES, held.path_);
        }
        return held;
    }

    bool isFile() const { return S_ISREG(info.st_mode); }
    int fd() const { return fd_.get(); }
    const ContentSum& sum(ContentSum::Digest digest = ContentSum::Digest::Lanes) {
        if (!sum_ || sum_->kind() != digest) {
            const auto read = fd_.isOpen() ? ContentSum::ofFile(fd(), digest, &info) : ContentSum::of(link_, digest);
            if (!read) fs::raiseFileError(errno, path_);
            sum_ = *read;
        }
        return *sum_;
    }
    // Whether its name (`now`: what stands there, where known) still holds this: the very file with the
    // size and times judged, not opened (a share learns of a close late, and moves aside a file it deems
    // open when renamed); else (new inode numbers, a time moved) known by its bytes.
    bool standsAt(const FolderHandle& folder, std::optional<struct stat> now = std::nullopt) {
        if (!now) now = folder.entry(name);
        if (!now || (now->st_mode & S_IFMT) != (info.st_mode & S_IFMT)) return false;
        const auto looks = [](const struct stat& file) {
            return std::tie(file.st_size, file.st_mtim.tv_sec, file.st_mtim.tv_nsec, file.st_ctim.tv_sec, file.st_ctim.tv_nsec);
        };
        if (FolderHandle::isSameFile(*now, info) && looks(*now) == looks(info)) return true;
        auto again = at(folder, name);
        const auto digest = sum_ ? sum_->kind() : ContentSum::Digest::Lanes;
        return again && again->sum(digest) == sum(digest);
    }
    void close() { fd_.close(); }

    std::string name;  // in the folder it was found in
    struct stat info {};

private:
    std::string path_;  // for messages
    Descriptor fd_;
    std::string link_;
    std::optional<ContentSum> sum_;
};

void removeStanding(const FolderHandle& folder, std::vector<Held>& removes) {
    for (Held& remove : removes) {
        if (!remove.standsAt(folder)) continue;
        remove.close();
        removeAsked(folder, remove.name);
    }
}

std::string changedMeanwhile(const std::string& target) {
    return target + " was changed by someone else while the style's change was under way; it is kept, and the "
                    "change's new content for it was not put in its place.";
}

constexpr std::string_view kClosed = ", and it is closed to others, so whether a change of his waits in it cannot be told";

// Another user's staging folder at `path`, refused: whose it is (`foreign` as for belongsTo), and why.
std::string refusedStaging(const std::string& path, const struct stat& info, bool foreign, std::string_view why = {}) {
    return path + " (" + FolderHandle::belongsTo(info, foreign) + std::string(why) +
           "; nothing was changed. It is the folder in which this program prepares its changes: once nothing of " +
           FolderHandle::userName(info.st_uid) + "'s is left in it, remove it, and the next change makes it anew)";
}

std::optional<struct stat> othersStaging(const FolderHandle& folder) {
    const auto info = folder.entry(kStaging);
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid == ::geteuid()) return std::nullopt;
    return info;
}

bool refused(int folder, const std::string& name, int mode) {
    return ::faccessat(folder, name.c_str(), mode, AT_EACCESS) != 0 && errno == EACCES;
}

// Another user's staging folder serves this user's change only where he may enter and write in it.
void refuseUnusableStaging(const FolderHandle& folder) {
    const auto info = othersStaging(folder);
    if (!info) return;
    const std::string path = folder.pathOf(kStaging);
    if (refused(folder.fd(), kStaging, X_OK))
        raiseRuntime(RuntimeError::PathFileAccess, refusedStaging(path, *info, !folder.ownerMayChange(*info), kClosed));
    if (refused(folder.fd(), kStaging, W_OK | X_OK))
        raiseRuntime(RuntimeError::PathFileAccess, refusedStaging(path, *info, false, ", and this user may not write in it"));
}

// `made` (false from the caller): made now, so durable only once the style folder is synced.
FolderHandle openStaging(const FolderHandle& folder, bool& made) {
    const struct stat folderInfo = folder.info();
    const auto foreign = [&](const auto& info) { return info && !FolderHandle::ownerMayChange(folderInfo, *info); };
    auto others = othersStaging(folder);
    // Only when empty, and only where this user may remove it (rmdir says both).
    if (foreign(others) && ::unlinkat(folder.fd(), kStaging.c_str(), AT_REMOVEDIR) == 0) others = othersStaging(folder);
    if (foreign(others)) raiseRuntime(RuntimeError::PathFileAccess, refusedStaging(folder.pathOf(kStaging), *others, true));
    refuseUnusableStaging(folder);
    if (auto staging = FolderHandle::inside(folder, kStaging)) return std::move(*staging);
    if (const int error = fs::makeOwnFolder(folder.fd(), kStaging, 0700); error != 0 && error != EEXIST)
        fs::raiseFileError(error, folder.pathOf(kStaging));
    auto staging = FolderHandle::inside(folder, kStaging);
    if (!staging) fs::raiseFileError(ENOENT, folder.pathOf(kStaging));
    const struct stat info = staging->info();
    if (info.st_uid != ::geteuid()) return std::move(*staging);
    // Made now, it takes the style folder's bits (sticky included), group and, where root (who works for
    // the folder's owner) makes it, owner: whoever may change the one may use both.
    made = true;
    if (::geteuid() == 0 && info.st_uid != folderInfo.st_uid)
        (void)::fchown(staging->fd(), folderInfo.st_uid, folderInfo.st_gid);
    // The group first: a change of group may clear the set-group bit the mode then sets.
    else if (info.st_gid != folderInfo.st_gid)
        (void)::fchown(staging->fd(), static_cast<uid_t>(-1), folderInfo.st_gid);
    if (::fchmod(staging->fd(), folderInfo.st_mode & 07777) != 0 && !fs::keepsNoBits(errno))
        fs::raiseRefusedChmod(errno, staging->path(), "folder");
    return std::move(*staging);
}

// Whether `name` stands in `folder` as a regular file that opens: not a link, and not one going away
// that a share still shows (SMB's "delete pending" refuses every open until its last holder lets go).
bool opensAsFile(const FolderHandle& folder, const std::string& name) {
    struct stat info {};
    return folder.openToRead(name, &info).isOpen() && S_ISREG(info.st_mode);
}

// Removes a file (not a folder) that a batch or a save left in the staging folder; a failure is said.
void removeLeft(const FolderHandle& staging, const std::string& name, std::vector<std::string>& warnings) {
    try {
        if (const auto info = staging.entry(name); !info || S_ISDIR(info->st_mode)) return;
        removeAsked(staging, name);
    } catch (const ComError& error) {
        warnings.push_back("A working file could not be removed: " + error.description());
    }
}

// Removes what a batch that died left: files of staged names only; anything else is no batch's.
void sweep(const FolderHandle& staging, const std::vector<std::string>& listing, std::vector<std::string>& warnings) {
    for (const std::string& name : listing)
        if (BatchJournal::stagedId(name)) removeLeft(staging, name, warnings);
}

// The staged files of batch `id` numbered below `count`, which never took their place.
void dropStaged(const FolderHandle& staging, const std::string& id, size_t count) {
    for (size_t i = 0; i < count; ++i) ::unlinkat(staging.fd(), BatchJournal::stagedName(id, i).c_str(), 0);
}

// A journal of an earlier version, kept beside the style's files.
bool earlierJournalWaits(const FolderHandle& folder, const std::string& name, Recovery& found) {
    const auto held = Held::at(folder, name);
    if (!held || !held->isFile()) return false;
    char heading[BatchJournal::kHeadingBytes];
    const ssize_t got = ::pread(held->fd(), heading, sizeof heading, 0);
    if (got <= 0 || !BatchJournal::isEarlierVersions(std::string_view(heading, static_cast<size_t>(got)))) return false;
    found.state = Recovery::State::Unusable;
    found.journal = folder.pathOf(name);
    found.reason = BatchJournal::kEarlierVersionsReason;
    return true;
}

// True where recovery goes on into the staging folder; another user's only where he could have made the change.
bool judgeOthersStaging(BatchFolders& at, Recovery& found) {
    const auto others = othersStaging(at.folder);
    at.stagingOwn = !others;
    if (!others) return true;
    const std::string path = at.folder.pathOf(kStaging);
    if (at.folder.ownerMayChange(*others)) {
        if (refused(at.folder.fd(), kStaging, X_OK))
            raiseRuntime(RuntimeError::PathFileAccess, refusedStaging(path, *others, false, kClosed));
        return true;
    }
    // With no journal in it, the change replaces it if empty; a closed one goes now if empty.
    struct stat journal {};
    const bool seen = ::fstatat(at.folder.fd(), (kStaging + "/" + kJournal).c_str(), &journal, AT_SYMLINK_NOFOLLOW) == 0;
    const int error = seen ? 0 : errno;
    if (error == ENOENT || (!seen && ::unlinkat(at.folder.fd(), kStaging.c_str(), AT_REMOVEDIR) == 0)) return false;
    if (error == EACCES) raiseRuntime(RuntimeError::PathFileAccess, refusedStaging(path, *others, true, kClosed));
    found.state = Recovery::State::Unusable;
    found.reason = "its folder " + path + ": " + FolderHandle::belongsTo(*others);
    return false;
}

// Why a torn journal is told rather than swept: its renames, which go in order, had begun (its first
// staged file gone while a later one stands); empty where none had.
std::string renamesBegan(const std::vector<std::string>& listing, const std::string& id) {
    std::map<std::string, std::set<size_t>> numbers;
    for (const std::string& name : listing)
        if (const auto found = BatchJournal::stagedId(name); found && (id.empty() || *found == id))
            numbers[std::string(*found)].insert(std::stoul(name.substr(found->size() + 1)));
    for (const auto& [batch, present] : numbers) {
        if (present.count(0) != 0) continue;
        std::string remaining;
        for (const size_t number : present) remaining += (remaining.empty() ? "" : ", ") + BatchJournal::stagedName(batch, number);
        return "it is cut short, though its change had begun to put files in place (its working files " + remaining +
               " remain, and those before them are gone)";
    }
    return {};
}

// A put of the apply step: its target and bits, its staged file's name, that file as recovery checked it
// (none: staged by this commit), and what its target held when judged (none: the name was free).
struct Placing {
    const BatchJournal::Put* put = nullptr;
    std::string from;
    std::optional<Held> staged;
    std::optional<Held> old;
    bool placed = false;  // it took the target's name
};

// The name to rename for a staged file checked as `checked`: `staged` while it still leads to that file,
// else a fresh copy's, so that a file put under the staged name after the check (by no command of the
// program's, under the style's lock) is never placed.
std::string checkedName(const FolderHandle& staging, Held& checked, const std::string& staged, const BatchJournal::Put& put,
                        const std::string& target) {
    std::string from = staged;
    if (const auto there = staging.entry(staged); !there || !FolderHandle::isSameFile(*there, checked.info)) {
        from = BatchJournal::stagedName(BatchJournal::newId(), 0);
        AtomicFile copy(staging.fd(), from, target, put.mode);
        copy.writeFrom(checked.fd(), UINT64_MAX);
        copy.keep();
    }
    checked.close();
    return from;
}

// The apply step (FileBatch.h), the commit's and recovery's alike; what was not put in place is told in `left`.
void putInPlace(const BatchFolders& at, std::vector<Placing>& placing, std::vector<Held>& removes,
                std::vector<std::string>& left) {
    const FolderHandle& staging = *at.staging;
    for (Placing& one : placing) {
        const BatchJournal::Put& put = *one.put;
        const std::string& staged = one.from;
        const std::string target = at.folder.pathOf(put.name);
        const auto now = at.folder.entry(put.name);
        const bool stands = now && one.old && one.old->standsAt(at.folder, now);
        const auto fault = renameFault(target);
        if (now && !stands) {
            left.push_back(changedMeanwhile(target));
            continue;
        }
        const std::string from = one.staged ? checkedName(staging, *one.staged, staged, put, target) : staged;
        if (stands) {
            staging.renameTo(from, at.folder, put.name, fault);
        } else if (!staging.renameToIfFree(from, at.folder, put.name, fault)) {
            if (from != staged) staging.remove(from);
            left.push_back(changedMeanwhile(target));
            continue;
        }
        one.placed = true;
    }
    removeStanding(at.folder, removes);
}

// Whether `file` holds a put's staged content, in a file of the journal's writer with no set-id or sticky
// bit but the put's, whatever other bits its file system shows (an archive attribute as the owner's
// execute bit, exFAT's 0777 for every file).
bool holdsStaged(Held& file, const BatchJournal::Put& put, uid_t writer, ContentSum::Digest digest) {
    constexpr unsigned kSpecialBits = S_ISUID | S_ISGID | S_ISVTX;
    return file.isFile() && file.info.st_uid == writer && ((file.info.st_mode ^ put.mode) & kSpecialBits) == 0 &&
           file.sum(digest) == put.staged;
}
using StagedFiles = std::vector<std::optional<Held>>;
// Opens a whole journal's staged files, each once; false where one is of a user who could not have made
// the change (said in `found`), or where the batch never committed: a staged name lost while the journal
// was kept and its target is as it was (a power cut where no folder is synced), while no target is new.
bool openStaged(const BatchFolders& at, const Plan& plan, uid_t writer, StagedFiles& files, Recovery& found) {
    bool lost = false;
    bool begun = false;
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const BatchJournal::Put& put = plan.puts[i];
        const std::string name = BatchJournal::stagedName(plan.id, i);
        auto& held = files.emplace_back(Held::at(*at.staging, name));
        if (held && !at.folder.ownerMayChange(held->info)) {
            found.reason = "its file " + at.staging->pathOf(name) + ": " + FolderHandle::belongsTo(held->info);
            return false;
        }
        if (held) continue;
        auto now = Held::at(at.folder, put.name);
        if (now && holdsStaged(*now, put, writer, plan.digest))
            begun = true;
        else if (put.old ? now && now->sum(plan.digest) == *put.old : !now)
            lost = true;
    }
    return begun || !lost;
}

// The staged files of a whole journal that take their targets' places: each holding what the journal
// says, whose target holds what it held; anything else is said.
std::vector<Placing> judgeTargets(const BatchFolders& at, const Plan& plan, uid_t writer, StagedFiles& staged, Recovery& found) {
    std::vector<Placing> placing;
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const BatchJournal::Put& put = plan.puts[i];
        const std::string stagedPath = at.staging->pathOf(BatchJournal::stagedName(plan.id, i));
        const std::string target = at.folder.pathOf(put.name);
        auto now = Held::at(at.folder, put.name);
        if (!staged[i]) {
            // Renamed already, or gone: in place only where the target holds the staged content.
            if (!now || !holdsStaged(*now, put, writer, plan.digest))
                found.left.push_back(target + " does not hold the new content of the interrupted change, whose working " +
                                     "file " + stagedPath + " is gone; it is kept as it is.");
        } else if (!staged[i]->isFile() || staged[i]->sum(plan.digest) != put.staged) {
            found.left.push_back(stagedPath + " is not the file the change staged; " + target + " is kept as it is.");
        } else if (now && !(put.old && now->sum(plan.digest) == *put.old)) {
            // In place already (its staged name goes with the sweep), or changed by someone else.
            if (!holdsStaged(*now, put, writer, plan.digest)) found.left.push_back(changedMeanwhile(target));
        } else {
            if (now) now->close();
            placing.push_back({&put, BatchJournal::stagedName(plan.id, i), std::move(staged[i]), std::move(now)});
        }
    }
    return placing;
}

// Carries a whole journal of user `writer` forward: every target judged and let go, and the staging
// folder synced, before any name is replaced.
void carryForward(const BatchFolders& at, const Plan& plan, uid_t writer, Recovery& found) {
    StagedFiles staged;
    if (!openStaged(at, plan, writer, staged, found)) return;
    std::vector<Placing> placing = judgeTargets(at, plan, writer, staged, found);
    std::vector<Held> removing;
    for (const BatchJournal::Remove& remove : plan.removes) {
        auto now = Held::at(at.folder, remove.name);
        if (!now || now->sum(plan.digest) != remove.old) continue;
        now->close();
        removing.push_back(std::move(*now));
    }
    at.staging->syncOrWarn(found.left);
    putInPlace(at, placing, removing, found.left);
    // A target that held content and was missing took its staged file: a client died mid-replace, or
    // the user removed it himself, which look alike, so the sentence is a pending file's.
    for (const Placing& one : placing)
        if (one.placed && !one.old && one.put->old)
            found.restored.push_back(
                PendingFile::placedSentence(at.folder, at.folder.pathOf(one.put->name), at.staging->pathOf(one.from)));
    at.folder.syncOrWarn(found.left);
    at.staging->syncOrWarn(found.left);
}

// The target a name of the staging folder waits for (PendingFile), where the folder's batches write it.
std::optional<std::string> waitingTarget(const BatchNames& names, std::string_view name) {
    auto target = PendingFile::targetOf(name);
    if (target && *target != names.commitFile && std::ranges::count(names.targets, *target) == 0) return std::nullopt;
    return target;
}

// The files in `listing` waiting for their targets, once any journal is settled (every change settles
// the journal before it saves, so the journal judges its targets first, as the cut left them). Beside a
// missing target, one takes its place where PendingFile judges that it may; beside a target that opens
// as a file, one of this user's own is a leftover, and goes; anything else is left.
void settleWaiting(const BatchFolders& at, const BatchNames& names, const std::vector<std::string>& listing,
                   Recovery& found) {
    const FolderHandle& staging = *at.staging;
    bool placed = false;
    for (const std::string& name : listing) {
        const auto target = waitingTarget(names, name);
        const auto info = target ? staging.entry(name) : std::nullopt;
        if (!info) continue;
        if (at.folder.entry(*target)) {
            if (PendingFile::isSaversOwn(*info) && opensAsFile(at.folder, *target))
                removeLeft(staging, name, found.left);
            continue;
        }
        const auto outcome = PendingFile::place(staging, name, at.folder, *target, renameFault(at.folder.pathOf(*target)));
        if (!outcome) continue;  // a file took the name meanwhile
        (outcome->placed ? found.restored : found.left).push_back(outcome->sentence);
        placed = placed || outcome->placed;
    }
    if (placed) at.folder.syncOrWarn(found.restored);
}

void finishJournal(const BatchFolders& at, const BatchNames& names, Recovery& found) {
    using State = BatchJournal::Reading::State;
    const FolderHandle& staging = *at.staging;
    const BatchJournal::Reading reading = BatchJournal::read(staging, names);
    const std::vector<std::string> listing = staging.names();
    // Staged files with no journal are a batch's that never committed.
    if (reading.state == State::None) {
        settleWaiting(at, names, listing, found);
        return sweep(staging, listing, found.left);
    }
    found.state = Recovery::State::Unusable;
    // Whose it is (the file read, or what stands there) comes before why it cannot be read.
    struct stat journal = reading.info;
    if (journal.st_nlink == 0)
        if (const auto there = staging.entry(kJournal)) journal = *there;
    if (journal.st_nlink > 0 && !at.folder.ownerMayChange(journal)) found.reason = FolderHandle::belongsTo(journal);
    else if (reading.state == State::Unusable) found.reason = reading.reason;
    else if (reading.state == State::Torn) found.reason = renamesBegan(listing, reading.id);
    else if (reading.state == State::Read) carryForward(at, reading.plan, journal.st_uid, found);
    if (!found.reason.empty() || reading.state == State::Unusable) return;
    removeAsked(staging, kJournal);
    const std::vector<std::string> left = staging.names();
    settleWaiting(at, names, left, found);
    sweep(staging, left, found.left);
    found.state = Recovery::State::Settled;
}

struct Staged {
    const Entry* entry = nullptr;
    std::optional<unsigned> mode;
    std::optional<Held> old;
};
struct Change {
    Plan plan;                   // its puts in the order of `staged`
    std::vector<Staged> staged;  // one for each put
    std::vector<Held> removes;
};

// Only what replaces or removes a name takes its other spellings with it.
bool takesSpellings(const Entry& entry) { return entry.action == Action::Replace || entry.action == Action::Remove; }

bool isNamed(const std::vector<Entry>& entries, const std::string& name) {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return fs::fileName(e.target) == name; });
}

// One entry judged against what stands under its name; anything but a file (or a link) is refused. A
// Kept file new under its name takes the bits of the other spelling it follows, as a file of another name.
void planEntry(const FolderHandle& folder, const std::vector<Entry>& entries, const Entry& entry,
               const std::vector<std::string>& listing, uid_t me, Change& change) {
    const std::string name = fs::fileName(entry.target);
    auto old = Held::at(folder, name);
    if (old && !old->isFile() && !S_ISLNK(old->info.st_mode)) fs::raiseNotAFile(entry.target, fs::kindOf(old->info.st_mode));
    if (entry.action == Action::Add && old) {
        // Kept when it holds the same content; another file is never replaced, and the batch refused.
        if (!(old->isFile() && entry.sameAs(old->fd())))
            raiseRuntime(RuntimeError::FileAlreadyExists,
                         entry.target + " (another file has the name; it is kept, and nothing was changed)");
        return;
    }
    std::optional<unsigned> mode;
    if (entry.action != Action::Remove)
        mode = AtomicFile::modeFor(entry.bits, entry.given, old && old->isFile() ? &old->info : nullptr, entry.target, me);
    // Found though not listed: a case-blind folder, with no other spelling to remove.
    const bool spellings = takesSpellings(entry) && !(old && !std::binary_search(listing.begin(), listing.end(), name));
    for (const std::string& other : listing) {
        if (!spellings || other == name || !text::iequals(other, name) || isNamed(entries, other)) continue;
        auto spelling = Held::at(folder, other);
        // None, or a hard link of the very file, stays.
        if (!spelling || !spelling->isFile() || (old && FolderHandle::isSameFile(spelling->info, old->info))) continue;
        if (!old && entry.bits == AtomicFile::Bits::Kept) mode = fs::bitsPassedOn(spelling->info, false, me);
        change.removes.push_back(std::move(*spelling));
    }
    if (entry.action == Action::Remove) {
        if (old) change.removes.push_back(std::move(*old));
        return;
    }
    change.plan.puts.push_back({name, ContentSum(), 0, std::nullopt});
    change.staged.push_back({&entry, mode, std::move(old)});
}

Change planChange(const FolderHandle& folder, const std::vector<Entry>& entries) {
    const auto listing = std::ranges::any_of(entries, takesSpellings) ? folder.names() : std::vector<std::string>();
    Change change;
    const uid_t me = ::geteuid();
    for (const Entry& entry : entries) planEntry(folder, entries, entry, listing, me, change);
    // Another spelling goes after the targets are in place; the targets that go, with them.
    std::stable_partition(change.removes.begin(), change.removes.end(),
                          [&](const Held& remove) { return !isNamed(entries, remove.name); });
    for (Staged& one : change.staged)
        if (one.entry->unchanged) one.entry->unchanged(one.old && one.old->isFile() ? &one.old->sum() : nullptr);
    return change;
}

// What each old file holds, read before anything is made and every later judgement rests on; then let go.
void readOld(Change& change, bool journaled) {
    for (size_t i = 0; i < change.staged.size(); ++i) {
        auto& old = change.staged[i].old;
        if (!old) continue;
        const ContentSum& sum = old->sum();
        if (journaled) change.plan.puts[i].old = sum;
        old->close();
    }
    for (Held& remove : change.removes) {
        change.plan.removes.push_back({remove.name, remove.sum()});
        remove.close();
    }
}

void replaceEach(const FolderHandle& folder, Change& change, std::vector<std::string>& warnings) {
    for (Staged& one : change.staged) {
        const Entry& entry = *one.entry;
        one.old.reset();
        AtomicFile file(entry.target, fs::Sync::Durable, one.mode ? AtomicFile::Bits::Kept : AtomicFile::Bits::Fresh,
                        one.mode.value_or(0));
        entry.write(file);
        file.commit();
        if (entry.written) *entry.written = file.written();
    }
    removeStanding(folder, change.removes);
    folder.syncOrWarn(warnings);
}

void stage(const FolderHandle& staging, Change& change) {
    size_t made = 0;
    try {
        for (; made < change.staged.size(); ++made) {
            const Entry& entry = *change.staged[made].entry;
            AtomicFile file(staging.fd(), BatchJournal::stagedName(change.plan.id, made), entry.target, change.staged[made].mode);
            entry.write(file);
            change.plan.puts[made].mode = file.keep();
            change.plan.puts[made].staged = file.written();
            if (entry.written) *entry.written = file.written();
        }
    } catch (...) {
        dropStaged(staging, change.plan.id, made);
        throw;
    }
}

// The commit's puts for the apply step; `waiting`: one put, waiting under its target's pending name.
std::vector<Placing> placingOf(Change& change, bool waiting = false) {
    std::vector<Placing> placing;
    for (size_t i = 0; i < change.staged.size(); ++i) {
        const BatchJournal::Put& put = change.plan.puts[i];
        placing.push_back({&put, waiting ? PendingFile::nameFor(put.name) : BatchJournal::stagedName(change.plan.id, i),
                           std::nullopt, std::move(change.staged[i].old)});
    }
    return placing;
}

// A change of one file (FileBatch.h), through its target's pending name in the staging folder where
// PendingFile::take may. A folder that cannot be synced after the last rename is only said.
void placeAlone(const BatchFolders& at, Change& change, std::vector<std::string>& warnings) {
    const FolderHandle& staging = *at.staging;
    std::vector<std::string> left;
    const std::string target = change.plan.puts.empty() ? std::string() : change.plan.puts.front().name;
    const std::string staged = BatchJournal::stagedName(change.plan.id, 0);
    bool waiting = !target.empty();
    if (waiting) {
        try {
            const auto fault = renameFault(staging.pathOf(PendingFile::nameFor(target)));
            waiting = PendingFile::take(staging, staged, at.folder, target, fault);
        } catch (...) {
            dropStaged(staging, change.plan.id, 1);
            throw;
        }
    }
    // The name the new file has until it takes its target's: the one the save may remove.
    const std::string made = waiting ? PendingFile::nameFor(target) : staged;
    try {
        std::vector<Placing> placing = placingOf(change, waiting);
        putInPlace(at, placing, change.removes, left);
    } catch (...) {
        // Where the target is missing or going away, the failed rename may have removed it: the new
        // file, the one copy of the new content, stays for the next command.
        if (!target.empty() && opensAsFile(at.folder, target)) ::unlinkat(staging.fd(), made.c_str(), 0);
        throw;
    }
    at.folder.syncOrWarn(warnings, true);
    if (left.empty()) return;
    ::unlinkat(staging.fd(), made.c_str(), 0);
    raiseRuntime(RuntimeError::FileAlreadyExists, left.front());
}

// A failure before the end takes the journal and the staged files away: the batch never committed.
void commitJournal(const BatchFolders& at, const Plan& plan, bool madeStaging, std::vector<std::string>& warnings) {
    const FolderHandle& staging = *at.staging;
    const std::string path = staging.pathOf(kJournal);
    try {
        if (madeStaging) at.folder.syncOrWarn(warnings);
        staging.syncOrWarn(warnings);
        FaultPoint::raiseAt(Step::Journal, path);
        Descriptor fd(fs::createOwn(staging.fd(), kJournal, O_WRONLY, 0666));
        const bool written = fd.isOpen() && fs::writeAll(fd.get(), BatchJournal::text(plan));
        int error = written ? FaultPoint::at(Step::Sync, path) : errno;
        if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
        if (error != 0) fs::raiseFileError(error, path);
        fd.close();
        staging.syncOrWarn(warnings);
    } catch (...) {
        ::unlinkat(staging.fd(), kJournal.c_str(), 0);
        dropStaged(staging, plan.id, plan.puts.size());
        throw;
    }
}

void apply(const BatchFolders& at, Change& change, std::vector<std::string>& warnings) {
    const size_t warned = warnings.size();
    std::vector<Placing> placing = placingOf(change);
    putInPlace(at, placing, change.removes, warnings);
    at.folder.syncOrWarn(warnings);
    at.staging->syncOrWarn(warnings);
    try {
        removeAsked(*at.staging, kJournal);
        if (warnings.size() != warned) dropStaged(*at.staging, change.plan.id, change.staged.size());
    } catch (const ComError& error) {
        warnings.push_back("The journal of a finished change could not be removed; the next change of the style removes it: " +
                           error.description());
    }
}

void put(std::vector<Entry>& entries, Entry entry) {
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.target == entry.target; });
    if (same != entries.end()) *same = std::move(entry);
    else entries.push_back(std::move(entry));
}

}  // namespace

FolderHandle FileBatch::stagingFolder(const FolderHandle& folder) {
    bool made = false;
    FolderHandle staging = openStaging(folder, made);
    if (std::vector<std::string> warnings; made) folder.syncOrWarn(warnings);
    return staging;
}

FileBatch::FileBatch(std::optional<BatchNames> names) : names_(std::move(names)) {}
FileBatch::~FileBatch() = default;

void FileBatch::replace(const std::string& target, std::string bytes, AtomicFile::Bits bits, unsigned given) {
    put(entries_, {.target = target, .action = Action::Replace, .bits = bits, .given = given,
                   .write = [bytes = std::move(bytes)](AtomicFile& file) { file.write(bytes); }});
}

void FileBatch::remove(const std::string& target) { put(entries_, {.target = target, .action = Action::Remove}); }

void FileBatch::commitFile(const std::string& target, Writer write, ContentSum* written, OldCheck unchanged) {
    put(entries_, {.target = target, .action = Action::Commit, .write = std::move(write), .written = written,
                   .unchanged = std::move(unchanged)});
}

void FileBatch::add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode) {
    put(entries_, {.target = target, .action = Action::Add, .bits = AtomicFile::Bits::Given, .given = mode,
                   .write = std::move(write), .sameAs = std::move(sameAs)});
}

std::string FileBatch::journalPath(const BatchNames& names) { return fs::join(fs::join(names.folder, kStaging), kJournal); }

bool FileBatch::hasJournal(const BatchNames& names, std::string* closed) {
    struct stat info {};
    const std::string journal = journalPath(names);
    const int error = Deadline::retried([&] { return ::lstat(journal.c_str(), &info) == 0 ? 0 : errno; });
    if (error == 0) return true;
    if (error == ENOENT || error == ENOTDIR) return false;
    if (error != EACCES) fs::raiseFileError(error, journal);
    const std::string staging = fs::join(names.folder, kStaging);
    struct stat folder {};
    if (closed && ::lstat(staging.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid != ::geteuid() &&
        refused(AT_FDCWD, staging, X_OK) && ::stat(names.folder.c_str(), &folder) == 0)
        *closed = refusedStaging(staging, info, !FolderHandle::ownerMayChange(folder, info), kClosed);
    return true;
}

std::string BatchRecovery::describe(std::string_view outcome) const {
    return "The journal " + journal + " of an interrupted change cannot be acted on: " + reason + "; " +
           std::string(outcome) + " Once the folder's files are checked, remove the journal.";
}

FileBatch::Recovery FileBatch::recover(const BatchNames& names) {
    Recovery found;
    found.journal = journalPath(names);
    BatchFolders& at = found.folders.emplace(BatchFolders{FolderHandle(names.folder)});
    if (!names.earlierJournal.empty() && earlierJournalWaits(at.folder, names.earlierJournal, found)) return found;
    if (!judgeOthersStaging(at, found)) return found;
    at.staging = FolderHandle::inside(at.folder, kStaging);
    if (at.staging) finishJournal(at, names, found);
    return found;
}

void FileBatch::commit(std::optional<Recovery> given) {
    Recovery settled = given ? std::move(*given) : names_ ? recover(*names_) : Recovery();
    std::vector<Entry> entries = std::exchange(entries_, {});
    warnings_ = std::move(settled.restored);
    warnings_.insert(warnings_.end(), settled.left.begin(), settled.left.end());
    if (settled.state == Recovery::State::Unusable)
        raiseRuntime(RuntimeError::PathFileAccess, settled.describe("nothing was changed."));
    if (entries.empty()) return;
    const std::string folderPath = names_ ? names_->folder : fs::parentFolder(entries.front().target);
    for (const Entry& entry : entries) {
        if (fs::parentFolder(entry.target) == folderPath) continue;
        if (!names_ && !fs::folderExists(fs::parentFolder(entry.target))) fs::raiseFileError(ENOENT, entry.target);
        raiseRuntime(RuntimeError::PathFileAccess, entry.target + " (not in the folder " + folderPath + ")");
    }
    if (!settled.folders) settled.folders = BatchFolders{FolderHandle(folderPath, entries.front().target)};
    BatchFolders& at = *settled.folders;
    Change change = planChange(at.folder, entries);
    if (change.plan.puts.empty() && change.removes.empty()) return;
    if (!names_) return replaceEach(at.folder, change, warnings_);

    const bool journaled = change.plan.puts.size() + change.removes.size() > 1;
    readOld(change, journaled);
    // A batch that names what the folder's owner does not allow could never be recovered.
    change.plan.id = BatchJournal::newId();
    if (const auto planned = BatchJournal::parse(BatchJournal::text(change.plan), *names_);
        planned.state != BatchJournal::Reading::State::Read)
        raiseRuntime(RuntimeError::PathFileAccess, journalPath(*names_) + " (" + planned.reason + ")");
    bool madeStaging = false;
    if (!at.staging) at.staging.emplace(openStaging(at.folder, madeStaging));
    // Another user's, as recovery found it, must let this user write in it; his own is looked at once.
    else if (!at.stagingOwn) refuseUnusableStaging(at.folder);

    stage(*at.staging, change);
    if (!journaled) return placeAlone(at, change, warnings_);
    commitJournal(at, change.plan, madeStaging, warnings_);
    apply(at, change, warnings_);
}

}  // namespace kestrium
