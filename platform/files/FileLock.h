// An exclusive advisory lock on the load-change-save of one file, between processes and threads, on a
// local disk and on a share other machines reach too. Its lock file lies beside the guarded file
// ("ProjectList.xml.lock"), never on the file, which a save replaces by a rename.
//
// Whoever makes the lock file holds the lock: O_EXCL reaches the server over SFTP, SMB and NFS, where
// POSIX locks often miss other clients (sshfs, NFS with nolock or local_lock, CIFS with nobrl, two
// views of one folder). A waiter is refused after the timeout, told its holder and the file to remove.
// The maker gives it the folder's group and write bits at once (a share's lock needs a write open), so
// that whoever may write the folder can take over one a killed command left, then writes his LockHolder
// into it. One that shows no holder (empty, unfinished, unreadable to this user) is held while it stays
// so for less than a moment of the waiter's own clock. A left one is taken over only under its break
// lock (".break" added), so that two waiters never both take it: written anew in place where the waiter
// may write it (a sticky team folder too), else removed where its owner could have removed it himself.
//
// The earlier version (a POSIX lock on the lock file, removed as it lets go) may share a folder: the
// holder keeps that POSIX lock too, and a lock file under someone's POSIX lock counts as held (a free
// one proves nothing across a share). Locks nest per thread. Letting go removes the lock file; where a
// share refuses to remove an open file (SMB: EBUSY), its text first says so.
#pragma once

#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class FileLock {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{60};
    // The longest name a lock makes beside its guarded file, after the guarded name: ".lock.break".
    static constexpr size_t kLongestSuffix = 11;

    // Raises the caller's own error where the folder refuses the lock file: he learns it with no probe file.
    using FolderRefuses = std::function<void()>;

    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout,
                      const FolderRefuses& folderRefuses = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether this lock made its lock file: false where an outer lock of this thread holds it.
    bool madeLockFile() const { return fd_.isOpen(); }

    static std::string lockFilePath(std::string_view guardedFile);
    // The file that the lock file `lockFile` guards; nothing for a name of no lock file.
    static std::optional<std::string> guardedFileOf(std::string_view lockFile);
    // Takes the lock into `lock` where it can be had without waiting; false (`lock` empty) where not.
    static bool takeIfFree(std::optional<FileLock>& lock, std::string_view guardedFile);

private:
    std::string lockPath_;
    Descriptor fd_;                       // none when an outer lock of this thread holds the file
    std::optional<FolderHandle> folder_;  // the lock file's folder, while this lock holds it
    uint64_t number_ = 0;    // this process's number of the lock, written into the lock file
    std::string released_;   // the text that says it was let go
};

// Takes a write lock on the whole of an open file, until it is closed, without waiting; false where another holds one.
bool tryLockOpenFile(int fd);

}  // namespace kestrium
