// An exclusive advisory lock on the load-change-save of one file, between processes, threads and machines sharing a
// folder. It lies beside the guarded file ("ProjectList.xml.lock"), never on the file, which a save replaces.
//
// The lock is a folder: whoever makes it (mkdir, which every share carries to its server as exclusive, where an
// exclusive create may not reach it and POSIX locks often miss other clients) holds it once his holder's file inside
// reads back as he wrote it. It takes the folder's group and write bits, so that whoever may write the folder can take
// over one a killed command left, and nothing of it stays open while it is held (a removed open file keeps its folder
// on FUSE and SMB). A waiter waits within the command's one budget (Deadline) or a shorter timeout (0: a reading's
// try, which never waits), and is refused at its end told the holder and what he may do (remove the lock, move it
// aside, or ask its owner). A left lock is taken over only under the break lock (".break" added, made the same way).
// In a sticky folder one the taker may not empty becomes his by a holder's file of his own, numbered past the ones it
// keeps ("holder.1", ...: the highest number holds it).
//
// What the waiter saw decides (judge), one row per case:
//
//   found under the lock's name (folder, or an earlier version's file)     judged
//   a holder proven gone: of this boot and pid namespace, his process      taken at once
//     ended, a zombie, or its id reused; or his word that he let it go
//   a live holder of this machine (however long he stalls); an earlier     waited on, never taken:
//     version's file under a POSIX lock seen here                          refused at the end
//   a holder of another machine or pid namespace; a text this program      waited on, never taken:
//     did not write, or longer than any holder's; one this user may not    refused at the end
//     read although it has its bits
//   no holder shown: a folder with none yet, an empty or cut-short         taken once this user has
//     holder, one unreadable while it lacks its bits; an earlier           seen it so for the watch
//     version's empty file (its POSIX lock may not reach here)             (LockWatch: 1 s on a local
//   a break lock showing no holder, or of another machine                  disk, 90 s on a share)
//   a break lock that is an empty folder: a takeover cut short             taken at once: an rmdir,
//                                                                          which a hidden holder fails
//   a break lock of a live breaker of this machine                         waited on, refused
//
// Earlier versions made a FILE under the same name, so that the versions exclude each other: one left is removed
// where its owner could have removed it, never written into. Nothing found under the lock's names is written into or
// given bits. Locks nest per thread.
#pragma once

#include "platform/files/FolderHandle.h"
#include "platform/files/LockHolder.h"
#include "platform/files/LockWatch.h"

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
    static constexpr std::chrono::seconds kWatch = LockWatch::kWatch;

    // What a waiter saw under a lock's name, as the judge needs it.
    struct Seen {
        enum class Holder {
            Gone,         // proven gone: of this boot and pid namespace, ended, a zombie, or its id reused
            Released,     // says he let the lock go
            Live,         // a live process of this boot and pid namespace (this one's own other lock too)
            PosixLocked,  // an earlier version's file under a POSIX lock seen here
            Unjudged,     // a whole holder's text of another machine, boot or pid namespace
            None,         // none shown: none yet, empty, cut short, or unreadable while it lacks its bits
            Foreign,      // a text this program did not write, or one longer than any holder's
            Unreadable,   // one this user may not read, although it has its bits
        };
        Holder holder;
        bool breakLock = false;
        bool emptyFolder = false;  // a folder with nothing in it, which the server removes only while it stays so
        std::chrono::milliseconds seenFor{0};                  // how long this user has seen it just so
        std::chrono::milliseconds watch = LockWatch::kLocal;  // LockWatch::of its folder
    };
    struct Verdict {
        bool take = false;                               // taken over now; else waited on
        std::optional<std::chrono::milliseconds> takenAfter;  // taken once seen unchanged this long
        bool operator==(const Verdict&) const = default;
    };
    // The decision of the table above; nothing but what was seen counts.
    static Verdict judge(const Seen& seen);

    // Raises the caller's own error where the folder refuses the lock: he learns it with no probe file.
    using FolderRefuses = std::function<void()>;

    // Waits at most `timeout` (KESTRIUM_LOCK_TIMEOUT_MS stands in for the default) and what is left of the budget.
    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout,
                      const FolderRefuses& folderRefuses = {});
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
    std::string holderName_;              // the name of its holder's file in the lock folder
    std::optional<FolderHandle> folder_;  // the lock's folder, while this lock holds it
    std::optional<LockHolder::Number> number_;  // written as its holder's lock; none where an outer lock holds it
};

// Takes a write lock on the whole of an open file, until it is closed, without waiting; false where another holds one.
bool tryLockOpenFile(int fd);

}  // namespace kestrium
