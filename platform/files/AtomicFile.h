// The staged writer (FileBatch.h): readers, a failure and a kill meet the old file or the new one
// whole. A save's temporary beside its target (FileWriting.h) is renamed by commit(): where the save
// holds the target's lock and replaces a file, through the target's pending name (PendingFile.h); else
// straight over the target, as only a holder may finish another's replace, and a pending name shared
// could be replaced under that holder. A staged or copied file, made in a folder of the program's own,
// is kept (keep()) for its owner to rename. A file destroyed unfinished is removed. Failures raise the
// runtime's file errors with the target's path.
#pragma once

#include "kestrium/platform/FileSystem.h"
#include "platform/files/ContentSum.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrium {

class AtomicFile {
public:
    // Where the new file's permission bits come from ("the umask": 0666 less the umask).
    enum class Bits {
        FromOld,  // the old file's, the umask for a new file; a read-only old file is refused (70)
        Given,    // the bits given; a read-only old file is refused (70)
        Fresh,    // the umask: whatever stood there is replaced, read-only or not
        Kept,     // the old file's, read-only or not; for a new file the bits given, else the umask
    };
    // The bits (none: the umask) a file replacing `old` (a regular file, or none) takes, old bits as
    // fs::bitsPassedOn lets them; raises for `target` where `bits` refuses.
    static std::optional<unsigned> modeFor(Bits bits, unsigned given, const struct stat* old,
                                           const std::string& target, uid_t user = ::geteuid());

    // A save's temporary beside `target` (fs::createTemporaryIn, `underLock` too), its folder held
    // open until the rename (76 when the folder is missing, 70 when it cannot be written).
    explicit AtomicFile(std::string target, fs::Sync sync = fs::Sync::Durable, Bits bits = Bits::FromOld,
                        unsigned given = 0, bool underLock = false);
    // A durable file made as `name` in the folder open at `folder` (never through a link nor over a
    // file), with bits `mode` (none: the umask); `target` names it in messages.
    AtomicFile(int folder, std::string name, std::string target, std::optional<unsigned> mode);
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Adds to the content, gathered into writes of some tens of kilobytes.
    void write(std::string_view bytes);
    // Adds what the file open at `fd` holds, from its start, a piece at a time; more than `limit`
    // bytes raise "file too large" for the target. Gives the sum of what the file holds: for a file
    // that held nothing before, of the very bytes copied, however the source changed meanwhile.
    const ContentSum& writeFrom(int fd, uint64_t limit);
    // Copies the first `size` bytes of the file open at `fd` (`source` in messages) into a file that
    // holds nothing yet, through `piece` (none: a buffer fit for the file), its holes kept; a source
    // that shrank meanwhile ends there. Takes no digest: keep() leaves these bytes out.
    void copyFrom(int fd, off_t size, std::span<char> piece, const std::string& source);
    // The content complete: its bits set and, for a durable file, synced: only the rename is left. Once.
    void finish();
    // finish(), the rename and, for a durable file, a sync of its folder (rename(): left to its caller).
    // commitIfFree() only while nothing has the target's name: else false, the temporary kept till it goes.
    void commit() { renameHome(false, true); }
    void rename() { renameHome(false, false); }
    bool commitIfFree() { return renameHome(true, true); }
    const ContentSum& written() const { return written_; }
    // The file finished and closed, left under its name for its caller (written(): what it holds); gives
    // its bits: those finish() gave, or those the file shows where the file system kept its own.
    unsigned keep();

    // Renames the finished file `name` in `folder` over `target` there, `throughPending` (under the
    // target's lock) through its pending name where PendingFile::take may; `name` is emptied once the
    // file left it. Raises.
    static void placeOver(const FolderHandle& folder, std::string& name, const std::string& target, bool throughPending,
                          const FolderHandle::Fault& fault);

private:
    // Removes the file and raises `error` for `path` (the target's where none is given).
    [[noreturn]] void fail(int error, const std::string& path = {});
    void discard();
    bool renameHome(bool ifFree, bool sync);
    void writeOut(std::string_view bytes);
    // Raises where nothing more may be written (finished, or failed), then writes what is gathered;
    // `more`: asks the write step for what the caller writes next.
    void flush(bool more = false);

    std::string target_;
    std::string name_;                  // the working name, in folder_, while it stands this object's to remove
    std::optional<FolderHandle> home_;  // a save's: the target's folder, which it is renamed in
    int folder_ = -1;                   // where the working name lies: home_'s, or its caller's
    fs::Sync sync_;
    bool throughPending_ = false;       // a save under its target's lock that replaces a file
    std::optional<unsigned> mode_;
    Descriptor fd_;
    bool finished_ = false;
    std::string buffer_;   // written but not yet on its way to the file
    ContentSum written_;   // what has gone to the file, by write() and writeFrom()
};

}  // namespace kestrium
