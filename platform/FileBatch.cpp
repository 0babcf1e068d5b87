#include "platform/FileBatch.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/FileWriting.h"
#include "platform/FolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kestrium {
namespace {

using Step = FileBatch::Step;
using Plan = BatchJournal::Plan;

thread_local FileBatch::FaultHook batchFaultHook;

// The errno with which a test's hook makes the step fail, 0 for none.
int injectedFault(Step step, const std::string& path) { return batchFaultHook ? batchFaultHook(step, path) : 0; }

void raiseOnFault(Step step, const std::string& path) {
    if (const int error = injectedFault(step, path)) fs::raiseFileError(error, path);
}

void syncFolder(const FolderHandle& folder) {
    raiseOnFault(Step::Sync, folder.path());
    folder.sync();
}

const std::string kStaging(BatchJournal::kStagingFolder);
const std::string kJournal(BatchJournal::kName);

std::string belongsTo(const struct stat& info) {
    return "it belongs to " + FolderHandle::userName(info.st_uid) + ", who may not change the files of this folder himself";
}

// ---- What a batch plans, found from the folder as it is ----

// One new content: the entry it comes from, and its permission bits.
struct Staged {
    size_t entry = 0;
    std::optional<unsigned> mode;
};

// The staging folder, made when missing with the style folder's permission bits (sticky
// included) and group, so that whoever may change the style folder may use it as well.
FolderHandle openStaging(const FolderHandle& folder) {
    if (auto staging = FolderHandle::inside(folder, kStaging)) return std::move(*staging);
    const struct stat info = folder.info();
    if (::mkdirat(folder.fd(), kStaging.c_str(), 0700) != 0 && errno != EEXIST) fs::raiseFileError(errno, folder.pathOf(kStaging));
    auto staging = FolderHandle::inside(folder, kStaging);
    if (!staging) fs::raiseFileError(ENOENT, folder.pathOf(kStaging));
    const struct stat made = staging->info();
    if (made.st_uid == ::geteuid()) {
        // The group first: a change of group may clear the set-group bit the mode then sets.
        if (made.st_gid != info.st_gid) (void)::fchown(staging->fd(), static_cast<uid_t>(-1), info.st_gid);
        if (::fchmod(staging->fd(), info.st_mode & 07777) != 0) fs::raiseFileError(errno, staging->path());
    }
    return std::move(*staging);
}

// Empties the staging folder of what no journal names (the journal is settled by then): staged
// files a batch that died left. What cannot go is said, for the next batch tries again.
void sweep(const FolderHandle& staging, std::vector<std::string>& warnings) {
    for (const std::string& name : staging.names()) {
        if (name == kJournal) continue;
        try {
            // A folder is none of this program's making there: left as it is.
            if (const auto info = staging.entry(name); !info || S_ISDIR(info->st_mode)) continue;
            raiseOnFault(Step::Remove, staging.pathOf(name));
            staging.remove(name);
        } catch (const ComError& error) {
            warnings.push_back("A working file could not be removed: " + error.description());
        }
    }
}

// Puts each staged file still there in its target's place, where the target holds what it held
// when the batch began (or the new file is in place already), and removes what goes; then syncs
// the style folder (unless the caller does). What someone else changed meanwhile is kept and said in `left`. The same
// step finishes a batch in its own process and after a kill.
void carryForward(const FolderHandle& folder, const FolderHandle& staging, const Plan& plan, std::vector<std::string>& left,
                  bool sync = true) {
    const auto changed = [&](const std::string& name) {
        left.push_back(folder.pathOf(name) + " was changed by someone else while the style's change was under way; it "
                                             "is kept, and the change's new content for it was not put in its place.");
    };
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const BatchJournal::Put& put = plan.puts[i];
        const std::string staged = BatchJournal::stagedName(plan.id, i);
        const auto stagedInfo = staging.entry(staged);
        if (!stagedInfo) continue;  // in place already
        const auto now = folder.entry(put.name);
        if (now && FileId::of(*now) == FileId::of(*stagedInfo)) {
            // In place, its staged name kept by a power cut that lost the rename's other half.
            staging.remove(staged);
            continue;
        }
        if (!S_ISREG(stagedInfo->st_mode) || static_cast<uint64_t>(stagedInfo->st_size) != put.bytes) {
            left.push_back(staging.pathOf(staged) + " is not the file the change staged; " + folder.pathOf(put.name) +
                           " is kept as it is.");
            continue;
        }
        raiseOnFault(Step::Rename, folder.pathOf(put.name));
        if (!put.old || !now) {
            if (!staging.renameToIfFree(staged, folder, put.name)) changed(put.name);
        } else if (FileId::of(*now) == *put.old) {
            staging.renameTo(staged, folder, put.name);
        } else {
            changed(put.name);
        }
    }
    for (const BatchJournal::Remove& remove : plan.removes) {
        if (folder.idOf(remove.name) != remove.old) continue;
        raiseOnFault(Step::Remove, folder.pathOf(remove.name));
        folder.remove(remove.name);
    }
    if (sync) syncFolder(folder);
}

// Whether each staged file of a whole journal is there, or has taken its target's place (the
// target no longer holds what it held when the batch began).
bool everyStagedFileStands(const FolderHandle& folder, const FolderHandle& staging, const Plan& plan) {
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        if (staging.entry(BatchJournal::stagedName(plan.id, i))) continue;
        if (folder.idOf(plan.puts[i].name) == plan.puts[i].old) return false;
    }
    return true;
}

void removeJournal(const FolderHandle& staging) {
    raiseOnFault(Step::Remove, staging.pathOf(kJournal));
    staging.remove(kJournal);
}

[[noreturn]] void raiseUnusable(const FileBatch::Recovery& found) {
    raiseRuntime(RuntimeError::PathFileAccess,
                 found.journal + " (the journal of an interrupted change cannot be acted on: " + found.reason +
                     "; nothing was changed. Once the folder's files are checked, remove the journal)");
}

// Writes the journal and syncs it: the commit. A failure takes the journal away again, so that
// the batch is known as never committed.
void writeJournal(const FolderHandle& staging, const Plan& plan) {
    const std::string path = staging.pathOf(kJournal);
    raiseOnFault(Step::Journal, path);
    const int fd = ::openat(staging.fd(), kJournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fs::raiseFileError(errno, path);
    int error = fs::writeAll(fd, BatchJournal::text(plan)) ? 0 : errno;
    if (error == 0) error = injectedFault(Step::Sync, path);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0) return;
    ::unlinkat(staging.fd(), kJournal.c_str(), 0);
    fs::raiseFileError(error, path);
}

}  // namespace

void FileBatch::setFaultHook(FaultHook hook) { batchFaultHook = std::move(hook); }

void FileBatch::faultPoint(Step step, const std::string& path) { raiseOnFault(step, path); }

int FileBatch::injectedFault(Step step, const std::string& path) { return kestrium::injectedFault(step, path); }

FolderHandle FileBatch::stagingFolder(const FolderHandle& folder) {
    FolderHandle staging = openStaging(folder);
    if (const struct stat info = staging.info(); !folder.ownerMayChange(info))
        raiseRuntime(RuntimeError::PathFileAccess, staging.path() + " (" + belongsTo(info) + "; nothing was changed)");
    return staging;
}

FileBatch::FileBatch() = default;
FileBatch::FileBatch(BatchNames names) : names_(std::move(names)) {}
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

bool FileBatch::hasJournal(const BatchNames& names) {
    struct stat info {};
    const std::string journal = journalPath(names);
    if (::lstat(journal.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    fs::raiseFileError(errno, journal);
}

FileBatch::Recovery FileBatch::recover(const BatchNames& names) {
    Recovery found;
    found.journal = journalPath(names);
    const FolderHandle folder(names.folder);
    const auto staging = FolderHandle::inside(folder, kStaging);
    if (!staging) return found;
    const BatchJournal::Reading reading = BatchJournal::read(*staging, names);
    if (reading.state == BatchJournal::Reading::State::None) {
        // Staged files with no journal are a batch's that never committed.
        sweep(*staging, found.left);
        return found;
    }
    found.state = Recovery::State::Unusable;
    // Whoever left the journal or the staging folder must have been able to make the change himself.
    if (const struct stat info = staging->info(); !folder.ownerMayChange(info)) {
        found.reason = "its folder " + staging->path() + ": " + belongsTo(info);
        return found;
    }
    // Judged on the file that was read or, where none could be opened (a journal its writer alone
    // may read), on what stands under its name: whose it is comes before why it cannot be read.
    struct stat journal = reading.info;
    if (journal.st_nlink == 0)
        if (const auto there = staging->entry(kJournal)) journal = *there;
    if (journal.st_nlink > 0 && !folder.ownerMayChange(journal)) {
        found.reason = belongsTo(journal);
        return found;
    }
    if (reading.state == BatchJournal::Reading::State::Unusable) {
        found.reason = reading.reason;
        return found;
    }
    if (reading.state == BatchJournal::Reading::State::Read && !everyStagedFileStands(folder, *staging, reading.plan)) {
        // A power cut before the staging folder's sync kept the journal's name but lost a staged
        // name: the batch never committed, and no target was touched.
    } else if (reading.state == BatchJournal::Reading::State::Read) {
        const Plan& plan = reading.plan;
        for (size_t i = 0; i < plan.puts.size(); ++i) {
            const std::string staged = BatchJournal::stagedName(plan.id, i);
            if (const auto info = staging->entry(staged); info && !folder.ownerMayChange(*info)) {
                found.reason = "its file " + staging->pathOf(staged) + ": " + belongsTo(*info);
                return found;
            }
        }
        carryForward(folder, *staging, plan, found.left);
    }
    // A whole journal is carried forward, a torn one never committed: either way it goes, and with
    // it the staged files it leaves.
    removeJournal(*staging);
    sweep(*staging, found.left);
    found.state = Recovery::State::Settled;
    return found;
}

void FileBatch::commit() {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    warnings_.clear();
    if (names_) {
        const Recovery settled = recover(*names_);
        if (settled.state == Recovery::State::Unusable) raiseUnusable(settled);
        warnings_ = settled.left;
    }
    if (entries.empty()) return;

    // One folder holds every target: a journal speaks only of names in its own folder.
    const std::string folderPath = names_ ? names_->folder : fs::parentFolder(entries.front().target);
    for (const Entry& entry : entries) {
        if (fs::parentFolder(entry.target) == folderPath) continue;
        if (!names_ && !fs::folderExists(fs::parentFolder(entry.target))) fs::raiseFileError(ENOENT, entry.target);
        raiseRuntime(RuntimeError::PathFileAccess, entry.target + " (not in the folder " + folderPath + ")");
    }
    const FolderHandle folder(folderPath, entries.front().target);

    // What stands under each name now, and the other spellings that are to go with it, found from
    // one listing of the folder (taken only where a spelling can matter). Anything but a file in
    // the way is refused before anything is made.
    const bool spellingsMatter = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.action == Action::Replace || entry.action == Action::Remove;
    });
    const std::vector<std::string> listing = spellingsMatter ? folder.names() : std::vector<std::string>();
    Plan plan;
    std::vector<Staged> staged;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const std::string name = fs::fileName(entry.target);
        const auto info = folder.entry(name);
        if (info && !S_ISREG(info->st_mode) && !S_ISLNK(info->st_mode)) fs::raiseNotAFile(entry.target, fs::kindOf(info->st_mode));
        const std::optional<FileId> old = info ? std::optional(FileId::of(*info)) : std::nullopt;
        const bool oldFile = info && S_ISREG(info->st_mode);
        if (entry.action == Action::Add && info) {
            // An added file that is there already is kept when it holds the same content; another
            // file under the name is never replaced, and the batch is refused before anything is made.
            const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat there {};
            const bool same = fd >= 0 && ::fstat(fd, &there) == 0 && S_ISREG(there.st_mode) && entry.sameAs(fd);
            if (fd >= 0) ::close(fd);
            if (!same)
                raiseRuntime(RuntimeError::FileAlreadyExists,
                             entry.target + " (another file has the name; it is kept, and nothing was changed)");
            continue;
        }
        std::optional<unsigned> mode;
        if (entry.action != Action::Remove) {
            const unsigned oldMode = oldFile ? static_cast<unsigned>(info->st_mode & 07777) : 0;
            if (oldFile && (entry.bits == AtomicFile::Bits::FromOld || entry.bits == AtomicFile::Bits::Given) &&
                (oldMode & S_IWUSR) == 0)
                raiseRuntime(RuntimeError::PermissionDenied, entry.target);
            if (entry.bits == AtomicFile::Bits::Given || (entry.bits == AtomicFile::Bits::Kept && entry.given != 0))
                mode = entry.given & 07777;
            if (oldFile && (entry.bits == AtomicFile::Bits::Kept || !mode) && entry.bits != AtomicFile::Bits::Fresh)
                mode = oldMode;
        }
        for (const std::string& other : listing) {
            if (entry.action == Action::Commit || other == name || !text::iequals(other, name)) continue;
            if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return fs::fileName(e.target) == other; }))
                continue;
            const auto spelling = folder.entry(other);
            if (!spelling || !S_ISREG(spelling->st_mode) || FileId::of(*spelling) == old) continue;
            plan.removes.push_back({other, FileId::of(*spelling)});
            // A target known only under another spelling passes that file's bits on.
            if (!info && entry.bits == AtomicFile::Bits::Kept)
                mode = static_cast<unsigned>(spelling->st_mode & 07777);
        }
        if (entry.action == Action::Remove) {
            if (old) plan.removes.push_back({name, *old});
            continue;
        }
        plan.puts.push_back({name, 0, old});
        staged.push_back({i, mode});
    }
    // Another spelling goes after the targets are in place; the targets that go, with them.
    std::stable_partition(plan.removes.begin(), plan.removes.end(), [&](const BatchJournal::Remove& remove) {
        return std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return fs::fileName(e.target) == remove.name; });
    });
    if (plan.puts.empty() && plan.removes.empty()) return;

    if (!names_) {
        // Outside a style folder each file is replaced on its own.
        for (const Staged& one : staged) {
            const Entry& entry = entries[one.entry];
            AtomicFile file(entry.target, fs::Sync::Durable, one.mode ? AtomicFile::Bits::Kept : AtomicFile::Bits::Fresh,
                            one.mode.value_or(0));
            if (entry.bytes) file.write(*entry.bytes);
            if (entry.write) entry.write(file);
            file.commit();
        }
        for (const BatchJournal::Remove& remove : plan.removes)
            if (folder.idOf(remove.name) == remove.old) folder.remove(remove.name);
        syncFolder(folder);
        return;
    }

    // A batch never names what the folder's owner does not allow: its journal could never be
    // acted on.
    plan.id = BatchJournal::newId();
    if (const auto planned = BatchJournal::parse(BatchJournal::text(plan), *names_);
        planned.state != BatchJournal::Reading::State::Read)
        raiseRuntime(RuntimeError::PathFileAccess, journalPath(*names_) + " (" + planned.reason + ")");

    // The recovery above emptied the staging folder of what earlier batches left.
    const FolderHandle staging = stagingFolder(folder);

    // 1. Every new content, written and synced in the staging folder.
    size_t made = 0;
    try {
        for (; made < staged.size(); ++made) {
            const Entry& entry = entries[staged[made].entry];
            AtomicFile file(staging.fd(), BatchJournal::stagedName(plan.id, made), entry.target, staged[made].mode);
            if (entry.bytes) file.write(*entry.bytes);
            if (entry.write) entry.write(file);
            plan.puts[made].bytes = file.keep();
        }
    } catch (...) {
        for (size_t i = 0; i < made; ++i) ::unlinkat(staging.fd(), BatchJournal::stagedName(plan.id, i).c_str(), 0);
        throw;
    }
    const auto dropStaged = [&] {
        for (size_t i = 0; i < staged.size(); ++i) ::unlinkat(staging.fd(), BatchJournal::stagedName(plan.id, i).c_str(), 0);
    };

    // A change of one file needs no journal: its rename is the whole change. A folder that cannot
    // be synced after it holds the new file all the same, as every reader sees: that is said.
    if (plan.puts.size() + plan.removes.size() == 1) {
        std::vector<std::string> left;
        try {
            carryForward(folder, staging, plan, left, false);
        } catch (...) {
            dropStaged();
            throw;
        }
        try {
            syncFolder(folder);
        } catch (const ComError& error) {
            warnings_.push_back("The change may not survive a power cut: " + error.description());
        }
        if (!left.empty()) {
            dropStaged();
            raiseRuntime(RuntimeError::FileAlreadyExists, left.front());
        }
        return;
    }

    // 2. The commit: the journal written and synced, then the staging folder synced, which makes
    // the journal's name and every staged name durable together.
    try {
        writeJournal(staging, plan);
        syncFolder(staging);
    } catch (...) {
        ::unlinkat(staging.fd(), kJournal.c_str(), 0);
        dropStaged();
        throw;
    }
    // 3. Forward only. A failure here leaves the journal, and the next change or reading of the
    // style finishes the batch.
    const size_t warned = warnings_.size();
    carryForward(folder, staging, plan, warnings_);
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
