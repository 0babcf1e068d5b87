#include "repository/StyleFolder.h"

#include "kestrium/Style.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FileReading.h"
#include "platform/files/ContentSum.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileWriting.h"
#include "platform/files/OpenedFile.h"
#include "platform/files/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace kestrium {
namespace {

// Raised from a lock that its folder refuses: the reader may not write the folder.
struct FolderRefusesWriting {};

// Refuses a copy on save, naming the file it is taken from and why.
[[noreturn]] void refuseCopy(const Style::CopyOnSave& copy, const std::string& why) {
    raiseRuntime(RuntimeError::PathFileAccess, fs::join(copy.sourceFolder, copy.relative) +
                                                   " (the file the import took to copy into the style folder " + why + ")");
}

// What the import judged the file to hold.
ContentSum judgedContent(const Style::CopyOnSave& copy) {
    const std::optional<ContentSum> judged = ContentSum::parse(copy.content);
    if (!judged) refuseCopy(copy, "was never judged by its content");
    return *judged;
}

// The file a copy on save is taken from, opened again beneath its folder with no link followed:
// a regular file with one link, of the size the import judged. Whatever folder now has the
// folder's path, only the bytes judged are ever copied from it (copyWriter).
OpenedFile openCopySource(const Style::CopyOnSave& copy, const ContentSum& judged) {
    const OpenedFile folder = OpenedFile::folder(copy.sourceFolder);
    if (!folder.isOpen()) refuseCopy(copy, "cannot be reached: its folder cannot be opened: " + folder.failure());
    OpenedFile source = OpenedFile::beneathFolder(folder, copy.relative);
    if (!source.isOpen()) refuseCopy(copy, "cannot be opened: " + source.failure());
    const struct stat& info = source.info();
    if (!S_ISREG(info.st_mode) || info.st_nlink > 1 || static_cast<uint64_t>(info.st_size) != judged.size())
        refuseCopy(copy, "is no longer the file the import judged");
    return source;
}

// The sum is taken of the very bytes copied, not in a look before or after the copy: a file
// rewritten while it is copied is refused too.
FileBatch::Writer copyWriter(const Style::CopyOnSave& copy) {
    return [copy](AtomicFile& file) {
        const ContentSum judged = judgedContent(copy);
        if (file.writeFrom(openCopySource(copy, judged).descriptor(), copy.limit) != judged)
            refuseCopy(copy, "is no longer the file the import judged");
    };
}

// A file found under the copy's name already holds the copy when it holds the bytes judged; one
// of another size is not read.
std::function<bool(int fd)> sameContent(const Style::CopyOnSave& copy) {
    return [copy](int fd) { return judgedContent(copy).isHeldBy(fd); };
}

}  // namespace

StyleFolder::StyleFolder(const Style& style) : styleFile_(style.styleFilePath()) {
    names_.folder = style.Path();
    names_.commitFile = style.Name() + ".xml";
    names_.targets = style.GeneratorFileNames();
    names_.reserved = FileLock::namesBeside(names_.commitFile);
    names_.earlierJournal = style.Name() + ".journal";
}

std::optional<BatchNames> StyleFolder::batchNamesOf(const Style& style) {
    if (style.Path().empty()) return std::nullopt;
    return StyleFolder(style).names();
}

std::string StyleFolder::journalPath() const { return FileBatch::journalPath(names_); }

FileBatch::Recovery StyleFolder::settleForChange(int message, std::string_view className, std::string_view outcome) const {
    if (names_.folder.empty()) return {};
    FileBatch::Recovery found = FileBatch::recover(names_);
    // Told as what it is: the message's own text (a folder that exists, a copy that failed) would
    // send the user looking for what is not there.
    if (found.state == FileBatch::Recovery::State::Unusable)
        raiseComError(messageErrorNumber(message), messageSource(className), found.describe(outcome));
    return found;
}

bool StyleFolder::mayWrite(const std::string& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    // Only a refusal says no (EPERM is none: a sandbox answers it for a call it does not know);
    // whatever else fails is left to the change itself to meet and tell.
    return errno != EACCES && errno != EROFS;
}

std::string StyleFolder::waitingPath() const {
    return fs::join(fs::join(names_.folder, BatchJournal::kStagingFolder), PendingFile::nameFor(names_.commitFile));
}

bool StyleFolder::saveWaits() const { return !fs::existsAsNamed(styleFile_) && fs::existsAsNamed(waitingPath()); }

std::string StyleFolder::settleForReading() const {
    if (names_.folder.empty()) return {};
    std::string waits = "An interrupted change waits for someone who may write the style folder: its journal " +
                        journalPath() +
                        " is there, and until it is finished the style's generator files may be a mix of old and new.";
    // A reader who may not write the folder could neither take the lock (its file is made by
    // whoever may write it, for them) nor finish the change: he is told at once, never after a wait.
    const bool writer = mayWrite(names_.folder);
    std::string closed;
    bool saveWaiting = false;
    try {
        const bool journal = FileBatch::hasJournal(names_, &closed);
        saveWaiting = !journal && saveWaits();
        if (saveWaiting)
            waits = PendingFile::readSentence(styleFile_, waitingPath());
        if (!journal && !saveWaiting) {
            // A lock without a journal is one that a killed save left: it goes when no one
            // holds it, and a reading never waits for it.
            if (writer) {
                try {
                    if (fs::existsAsNamed(FileLock::lockFilePath(styleFile_)))
                        const FileLock stale(styleFile_, std::chrono::milliseconds(0));
                } catch (const ComError&) {
                    // Held by someone, a folder this reader may not change, or a lock the file system
                    // cannot show now: it is theirs, or the next change's.
                }
            }
            return {};
        }
        if (!writer) return closed.empty() ? waits : closed;
        // A save between the two steps of its replace holds the lock a moment only: it is waited
        // for about a second of the command's budget. A journal's change is finished only where its
        // lock can be had at once; one whose lock is held or left is told, with the lock and what
        // to do, and the style is read as it stands.
        const FileLock lock(styleFile_, saveWaiting ? kReadingTimeout : std::chrono::milliseconds(0),
                            [] { throw FolderRefusesWriting{}; });
        FileBatch::Recovery found = FileBatch::recover(names_);
        for (std::string& sentence : found.restored) fs::warn(std::move(sentence));
        if (found.state == FileBatch::Recovery::State::Unusable)
            return found.describe("the style's generator files may be a mix of old and new, which an export with --always "
                                  "writes all again.");
        std::string left;
        for (const std::string& sentence : found.left) left += (left.empty() ? "" : " ") + sentence;
        return left;
    } catch (const FolderRefusesWriting&) {
        return closed.empty() ? waits : closed;
    } catch (const ComError& error) {
        // Another user's staging folder that this reader may not look into is named for what it
        // is, where the settling could not remove it.
        if (!closed.empty()) return closed;
        // A reader who may not change the folder's entries cannot finish the change either.
        if (error.number() == static_cast<int32_t>(RuntimeError::PermissionDenied)) return waits;
        if (saveWaiting) return waits + " Its lock: " + error.description() + ".";
        return "The interrupted change of the journal " + journalPath() + " could not be finished: " +
               error.description() + "; the style's generator files may be a mix of old and new until it is.";
    }
}

// Looked at once, never polled: a save names its new file for the style file before its replace
// can remove the style file, so a style file missing while nothing waits for it is missing.
std::optional<std::string> StyleFolder::readWaitingSave() const {
    if (fs::existsAsNamed(styleFile_)) return std::nullopt;
    try {
        const auto folder = FolderHandle::ifOpens(names_.folder);
        const auto staging = folder ? FolderHandle::inside(*folder, std::string(BatchJournal::kStagingFolder)) : std::nullopt;
        if (!staging) return std::nullopt;
        const std::string name = PendingFile::nameFor(names_.commitFile);
        const PendingFile::Judged judged = PendingFile::judge(*staging, name, *folder);
        if (judged.is != PendingFile::Judged::Is::Whole) return std::nullopt;
        return fs::readOpened(judged.fd.get(), judged.info, staging->pathOf(name));
    } catch (const FileError& error) {
        if (error.systemError() == EFBIG) throw;  // over the reading's bound: told, never read
        return std::nullopt;
    } catch (const ComError&) {
        return std::nullopt;  // a staging folder that is no folder holds nothing of a save
    }
}

void StyleFolder::addCopies(FileBatch& batch, const std::vector<Style::CopyOnSave>& copies) const {
    for (const Style::CopyOnSave& copy : copies)
        batch.add(fs::join(names_.folder, copy.name), copyWriter(copy), sameContent(copy), copy.mode);
}

const std::vector<std::string>& StyleFolder::outputFolders() {
    static const std::vector<std::string> folders = {"Messages", "Reports", "Drawings"};
    return folders;
}

bool StyleFolder::isOutputFolder(std::string_view name) {
    return std::find(outputFolders().begin(), outputFolders().end(), name) != outputFolders().end();
}

}  // namespace kestrium
