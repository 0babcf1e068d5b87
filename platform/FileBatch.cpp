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
#include <memory>
#include <utility>

namespace kestrium {
namespace {

using Step = FileBatch::Step;
using Action = BatchJournal::Action;
using Plan = BatchJournal::Plan;

thread_local FileBatch::FaultHook batchFaultHook;

// The errno with which a test's hook makes the step fail, 0 for none.
int injectedFault(Step step, const std::string& path) { return batchFaultHook ? batchFaultHook(step, path) : 0; }

void raiseOnFault(Step step, const std::string& path) {
    if (const int error = injectedFault(step, path)) fs::raiseFileError(error, path);
}

// ---- Acting on names of the folder, each step open to a test's hook ----

bool removeName(const FolderHandle& folder, const std::string& name) {
    raiseOnFault(Step::Remove, folder.pathOf(name));
    return folder.remove(name);
}

void renameName(const FolderHandle& folder, const std::string& from, const std::string& to) {
    raiseOnFault(Step::Rename, folder.pathOf(to));
    folder.rename(from, to);
}

bool renameIfFree(const FolderHandle& folder, const std::string& from, const std::string& to) {
    raiseOnFault(Step::Rename, folder.pathOf(to));
    return folder.renameNoReplace(from, to);
}

void syncFolder(const FolderHandle& folder) {
    raiseOnFault(Step::Sync, folder.path());
    folder.sync();
}

bool exists(const FolderHandle& folder, const std::string& name) { return folder.entry(name).has_value(); }

// ---- The journal ----

// Written whole and only then given the journal's name, so that a kill never leaves a journal cut
// short: what has the journal's name is always whole. The file is made without a name where the
// file system can, so that a kill before it has one leaves nothing; elsewhere it is made under a
// name of the batch, which the next batch's sweep removes.
void placeJournal(const FolderHandle& folder, const BatchNames& names, const Plan& plan) {
    const std::string journal = folder.pathOf(names.journal);
    const std::string temporary = BatchJournal::newName(names.journal, plan.id);
    raiseOnFault(Step::Journal, journal);
    bool unnamed = true;
    int fd = ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS)
            fs::raiseFileError(errno, journal);
        unnamed = false;
        fd = ::openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) fs::raiseFileError(errno, folder.pathOf(temporary));
    }
    int error = fs::writeAll(fd, BatchJournal::text(plan)) ? 0 : errno;
    if (error == 0) error = injectedFault(Step::Sync, journal);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0 && unnamed) {
        // The name is given by linking the open file: never over a file that has it.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), folder.fd(), names.journal.c_str(), AT_SYMLINK_FOLLOW) != 0) error = errno;
    }
    ::close(fd);
    if (error == 0 && !unnamed && !folder.renameNoReplace(temporary, names.journal)) error = EEXIST;
    if (error == 0) return;
    // A named temporary is the batch's own: the commit's clean-up, or the next one's, removes it.
    fs::raiseFileError(error, journal);
}

void appendJournal(const FolderHandle& folder, const BatchNames& names, const std::string& text) {
    const std::string journal = folder.pathOf(names.journal);
    raiseOnFault(Step::Journal, journal);
    const int fd = ::openat(folder.fd(), names.journal.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fs::raiseFileError(errno, journal);
    int error = fs::writeAll(fd, text) ? 0 : errno;
    if (error == 0) error = injectedFault(Step::Sync, journal);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error != 0) fs::raiseFileError(error, journal);
}

// ---- Carrying a plan out ----

// Where the file system makes no hard links, a copy with the same permission bits stands in.
int copyAs(const FolderHandle& folder, const std::string& from, const std::string& to) {
    const int source = ::openat(folder.fd(), from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) return errno;
    struct stat info {};
    int error = ::fstat(source, &info) == 0 && S_ISREG(info.st_mode) ? 0 : EPERM;
    const int copy = error == 0 ? ::openat(folder.fd(), to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (error == 0 && copy < 0) error = errno;
    if (error == 0 && ::fchmod(copy, info.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = fs::copyContents(source, copy);
    if (error == 0 && ::fsync(copy) != 0) error = errno;
    ::close(source);
    if (copy >= 0) ::close(copy);
    if (error != 0 && copy >= 0) ::unlinkat(folder.fd(), to.c_str(), 0);
    return error;
}

// The old file kept under its second name until the batch is through.
void keepSecondName(const FolderHandle& folder, const std::string& name, const std::string& id) {
    const std::string second = BatchJournal::oldName(name, id);
    raiseOnFault(Step::Link, folder.pathOf(second));
    if (::linkat(folder.fd(), name.c_str(), folder.fd(), second.c_str(), 0) == 0) return;
    const int error = errno;
    if (error == EEXIST || copyAs(folder, name, second) != 0) fs::raiseFileError(error, folder.pathOf(name));
}

// The files to remove and the other spellings, once every new file is in place: each only while
// it is still the file it was when the batch began.
void removeWhatGoes(const FolderHandle& folder, const Plan& plan) {
    for (const BatchJournal::Target& target : plan.targets)
        if (target.action == Action::Remove && target.old && folder.idOf(target.name) == target.old)
            removeName(folder, target.name);
    for (const BatchJournal::Spelling& spelling : plan.spellings)
        if (folder.idOf(spelling.name) == spelling.id) removeName(folder, spelling.name);
}

// Whether every new file of an export is still there to take its name, or has taken it. A failed
// rename removes its new file, so a batch whose failure was being undone when a kill came may
// have lost one before its journal said so; such a batch can only go back.
bool canRollForward(const FolderHandle& folder, const Plan& plan) {
    for (const BatchJournal::Target& target : plan.targets)
        if (target.action == Action::Replace && !exists(folder, BatchJournal::newName(target.name, plan.id)) &&
            !(target.made && folder.idOf(target.name) == target.made))
            return false;
    return true;
}

// A committed export that a kill cut short: each new file takes its name where the target still
// holds what it held when the batch began, or nothing; a file put there since is left alone.
void rollForward(const FolderHandle& folder, const Plan& plan) {
    for (const BatchJournal::Target& target : plan.targets) {
        const std::string made = BatchJournal::newName(target.name, plan.id);
        if (target.action == Action::Add && exists(folder, made)) renameIfFree(folder, made, target.name);
        if (target.action != Action::Replace || !exists(folder, made)) continue;
        const auto now = folder.idOf(target.name);
        if (!now)
            renameIfFree(folder, made, target.name);
        else if (now == target.old)
            renameName(folder, made, target.name);
    }
    removeWhatGoes(folder, plan);
    syncFolder(folder);
}

// Puts the old files back: over a target only while it holds the batch's own new file, and under a
// name that nothing has. Every old file is tried; the first failure is raised at the end.
void rollBack(const FolderHandle& folder, const Plan& plan) {
    std::exception_ptr failed;
    auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const ComError&) {
            // Noted and raised at the end: the other old files are put back all the same.
            if (!failed) failed = std::current_exception();
        }
    };
    auto putBack = [&](const std::string& name, const std::optional<FileId>& made) {
        const std::string second = BatchJournal::oldName(name, plan.id);
        if (!exists(folder, second)) return;
        const auto now = folder.idOf(name);
        if (!now)
            attempt([&] { renameIfFree(folder, second, name); });
        else if (made && now == made)
            attempt([&] { renameName(folder, second, name); });
    };
    for (auto target = plan.targets.rbegin(); target != plan.targets.rend(); ++target) {
        if (target->action == Action::Replace && !target->old) {
            if (target->made && folder.idOf(target->name) == target->made)
                attempt([&] { removeName(folder, target->name); });
            continue;
        }
        if (target->action == Action::Replace || target->action == Action::Remove)
            putBack(target->name, target->action == Action::Replace ? target->made : std::nullopt);
    }
    for (const BatchJournal::Spelling& spelling : plan.spellings) putBack(spelling.name, std::nullopt);
    attempt([&] { syncFolder(folder); });
    if (failed) std::rethrow_exception(failed);
}

// A save batch is committed once the style file's new content took the style file's name, which
// happens after the style file got its second name: the new content gone while the second name is
// there. The rest of it then takes its place as a committed export's does.
bool saveCommitted(const FolderHandle& folder, const Plan& plan) {
    for (const BatchJournal::Target& target : plan.targets)
        if (target.action == Action::Commit && (exists(folder, BatchJournal::newName(target.name, plan.id)) ||
                                                !exists(folder, BatchJournal::oldName(target.name, plan.id))))
            return false;
    return true;
}

// Removes every name the batch made beside its targets, then the journal (when there is one and
// every name went). Every removal is tried; the first failure is raised at the end, the journal
// then kept, so that the next recovery removes what is left.
// `done`: the batch went through in this process, so its new contents all took their names and
// only the second names are left to go.
void cleanUp(const FolderHandle& folder, const Plan& plan, const std::string& journal, bool done = false) {
    std::exception_ptr failed;
    // A name that is not there (never made, or gone already) is no failure.
    auto remove = [&](const std::string& name) {
        try {
            removeName(folder, name);
        } catch (const ComError&) {
            // Noted and raised below; the other names still go.
            if (!failed) failed = std::current_exception();
        }
    };
    for (const BatchJournal::Target& target : plan.targets) {
        if (!done) remove(BatchJournal::newName(target.name, plan.id));
        if (!done || (target.old && target.action != Action::Add)) remove(BatchJournal::oldName(target.name, plan.id));
    }
    for (const BatchJournal::Spelling& spelling : plan.spellings) remove(BatchJournal::oldName(spelling.name, plan.id));
    if (!journal.empty() && !done) remove(BatchJournal::newName(journal, plan.id));
    if (failed) std::rethrow_exception(failed);
    if (!journal.empty()) removeName(folder, journal);
}

// Names of the batch form that no journal claims: what a batch left when a power cut took its
// journal's name with it. Every batch of the folder runs under the folder owner's lock, which the
// caller holds, so a name of that form that no journal claims is no running batch's.
void sweepOrphans(const FolderHandle& folder, const std::vector<std::string>& listing) {
    for (const std::string& name : listing)
        if (BatchJournal::isBatchName(name)) removeName(folder, name);
}

[[noreturn]] void raiseUnusable(const FileBatch::Recovery& found) {
    raiseRuntime(RuntimeError::PathFileAccess,
                 found.journal + " (the journal of an interrupted change cannot be acted on: " + found.reason +
                     "; nothing was changed. Once the folder's files are checked, remove the journal)");
}

// Settles a journal read whole: forward or back for an export, placed or dropped for a save.
void settle(const FolderHandle& folder, const Plan& plan, const BatchNames& names) {
    if (plan.kind == BatchJournal::Kind::Save) {
        if (saveCommitted(folder, plan)) rollForward(folder, plan);
    } else if (plan.committed) {
        if (!plan.rolledBack && canRollForward(folder, plan))
            rollForward(folder, plan);
        else
            rollBack(folder, plan);
    }
    cleanUp(folder, plan, names.journal);
}

// The bits a new file of the batch takes: a target known only under another spelling passes that
// file's bits on.
void bitsFor(const Plan& plan, size_t index, AtomicFile::Bits& bits, unsigned& given) {
    if (bits != AtomicFile::Bits::Kept || plan.targets[index].old) return;
    for (const BatchJournal::Spelling& spelling : plan.spellings)
        if (spelling.target == index) {
            bits = AtomicFile::Bits::Given;
            given = spelling.bits;
            return;
        }
}

}  // namespace

void FileBatch::setFaultHook(FaultHook hook) { batchFaultHook = std::move(hook); }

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

bool FileBatch::hasJournal(const BatchNames& names) {
    struct stat info {};
    const std::string journal = fs::join(names.folder, names.journal);
    if (::lstat(journal.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    fs::raiseFileError(errno, journal);
}

void FileBatch::beginCopy(const BatchNames& names) {
    const FolderHandle folder(names.folder);
    Plan plan;
    plan.id = BatchJournal::newId();
    plan.kind = BatchJournal::Kind::Copy;
    placeJournal(folder, names, plan);
    syncFolder(folder);
}

bool FileBatch::isUnfinishedCopy(const BatchNames& names) {
    const FolderHandle folder(names.folder);
    const BatchJournal::Reading reading = BatchJournal::read(folder, names);
    return reading.state == BatchJournal::Reading::State::Read && reading.plan.kind == BatchJournal::Kind::Copy;
}

FileBatch::Recovery FileBatch::recover(const BatchNames& names) {
    Recovery found;
    found.journal = fs::join(names.folder, names.journal);
    const FolderHandle folder(names.folder);
    const BatchJournal::Reading reading = BatchJournal::read(folder, names);
    if (reading.state == BatchJournal::Reading::State::None) return found;
    if (reading.state == BatchJournal::Reading::State::Unusable) {
        found.state = Recovery::State::Unusable;
        found.reason = reading.reason;
        return found;
    }
    settle(folder, reading.plan, names);
    found.state = Recovery::State::Settled;
    return found;
}

void FileBatch::commit() {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    warnings_.clear();
    commitEntries(entries);
}

void FileBatch::commitEntries(std::vector<Entry>& entries) {
    if (names_) {
        const Recovery settled = recover(*names_);
        if (settled.state == Recovery::State::Unusable) raiseUnusable(settled);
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

    // What stands under each name now (found once, from one listing of the folder), and the
    // other spellings that are to go with it. Anything but a file in the way is refused before
    // anything is made.
    const std::vector<std::string> listing = folder.names();
    if (names_) sweepOrphans(folder, listing);
    Plan plan;
    plan.id = BatchJournal::newId();
    plan.kind = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.action == Action::Commit; })
                    ? BatchJournal::Kind::Save
                    : BatchJournal::Kind::Export;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string name = fs::fileName(entries[i].target);
        const auto info = folder.entry(name);
        if (info && !S_ISREG(info->st_mode) && !S_ISLNK(info->st_mode)) fs::raiseNotAFile(entries[i].target, fs::kindOf(info->st_mode));
        plan.targets.push_back({name, entries[i].action, info ? std::optional(FileId::of(*info)) : std::nullopt, {}});
        if (entries[i].action != Action::Replace && entries[i].action != Action::Remove) continue;
        for (const std::string& other : listing) {
            if (other == name || !text::iequals(other, name)) continue;
            if (std::any_of(entries.begin(), entries.end(),
                            [&](const Entry& entry) { return fs::fileName(entry.target) == other; }))
                continue;
            const auto spelling = folder.entry(other);
            if (!spelling || !S_ISREG(spelling->st_mode) || FileId::of(*spelling) == plan.targets.back().old) continue;
            plan.spellings.push_back({other, FileId::of(*spelling), i, static_cast<unsigned>(spelling->st_mode & 07777)});
        }
    }

    // A journal names only what the folder's owner allows: a batch that would write another is
    // refused before anything is made, as its journal could never be acted on.
    if (names_) {
        const BatchJournal::Reading planned = BatchJournal::parse(BatchJournal::text(plan), *names_);
        if (planned.state != BatchJournal::Reading::State::Read)
            raiseRuntime(RuntimeError::PathFileAccess, fs::join(folderPath, names_->journal) + " (" + planned.reason + ")");
    }

    // An added file that is there already is kept when it holds the same content; another file
    // under the name is never replaced, and the batch is refused before anything is made.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].action != Action::Add || !plan.targets[i].old) continue;
        const int fd = ::openat(folder.fd(), plan.targets[i].name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat there {};
        const bool same = fd >= 0 && ::fstat(fd, &there) == 0 && S_ISREG(there.st_mode) && entries[i].sameAs(fd);
        if (fd >= 0) ::close(fd);
        if (!same)
            raiseRuntime(RuntimeError::FileAlreadyExists,
                         entries[i].target + " (another file has the name; it is kept, and nothing was changed)");
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        plan.targets.erase(plan.targets.begin() + static_cast<std::ptrdiff_t>(i));
        for (BatchJournal::Spelling& spelling : plan.spellings)
            if (spelling.target > i) --spelling.target;
    }

    // A change of one file alone is an atomic replacement: a journal would buy nothing.
    const bool single = entries.size() == 1 && plan.spellings.empty() &&
                        (entries[0].action == Action::Replace || entries[0].action == Action::Commit);
    std::vector<std::unique_ptr<AtomicFile>> files(entries.size());
    auto makeFile = [&](size_t i) {
        const Entry& entry = entries[i];
        AtomicFile::Bits bits = entry.action == Action::Commit ? AtomicFile::Bits::FromOld : entry.bits;
        unsigned given = entry.given;
        bitsFor(plan, i, bits, given);
        const std::string temporary = folder.pathOf(BatchJournal::newName(plan.targets[i].name, plan.id));
        files[i] = std::make_unique<AtomicFile>(entry.target, fs::Sync::Durable, bits, given, temporary);
        if (entry.bytes)
            files[i]->write(*entry.bytes);
        else if (entry.write)
            entry.write(*files[i]);
        files[i]->finish();
        plan.targets[i].made = folder.idOf(BatchJournal::newName(plan.targets[i].name, plan.id));
    };
    if (single) {
        makeFile(0);
        files[0]->rename();
        syncFolder(folder);
        return;
    }

    const std::string journal = names_ ? names_->journal : std::string();
    const bool save = plan.kind == BatchJournal::Kind::Save;
    // A save commits by its style file's rename: its new content is made first and goes last, so
    // that any other new content of the batch without it means the batch was committed.
    const auto isCommit = [&](size_t i) { return entries[i].action == Action::Commit; };
    bool committed = false;
    try {
        if (names_) placeJournal(folder, *names_, plan);
        for (size_t i = 0; i < entries.size(); ++i)
            if (isCommit(i)) makeFile(i);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].action == Action::Replace || entries[i].action == Action::Add) makeFile(i);
        for (const BatchJournal::Target& target : plan.targets)
            if (target.old && target.action != Action::Add) keepSecondName(folder, target.name, plan.id);
        for (const BatchJournal::Spelling& spelling : plan.spellings) keepSecondName(folder, spelling.name, plan.id);
        // One sync makes the journal's name, the new files' and the second names durable
        // together, before the rename or the record that commits to them.
        syncFolder(folder);
        if (!save && names_) appendJournal(folder, *names_, BatchJournal::commitRecord(plan));
        for (size_t i = 0; i < entries.size(); ++i)
            if (isCommit(i)) files[i]->rename();
        committed = true;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].action == Action::Replace) files[i]->rename();
            if (entries[i].action == Action::Add && !files[i]->renameIfFree())
                raiseRuntime(RuntimeError::FileAlreadyExists,
                             entries[i].target + " (another file took the name meanwhile; it is kept)");
        }
        removeWhatGoes(folder, plan);
        syncFolder(folder);
    } catch (...) {
        // What the batch made is taken back, every old file put back where the batch changed it,
        // the style file of a save last; the journal stays when that cannot be done whole, for the
        // next recovery, which then finishes the change the way the journal says.
        try {
            if (committed && !save && names_) appendJournal(folder, *names_, "rolled back\n");
            // A new content not yet in place goes before the style file's.
            for (size_t i = 0; i < entries.size(); ++i)
                if (!isCommit(i)) files[i].reset();
            if (committed) {
                // An added file this batch placed goes again; a recovery never removes one, as
                // only this process knows it for its own.
                for (const BatchJournal::Target& target : plan.targets)
                    if (target.action == Action::Add && target.made && folder.idOf(target.name) == target.made)
                        removeName(folder, target.name);
                rollBack(folder, plan);
                for (const BatchJournal::Target& target : plan.targets) {
                    if (target.action != Action::Commit) continue;
                    const std::string second = BatchJournal::oldName(target.name, plan.id);
                    if (exists(folder, second))
                        renameName(folder, second, target.name);
                    else if (!target.old && target.made && folder.idOf(target.name) == target.made)
                        removeName(folder, target.name);
                }
            }
            files.clear();
            cleanUp(folder, plan, journal);
        } catch (const ComError&) {
            // The failure that ended the batch is what the caller hears of; the journal stays and
            // the next recovery finishes the change.
        }
        throw;
    }
    // Done: what is left is only names the batch made. One that cannot go now goes with the next
    // recovery, as the journal stays for it; the caller hears of it.
    files.clear();
    try {
        cleanUp(folder, plan, journal, true);
    } catch (const ComError& error) {
        warnings_.push_back(error.description());
    }
}

}  // namespace kestrium
