#include "platform/FileBatch.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrium {
namespace {

// What stood at a target before the batch changed it, under a second name beside it
// ("<target>.radXXXXX.tmp", so that one left behind by a process that died goes with the next save
// of the target, as a save's own temporary file does).
class OldFile {
public:
    explicit OldFile(const std::string& target) : target_(target) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) return;
            fs::raiseFileError(errno, target);
        }
        // A folder is never replaced by a file; that is refused before anything changes.
        if (S_ISDIR(info.st_mode)) fs::raiseFileError(EISDIR, target);
        for (int attempt = 0; attempt < 100 && keptAs_.empty(); ++attempt) {
            const std::string name = target + "." + fs::temporaryName();
            if (::link(target.c_str(), name.c_str()) == 0) {
                keptAs_ = name;
            } else if (errno != EEXIST) {
                if (!S_ISREG(info.st_mode)) fs::raiseFileError(errno, target);
                copyOf(info);
            }
        }
        if (keptAs_.empty()) fs::raiseFileError(EEXIST, target);
    }
    // Once the batch is through, or put back, the second name goes; an old file that could not be
    // put back keeps it, as it is then the only copy.
    ~OldFile() {
        if (!keptAs_.empty() && !stranded_) ::unlink(keptAs_.c_str());
    }
    OldFile(const OldFile&) = delete;
    OldFile& operator=(const OldFile&) = delete;

    bool existed() const { return !keptAs_.empty(); }

    // The old file back under its name, or the target gone where there was none; as far as the
    // system lets it, since this runs after a failure already.
    void putBack() {
        if (keptAs_.empty()) {
            ::unlink(target_.c_str());
            return;
        }
        if (std::rename(keptAs_.c_str(), target_.c_str()) == 0)
            keptAs_.clear();
        else
            stranded_ = true;
    }

private:
    // Where the file system makes no hard links, a copy with the same permission bits stands in.
    void copyOf(const struct stat& info) {
        const int from = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (from < 0) fs::raiseFileError(errno, target_);
        std::string name;
        const int to = fs::createTemporaryBeside(target_, name);
        if (to < 0) {
            const int error = errno;
            ::close(from);
            fs::raiseFileError(error, target_);
        }
        int error = ::fchmod(to, info.st_mode & 07777) == 0 ? 0 : errno;
        if (error == 0) error = fs::copyContents(from, to);
        if (error == 0 && ::fsync(to) != 0) error = errno;
        ::close(from);
        ::close(to);
        if (error != 0) {
            ::unlink(name.c_str());
            fs::raiseFileError(error, target_);
        }
        keptAs_ = name;
    }

    std::string target_;
    std::string keptAs_;
    bool stranded_ = false;
};

}  // namespace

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

void FileBatch::commit() {
    const std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    // Every new content whole beside its target, before any target changes.
    std::vector<std::unique_ptr<AtomicFile>> files(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (!entry.bytes) continue;
        files[i] = std::make_unique<AtomicFile>(entry.target, fs::Sync::Durable, entry.bits, entry.given);
        files[i]->write(*entry.bytes);
        files[i]->finish();
    }
    std::vector<std::unique_ptr<OldFile>> old(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) old[i] = std::make_unique<OldFile>(entries[i].target);
    size_t done = 0;
    try {
        for (; done < entries.size(); ++done) {
            const std::string& target = entries[done].target;
            if (files[done])
                files[done]->rename();
            else if (old[done]->existed() && ::unlink(target.c_str()) != 0)
                fs::raiseFileError(errno, target);
        }
    } catch (...) {
        while (done > 0) old[--done]->putBack();
        throw;
    }
    // The renames made durable, once for each folder.
    std::set<std::string> folders;
    for (const Entry& entry : entries)
        if (folders.insert(fs::parentFolder(entry.target)).second) fs::syncFolderOf(entry.target);
}

}  // namespace kestrium
