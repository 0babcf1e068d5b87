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
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrium {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kBreakSuffix = ".break";
constexpr const char* kHolder = "holder";  // the holder's file, inside a lock folder
constexpr const char* kLockedByAnother = "locked by another process";
constexpr size_t kLongestText = 4096;
// How long a lock that changes under every try (taken and let go by others, rewritten) is tried again past the
// timeout; and how long a make refused for no reason that stands (a share letting go of the name) is tried again.
constexpr auto kMoment = std::chrono::seconds(1);
// How long a holder's text read is judged by again while its file shows unchanged.
constexpr auto kReread = std::chrono::milliseconds(100);

// The numbers of the locks this process holds or is taking: a lock naming this process and none of them is left.
// One set for every caller: statics of a function template would be each instance's own.
struct HeldNumbers {
    std::mutex mutex;
    std::set<uint64_t> numbers;
    uint64_t last = 0;
} heldNumbers;
template <typename Act>
auto withHeldNumbers(Act act) {
    const std::lock_guard guard(heldNumbers.mutex);
    return act(heldNumbers.numbers, heldNumbers.last);
}
uint64_t holdNumber() { return withHeldNumbers([](auto& held, uint64_t& last) { return *held.insert(++last).first; }); }
void letGoOfNumber(uint64_t number) { withHeldNumbers([number](auto& held, uint64_t&) { held.erase(number); }); }
bool isHeldHere(uint64_t number) { return withHeldNumbers([number](auto& held, uint64_t&) { return held.contains(number); }); }

thread_local std::map<std::string, int> heldLocks;  // the locks this thread holds, with their nesting depth

// KESTRIUM_LOCK_TIMEOUT_MS stands in for the default timeout: a test shortens every way in.
std::chrono::milliseconds effectiveTimeout(std::chrono::milliseconds asked) {
    return asked == FileLock::kDefaultTimeout ? env::milliseconds("KESTRIUM_LOCK_TIMEOUT_MS", asked) : asked;
}

// The holder's file inside a lock folder: its maker's, then in a sticky one a taker's of his own, numbered.
std::string holderName(unsigned number) { return number == 0 ? kHolder : std::string(kHolder) + "." + std::to_string(number); }
std::optional<unsigned> holderNumber(std::string_view name) {
    if (name == kHolder) return 0u;
    if (!name.starts_with(std::string(kHolder) + ".") || name.size() == std::strlen(kHolder) + 1 || name[std::strlen(kHolder) + 1] == '0')
        return std::nullopt;
    unsigned number = 0;
    const char* digits = name.data() + std::strlen(kHolder) + 1;
    const auto [end, error] = std::from_chars(digits, name.data() + name.size(), number);
    return error == std::errc() && end == name.data() + name.size() ? std::optional(number) : std::nullopt;
}

// The numbers of the holders' files in the lock folder `name` of `folder`, sorted; none where it cannot be listed.
std::vector<unsigned> holderNumbers(const FolderHandle& folder, const std::string& name) {
    std::vector<unsigned> numbers;
    try {
        const auto lock = FolderHandle::inside(folder, name);
        for (const std::string& entry : lock ? lock->listing() : std::vector<std::string>{})
            if (const auto number = holderNumber(entry)) numbers.push_back(*number);
    } catch (const ComError&) {
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int errorOf(int result) { return result == 0 ? 0 : errno; }

// An error a share's client answers for a moment (its server busy, a handle another client holds open, a
// reconnection; a desktop's SMB client now and then answers EINVAL beside another client's change): the lock's
// steps are tried again within the wait, and only one that lasts is told.
bool isPassing(int error) { return error == EIO || error == EBUSY || error == EINVAL; }

// A name under the lock's may be planted: opened one level inside `in`, no link followed, no wait on a FIFO,
// never as a terminal.
Descriptor openPlanted(int in, const std::string& name, int flags, mode_t mode = 0600) {
    return Descriptor(::openat(in, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
}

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
    std::string text(kLongestText + 1, '\0');
    size_t got = 0;
    ssize_t read = 0;
    do {
        read = ::pread(fd.get(), text.data() + got, text.size() - got, static_cast<off_t>(got));
        got += read > 0 ? static_cast<size_t>(read) : 0;
    } while (got < text.size() && (read > 0 || (read < 0 && errno == EINTR)));
    if (read < 0) found.error = errno;
    else if (got <= kLongestText) found.text.emplace(text, 0, got);
    return found;
}

// What the holder's file `name` in the lock folder `in` holds now, closed before the caller acts on it; read again
// for a little over a second while a share answers with a passing error.
std::optional<std::string> readHolder(int in, const std::string& name) {
    std::optional<std::string> text;
    (void)FolderHandle::retriedWhilePassing([&] {
        const Read read = readOpen(openPlanted(in, name, O_RDONLY));
        text = read.text;
        return read.error;
    });
    return text;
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
    const bool member = folder.st_gid == ::getegid() || std::find(groups.begin(), groups.end(), folder.st_gid) != groups.end();
    return (folder.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// What the user may do where no program holds the lock: remove it (a lock folder with what it holds, or an earlier
// version's lock file), move aside a folder he may not empty, or ask its owner. `holder`: its holder's file, if any.
std::string removeHint(const std::string& path, const struct stat& where, const struct stat& lock,
                       const std::optional<struct stat>& holder) {
    const bool folder = S_ISDIR(lock.st_mode);
    const std::string named = (folder ? "the folder " : "") + path;
    if (!userMayRemove(where, lock)) return "; if no program runs there, ask " + FolderHandle::userName(lock.st_uid) + ", its owner, to remove " + named;
    if (folder && holder && !userMayRemove(lock, *holder)) return "; if no program runs there, move " + named + " aside";
    return "; if no program runs there, remove " + named;
}

[[noreturn]] void refuseLeft(const std::string& path, int error, uid_t owner) {
    refuse(path, "left, and cannot be taken over: " + belongsTo(error, owner));
}

// What a lock makes has `all` of these bits for its maker, and for the folder's group and others where they
// may write the folder; a lock folder is sticky in a sticky folder, so that no member removes another's holder.
mode_t sharedBits(const struct stat& folder, mode_t all) {
    return all & (0700 | ((folder.st_mode & S_IWGRP) ? 070 : 0) | ((folder.st_mode & S_IWOTH) ? 07 : 0) |
                  (folder.st_mode & S_ISVTX));
}

bool lacksItsBits(const struct stat& made, const struct stat& folder) {
    return !(made.st_mode & 077) && (folder.st_mode & 022);
}

// The folder's group where it may write there, then the shared bits (a change of group may clear them): 0, or the
// errno. A file system that sets no bits at all (a desktop's SMB mount) is used with the bits it shows, as a mapped
// share's are.
int giveBits(int fd, const struct stat& made, const struct stat& folder, mode_t all, int injected = 0) {
    if ((folder.st_mode & S_IWGRP) && made.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder, all);
    if ((made.st_mode & 07777) == shared) return 0;
    const int error = injected != 0 ? injected : errorOf(::fchmod(fd, shared));
    return error == EOPNOTSUPP || error == ENOTSUP ? 0 : error;
}

// Makes the holder's file `name` in the lock folder `in` as this process's own, holding `text`, readable to whoever
// may write `folder`, closed: 0 or the errno (`made`: whether the file was made). A volume too full for the text
// leaves it empty (`text` then ""): the lock holds by its folder, and the change tells the full volume on its own file.
int writeHolder(int in, const std::string& name, const struct stat& folder, std::string& text, bool& made) {
    Descriptor fd = openPlanted(in, name, O_WRONLY | O_CREAT | O_EXCL, sharedBits(folder, 0644) & 0777);
    made = fd.isOpen();
    struct stat info {};
    if (!made || ::fstat(fd.get(), &info) != 0) return errno;
    if (const int bits = giveBits(fd.get(), info, folder, 0644); bits != 0 && lacksItsBits(info, folder)) return bits;
    if (fs::writeAll(fd.get(), text)) return fd.close();
    if (errno != ENOSPC && errno != EDQUOT) return errno;
    text.clear();
    return ::ftruncate(fd.get(), 0) == 0 ? fd.close() : errno;
}

// Removes a file just read, which a share may count open (EBUSY) for a moment after its close, or fail to remove
// for a moment (EIO): 0 or the errno. Gone after an EIO, it was removed by the call the share answered so.
int removeRead(int in, const char* name) {
    return FolderHandle::retriedWhilePassing([&] { return errorOf(::unlinkat(in, name, 0)); }, {}, [] { return true; });
}

// Removes the lock folder `name` while it is the one looked at (`info`): 0 or the errno. A share that still shows a
// removed file (SMB's "delete pending", a FUSE path layer's hidden file while a reader has it open) is given a moment.
int removeFolder(const FolderHandle& folder, const std::string& name, const struct stat& info,
                 const FolderHandle::Fault& fault = {}) {
    const int error = FolderHandle::retriedWhileBusy([&] {
        int removed = fault ? fault() : 0;
        if (removed == 0 && !folder.holds(name, info)) removed = ENOENT;
        if (removed == 0) removed = errorOf(::unlinkat(folder.fd(), name.c_str(), AT_REMOVEDIR));
        return removed == ENOTEMPTY || removed == EEXIST ? EBUSY : removed;
    });
    return error == EBUSY ? ENOTEMPTY : error;
}

// Lets go of the lock folder at `path` while its holder's file `holder` holds `held`: that file removed, then the
// folder. Where the folder stays (a refusal), a holder's file of this process's own says `released`, so that the next
// taker takes it at once. A taker's numbered holder in another's sticky lock folder, which stays, writes that word
// past every other holder first, then goes: at no moment is an older holder the lock's.
void letGo(const FolderHandle& folder, const std::string& path, const std::string& holder, const std::string& held,
           std::string released, const FolderHandle::Fault& fault = {}) {
    const std::string name = fs::fileName(path);
    const Descriptor in(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    struct stat where {};
    bool made = false;
    // Another's since (taken over as left): his to let go.
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || readHolder(in.get(), holder) != held) return;
    if (holder != kHolder) {
        const std::vector<unsigned> numbers = holderNumbers(folder, name);
        if (::fstat(folder.fd(), &where) == 0 && !numbers.empty())
            (void)writeHolder(in.get(), holderName(numbers.back() + 1), where, released, made);
        (void)removeRead(in.get(), holder.c_str());
        return;
    }
    if (removeRead(in.get(), kHolder) != 0) {
        // A share that keeps the file open for another client's reading refuses its removal: the holder's own file
        // says then that it was let go, which the next taker takes at once. It only grows: a reader meanwhile sees a
        // holder's text with an unfinished end, which is waited on.
        Descriptor fd = openPlanted(in.get(), kHolder, O_WRONLY);
        if (fd.isOpen() && fs::writeAll(fd.get(), released)) (void)fd.close();
        return;
    }
    // A share's passing error is tried again: an empty lock folder left here would hold everyone up for the watch.
    const int error = FolderHandle::lookedAt([&] { return removeFolder(folder, name, info, fault); });
    if (error == 0 || error == ENOENT) return;
    if (::fstat(folder.fd(), &where) == 0)
        (void)FolderHandle::lookedAt([&] { return writeHolder(in.get(), kHolder, where, released, made); });
}

// Open-file-description locks belong to the open file, so threads of one process exclude each other too; process
// locks where the kernel lacks them. `take`: F_SETLK, else F_GETLK. The type found (F_UNLCK), nothing (errno) on failure.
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

// What a lock's name showed, as a waiter tells one look from another: its folder or file and its holder's, each by
// identity, times and size, and what the holder held. A client may hand out the same inode number for a name made
// anew, so times and size count too.
std::string shownAs(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ":" +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + ";";
}

class Taking {  // of one lock, try after try
public:
    Taking(const FolderHandle& folder, const std::string& lockPath, uint64_t number,
           const FileLock::FolderRefuses& folderRefuses, Clock::time_point deadline)
        : folder_(folder), number_(number), folderRefuses_(folderRefuses), deadline_(deadline),
          timeout_(deadline - Clock::now()), main_(lockPath) {}

    struct Taken {
        std::string holder;   // the name of the holder's file it wrote in the lock folder
        std::string written;  // what it wrote there
    };

    // The lock, once held; raises why it cannot be had by the deadline, or by `unjudgedDeadline` while its holder is
    // one this process cannot judge.
    Taken run(std::optional<Clock::time_point> unjudgedDeadline, const FileLock::WaitedShort& waitedShort) {
        try {
            return tries(unjudgedDeadline, waitedShort);
        } catch (...) {
            // A lock folder made and not finished is removed at the next try; where the taking ends here, it goes
            // now (a moment's tries), so that no one watches it as a lock that shows no holder.
            for (Name* lock : {&main_, &break_})
                for (const auto since = Clock::now(); lock->unfinished && Clock::now() < since + kMoment;) {
                    dropMade(*lock, *lock->unfinished);
                    if (lock->unfinished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            throw;
        }
    }

private:
    Taken tries(std::optional<Clock::time_point> unjudgedDeadline, const FileLock::WaitedShort& waitedShort) {
        auto pause = std::chrono::microseconds(200);
        std::optional<Clock::time_point> triedAgainSince;
        // The timeout is for one holder: a waiter is refused once the lock has shown the same holder (or none) for it.
        // Others taking the lock in turn are progress, and a share's client may show a lock let go, empty, for as long
        // as it keeps the name (sshfs some 20 s after another client removed it, answering even a mkdir of it from
        // that memory), while those who see it let go take it in turn: each holder seen anew gives the wait its
        // timeout again, up to the watch past the first deadline.
        std::string holderShown;
        Clock::time_point holderSince = Clock::now();
        std::optional<Clock::time_point> passingSince;  // since when every try ended on a passing error
        for (;;) {
            notBefore_ = {};
            judgedHolder_ = false;
            passing_ = 0;
            // Refused by the moment the attempt began: the last one judged all it found when the wait ended.
            const auto began = Clock::now();
            const Outcome outcome = attempt(main_);
            if (outcome == Outcome::Held) return {main_.holder, main_.written};
            if (outcome == Outcome::Wait) pause = std::min(pause * 2, std::chrono::microseconds(2000));
            triedAgainSince = outcome == Outcome::Wait ? std::nullopt : std::optional(triedAgainSince.value_or(began));
            // A holder proven live is waited on up to the deadline; one this process cannot judge up to the shorter end
            // where one is given; a lock watched for its takeover until it is taken, past the deadline. One that
            // changes under every try for a moment (taken and let go by others, rewritten) is held.
            if (seenHolder_ != holderShown) {
                holderShown = seenHolder_;
                holderSince = began;
            }
            // A passing error is tried again for as long as a failed look is elsewhere.
            passingSince = passing_ != 0 ? std::optional(passingSince.value_or(began)) : std::nullopt;
            if (passingSince && began >= *passingSince + FolderHandle::ioErrorWindow()) fs::raiseFileError(passing_, waitedPath_);
            const auto deadline = std::min(std::max(deadline_, holderSince + timeout_), deadline_ + watch_);
            const bool shorter = !judgedHolder_ && unjudgedDeadline && *unjudgedDeadline < deadline;
            const auto until = judgedHolder_ || !unjudgedDeadline ? std::max(deadline, notBefore_)
                                                                  : std::min(deadline, *unjudgedDeadline);
            // A passing error says nothing of a holder: it ends the wait only once it has lasted.
            if (passing_ == 0 && began >= std::max(until, triedAgainSince ? *triedAgainSince + kMoment : Clock::time_point{})) {
                if (shorter && waitedShort) waitedShort();
                refuse(waitedPath_, waitedFor_);
            }
            std::this_thread::sleep_for(outcome == Outcome::Wait ? pause : std::chrono::microseconds(100));
        }
    }

    enum class Outcome { Held, Exists, TryAgain, Wait, Left };

    // A name this lock makes, the holder's file and text it wrote there, and what the name showed since when.
    struct Name {
        explicit Name(std::string fullPath) : name(fs::fileName(fullPath)), path(std::move(fullPath)) {}
        std::string name;
        std::string path;
        std::string holder = kHolder;
        std::string written;
        std::string shown;
        Clock::time_point shownSince;
        // The last whole holder's text read of this name, and what its folder and file showed then: while they show
        // just that, a waiter judges by it for a moment without opening the file again. A share refuses the
        // holder's removal while any client has it open, and many waiters reading it every few milliseconds would
        // keep it open; a client that keeps attributes (sshfs) shows them unchanged while the text changes.
        mutable std::string readShown;
        mutable Read read;
        mutable Clock::time_point readUntil;
        std::optional<struct stat> unfinished;  // a lock folder this lock made and could not remove when it failed
        bool mayHaveMade = false;  // its last make was answered with a passing error: it may stand, this lock's
    };

    struct Found {  // what has a lock's name
        Descriptor at;                 // it, as looked at (O_PATH): a take-over acts in that folder alone
        struct stat info {};           // the lock folder, or an earlier version's lock file
        std::string holderName = kHolder;  // a lock folder's holder: in a sticky one, the highest numbered
        std::vector<unsigned> numbers;     // in a sticky lock folder, the numbers of its holders' files
        bool holderFile = false;       // a file holds the holder: the one in the folder, or that lock file
        Read holder;                   // what it held; unread (error) where this user may not read it
        bool lockedByAnother = false;  // an earlier version's lock file under someone's POSIX lock
        bool isFolder() const { return S_ISDIR(info.st_mode); }
    };

    // One try. The break lock, held only for a moment, is itself taken over by whoever finds it left.
    Outcome attempt(Name& lock) {
        if (const Outcome made = make(lock); made != Outcome::Exists) return made;
        const std::optional<Found> found = look(lock);
        if (!found) return Outcome::TryAgain;
        if (const Outcome judged = judge(lock, *found); judged != Outcome::Left) return judged;
        if (&lock == &break_) return takeOver(lock, *found);
        if (const Outcome broken = attempt(break_); broken != Outcome::Held) return broken;
        const auto letGoOfBreak = [](Taking* self) {
            letGo(self->folder_, self->break_.path, self->break_.holder, self->break_.written, self->released_);
        };
        const std::unique_ptr<Taking, decltype(letGoOfBreak)> breakHeld(this, letGoOfBreak);  // however it ends
        return takeOver(lock, *found);
    }

    // Makes the lock folder by mkdir, which every share carries to its server as exclusive, then its bits and holder.
    Outcome make(Name& lock) {
        const bool isMain = &lock == &main_;
        if (lock.unfinished) dropMade(lock, *lock.unfinished);
        const auto mkdir = [&] {
            const int injected = FaultPoint::at(isMain ? Step::LockCreate : Step::LockBreak, lock.path);
            return injected != 0 ? injected : errorOf(::mkdirat(folder_.fd(), lock.name.c_str(), 0700));
        };
        int error = mkdir();
        // A share's client answers a make with a passing error now and then though its server made the folder: one
        // found then, empty and this user's, holds no one's holder yet and is made again, never watched as left.
        if ((error == EEXIST || error == EISDIR) && std::exchange(lock.mayHaveMade, false)) {
            struct stat standing {};
            if (::fstatat(folder_.fd(), lock.name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(standing.st_mode) && standing.st_uid == ::geteuid() &&
                ::unlinkat(folder_.fd(), lock.name.c_str(), AT_REMOVEDIR) == 0)
                error = mkdir();
        }
        // sshfs refuses to make a name that stands with EPERM: held, as where EEXIST says so. The name may be gone by
        // the time it is looked up (another client letting go of the lock): tried again for a moment, within the wait,
        // while the folder's bits grant this user its writing; a folder that refuses him is told, at once where its
        // bits say so.
        for (const auto since = Clock::now(); error == EPERM || error == EACCES; error = mkdir()) {
            if (folder_.entry(lock.name)) return Outcome::Exists;
            if (Clock::now() >= std::min(deadline_, since + kMoment) || ::faccessat(folder_.fd(), ".", W_OK, AT_EACCESS) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An SMB client through FUSE now and then answers the make of a folder that stands with EISDIR.
        if (error == EEXIST || error == EISDIR) return Outcome::Exists;
        lock.mayHaveMade = isPassing(error);
        if (isPassing(error)) return passed(error);
        if (error != 0) cannotMake(error, lock.path, folderRefuses_);
        const Descriptor in(::openat(folder_.fd(), lock.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!in.isOpen() || ::fstat(in.get(), &info) != 0) {
            const int error = errno;
            // Made a moment ago and empty: no other's lock could stand there yet.
            if (isPassing(error)) (void)::unlinkat(folder_.fd(), lock.name.c_str(), AT_REMOVEDIR);
            return failMade(lock, error, info, false);
        }
        const int bits = giveBits(in.get(), info, where_, 01777, isMain ? FaultPoint::at(Step::LockBits, lock.path) : 0);
        if (bits != 0 && lacksItsBits(info, where_)) return failMade(lock, bits, info, true);
        lock.holder = kHolder;
        return fill(lock, in, info, true);
    }

    // Writes this lock's holder in the lock folder `in` (`made` by this lock, or another's it takes over), then reads
    // it back: another's there (two makes a share let through, a take-over of a maker's that stalled) is his.
    Outcome fill(Name& lock, const Descriptor& in, const struct stat& info, bool made) {
        const bool isMain = &lock == &main_;
        lock.written = holderText_;
        bool madeHolder = false;
        int error = isMain ? FaultPoint::at(Step::LockWrite, lock.path) : 0;
        if (error == 0) error = writeHolder(in.get(), lock.holder, where_, lock.written, madeHolder);
        if (error == 0 && isMain) error = FaultPoint::at(Step::LockCheck, lock.path);
        if (error == 0) return readHolder(in.get(), lock.holder) == lock.written ? Outcome::Held : Outcome::TryAgain;
        if (madeHolder) (void)removeRead(in.get(), lock.holder.c_str());
        if (error == EEXIST) {
            // In a folder this lock made a moment ago, a holder's name that stands is one the client still shows
            // from before (sshfs keeps it some 20 s): the folder goes, so that no one waits for it, and is made again.
            if (made) dropMade(lock, info);
            return Outcome::TryAgain;
        }
        // A desktop's SMB client answers a write with EOPNOTSUPP when another process on it opened the new file to
        // read it meanwhile: the lock is made again.
        if (madeHolder && (error == EOPNOTSUPP || error == ENOTSUP)) {
            if (made) dropMade(lock, info);
            return passed(error);
        }
        if (!made && (error == EACCES || error == EPERM)) refuseLeft(lock.path, error, info.st_uid);
        return failMade(lock, error, info, made);
    }

    // A lock folder this lock made and could not finish goes, so that no one finds it unfinished; one whose name
    // went is made again (a share's path layer, looking it up by name, says ENOENT).
    Outcome failMade(Name& lock, int error, const struct stat& info, bool made) {
        if (error == ENOENT) return Outcome::TryAgain;
        if (made) dropMade(lock, info);
        if (isPassing(error)) return passed(error);
        fs::raiseFileError(error, lock.path);
    }

    // Removes a lock folder this lock made and could not finish (`info`); one a share does not let go of yet (a passing
    // error) is removed at the next try, so that no one waits the watch for it.
    void dropMade(Name& lock, const struct stat& info) {
        // A holder's file whose make the share failed may stand there all the same, empty: this lock's own.
        const Descriptor in(::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat seen {};
        struct stat holder {};
        if (in.isOpen() && ::fstat(in.get(), &seen) == 0 && FolderHandle::isSameFile(seen, info) &&
            ::fstatat(in.get(), lock.holder.c_str(), &holder, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(holder.st_mode) &&
            holder.st_size == 0 && holder.st_uid == ::geteuid())
            (void)removeRead(in.get(), lock.holder.c_str());
        const int error = removeFolder(folder_, lock.name, info, [&] { return FaultPoint::at(Step::LockRemove, lock.path); });
        lock.unfinished = error == 0 || error == ENOENT ? std::nullopt : std::optional(info);
    }

    // What has the name now, with what its holder's file holds; nothing where it went. Anything but a folder or a
    // regular file (an earlier version's lock) is refused, and so is anything but a file as the holder's.
    std::optional<Found> look(const Name& lock, bool fresh = false) const {
        Found found;
        found.at = Descriptor(::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        int error = found.at.isOpen() ? FaultPoint::at(Step::LockLook, lock.path) : errno;
        if (error == 0 && ::fstat(found.at.get(), &found.info) != 0) error = errno;
        if (error == ENOENT) return std::nullopt;
        if (isPassing(error)) return passed(error, std::nullopt);
        if (error != 0) fs::raiseFileError(error, lock.path);
        if (!found.isFolder() && !S_ISREG(found.info.st_mode))
            refuse(lock.path, "is " + fs::kindOf(found.info.st_mode) + ", not a lock file");
        if (found.isFolder() && (found.info.st_mode & S_ISVTX)) {
            found.numbers = holderNumbers(folder_, lock.name);
            if (!found.numbers.empty()) found.holderName = holderName(found.numbers.back());
        }
        const int in = found.isFolder() ? found.at.get() : folder_.fd();
        const std::string name = found.isFolder() ? found.holderName : lock.name;
        found.holder.info = found.info;
        std::string shown;  // what the folder and its holder's file showed before the file was read
        if (found.isFolder() && ::fstatat(in, name.c_str(), &found.holder.info, AT_SYMLINK_NOFOLLOW) != 0) {
            // None yet, or a folder this user may not look into (its maker's alone until he gives it its bits).
            const bool none = errno == ENOENT;
            found.holder = {none ? 0 : errno, found.info, none ? std::optional<std::string>("") : std::nullopt};
        } else {
            if (!S_ISREG(found.holder.info.st_mode))
                refuse(lock.path + "/" + name, "is " + fs::kindOf(found.holder.info.st_mode) + ", not a lock's holder");
            shown = shownAs(found.info) + name + ";" + shownAs(found.holder.info);
            found.holderFile = true;
            if (!fresh && found.isFolder() && shown == lock.readShown && Clock::now() < lock.readUntil) {
                found.holder = lock.read;
                return found;
            }
            // A holder's file still empty is not opened while its maker writes it (a share may then refuse his write).
            if (found.isFolder() && found.holder.info.st_size == 0) {
                found.holder.text = "";
                return found;
            }
            const Descriptor fd = openPlanted(in, name, O_RDONLY);
            const struct stat expected = found.holder.info;
            found.holder = readOpen(fd);
            // Changed meanwhile; or a folder that an SMB client through FUSE showed a moment ago as a file.
            if (found.holder.error == ENOENT || found.holder.error == ELOOP || found.holder.error == EISDIR ||
                (found.holder.error == 0 && !FolderHandle::isSameFile(found.holder.info, expected)))
                return std::nullopt;
            if (!fd.isOpen()) found.holder.info = expected;
            found.lockedByAnother =
                !found.isFolder() && fd.isOpen() && posixLock(fd.get(), false).value_or(F_UNLCK) != F_UNLCK;
        }
        if (isPassing(found.holder.error)) return passed(found.holder.error, std::nullopt);
        if (found.holder.error != 0 && found.holder.error != EACCES && found.holder.error != EPERM)
            fs::raiseFileError(found.holder.error, lock.path);
        // Only a whole holder's text that is waited on is judged again from memory: one that may be let go or left
        // is read anew before it is acted on.
        const auto holder = LockHolder::parse(found.holder.text.value_or(""));
        const bool remembered = found.isFolder() && found.holderFile && holder && !holder->released();
        lock.readShown = remembered ? shown : "";
        lock.read = found.holder;
        lock.readUntil = Clock::now() + kReread;
        return found;
    }

    // A share's passing error in a step: tried again within the wait, and told as itself where the wait ends on it.
    template <typename Result = Outcome>
    Result passed(int error, Result result = Outcome::TryAgain) const {
        passing_ = error;
        return result;
    }

    // How long this waiter has seen the name show just what it shows now.
    std::chrono::milliseconds unchangedFor(Name& lock, const Found& found) const {
        std::string shown = shownAs(found.info) + found.holderName + ";" + shownAs(found.holder.info) +
                            std::to_string(found.holder.error) + ";" + (found.holder.text ? "=" + *found.holder.text : "?");
        const auto now = Clock::now();
        if (shown != lock.shown || lock.shownSince == Clock::time_point{}) {
            lock.shown = std::move(shown);
            lock.shownSince = now;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - lock.shownSince);
    }

    // What was seen, as the table of FileLock's judge has it, and why it is waited on: Left where it is taken over;
    // TryAgain where it went; else Wait.
    Outcome judge(Name& lock, const Found& found) {
        using Holder = FileLock::Seen::Holder;
        const std::optional<std::string>& text = found.holder.text;
        const auto holder = LockHolder::parse(text.value_or(""));
        const bool shown = found.holder.error == 0;
        const auto hint = [&] {
            return removeHint(lock.path, where_, found.info,
                              found.isFolder() && found.holderFile ? std::optional(found.holder.info) : std::nullopt);
        };
        const auto unread = [&] { return "the lock cannot be read: " + belongsTo(found.holder.error, found.holder.info.st_uid); };
        Holder seen = Holder::Foreign;
        std::string why;
        if (found.lockedByAnother) {
            seen = Holder::PosixLocked;
            why = kLockedByAnother;
        } else if (!shown && !lacksItsBits(found.holder.info, where_)) {
            seen = Holder::Unreadable;
            why = unread();
        } else if (shown && !text) {
            why = "holds more than a lock's holder" + hint();
        } else if (!shown || (!holder && LockHolder::mayBeUnfinished(*text))) {
            seen = Holder::None;
            why = shown ? "holds no holder yet" + hint() : unread();
        } else if (!holder) {
            why = "holds no holder this program wrote: \"" + LockHolder::shown(*text) + "\"" + hint();
        } else if (wasLetGo(*holder)) {
            seen = Holder::Released;
        } else if (holder->isGone(heldHere())) {
            seen = Holder::Gone;
        } else {
            seen = holder->isOfThisSystem() ? Holder::Live : Holder::Unjudged;
            why = holder->isThisProcess() ? kLockedByAnother : "locked by " + holder->describe() + hint();
        }
        seenHolder_ = (&lock == &break_ ? "break " : "") + text.value_or("?");
        const FileLock::Verdict verdict = FileLock::judge({seen, &lock == &break_, unchangedFor(lock, found), watch_});
        judgedHolder_ = verdict.judged;
        if (verdict.take) return Outcome::Left;
        return waitFor(lock, std::move(why), verdict.takenAfter ? lock.shownSince + *verdict.takenAfter : Clock::time_point{});
    }

    // Whether this process holds `number` now, but for the number this taking writes.
    std::function<bool(uint64_t)> heldHere() const {
        return [mine = number_](uint64_t number) { return number != mine && isHeldHere(number); };
    }

    // Whether `holder` let his lock go: by his word, or this very process, which let that number go, where a share
    // kept its holder (an I/O error answered for its removal, its folder moved meanwhile).
    bool wasLetGo(const LockHolder& holder) const { return holder.released() || (holder.isThisProcess() && holder.isGone(heldHere())); }

    Outcome waitFor(const Name& lock, std::string why, Clock::time_point notBefore = {}) {
        waitedPath_ = lock.path;
        waitedFor_ = std::move(why);
        notBefore_ = std::max(notBefore_, notBefore);
        return Outcome::Wait;
    }

    // Whether the name still shows what was judged.
    bool unchanged(const Name& lock, const Found& found) const {
        const std::optional<Found> now = look(lock, true);
        return now && FolderHandle::isSameFile(now->info, found.info) && now->holderFile == found.holderFile &&
               now->holderName == found.holderName && now->numbers == found.numbers &&
               (!found.holderFile || FolderHandle::isSameFile(now->holder.info, found.holder.info)) &&
               now->holder.text == found.holder.text && now->holder.error == found.holder.error && !now->lockedByAnother;
    }

    // Takes over what was judged left, only while it is what was judged: an earlier version's lock file removed, or a
    // lock folder's holders' files and the folder, each where its owner could have removed it himself, and the lock
    // made anew. A lock folder that stays (another's, in a sticky folder) becomes the taker's by a holder's file of
    // his own inside it: in a sticky one numbered past the holders it keeps, which he may not remove.
    Outcome takeOver(Name& lock, const Found& found) {
        if (!unchanged(lock, found)) return Outcome::TryAgain;
        if (const auto holder = LockHolder::parse(found.holder.text.value_or("")); !holder || !wasLetGo(*holder))
            traceTakeover(lock.path, found.holder);
        if (!found.isFolder()) {
            if (!FolderHandle::ownerMayChange(where_, found.info)) refuseLeft(lock.path, EACCES, found.info.st_uid);
            const int removed = removeRead(folder_.fd(), lock.name.c_str());
            if (removed == EACCES || removed == EPERM) refuseLeft(lock.path, removed, found.info.st_uid);
            if (isPassing(removed)) return passed(removed);
            if (removed != 0 && removed != ENOENT) fs::raiseFileError(removed, lock.path);
            return remade(lock);
        }
        const bool sticky = (found.info.st_mode & S_ISVTX) != 0;
        std::vector<unsigned> kept;
        for (const unsigned number : sticky ? found.numbers : std::vector<unsigned>(found.holderFile ? 1 : 0, 0)) {
            const std::string name = holderName(number);
            struct stat info = found.holder.info;
            if (name != found.holderName && ::fstatat(found.at.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            int removed = S_ISREG(info.st_mode) && FolderHandle::ownerMayChange(found.info, info) ? 0 : EACCES;
            if (removed == 0) removed = removeRead(found.at.get(), name.c_str());
            if ((removed == EACCES || removed == EPERM) && !sticky) refuseLeft(lock.path, removed, info.st_uid);
            if (removed == EACCES || removed == EPERM) kept.push_back(number);
            else if (isPassing(removed)) return passed(removed);
            else if (removed != 0 && removed != ENOENT) fs::raiseFileError(removed, lock.path);
        }
        if (kept.empty() && FolderHandle::ownerMayChange(where_, found.info)) {
            const int removed = removeFolder(folder_, lock.name, found.info);
            if (removed == 0 || removed == ENOENT) return remade(lock);
            if (removed == ENOTEMPTY)
                return waitFor(lock, "holds more than a lock's holder" + removeHint(lock.path, where_, found.info, std::nullopt));
            if (isPassing(removed)) return passed(removed);
            if (removed != EACCES && removed != EPERM) fs::raiseFileError(removed, lock.path);
        }
        if (!folder_.holds(lock.name, found.info)) return Outcome::TryAgain;
        lock.holder = holderName(kept.empty() ? 0 : kept.back() + 1);
        return fill(lock, found.at, found.info, false);
    }

    Outcome remade(Name& lock) {
        const Outcome made = make(lock);
        return made == Outcome::Exists ? Outcome::TryAgain : made;
    }

    const FolderHandle& folder_;
    const uint64_t number_;
    const FileLock::FolderRefuses& folderRefuses_;
    const Clock::time_point deadline_;
    const Clock::duration timeout_;  // what the deadline gives a wait
    Name main_;
    const std::string holderText_ = LockHolder::current(number_).text();  // what this lock writes as its holder
    const std::string released_ = LockHolder::current(number_).text(true);
    const struct stat where_ = folder_.info();
    const std::chrono::milliseconds watch_ = env::milliseconds("KESTRIUM_LOCK_WATCH_MS", FileLock::kWatch);
    Name break_{main_.path + std::string(kBreakSuffix)};
    std::string waitedPath_ = main_.path;  // the lock the last wait was for, and why
    std::string waitedFor_ = kLockedByAnother;
    Clock::time_point notBefore_;  // no refusal before this
    bool judgedHolder_ = false;    // whether the last wait was for a holder this process judged live
    std::string seenHolder_;       // the holder's text the last try judged ("" none shown)
    mutable int passing_ = 0;      // the passing error the last try ended on, if any
};

}  // namespace

bool tryLockOpenFile(int fd) { return posixLock(fd, true).has_value(); }

FileLock::Verdict FileLock::judge(const Seen& seen) {
    using Holder = Seen::Holder;
    switch (seen.holder) {
    case Holder::Gone:
    case Holder::Released:
        return {.take = true, .judged = false, .takenAfter = std::nullopt};
    case Holder::Live:
    case Holder::PosixLocked:
        return {.take = false, .judged = true, .takenAfter = std::nullopt};
    case Holder::Unjudged:
        if (seen.breakLock) break;  // a break lock stands for a moment only, whoever made it
        return {};
    case Holder::Foreign:
    case Holder::Unreadable:
        return {};
    case Holder::None:
        break;
    }
    return {.take = seen.unchangedFor >= seen.watch, .judged = false, .takenAfter = seen.watch};
}

std::string FileLock::lockFilePath(std::string_view guardedFile) { return std::string(guardedFile).append(kLockSuffix); }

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
        lock.emplace(guardedFile, std::chrono::milliseconds(0));
    } catch (const ComError&) {  // emplace leaves `lock` empty
    }
    return lock.has_value();
}

FileLock::FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout,
                   const FolderRefuses& folderRefuses, std::optional<std::chrono::milliseconds> unjudgedTimeout,
                   const WaitedShort& waitedShort)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    if (++heldLocks[lockPath_] > 1) return;
    const Deadline::Command command;
    const auto now = Clock::now();
    const auto deadline = now + std::min<std::chrono::milliseconds>(effectiveTimeout(timeout), Deadline::left());
    number_ = holdNumber();
    try {
        folder_ = FolderHandle::ifOpens(fs::parentFolder(lockPath_));
        if (!folder_) cannotMake(errno, lockPath_, folderRefuses);
        Taking::Taken taken = Taking(*folder_, lockPath_, number_, folderRefuses, deadline)
                                  .run(unjudgedTimeout ? std::optional(now + *unjudgedTimeout) : std::nullopt, waitedShort);
        held_ = std::move(taken.written);
        holderName_ = std::move(taken.holder);
        released_ = LockHolder::current(number_).text(true);
    } catch (...) {
        letGoOfNumber(number_);
        heldLocks.erase(lockPath_);
        throw;
    }
}

FileLock::~FileLock() {
    auto found = heldLocks.find(lockPath_);
    if (found == heldLocks.end() || --found->second > 0) return;
    heldLocks.erase(found);
    if (!held_) return;
    letGo(*folder_, lockPath_, holderName_, *held_, released_, [this] { return FaultPoint::at(Step::LockRemove, lockPath_); });
    letGoOfNumber(number_);
}

}  // namespace kestrium
