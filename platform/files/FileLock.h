// An exclusive advisory lock on the load-change-save of one file, between processes and threads, on a
// local disk and on a share other machines reach too. It lies beside the guarded file
// ("ProjectList.xml.lock"), never on the file, which a save replaces by a rename.
//
// The lock is a folder: whoever makes it (mkdir) holds it. Every share carries a mkdir to its server
// as exclusive, where an exclusive create may not reach it (an SMB client library drops O_EXCL, and
// sshfs answers it with EPERM) and POSIX locks often miss other clients. Its maker gives it the
// folder's group, write and sticky bits, so that whoever may write the folder can take over one a
// killed command left, then writes his LockHolder into a file inside it, closes it and reads it
// back. A file system that cannot set bits at all (chmod answered EOPNOTSUPP) is used with the bits
// it shows. Nothing of the lock stays open while it is held: a removed open file stays as
// ".fuse_hiddenN" on a FUSE path layer and "delete pending" on SMB, and keeps its folder.
//
// A waiter is refused once one holder (or a lock showing none) has held him off for the timeout, told
// that holder and what he may do there (remove the lock, move it aside, or ask its owner). Others
// taking the lock in turn meanwhile are progress: each holder seen anew gives the wait its timeout
// again, up to kWatch past the first deadline. A step a share answers with a passing error (EIO,
// EBUSY; a desktop's SMB client's EOPNOTSUPP on a holder another process opened while it was written)
// is tried again within the wait, for as long as a look elsewhere is; one that lasts is told as
// itself. A left one is taken over only under the break lock (".break"
// added, a folder made the same way), so that the decision is again a mkdir: emptied and removed,
// each where its owner could have done so himself, and made anew. In a sticky folder the lock folder
// is sticky too, so that no member may remove the holder of another's live lock; one left there that
// the taker may not empty becomes his by a holder's file of his own, numbered past the ones it keeps
// ("holder.1", ...: the highest number is the holder). Letting go removes the holder's file, then the
// folder; where the folder stays, a holder's file of one's own says that it was let go.
//
// What the waiter saw decides (judge), one row per case:
//
//   found under the lock's name (folder, or an earlier version's file)     judged
//   a holder proven gone: of this boot and pid namespace, his process      taken at once
//     ended, a zombie, or its id reused; or his word that he let it go
//   a live holder of this machine; an earlier version's file under a       waited on, refused after the
//     POSIX lock seen here                                                 timeout
//   a holder of another machine or pid namespace; a text this program      waited on, refused after the
//     did not write, or longer than any holder's; one this user may not    timeout (or a reading's
//     read although it has its bits                                        shorter end)
//   no holder shown: a folder with none yet, an empty or cut-short         taken once seen unchanged for
//     holder, one unreadable while it lacks its bits; an earlier           kWatch (90 s), the wait going
//     version's empty file (its POSIX lock may not reach here)             past the timeout for it
//   a break lock left by a takeover cut short: of another machine, of      taken once seen unchanged for
//     no holder shown (one of this machine proven gone: at once)           kWatch
//   a break lock of a live breaker of this machine                         waited on, refused
//
// Why kWatch: a share's client may hide another's change for as long as it keeps attributes and
// entries (sshfs 20 s, NFS up to 60 s, the SMB clients a few seconds), so a holder written a moment
// after its folder may show as absent or empty there for that long. Those caches run on the client's
// own clock, which is the waiter's: a lock seen with no holder, and no change, for 90 s of it cannot
// be a live holder's that a cache still hides. A break lock stands only while a takeover runs
// (milliseconds), so one seen unchanged as long is left, whoever made it. Delaying such a takeover
// costs little: a command killed between making its lock and writing its holder is rare.
//
// Earlier versions made a FILE under the same name, so that they and this one exclude each other by
// the name: such a file is judged by its holder, its POSIX lock and its age as above, and one left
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
    // How long a lock that shows no holder (or a break lock) is watched unchanged before it is taken
    // over; KESTRIUM_LOCK_WATCH_MS (milliseconds) stands in for it, so that tests may shorten it.
    static constexpr std::chrono::seconds kWatch{90};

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
        std::chrono::milliseconds unchangedFor{0};  // how long this waiter has seen it just so
        std::chrono::milliseconds watch = kWatch;   // kWatch, or what stands in for it
    };
    struct Verdict {
        bool take = false;    // taken over now; else waited on
        bool judged = false;  // waited on for a holder proven live: a shorter end for others does not apply
        // Waited on until seen unchanged this long, then taken, even past the timeout.
        std::optional<std::chrono::milliseconds> takenAfter;
        bool operator==(const Verdict&) const = default;
    };
    // The decision of the table above; nothing but what was seen counts.
    static Verdict judge(const Seen& seen);

    // Raises the caller's own error where the folder refuses the lock: he learns it with no probe file.
    using FolderRefuses = std::function<void()>;

    // Raises the caller's own error where the wait ends by the shorter end below.
    using WaitedShort = std::function<void()>;

    // `unjudgedTimeout`, where given, ends the wait sooner while the holder is one this process cannot
    // judge (another machine's, another pid namespace's, or a lock naming no holder it can read): a
    // reading that could only finish another's change does not wait long for it. `waitedShort`, where
    // given, is called when the wait ends so, before the lock's refusal would be raised.
    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout,
                      const FolderRefuses& folderRefuses = {},
                      std::optional<std::chrono::milliseconds> unjudgedTimeout = std::nullopt,
                      const WaitedShort& waitedShort = {});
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
    uint64_t number_ = 0;    // this process's number of the lock, written as its holder
    std::string released_;   // the text that says it was let go
};

// Takes a write lock on the whole of an open file, until it is closed, without waiting; false where another holds one.
bool tryLockOpenFile(int fd);

}  // namespace kestrium
