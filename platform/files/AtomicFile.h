// A file written whole under a working name and only then given its own, so that every reader, a
// failure and a kill meet the old file or the new one whole, never a part. One writer serves every
// file the storage layer makes: a save's temporary beside its target ("<name>.radXXXXX.tmp",
// which only a save holding the target's lock removes when a process left it behind:
// FileWriting.h), renamed by commit(); a batch's staged file and its journal, and a folder copy's
// file, made in a folder of the program's own and kept (keep()) for their owner to rename. The
// content goes in pieces of any size, gathered into writes of some tens of kilobytes, or is copied
// from another file a piece at a time; nothing is held open across the rename. A file that is
// destroyed unfinished is removed. Failures raise the runtime's file errors with the target's path.
#pragma once

#include "kestrium/platform/FileSystem.h"
#include "platform/files/ContentSum.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrium {

class AtomicFile {
public:
    // Where the new file's permission bits come from.
    enum class Bits {
        FromOld,  // the old file's, 0666 less the umask for a new file; a read-only old file is refused (70)
        Given,    // the bits given; a read-only old file is refused (70)
        Fresh,    // 0666 less the umask: whatever stood there is replaced, read-only or not
        Kept,     // the old file's, read-only or not; for a new file the bits given, or (none given)
                  // 0666 less the umask
    };
    // The bits a file that replaces `old` (a regular file, or none) takes, by `bits` and `given`;
    // none: 0666 less the umask. Old bits pass on as fs::bitsPassedOn lets them. Raises 70 for
    // `target` where a read-only old file is refused.
    static std::optional<unsigned> modeFor(Bits bits, unsigned given, const struct stat* old,
                                           const std::string& target, uid_t user = ::geteuid());

    // A save's temporary beside `target`, in the folder held open until the rename (76 when the
    // folder is missing, 70 when it cannot be written). `underLock`: the caller holds the target's
    // lock (FileLock), and what dead saves of the target left beside it goes first.
    explicit AtomicFile(std::string target, fs::Sync sync = fs::Sync::Durable, Bits bits = Bits::FromOld,
                        unsigned given = 0, bool underLock = false);
    // Private: its owner's alone until finished, then given its bits. Open: 0666 less the umask
    // from the start, for what holds nothing its folder's readers may not read (a journal).
    enum class Made { Private, Open };
    // A file made as `name` in the folder open at `folder` (never through a link, never over a
    // file), durable, with bits `mode` (none: 0666 less the umask); `target` names it in messages.
    // The caller renames it, after keep().
    AtomicFile(int folder, std::string name, std::string target, std::optional<unsigned> mode,
               Made made = Made::Private);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Adds to the new content, gathered until the buffer fills or finish().
    void write(std::string_view bytes);
    // Adds what the file open at `fd` holds, from its start, a piece at a time; more than `limit`
    // bytes raise "file too large" for the target. Gives the sum of the bytes it added: what the
    // new file holds, however the source changed meanwhile.
    ContentSum writeFrom(int fd, uint64_t limit);
    // Copies the first `size` bytes of the file open at `fd` (named `source` in messages) through
    // `piece`, a buffer its caller may use for many files (none: one fit for the file); only data is read and written where the
    // source tells its holes, which the new file keeps. A source that shrank meanwhile ends there.
    void copyFrom(int fd, off_t size, std::span<char> piece, const std::string& source);
    // The content complete: the permission bits set and, for a durable file, the content on the
    // disk, so that only the rename is left. A second call does nothing.
    void finish();
    // finish(), then the rename; a durable file's folder is synced so that the rename holds too.
    void commit();
    // finish() and the rename alone, for a caller that syncs the folder itself.
    void rename();
    // As commit(), but only while nothing has the target's name: false, and the temporary kept
    // (it goes with this object), when something has.
    bool commitIfFree();
    // The file finished and closed, left under its name for its caller: what it holds, its bits.
    struct Kept {
        ContentSum content;
        unsigned mode = 0;
    };
    Kept keep();

    const std::string& target() const { return target_; }

private:
    void create(int folder, unsigned bits);
    // Removes the file and raises `error` for `path` (the target's where none is given).
    [[noreturn]] void fail(int error, const std::string& path = {});
    void discard();
    void setBits();
    // Finishes and closes the file, then renames it by `rename` (true: renamed); a failure
    // removes the file and raises.
    bool renameBy(const std::function<bool(const FolderHandle::Fault& fault)>& rename);
    // A durable file's rename made to hold: its folder synced (a failure leaves a whole file).
    void syncRename();
    void writeOut(std::string_view bytes);
    void flush();
    void mayWrite() const;

    std::string target_;
    std::string name_;                 // the working name, in folder_
    std::optional<FolderHandle> home_;  // a save's: the target's folder, which it is renamed in
    int folder_ = -1;                   // where the working name lies: home_'s, or its caller's
    fs::Sync sync_;
    std::optional<unsigned> mode_;
    Made made_ = Made::Private;
    Descriptor fd_;
    bool standing_ = false;  // the working name stands, this object's to remove
    bool finished_ = false;
    // Content written but not yet on its way to the file.
    std::string buffer_;
    // What has gone to the file so far.
    ContentSum written_;
};

}  // namespace kestrium
