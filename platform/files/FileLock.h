// An exclusive advisory lock on the load-change-save of one file, between processes and threads, on a
// local disk and on a share other machines reach too. It lies beside the guarded file
// ("ProjectList.xml.lock"), never on the file, which a save replaces by a rename.
//
// The lock is a folder: whoever makes it (mkdir) holds it. Every share carries a mkdir to its server
// as exclusive, where an exclusive create may not reach it (an SMB client library drops O_EXCL, and
// sshfs answers it with EPERM) and POSIX locks often miss other clients. Its maker gives it the
// folder's group and write bits (never sticky), so that whoever may write the folder can take over
// one a killed command left, then writes his LockHolder into a file inside it, closes it and reads
// it back. Nothing of the lock stays open while it is held: a removed open file stays as
// ".fuse_hiddenN" on a FUSE path layer and "delete pending" on SMB, and keeps its folder.
//
// A waiter is refused after the timeout, told its holder and what to remove. A lock showing no holder
// (none yet, unfinished, unreadable to this user while it lacks its bits) is held while it stays so
// for less than a moment of the waiter's own clock. A left one is taken over only under the break
// lock (".break" added, a folder made the same way), so that the decision is again a mkdir: emptied
// and removed, each where its owner could have done so himself, and made anew; one that cannot be
// removed (another's in a sticky team folder) becomes the taker's by a holder's file of his own in it.
// Letting go removes the holder's file, then the folder; where the folder stays, a holder's file of
// one's own says that it was let go.
//
// Earlier versions made a FILE under the same name, so that they and this one exclude each other by
// the name: such a file is judged by its holder, its POSIX lock and its age as before, and one left
// is removed under the break lock where its owner could have removed it, never written into. Nothing
// found under the lock's names is written into or given bits. Locks nest per thread.
#pragma once

#include "platform/files/FolderHandle.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class FileLock {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{60};
    // The longest name a lock makes beside its guarded file, after the guarded name: ".lock.break".
    static constexpr size_t kLongestSuffix = 11;

    // Raises the caller's own error where the folder refuses the lock: he learns it with no probe file.
    using FolderRefuses = std::function<void()>;

    // `unjudgedTimeout`, where given, ends the wait sooner while the holder is one this process cannot
    // judge (another machine's, another pid namespace's, or a lock naming no holder it can read): a
    // reading that could only finish another's change does not wait long for it.
    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout,
                      const FolderRefuses& folderRefuses = {},
                      std::optional<std::chrono::milliseconds> unjudgedTimeout = std::nullopt);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether this lock made (or took over) its lock: false where an outer lock of this thread holds it.
    bool madeLockFile() const { return held_.has_value(); }

    static std::string lockFilePath(std::string_view guardedFile);
    // Every name the lock makes beside `guardedFile`: the lock's, then its break lock's.
    static std::vector<std::string> namesBeside(std::string_view guardedFile);
    // The file that a lock's name (its break lock's too) guards; nothing for a name of no lock.
    static std::optional<std::string> guardedFileOf(std::string_view lockName);
    // Takes the lock into `lock` where it can be had without waiting; false (`lock` empty) where not.
    static bool takeIfFree(std::optional<FileLock>& lock, std::string_view guardedFile);

private:
    std::string lockPath_;
    std::optional<std::string> held_;     // what this lock wrote as its holder; none where an outer lock holds it
    std::optional<FolderHandle> folder_;  // the lock's folder, while this lock holds it
    uint64_t number_ = 0;    // this process's number of the lock, written as its holder
    std::string released_;   // the text that says it was let go
};

// Takes a write lock on the whole of an open file, until it is closed, without waiting; false where another holds one.
bool tryLockOpenFile(int fd);

}  // namespace kestrium
