#include "platform/FileBatch.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/FileReading.h"
#include "platform/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrium {
namespace {

using Step = FileBatch::Step;

thread_local FileBatch::FaultHook faultHook;

// The errno with which a test's hook makes the step fail, 0 for none.
int injectedFault(Step step, const std::string& path) { return faultHook ? faultHook(step, path) : 0; }

void raiseOnFault(Step step, const std::string& path) {
    if (const int error = injectedFault(step, path)) fs::raiseFileError(error, path);
}

// What stands under a name: device and inode, which tell one file from another whatever its name.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> idOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

bool existsAsNamed(const std::string& path) { return idOf(path).has_value(); }

std::string idText(const std::optional<FileId>& id) {
    return id ? std::to_string(id->device) + ":" + std::to_string(id->inode) : "-";
}

std::optional<FileId> parseId(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        return FileId{std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
    } catch (const std::exception&) {
        return std::nullopt;  // read as no file: a journal this damaged names nothing to act on
    }
}

// Eight letters and digits that tell one batch's names from another's.
std::string batchId() {
    static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> digit(0, kDigits.size() - 1);
    std::string id;
    for (int i = 0; i < 8; ++i) id += kDigits[digit(generator)];
    return id;
}

// A target, as the batch and its journal know it.
struct Target {
    std::string path;
    bool replaced = true;        // new content; otherwise removed
    std::optional<FileId> old;   // what stood under the name when the batch began
    std::optional<FileId> made;  // the new file, once written
};

// Another spelling of a target, to be removed while it is still this file.
struct Spelling {
    std::string path;
    FileId id;
    unsigned bits = 0;
    size_t target = 0;
};

// Everything a batch does and every name it makes, in memory and in its journal.
struct Plan {
    std::string id;
    std::vector<Target> targets;
    std::vector<Spelling> spellings;
    bool committed = false;
    bool rolledBack = false;

    std::string newName(const std::string& path) const { return path + "." + id + ".new"; }
    std::string oldName(const std::string& path) const { return path + "." + id + ".old"; }
    // The folders of the targets, once each.
    std::set<std::string> folders() const {
        std::set<std::string> found;
        for (const Target& target : targets) found.insert(fs::parentFolder(target.path));
        return found;
    }
};

void syncFolders(const Plan& plan) {
    for (const std::string& folder : plan.folders()) {
        raiseOnFault(Step::Sync, folder);
        fs::syncFolderOf(fs::join(folder, "."));
    }
}

// ---- The journal ----
//
// Plain lines, a name always last on its line so that it may hold blanks:
//   kestrium file batch 1 / id <id> / replace|remove <old id or -> <name> / spelling <id> <target
//   number> <name> / end          written and synced before the batch makes any other file
//   made <target number> <id> / committed          appended once every new file is whole
//   rolled back                                     appended when a failure undoes a committed batch
// A journal without its "end" line was cut short before the batch made anything else. Every
// name is one level, in the journal's folder: a journal that names anything else is damaged,
// and is read as one cut short.

constexpr std::string_view kJournalHeader = "kestrium file batch 1";

std::string journalText(const Plan& plan) {
    std::string text = std::string(kJournalHeader) + "\nid " + plan.id + "\n";
    for (const Target& target : plan.targets)
        text += std::string(target.replaced ? "replace " : "remove ") + idText(target.old) + " " +
                fs::fileName(target.path) + "\n";
    for (const Spelling& spelling : plan.spellings)
        text += "spelling " + idText(spelling.id) + " " + std::to_string(spelling.target) + " " +
                fs::fileName(spelling.path) + "\n";
    return text + "end\n";
}

// The words of a line up to `fields`, the rest of the line (a name) last.
std::vector<std::string> fieldsOf(const std::string& line, size_t fields) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (parts.size() + 1 < fields) {
        const size_t blank = line.find(' ', at);
        if (blank == std::string::npos) break;
        parts.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    parts.push_back(line.substr(at));
    return parts;
}

// The plan a journal holds, or none when the journal was cut short before its "end" line.
std::optional<Plan> readJournal(const std::string& journal, const std::string& bytes) {
    const std::string folder = fs::parentFolder(journal);
    Plan plan;
    bool ended = false;
    bool first = true;
    for (const std::string& line : text::split(bytes, "\n")) {
        if (first) {
            if (line != kJournalHeader) return std::nullopt;
            first = false;
            continue;
        }
        const auto word = fieldsOf(line, 2);
        if (!ended) {
            if (word[0] == "id" && word.size() == 2) {
                plan.id = word[1];
            } else if (word[0] == "replace" || word[0] == "remove") {
                const auto parts = fieldsOf(line, 3);
                if (parts.size() != 3 || !fs::isSingleLevelName(parts[2])) return std::nullopt;
                plan.targets.push_back({fs::join(folder, parts[2]), word[0] == "replace", parseId(parts[1]), {}});
            } else if (word[0] == "spelling") {
                const auto parts = fieldsOf(line, 4);
                if (parts.size() != 4 || !fs::isSingleLevelName(parts[3])) return std::nullopt;
                const auto id = parseId(parts[1]);
                if (id) plan.spellings.push_back({fs::join(folder, parts[3]), *id, 0, 0});
            } else if (line == "end") {
                ended = true;
            } else {
                return std::nullopt;
            }
            continue;
        }
        if (line == "committed") {
            plan.committed = true;
        } else if (line == "rolled back") {
            plan.rolledBack = true;
        } else if (word[0] == "made") {
            const auto parts = fieldsOf(line, 3);
            size_t number = plan.targets.size();
            try {
                if (parts.size() == 3) number = std::stoul(parts[1]);
            } catch (const std::exception&) {
                number = plan.targets.size();  // a damaged line names no target
            }
            if (number < plan.targets.size()) plan.targets[number].made = parseId(parts[2]);
        }
    }
    if (!ended || plan.id.empty()) return std::nullopt;
    return plan;
}

void writeJournal(const std::string& journal, const std::string& text, bool append) {
    raiseOnFault(Step::Journal, journal);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_CREAT | O_EXCL);
    const int fd = ::open(journal.c_str(), flags, 0666);
    if (fd < 0) fs::raiseFileError(errno, journal);
    int error = fs::writeAll(fd, text) ? 0 : errno;
    if (error == 0) error = injectedFault(Step::Sync, journal);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error != 0) fs::raiseFileError(error, journal);
    if (!append) {
        raiseOnFault(Step::Sync, journal);
        fs::syncFolderOf(journal);
    }
}

// ---- Carrying a plan out ----

// The names in `folder` that equal `name` without regard to case, `name` itself left out.
std::vector<std::string> otherSpellings(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string candidate = entry->d_name;
        if (candidate != name && text::iequals(candidate, name)) found.push_back(candidate);
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

// Where the file system makes no hard links, a copy with the same permission bits stands in.
int copyAs(const std::string& from, const std::string& to) {
    const int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) return errno;
    struct stat info {};
    int error = ::fstat(source, &info) == 0 && S_ISREG(info.st_mode) ? 0 : EPERM;
    const int copy = error == 0 ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (error == 0 && copy < 0) error = errno;
    if (error == 0 && ::fchmod(copy, info.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = fs::copyContents(source, copy);
    if (error == 0 && ::fsync(copy) != 0) error = errno;
    ::close(source);
    if (copy >= 0) ::close(copy);
    if (error != 0 && copy >= 0) ::unlink(to.c_str());
    return error;
}

// The old file kept under its second name until the batch is through.
void keepSecondName(const Plan& plan, const std::string& path) {
    const std::string second = plan.oldName(path);
    raiseOnFault(Step::Link, second);
    if (::link(path.c_str(), second.c_str()) == 0) return;
    const int error = errno;
    if (error == EEXIST || copyAs(path, second) != 0) fs::raiseFileError(error, path);
}

void removeNamed(const std::string& path) {
    raiseOnFault(Step::Remove, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fs::raiseFileError(errno, path);
}

void renameNamed(const std::string& from, const std::string& to) {
    raiseOnFault(Step::Rename, to);
    if (std::rename(from.c_str(), to.c_str()) != 0) fs::raiseFileError(errno, to);
}

// The files to remove and the other spellings, once every new file is in place.
void removeWhatGoes(const Plan& plan) {
    for (const Target& target : plan.targets)
        if (!target.replaced && target.old && idOf(target.path) == target.old) removeNamed(target.path);
    for (const Spelling& spelling : plan.spellings)
        if (idOf(spelling.path) == spelling.id) removeNamed(spelling.path);
}

// Whether every new file is still there to take its name, or has taken it. A failed rename
// removes its new file, so a batch whose failure was being undone when a kill came may have
// lost one before its journal said so; such a batch can only go back.
bool canRollForward(const Plan& plan) {
    for (const Target& target : plan.targets)
        if (target.replaced && !existsAsNamed(plan.newName(target.path)) &&
            !(target.made && idOf(target.path) == target.made))
            return false;
    return true;
}

// A committed batch that a kill cut short: every new file that has not taken its name yet takes
// it, then what goes goes.
void rollForward(const Plan& plan) {
    for (const Target& target : plan.targets)
        if (target.replaced && existsAsNamed(plan.newName(target.path)))
            renameNamed(plan.newName(target.path), target.path);
    removeWhatGoes(plan);
    syncFolders(plan);
}

// Puts every old file back under its name, and takes away each new file that had no old one. A
// step that fails leaves its second name for the next attempt; the first failure is returned.
int rollBack(const Plan& plan) {
    int failed = 0;
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const ComError&) {
            // Noted and reported at the end: the other old files are put back all the same.
            if (failed == 0) failed = EIO;
        }
    };
    for (auto target = plan.targets.rbegin(); target != plan.targets.rend(); ++target) {
        const auto now = idOf(target->path);
        const std::string second = plan.oldName(target->path);
        if (target->old && now != target->old && existsAsNamed(second))
            attempt([&] { renameNamed(second, target->path); });
        else if (!target->old && target->made && now == target->made)
            attempt([&] { removeNamed(target->path); });
    }
    for (const Spelling& spelling : plan.spellings) {
        const std::string second = plan.oldName(spelling.path);
        if (!existsAsNamed(spelling.path) && existsAsNamed(second))
            attempt([&] { renameNamed(second, spelling.path); });
    }
    attempt([&] { syncFolders(plan); });
    return failed;
}

// Whether the second name of `path` may go: forward, the old file is replaced for good; back, the
// name holds the old file again (a second name that could not be put back is its only copy).
bool secondNameMayGo(const Plan& plan, const std::string& path, const std::optional<FileId>& old, bool forward) {
    if (forward) return true;
    const auto now = idOf(path);
    return now && (now == old || now == idOf(plan.oldName(path)));
}

// Removes every name the batch made beside its targets, then the journal (when there is one and
// nothing had to stay). The errno of the first removal that failed, 0 when all went.
int cleanUp(const Plan& plan, const std::string& journal, bool forward) {
    int failed = 0;
    auto remove = [&](const std::string& path) {
        if (!existsAsNamed(path)) return;
        try {
            removeNamed(path);
        } catch (const ComError&) {
            // Noted: the journal then stays, and the next recovery removes what is left.
            if (failed == 0) failed = EIO;
        }
    };
    bool stranded = false;
    auto dropSecondName = [&](const std::string& path, const std::optional<FileId>& old) {
        const std::string second = plan.oldName(path);
        if (!existsAsNamed(second)) return;
        if (secondNameMayGo(plan, path, old, forward))
            remove(second);
        else
            stranded = true;
    };
    for (const Target& target : plan.targets) {
        remove(plan.newName(target.path));
        dropSecondName(target.path, target.old);
    }
    for (const Spelling& spelling : plan.spellings) dropSecondName(spelling.path, spelling.id);
    if (journal.empty() || stranded || failed != 0) return stranded && failed == 0 ? EIO : failed;
    try {
        syncFolders(plan);
        removeNamed(journal);
        raiseOnFault(Step::Sync, journal);
        fs::syncFolderOf(journal);
    } catch (const ComError&) {
        return EIO;
    }
    return 0;
}

}  // namespace

void FileBatch::setFaultHook(FaultHook hook) { faultHook = std::move(hook); }

FileBatch::FileBatch(std::string journal) : journal_(std::move(journal)) {}

FileBatch::Entry& FileBatch::entryFor(const std::string& target) {
    for (Entry& entry : entries_)
        if (entry.target == target) return entry;
    return entries_.emplace_back(Entry{target, std::nullopt});
}

void FileBatch::replace(const std::string& target, std::string bytes, AtomicFile::Bits bits, unsigned given) {
    Entry& entry = entryFor(target);
    entry.bytes = std::move(bytes);
    entry.bits = bits;
    entry.given = given;
}

void FileBatch::remove(const std::string& target) { entryFor(target).bytes.reset(); }

void FileBatch::recover(const std::string& journal) {
    struct stat info {};
    if (::lstat(journal.c_str(), &info) != 0) return;
    // Only a file can be a batch's journal; anything else under its name (a link planted there)
    // is read as a journal cut short, and only the name goes.
    const auto bytes = S_ISREG(info.st_mode) ? fs::readFileAsNamed(journal) : std::nullopt;
    const auto plan = bytes ? readJournal(journal, *bytes) : std::nullopt;
    if (!plan) {
        // Cut short before its end: the batch had made nothing else yet.
        removeNamed(journal);
        fs::syncFolderOf(journal);
        return;
    }
    const bool forward = plan->committed && !plan->rolledBack && canRollForward(*plan);
    if (forward)
        rollForward(*plan);
    else if (const int error = rollBack(*plan))
        fs::raiseFileError(error, journal);
    if (const int error = cleanUp(*plan, journal, forward)) fs::raiseFileError(error, journal);
}

void FileBatch::commit() {
    const std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    if (!journal_.empty()) recover(journal_);
    if (entries.empty()) return;

    // What stands under each name now, and the other spellings that are to go with it.
    Plan plan;
    plan.id = batchId();
    std::set<std::string> targetNames;
    for (const Entry& entry : entries) targetNames.insert(entry.target);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].target;
        if (!journal_.empty() && fs::parentFolder(path) != fs::parentFolder(journal_))
            raiseRuntime(RuntimeError::PathFileAccess, path + " (not in the folder of " + journal_ + ")");
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            // A folder is never replaced by a file; that is refused before anything changes.
            if (S_ISDIR(info.st_mode)) fs::raiseFileError(EISDIR, path);
        } else if (errno != ENOENT) {
            fs::raiseFileError(errno, path);
        }
        plan.targets.push_back({path, entries[i].bytes.has_value(), idOf(path), {}});
        const std::string folder = fs::parentFolder(path);
        for (const std::string& name : otherSpellings(folder, fs::fileName(path))) {
            const std::string other = fs::join(folder, name);
            if (targetNames.contains(other)) continue;
            struct stat spelling {};
            if (::lstat(other.c_str(), &spelling) != 0 || !S_ISREG(spelling.st_mode)) continue;
            const auto id = idOf(other);
            if (!id || id == plan.targets.back().old) continue;
            plan.spellings.push_back({other, *id, static_cast<unsigned>(spelling.st_mode & 07777), i});
        }
    }

    std::vector<std::unique_ptr<AtomicFile>> files(entries.size());
    try {
        if (!journal_.empty()) writeJournal(journal_, journalText(plan), false);
        // Every new content whole beside its target, before any target changes.
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            if (!entry.bytes) continue;
            AtomicFile::Bits bits = entry.bits;
            unsigned given = entry.given;
            // A target known only under another spelling passes that file's bits on.
            if (bits == AtomicFile::Bits::Kept && !plan.targets[i].old) {
                for (const Spelling& spelling : plan.spellings)
                    if (spelling.target == i) {
                        bits = AtomicFile::Bits::Given;
                        given = spelling.bits;
                        break;
                    }
            }
            const std::string temporary = plan.newName(entry.target);
            files[i] = std::make_unique<AtomicFile>(entry.target, fs::Sync::Durable, bits, given, temporary);
            files[i]->write(*entry.bytes);
            files[i]->finish();
            plan.targets[i].made = idOf(temporary);
        }
        for (const Target& target : plan.targets)
            if (target.old) keepSecondName(plan, target.path);
        for (const Spelling& spelling : plan.spellings) keepSecondName(plan, spelling.path);
        syncFolders(plan);
        if (!journal_.empty()) {
            std::string record;
            for (size_t i = 0; i < plan.targets.size(); ++i)
                if (plan.targets[i].made) record += "made " + std::to_string(i) + " " + idText(plan.targets[i].made) + "\n";
            writeJournal(journal_, record + "committed\n", true);
        }
        plan.committed = true;
        for (size_t i = 0; i < entries.size(); ++i)
            if (files[i]) files[i]->rename();
        removeWhatGoes(plan);
        syncFolders(plan);
    } catch (...) {
        // A committed batch is put back, and its journal says so first; a kill before that record
        // meets a batch that has lost the new file of the failed rename, and goes back too.
        if (plan.committed) {
            plan.rolledBack = true;
            try {
                if (!journal_.empty()) writeJournal(journal_, "rolled back\n", true);
            } catch (const ComError&) {
                // The put-back goes on all the same: it is what this failure needs. Only a kill in
                // the middle of it would now meet a journal that still says committed.
            }
        }
        files.clear();
        if (plan.committed) rollBack(plan);
        cleanUp(plan, journal_, false);
        throw;
    }
    // Done: what is left is only names the batch made; one that cannot go now goes with the
    // next recovery, as the journal stays for it.
    cleanUp(plan, journal_, true);
}

}  // namespace kestrium
