// A file replaced as a whole. Its new content goes to a temporary file beside it
// ("<name>.radXXXXX.tmp", which only a save holding the target's lock removes when a process left
// it behind: FileWriting.h), or to a staged file that a batch of files (FileBatch) makes in a
// folder of its own and renames itself; only commit() gives the temporary file the target's name,
// by a rename, so every reader, a failure and a kill meet the old file or the new one whole, never
// a part. Nothing is held open across the rename. The content may be written in pieces, so that a large file never has to
// be held in memory; pieces of any size, as they are gathered into writes of some tens of
// kilobytes. An AtomicFile that is destroyed uncommitted removes its temporary file and leaves the
// target as it was. Failures raise the runtime's file errors with the target's path.
#pragma once

#include "kestrium/platform/FileSystem.h"
#include "platform/files/ContentSum.h"

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <optional>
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

    // Makes the temporary file beside the target (76 when the folder is missing, 70 when it cannot
    // be written). `underLock`: the caller holds the target's lock (FileLock), and what dead saves
    // of the target left beside it goes first.
    explicit AtomicFile(std::string target, fs::Sync sync = fs::Sync::Durable, Bits bits = Bits::FromOld,
                        unsigned given = 0, bool underLock = false);
    // A staged file: made as `name` in the folder open at `folder` (never through a link, never
    // over a file), durable, with permission bits `mode` (none: 0666 less the umask). `target` is
    // the file it is to become, for messages. The caller renames it, after keep().
    AtomicFile(int folder, std::string name, std::string target, std::optional<unsigned> mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Adds to the new content; it reaches the file as the gathered pieces fill the buffer, or at
    // finish().
    void write(std::string_view bytes);
    // Adds what the file open at `fd` holds, from its start, a piece at a time; more than `limit`
    // bytes raise "file too large" for the target. Gives the sum of the bytes it added: what the
    // new file holds, however the source changed meanwhile.
    ContentSum writeFrom(int fd, uint64_t limit);
    // The content complete: the permission bits set (until then the file is its owner's alone) and,
    // for a durable file, the content on the disk, so that only the rename is left. A second call
    // does nothing.
    void finish();
    // finish(), then the rename; a durable file's folder is synced so that the rename holds too.
    void commit();
    // finish() and the rename alone, for a caller that renames several files and syncs their
    // folders itself (fs::syncFolderOf).
    void rename();
    // As rename(), but only while nothing has the target's name: false, and the temporary kept
    // (it goes with this object), when something has.
    bool renameIfFree();
    // A staged file finished and closed, left under its name for its caller: what it holds and its
    // permission bits.
    struct Kept {
        ContentSum content;
        unsigned mode = 0;
    };
    Kept keep();

    const std::string& target() const { return target_; }

private:
    // Removes the temporary file and raises `error` for the target.
    [[noreturn]] void fail(int error);
    void discard();
    void close();
    void setBits();
    // Finishes the file, lets it go and renames it by `call` (0 or its errno); raises any failure
    // but EEXIST, which it gives.
    int renameAttempts(const std::function<int()>& call);
    // Writes `bytes` to the file at once.
    void writeOut(std::string_view bytes);
    // Writes out what the buffer has gathered.
    void flush();

    std::string target_;
    std::string temporary_;
    int folder_ = AT_FDCWD;  // where the temporary's name lies
    fs::Sync sync_;
    std::optional<unsigned> mode_;
    int fd_ = -1;
    bool made_ = false;  // the temporary stands under its name, this object's to remove
    bool finished_ = false;
    // Content written but not yet on its way to the file.
    std::string buffer_;
    // What has gone to the file so far.
    ContentSum written_;
};

}  // namespace kestrium
