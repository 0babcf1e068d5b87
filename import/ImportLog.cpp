#include "import/ImportLog.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileWriting.h"
#include "platform/files/PendingFile.h"
#include "platform/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <utility>

namespace kestrium {
namespace {

// The first line of an import's log and of a merge's: the text, the date and time and " ]".
constexpr const char* kLogStarts[] = {"[Import started at ", "[Import Style Fragment started at "};
// The one line that an import whose precondition failed leaves as its whole log.
constexpr const char* kPreconditionLines[] = {"TargetStyle not set", "Failed to read xml Settings file",
                                              "StyleFile not set"};

bool isLogStart(std::string_view line) {
    constexpr std::string_view kDateTime = "00/00/0000 00:00:00";
    for (std::string_view start : kLogStarts) {
        if (line.size() != start.size() + kDateTime.size() + 2 || !line.starts_with(start) || !line.ends_with(" ]")) continue;
        const std::string_view when = line.substr(start.size(), kDateTime.size());
        bool matches = true;
        for (size_t i = 0; i < when.size(); ++i)
            matches = matches && (kDateTime[i] == '0' ? std::isdigit(static_cast<unsigned char>(when[i])) != 0
                                                      : when[i] == kDateTime[i]);
        if (matches) return true;
    }
    return false;
}

// The runtime's words for a failed call on the file, as its error would carry them.
std::string fileErrorText(int error, const std::string& path) {
    try {
        fs::raiseFileError(error, path);
    } catch (const ComError& raised) {
        return raised.description();
    }
}

}  // namespace

// Only what the importer itself writes counts: a file whose first line is blank, or merely begins
// like a log's, may be anyone's.
bool ImportLog::isEarlierLog(int fd, const std::string& name) {
    char buffer[128];
    ssize_t got = -1;
    do {
        got = ::pread(fd, buffer, sizeof buffer, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) fs::raiseFileError(errno, name);
    const std::string_view head(buffer, static_cast<size_t>(got));
    if (head.empty()) return true;
    const size_t end = head.find_first_of("\r\n");
    const std::string_view first = head.substr(0, end);
    if (end != std::string_view::npos && isLogStart(first)) return true;
    // A precondition's log is that line alone, with its line end.
    for (std::string_view line : kPreconditionLines)
        if (first == line && (head.substr(first.size()) == "\r\n" || head.substr(first.size()) == "\n")) return true;
    return false;
}

std::unique_ptr<ImportLog> ImportLog::open(const std::string& path, const Judge& judge, std::string& refused) {
    std::unique_ptr<ImportLog> log(new ImportLog());
    log->path_ = path;
    log->name_ = fs::fileName(path);
    const std::string folder = fs::parentFolder(path);
    log->folder_ = FolderHandle::ifOpens(folder.empty() ? "/" : folder);
    if (!log->folder_) {
        refused = fileErrorText(errno, path);
        return nullptr;
    }
    // The log's lock, where it can be had at once: its holder finishes a replace of an earlier log
    // that was cut short, and removes what imports that died left beside the log (a temporary is
    // never removed for its age: only the lock tells that its maker no longer writes it).
    const bool underLock = FileLock::takeIfFree(log->lock_, path);
    if (underLock) PendingFile::find(path);
    // What has the name now is judged on what this open found, never looked up again.
    Descriptor there = log->folder_->openToRead(log->name_);
    const int openError = errno;
    struct stat info {};
    std::optional<mode_t> bits;
    if (!there.isOpen() && openError == ELOOP) {
        refused = "it is a link";
        return nullptr;
    }
    if (!there.isOpen() && openError != ENOENT) {
        // A link that O_NOFOLLOW refuses with another error, or a file that cannot be opened.
        struct stat named {};
        refused = ::fstatat(log->folder_->fd(), log->name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode)
                      ? "it is a link"
                      : fileErrorText(openError, path);
        return nullptr;
    }
    if (there.isOpen()) {
        const bool known = ::fstat(there.get(), &info) == 0;
        std::string why = known ? judge(there.get(), info) : fileErrorText(errno, path);
        there.close();
        if (!why.empty()) {
            refused = std::move(why);
            return nullptr;
        }
        bits = fs::bitsPassedOn(info, true);
    }
    // The temporary is made in the folder opened above.
    log->fd_ = Descriptor(fs::createTemporaryIn(log->folder_->fd(), path, log->temporary_, underLock));
    if (!log->fd_.isOpen()) {
        refused = fileErrorText(errno, path);
        log->temporary_.clear();  // another's, where it was taken
        return nullptr;
    }
    log->bits_ = bits;
    log->throughPending_ = underLock && bits.has_value();  // an earlier log is replaced
    log->writer_ = std::make_unique<TextFileWriter>(log->fd_.get(), path);
    return log;
}

ImportLog::~ImportLog() { discard(); }

void ImportLog::discard() {
    writer_.reset();
    fd_.close();
    if (!temporary_.empty()) ::unlinkat(folder_->fd(), std::exchange(temporary_, {}).c_str(), 0);
}

void ImportLog::writeLine(std::string_view line) {
    if (!writer_) raiseRuntime(RuntimeError::PathFileAccess, path_);
    writer_->writeLine(line);
}

// The temporary was made for its owner alone, so that no one reads the log as it is written who
// may not read it once it has its name: its bits come only now, the earlier log's, or those of a
// file made under its own name.
void ImportLog::finish() {
    if (!writer_) raiseRuntime(RuntimeError::PathFileAccess, path_);
    try {
        writer_->close();
    } catch (...) {
        discard();
        throw;
    }
    writer_.reset();
    (void)::fchmod(fd_.get(), bits_.value_or(static_cast<mode_t>(fs::ownBits(0666))));
    // Closed before its rename: nothing is held open while its name changes.
    fd_.close();
    try {
        AtomicFile::placeOver(*folder_, temporary_, name_, throughPending_, {});
    } catch (...) {
        discard();
        throw;
    }
}

}  // namespace kestrium
