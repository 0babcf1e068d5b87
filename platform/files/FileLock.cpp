#include "platform/files/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileWriting.h"
#include "platform/files/LockHolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <utility>

namespace kestrium {
namespace {

using std::chrono::milliseconds;
using Holder = FileLock::Seen::Holder;

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kBreakSuffix = ".break";
constexpr const char* kHolder = "holder";  // the holder's file, inside a lock folder
constexpr const char* kLockedByAnother = "locked by another process";
constexpr size_t kLongestText = 4096;
constexpr milliseconds kFirstPause{5}, kLongestPause{200};


thread_local std::map<std::string, int> heldLocks;  // the locks this thread holds, with their nesting depth

// A lock folder's holder's file: its maker's, then in a sticky one a taker's of his own, numbered.
std::string holderName(unsigned number) {
    return number == 0 ? kHolder : std::string(kHolder) + "." + std::to_string(number);
}
// The numbers of the holders' files in the lock folder `name` of `folder`, lowest first; none where one may not look.
// Only a name that its number gives counts ("holder.01" none).
std::vector<unsigned> holderNumbers(const FolderHandle& folder, const std::string& name) {
    std::vector<unsigned> numbers;
    try {
        if (const auto lock = FolderHandle::inside(folder, name))
            for (const std::string& entry : lock->listing()) {
                unsigned number = 0;
                const size_t digits = std::min(entry.size(), std::strlen(kHolder) + 1);  // past "holder."
                (void)std::from_chars(entry.data() + digits, entry.data() + entry.size(), number);
                if (entry == holderName(number)) numbers.push_back(number);
            }
    } catch (const ComError&) {  // judged by its holder's name; a taker's own file is let go all the same
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int errorOf(int result) { return result == 0 ? 0 : errno; }

// A name under the lock's may be planted: opened inside `in`, no link followed, no FIFO waited on, no terminal taken.
Descriptor openPlanted(int in, const std::string& name, int flags, mode_t mode = 0600) {
    return Descriptor(::openat(in, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
}

// A desktop's SMB client answers a look at a holder's file that another process of the same mount writes, reads or
// removes at that moment with EINVAL: like a passing error, that says nothing of the lock, and is tried again.
bool saysNothing(int error) { return Deadline::isPassing(error) || error == EINVAL; }

struct Read {  // what a holder's file held
    int error = 0;                    // the errno of its open, fstat or read
    struct stat info {};
    std::optional<std::string> text;  // none where unread, or where it holds too much
};

// What `fd` holds, read only from a regular file, capped; after an open that failed, its errno.
Read readOpen(const Descriptor& fd) {
    Read found;
    found.error = fd.isOpen() ? 0 : errno;
    if (found.error == 0 && ::fstat(fd.get(), &found.info) != 0) found.error = errno;
    if (found.error != 0 || !S_ISREG(found.info.st_mode)) return found;
    std::string text;
    const auto capped = [&](std::string_view piece) {
        text.append(piece.substr(0, kLongestText + 1 - text.size()));
        return text.size() > kLongestText ? EFBIG : 0;
    };
    const int error = fs::readPieces(fd.get(), capped, &found.info);
    if (error == 0) found.text = std::move(text);
    else if (error != EFBIG) found.error = error;
    return found;
}

// What the holder's file `name` in the lock folder `in` holds now, closed before the caller acts on it.
std::optional<std::string> readHolder(int in, const std::string& name) {
    Read read;
    (void)Deadline::retried([&] {
        read = readOpen(openPlanted(in, name, O_RDONLY));
        return saysNothing(read.error) ? EBUSY : read.error;
    });
    return read.text;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    raiseRuntime(RuntimeError::PathFileAccess, path + " (" + why + ")");
}

// FolderRefuses only for a refusal of this user (a full disk, quota or inode table is told as what it is).
[[noreturn]] void cannotMake(int error, const std::string& path, const FileLock::FolderRefuses& folderRefuses) {
    if (folderRefuses && (error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR))
        folderRefuses();
    fs::raiseFileError(error, path);
}

std::string belongsTo(int error, uid_t owner) {
    return std::string(std::strerror(error)) + "; it belongs to " + FolderHandle::userName(owner);
}

// Whether this user may remove or rename `entry` in `folder`, as the kernel would let him.
bool userMayRemove(const struct stat& folder, const struct stat& entry) {
    const uid_t me = ::geteuid();
    if (me == 0) return true;
    if ((folder.st_mode & S_ISVTX) && entry.st_uid != me && folder.st_uid != me) return false;
    if (folder.st_uid == me) return (folder.st_mode & S_IWUSR) != 0;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const bool member = folder.st_gid == ::getegid() || std::ranges::find(groups, folder.st_gid) != groups.end();
    return (folder.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// What the user may do where no program holds the lock: remove it (a lock folder with what it holds, or an earlier
// version's lock file), move aside a folder he may not empty, or ask its owner. `holder`: its holder's file, if any.
std::string removeHint(const std::string& path, const struct stat& where, const struct stat& lock,
                       const std::optional<struct stat>& holder) {
    const bool folder = S_ISDIR(lock.st_mode);
    const std::string named = (folder ? "the folder " : "") + path;
    std::string hint = "remove " + named;
    if (!userMayRemove(where, lock)) hint = "ask " + FolderHandle::userName(lock.st_uid) + ", its owner, to " + hint;
    else if (folder && holder && !userMayRemove(lock, *holder)) hint = "move " + named + " aside";
    return "; if no program runs there, " + hint;
}

// Whether what a lock made lacks the bits that let the others who may write its folder in.
bool lacksItsBits(const struct stat& made, const struct stat& folder) {
    return !(made.st_mode & 077) && (folder.st_mode & 022);
}

// What a lock makes has `all` of these bits for its maker, and for the folder's group and others where they may write
// the folder; a lock folder is sticky in a sticky folder, so that no member removes another's holder.
mode_t sharedBits(const struct stat& folder, mode_t all) {
    return all & (0700 | ((folder.st_mode & S_IWGRP) ? 070 : 0) | ((folder.st_mode & S_IWOTH) ? 07 : 0) |
                  (folder.st_mode & S_ISVTX));
}

// The folder's group where it may write there, then the shared bits (a change of group may clear them): 0, or the
// errno of a failure that left `made` lacking its bits. A file system that sets no bits at all (a desktop's SMB
// mount) is used with the bits it shows.
int giveBits(int fd, const struct stat& made, const struct stat& folder, mode_t all, int injected = 0) {
    if ((folder.st_mode & S_IWGRP) && made.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder, all);
    if ((made.st_mode & 07777) == shared) return 0;
    const int error = injected != 0 ? injected : errorOf(::fchmod(fd, shared));
    return fs::keepsNoBits(error) || !lacksItsBits(made, folder) ? 0 : error;
}

// Makes the holder's file `name` in `in`, this process's own, readable to whoever may write `folder`, holding `text`,
// closed: 0 or the errno (`made`: whether made). A volume too full for the text leaves it empty (`text` then ""): the
// lock holds by its folder, and the change tells the full volume on its file.
int writeHolder(int in, const std::string& name, const struct stat& folder, std::string& text, bool& made) {
    Descriptor fd = openPlanted(in, name, O_WRONLY | O_CREAT | O_EXCL, sharedBits(folder, 0644) & 0777);
    made = fd.isOpen();
    struct stat info {};
    if (!made || ::fstat(fd.get(), &info) != 0) return errno;
    if (const int bits = giveBits(fd.get(), info, folder, 0644)) return bits;
    if (fs::writeAll(fd.get(), text)) return fd.close();
    if (errno != ENOSPC && errno != EDQUOT) return errno;
    text.clear();
    return ::ftruncate(fd.get(), 0) == 0 ? fd.close() : errno;
}

// Removes a file just read, which a share may count open (EBUSY) for a moment after its close: 0 or the errno.
int removeRead(int in, const char* name) {
    return FolderHandle::retriedWhilePassing([&] { return errorOf(::unlinkat(in, name, 0)); }, {}, [] { return true; });
}

// Removes the lock folder `path` from `folder`: 0 or the errno. A share that still shows a removed holder (SMB's
// "delete pending" while another client reads it, a FUSE path layer's hidden file) answers ENOTEMPTY for a moment:
// tried again, as a passing error is.
int removeFolder(int folder, const std::string& path) {
    const std::string name = fs::fileName(path);
    for (unsigned attempt = 0;; ++attempt) {
        int error = FaultPoint::at(Step::LockRemove, path);
        if (error == 0) error = errorOf(::unlinkat(folder, name.c_str(), AT_REMOVEDIR));
        if (error == EEXIST) error = ENOTEMPTY;
        if (!Deadline::mayRetry(error == ENOTEMPTY ? EBUSY : error, attempt, name)) return error;
    }
}

// Lets go of the lock folder `path` while its holder's file `holder` holds `held` (else it was taken over as left):
// that file removed, then the folder. Where the folder stays, a holder's file of this process's own (lock `number`)
// says that it was let go, so that the next taker takes it at once, and the command warns. A taker's numbered holder
// in another's sticky lock folder writes that word past every other holder first: at no moment is an older one held.
void letGo(const FolderHandle& folder, const std::string& path, const std::string& holder, const std::string& held,
           uint64_t number) {
    const Deadline::Command command;
    const std::string name = fs::fileName(path);
    std::string released = LockHolder::current(number).text(true);
    const Descriptor in(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat where {};
    bool made = false;
    if (!in.isOpen() || ::fstat(folder.fd(), &where) != 0 || readHolder(in.get(), holder) != held) return;
    if (holder != kHolder) {
        if (const std::vector<unsigned> numbers = holderNumbers(folder, name); !numbers.empty())
            (void)writeHolder(in.get(), holderName(numbers.back() + 1), where, released, made);
        (void)removeRead(in.get(), holder.c_str());
        return;
    }
    int error = removeRead(in.get(), kHolder);
    if (error == 0) error = removeFolder(folder.fd(), path);
    if (error == 0 || error == ENOENT) return;
    // The holder's own file only grows: a reader meanwhile sees an unfinished end, which is waited on.
    Descriptor fd = openPlanted(in.get(), kHolder, O_WRONLY);
    if (fd.isOpen() ? fs::writeAll(fd.get(), released) && fd.close() == 0
                    : writeHolder(in.get(), kHolder, where, released, made) == 0)
        fs::warn("The lock folder " + path + " could not be removed as its lock was let go (" + std::strerror(error) +
                 "); it says that it was let go, so the next command takes it over. Where it stays, remove it.");
    else
        fs::warn("The lock folder " + path + " could not be let go (" + std::strerror(error) +
                 "): once no program of this user's runs there, remove it.");
}

// Open-file-description locks, so that threads of one process exclude each other too; process locks where the kernel
// lacks them. `take`: F_SETLK, else F_GETLK. The type found (F_UNLCK), nothing (errno) on failure.
std::optional<short> posixLock(int fd, bool take) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, take ? F_OFD_SETLK : F_OFD_GETLK, &lock) == 0) return lock.l_type;
    if (errno != EINVAL) return std::nullopt;
    lock.l_type = F_WRLCK;
    return ::fcntl(fd, take ? F_SETLK : F_GETLK, &lock) == 0 ? std::optional(lock.l_type) : std::nullopt;
}

// Where KESTRIUM_LOCK_TRACE names a file, each takeover of a lock judged left appends a line to it, so that a test
// of many writers can count the takeovers (none should come where no command was killed).
void traceTakeover(const std::string& path, const Read& holder) {
    const std::string trace = env::get("KESTRIUM_LOCK_TRACE");
    if (trace.empty()) return;
    const Descriptor fd(::open(trace.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    const std::string by = holder.text ? "\"" + LockHolder::shown(*holder.text) + "\"" : "an unread holder";
    if (fd.isOpen()) (void)fs::writeAll(fd.get(), "took over " + path + " left by " + by + "\n");
}

// A file's or folder's size and times: what a share shows alike at two looks (unlike its inode number, which a
// client may hand out anew).
std::string shownAs(const struct stat& info) {
    const auto time = [](const timespec& at) { return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec); };
    return std::to_string(info.st_size) + ":" + time(info.st_mtim) + ":" + time(info.st_ctim);
}

std::string inSeconds(milliseconds length) { return std::to_string((length.count() + 999) / 1000) + " s"; }

// A name this lock makes, the holder's file and text it wrote there, and since when this command saw what it shows.
struct Name {
    explicit Name(std::string fullPath) : name(fs::fileName(fullPath)), path(std::move(fullPath)) {}
    std::string name;
    std::string path;
    std::string holder = kHolder;
    std::string written;
    std::string seen;
    milliseconds seenAtLeft{0};  // Deadline::left() when it was first seen so
    bool mayHaveMade = false;    // its last make was answered with a passing error: it may stand, this lock's
    bool forgotten = false;      // this user's memory of it was dropped, once seen held
};

struct Found {  // what has a lock's name
    Descriptor at;                  // it, as looked at (O_PATH): a takeover acts in that folder alone
    struct stat info {};            // the lock folder, or an earlier version's lock file
    std::vector<unsigned> numbers;  // a lock folder's holders' files, lowest first: the highest holds it
    Read holder;                    // what it held; unread (error) where this user may not read it
    bool lockedByAnother = false;   // an earlier version's lock file under someone's POSIX lock
    std::string shown;              // all of it, as two looks compare it
    bool isFolder() const { return S_ISDIR(info.st_mode); }
};

enum class Outcome { Held, Exists, TryAgain, Wait };

// The taking of one lock, try after try: make the lock folder and fill in its holder (or drop what was made); where
// the name stands, look at it, judge it, and take over what was judged left under the break lock.
class Taking {
public:
    Taking(const FolderHandle& folder, const std::string& lockPath, uint64_t number,
           const FileLock::FolderRefuses& folderRefuses)
        : folder_(folder), number_(number), folderRefuses_(folderRefuses), main_(lockPath) {}

    // The lock, once held, within `timeout` and the command's budget; raises why it cannot be had.
    Name run(milliseconds timeout) {
        const milliseconds start = Deadline::left();
        const milliseconds limit = std::min(timeout, start);
        milliseconds pause = kFirstPause;
        for (unsigned passingTries = 0, againTries = 0;;) {
            passing_ = 0;
            const Outcome outcome = attempt(main_);
            if (outcome == Outcome::Held) {
                sweepBreak();
                return main_;
            }
            // An answer that says nothing (a passing error; a make refused where nothing stands) is tried again
            // within the command's window of passing errors, and told as itself where it lasts.
            if (passing_ != 0) {
                if (!Deadline::mayRetry(Deadline::isPassing(passing_) ? passing_ : EBUSY, passingTries++, waitedPath_))
                    cannotMake(passing_, waitedPath_, folderRefuses_);
                continue;
            }
            const milliseconds left = limit - (start - Deadline::left());
            if (outcome == Outcome::TryAgain && (left > milliseconds(0) || againTries++ < 3)) {
                (void)Deadline::pause(milliseconds(1), waitedPath_);
                continue;
            }
            if (outcome != Outcome::Wait || left <= milliseconds(0)) refuse(waitedPath_, waitedFor_);
            (void)Deadline::pause(std::min(pause, left), waitedPath_);
            pause = std::min(pause * 2, kLongestPause);
        }
    }

    // Lets go of the break lock where a takeover that held it ends, however it ends.
    ~Taking() {
        try {
            letGoOfBreak();
        } catch (const ComError&) {  // its holder's text, which is this process's, says it is gone
        }
    }

private:
    // One try. The break lock, held only for a moment, is itself taken over by whoever finds it left, and let go
    // last, once the lock is made anew.
    Outcome attempt(Name& lock) {
        if (const Outcome made = make(lock); made != Outcome::Exists) return made;
        const std::optional<Found> found = look(lock);
        if (!found) return Outcome::TryAgain;
        if (!judge(lock, *found)) return Outcome::Wait;
        if (&lock == &break_) return takeOver(lock, *found);
        if (const Outcome broken = attempt(break_); broken != Outcome::Held) return broken;
        holdsBreak_ = true;
        const Outcome taken = takeOver(lock, *found);
        letGoOfBreak();
        return taken;
    }

    void letGoOfBreak() {
        if (std::exchange(holdsBreak_, false)) letGo(folder_, break_.path, break_.holder, break_.written, number_);
    }

    Outcome passed(int error) {
        passing_ = error;
        return Outcome::TryAgain;
    }

    Outcome waitFor(const Name& lock, std::string why) {
        waitedPath_ = lock.path;
        waitedFor_ = std::move(why);
        return Outcome::Wait;
    }

    Outcome make(Name& lock) {
        waitedPath_ = lock.path;
        struct stat standing {};
        const auto stands = [&] {
            return ::fstatat(folder_.fd(), lock.name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
        };
        const auto mkdir = [&] {
            const int injected = FaultPoint::at(&lock == &main_ ? Step::LockCreate : Step::LockBreak, lock.path);
            return injected != 0 ? injected : errorOf(::mkdirat(folder_.fd(), lock.name.c_str(), 0700));
        };
        int error = mkdir();
        // A make answered with a passing error may have reached the server all the same: an empty folder of this
        // user's found then holds no one's holder yet, and is made again, never watched as left.
        if ((error == EEXIST || error == EISDIR) && lock.mayHaveMade && stands() && S_ISDIR(standing.st_mode) &&
            standing.st_uid == ::geteuid() && ::unlinkat(folder_.fd(), lock.name.c_str(), AT_REMOVEDIR) == 0)
            error = mkdir();
        lock.mayHaveMade = Deadline::isPassing(error);
        // sshfs answers the make of a name that stands with EPERM, a desktop's SMB client now and then with EINVAL or
        // EISDIR: what stands tells. Where nothing does, a folder this user may write is tried again; one whose bits
        // refuse him is told at once.
        if (error == EPERM || error == EACCES || error == EINVAL) {
            if (stands()) return Outcome::Exists;
            if (error != EINVAL && ::faccessat(folder_.fd(), ".", W_OK, AT_EACCESS) != 0)
                cannotMake(error, lock.path, folderRefuses_);
            return passed(error);
        }
        if (error == EEXIST || error == EISDIR) return Outcome::Exists;
        if (Deadline::isPassing(error)) return passed(error);
        if (error != 0) cannotMake(error, lock.path, folderRefuses_);
        const Descriptor in(::openat(folder_.fd(), lock.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!in.isOpen() || ::fstat(in.get(), &info) != 0) return failMade(lock, errno, true);
        if (const int bits = giveBits(in.get(), info, where_, 01777, FaultPoint::at(Step::LockBits, lock.path)))
            return failMade(lock, bits, true);
        lock.holder = kHolder;
        return fill(lock, in, info.st_uid, true);
    }

    // Writes this lock's holder in the lock folder `in` (`made` by this lock, or another's it takes over, of `owner`),
    // then reads it back: another's there (two makes a share let through, a takeover of a maker's that stalled) is his.
    Outcome fill(Name& lock, const Descriptor& in, uid_t owner, bool made) {
        lock.written = holderText_;
        bool madeHolder = false;
        int error = FaultPoint::at(Step::LockWrite, lock.path);
        if (error == 0) error = writeHolder(in.get(), lock.holder, where_, lock.written, madeHolder);
        if (error == 0) error = FaultPoint::at(Step::LockCheck, lock.path);
        if (error == 0) {
            const std::optional<std::string> back = readHolder(in.get(), lock.holder);
            if (back == lock.written) return Outcome::Held;
            // Empty though written and closed: the client lost the write (a desktop's SMB mount that handed the file
            // to another opener of the same mount meanwhile). A folder made here goes as a make that failed.
            return made && back && back->empty() ? failMade(lock, ENOENT, made) : Outcome::TryAgain;
        }
        if (madeHolder) (void)removeRead(in.get(), lock.holder.c_str());
        if (!made && (error == EACCES || error == EPERM))
            refuse(lock.path, "left, and cannot be taken over: " + belongsTo(error, owner));
        // A holder's name that stands in a folder made a moment ago is one the client still shows from before (sshfs
        // keeps it some 20 s); a desktop's SMB client answers a write beside another's reading of the new file with
        // EOPNOTSUPP or EINVAL. They say nothing of the lock: its folder goes, and it is made again.
        return failMade(lock, error, made, saysNothing(error) || fs::keepsNoBits(error));
    }

    // A lock folder this lock made and could not finish goes, with an empty holder's file of its own that a failed
    // write may have left all the same, so that no one finds it unfinished. The lock is made again where its name
    // went (a share's path layer, looking it up by name, says ENOENT) or where its holder's name stood (EEXIST);
    // `passing`: an answer tried again as a passing error is (one of the list always is).
    Outcome failMade(Name& lock, int error, bool made, bool passing = false) {
        if (made) {
            const Descriptor in(
                ::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat holder {};
            if (in.isOpen() && ::fstatat(in.get(), lock.holder.c_str(), &holder, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(holder.st_mode) && holder.st_size == 0 && holder.st_uid == ::geteuid())
                (void)removeRead(in.get(), lock.holder.c_str());
            (void)removeFolder(folder_.fd(), lock.path);
        }
        if (error == ENOENT || error == EEXIST) return Outcome::TryAgain;
        if (passing || Deadline::isPassing(error)) return passed(error);
        fs::raiseFileError(error, lock.path);
    }

    // What has the name now, with what its holder's file holds; nothing where it went. Anything but a folder or a
    // regular file (an earlier version's lock) is refused, and anything but a file as the holder.
    std::optional<Found> look(const Name& lock) {
        Found found;
        found.at = Descriptor(::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        int error = found.at.isOpen() ? FaultPoint::at(Step::LockLook, lock.path) : errno;
        if (error == 0 && ::fstat(found.at.get(), &found.info) != 0) error = errno;
        if (error == ENOENT) return std::nullopt;
        waitedPath_ = lock.path;
        if (Deadline::isPassing(error)) return passed(error), std::nullopt;
        if (error != 0) fs::raiseFileError(error, lock.path);
        const bool folder = found.isFolder();
        if (!folder && !S_ISREG(found.info.st_mode))
            refuse(lock.path, "is " + fs::kindOf(found.info.st_mode) + ", not a lock file");
        // In a sticky lock folder the highest numbered holder holds it; else its one holder, looked at by name (a
        // share's listing may show it later than a look at it does).
        if (folder && (found.info.st_mode & S_ISVTX)) found.numbers = holderNumbers(folder_, lock.name);
        const int in = folder ? found.at.get() : folder_.fd();
        const std::string name = folder ? holderName(found.numbers.empty() ? 0 : found.numbers.back()) : lock.name;
        Read& holder = found.holder;
        holder.info = found.info;
        if (folder && ::fstatat(in, name.c_str(), &holder.info, AT_SYMLINK_NOFOLLOW) != 0) {
            // None yet, or a folder this user may not look into (its maker's alone until he gives it its bits).
            if (errno == ENOENT && !found.numbers.empty()) return std::nullopt;  // changed meanwhile
            holder = errno == ENOENT ? Read{0, found.info, ""} : Read{errno, found.info, std::nullopt};
        } else {
            if (folder && found.numbers.empty()) found.numbers.push_back(0);
            if (!S_ISREG(holder.info.st_mode))
                refuse(lock.path + "/" + name, "is " + fs::kindOf(holder.info.st_mode) + ", not a lock's holder");
            if (folder && holder.info.st_size == 0) {
                holder.text = "";  // not opened while its maker writes it (a share may then refuse his write)
            } else {
                const Descriptor fd = openPlanted(in, name, O_RDONLY);
                const struct stat looked = holder.info;
                holder = readOpen(fd);
                // Changed meanwhile; or a folder that an SMB client through FUSE showed a moment ago as a file.
                if (holder.error == ENOENT || holder.error == ELOOP || holder.error == EISDIR) return std::nullopt;
                if (!fd.isOpen()) holder.info = looked;
                found.lockedByAnother =
                    !folder && fd.isOpen() && posixLock(fd.get(), false).value_or(F_UNLCK) != F_UNLCK;
            }
        }
        if (saysNothing(holder.error)) return passed(holder.error), std::nullopt;  // told as itself where it lasts
        if (holder.error != 0 && holder.error != EACCES && holder.error != EPERM)
            fs::raiseFileError(holder.error, lock.path);
        found.shown = (folder ? "folder " : "file ") + shownAs(found.info) + ";" + name + " " + shownAs(holder.info) +
                      ";" + std::to_string(holder.error) + ";" + (holder.text ? "=" + *holder.text : "?");
        return found;
    }

    // Who holds it, as the judge's table names him, and why it is waited on.
    std::pair<Holder, std::string> holderOf(const Name& lock, const Found& found) const {
        const Read& read = found.holder;
        const auto holder = LockHolder::parse(read.text.value_or(""));
        const bool shown = read.error == 0;
        const bool numbered = found.isFolder() && !found.numbers.empty();
        const std::string hint =
            removeHint(lock.path, where_, found.info, numbered ? std::optional(read.info) : std::nullopt);
        const std::string unread = "the lock cannot be read: " + belongsTo(read.error, read.info.st_uid);
        if (found.lockedByAnother) return {Holder::PosixLocked, kLockedByAnother};
        if (!shown && !lacksItsBits(read.info, where_)) return {Holder::Unreadable, unread};
        if (shown && !read.text) return {Holder::Foreign, "holds more than a lock's holder" + hint};
        if (!shown) return {Holder::None, unread};
        if (!holder && LockHolder::mayBeUnfinished(*read.text)) return {Holder::None, "holds no holder yet" + hint};
        if (!holder) {
            const std::string text = LockHolder::shown(*read.text);
            return {Holder::Foreign, "holds no holder this program wrote: \"" + text + "\"" + hint};
        }
        if (wasLetGo(*holder)) return {Holder::Released, ""};
        if (holder->isGone(number_)) return {Holder::Gone, ""};
        return {holder->isOfThisSystem() ? Holder::Live : Holder::Unjudged,
                holder->isThisProcess() ? kLockedByAnother : "locked by " + holder->describe() + hint};
    }

    // Whether what was seen is taken over now; else why it is waited on, and where the watch decides how long it
    // still runs. The folder's kind is asked only then (a lock taken at once costs no call for it); this command's
    // looks count as its budget counts them (a test may skip the pauses), this user's earlier ones as the memory has
    // them. A lock seen held drops the memory: the next lock under the name may show alike on a share.
    bool judge(Name& lock, const Found& found) {
        const auto [holder, why] = holderOf(lock, found);
        const bool empty = found.isFolder() && found.numbers.empty() && found.holder.error == 0;
        FileLock::Seen seen{holder, &lock == &break_, empty};
        if (FileLock::judge(seen).takenAfter) {
            if (!watch_) watch_ = LockWatch::of(folder_.fd());
            seen.watch = *watch_;
            if (lock.seen != found.shown) lock.seenAtLeft = Deadline::left();
            lock.seen = found.shown;
            seen.seenFor = std::max(lock.seenAtLeft - Deadline::left(), LockWatch::seenFor(lock.path, found.shown));
        } else if (!std::exchange(lock.forgotten, true)) {
            LockWatch::forget(lock.path);
        }
        const FileLock::Verdict verdict = FileLock::judge(seen);
        if (verdict.take) return true;
        (void)waitFor(lock, why);
        if (verdict.takenAfter)
            waitedFor_ += "; it is taken over once it has shown just this for " + inSeconds(*verdict.takenAfter) +
                          ", which is " + inSeconds(*verdict.takenAfter - seen.seenFor) + " from now";
        return false;
    }

    // Whether `holder` let his lock go: by his word, or this very process, which let that number go, where a share
    // kept its holder (an I/O error answered for its removal, its folder moved meanwhile).
    bool wasLetGo(const LockHolder& holder) const {
        return holder.released() || (holder.isThisProcess() && holder.isGone(number_));
    }

    // Takes over what was judged left, only while it shows just what was judged, and makes the lock anew. A lock
    // folder that stays (another's, in a sticky folder) becomes the taker's by a holder's file of his own inside it,
    // numbered past the holders it keeps, which he may not remove.
    Outcome takeOver(Name& lock, const Found& judged) {
        const std::optional<Found> found = look(lock);
        if (!found || found->shown != judged.shown) return Outcome::TryAgain;
        if (const auto holder = LockHolder::parse(found->holder.text.value_or("")); !holder || !wasLetGo(*holder))
            traceTakeover(lock.path, found->holder);
        LockWatch::forget(lock.path);
        std::vector<unsigned> kept;
        struct stat left {};
        const std::optional<int> removed = clear(lock, *found, kept, left);
        if (!removed) {
            lock.holder = holderName(kept.empty() ? 0 : kept.back() + 1);
            return fill(lock, found->at, found->info.st_uid, false);
        }
        if (*removed == EACCES || *removed == EPERM)
            refuse(lock.path, "left, and cannot be taken over: " + belongsTo(*removed, left.st_uid));
        if (*removed == ENOTEMPTY)
            return waitFor(lock, "holds more than a lock's holder" + removeHint(lock.path, where_, left, std::nullopt));
        if (Deadline::isPassing(*removed)) return passed(*removed);
        if (*removed != 0 && *removed != ENOENT) fs::raiseFileError(*removed, lock.path);
        const Outcome made = make(lock);
        return made == Outcome::Exists ? Outcome::TryAgain : made;
    }

    // Removes what `found` shows, each piece only where its owner could have removed it himself: an earlier version's
    // lock file, or a lock folder's holders' files, then the folder. 0 or the errno that stopped it (`left`: what
    // refused); none where the folder stays, its owner's to remove, or another's sticky one keeping his (`kept`).
    std::optional<int> clear(const Name& lock, const Found& found, std::vector<unsigned>& kept, struct stat& left) {
        left = found.info;
        if (!found.isFolder())
            return FolderHandle::ownerMayChange(where_, left) ? removeRead(folder_.fd(), lock.name.c_str()) : EACCES;
        for (const unsigned number : found.numbers) {
            const std::string name = holderName(number);
            if (::fstatat(found.at.get(), name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) continue;
            int removed = S_ISREG(left.st_mode) && FolderHandle::ownerMayChange(found.info, left) ? 0 : EACCES;
            if (removed == 0) removed = removeRead(found.at.get(), name.c_str());
            if ((removed == EACCES || removed == EPERM) && (found.info.st_mode & S_ISVTX)) kept.push_back(number);
            else if (removed != 0 && removed != ENOENT) return removed;
        }
        left = found.info;
        if (!kept.empty() || !FolderHandle::ownerMayChange(where_, found.info)) return std::nullopt;
        const int removed = removeFolder(folder_.fd(), lock.path);
        return removed == EACCES || removed == EPERM ? std::nullopt : std::optional(removed);
    }

    // A break lock that stands while this lock is held was left by a takeover cut short, or is a breaker's who will
    // find this lock made anew and give up: one whose holder is gone or shows none goes now, so that no one waits the
    // watch for it. A breaker caught between its make and its holder fails to read his holder back, and tries again.
    void sweepBreak() {
        try {
            const std::optional<Found> found = look(break_);
            const Holder holder = found && found->isFolder() ? holderOf(break_, *found).first : Holder::Live;
            std::vector<unsigned> kept;
            struct stat left {};
            if (holder == Holder::Gone || holder == Holder::Released || holder == Holder::None)
                (void)clear(break_, *found, kept, left);
        } catch (const ComError&) {  // the next taker's to meet
        }
        passing_ = 0;
    }

    const FolderHandle& folder_;
    const uint64_t number_;
    const FileLock::FolderRefuses& folderRefuses_;
    Name main_;
    Name break_{main_.path + std::string(kBreakSuffix)};
    const std::string holderText_ = LockHolder::current(number_).text();  // what this lock writes as its holder
    const struct stat where_ = folder_.info();
    std::optional<milliseconds> watch_;  // the watch of the folder's kind, once a lock showing no holder asks for it
    std::string waitedPath_ = main_.path;  // the lock the last wait was for, and why
    std::string waitedFor_ = kLockedByAnother;
    int passing_ = 0;  // the answer that said nothing the last try ended on, if any
    bool holdsBreak_ = false;
};

}  // namespace

bool tryLockOpenFile(int fd) { return posixLock(fd, true).has_value(); }

FileLock::Verdict FileLock::judge(const Seen& seen) {
    // An empty break lock's maker, were he live, fails to read back a holder he writes there once it went.
    if (seen.holder == Holder::Gone || seen.holder == Holder::Released ||
        (seen.holder == Holder::None && seen.breakLock && seen.emptyFolder))
        return {.take = true, .takenAfter = std::nullopt};
    // A live holder, however long he stalls, and one this process cannot judge are waited on; a break lock stands
    // for a moment only, whoever made it.
    if (seen.holder != Holder::None && !(seen.holder == Holder::Unjudged && seen.breakLock)) return {};
    return {.take = seen.seenFor >= seen.watch, .takenAfter = seen.watch};
}

std::string FileLock::lockFilePath(std::string_view guardedFile) {
    return std::string(guardedFile).append(kLockSuffix);
}

std::vector<std::string> FileLock::namesBeside(std::string_view guardedFile) {
    const std::string lock = lockFilePath(guardedFile);
    return {lock, lock + std::string(kBreakSuffix)};
}

std::optional<std::string> FileLock::guardedFileOf(std::string_view name) {
    if (name.ends_with(kBreakSuffix)) name.remove_suffix(kBreakSuffix.size());
    if (!name.ends_with(kLockSuffix)) return std::nullopt;
    return std::string(name.substr(0, name.size() - kLockSuffix.size()));
}

bool FileLock::takeIfFree(std::optional<FileLock>& lock, std::string_view guardedFile) {
    try {
        lock.emplace(guardedFile, milliseconds(0));
    } catch (const ComError&) {  // emplace leaves `lock` empty
    }
    return lock.has_value();
}

FileLock::FileLock(std::string_view guardedFile, milliseconds timeout, const FolderRefuses& folderRefuses)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    if (++heldLocks[lockPath_] > 1) return;
    const Deadline::Command command;
    // KESTRIUM_LOCK_TIMEOUT_MS stands in for the default timeout: a test shortens every way in.
    if (timeout == kDefaultTimeout) timeout = env::milliseconds("KESTRIUM_LOCK_TIMEOUT_MS", timeout);
    number_.emplace();
    try {
        folder_ = FolderHandle::ifOpens(fs::parentFolder(lockPath_));
        if (!folder_) cannotMake(errno, lockPath_, folderRefuses);
        Name taken = Taking(*folder_, lockPath_, number_->value(), folderRefuses).run(timeout);
        held_ = std::move(taken.written);
        holderName_ = std::move(taken.holder);
    } catch (...) {
        heldLocks.erase(lockPath_);
        throw;
    }
}

FileLock::~FileLock() {
    auto found = heldLocks.find(lockPath_);
    if (found == heldLocks.end() || --found->second > 0) return;
    heldLocks.erase(found);
    if (!held_) return;
    letGo(*folder_, lockPath_, holderName_, *held_, number_->value());
}

}  // namespace kestrium
