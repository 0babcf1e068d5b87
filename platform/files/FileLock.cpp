#include "platform/files/FileLock.h"

#include "kestrium/platform/ComError.h"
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
// How long a lock showing no holder stays its maker's (between two of his calls), even past a shorter timeout.
constexpr auto kGrace = std::chrono::seconds(1);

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

// KESTRIUM_LOCK_TIMEOUT_MS (milliseconds) stands in for the default timeout: a test shortens every way in.
std::chrono::milliseconds effectiveTimeout(std::chrono::milliseconds asked) {
    const std::string set = asked == FileLock::kDefaultTimeout ? env::get("KESTRIUM_LOCK_TIMEOUT_MS") : "";
    long long milliseconds = 0;
    const auto [end, error] = std::from_chars(set.data(), set.data() + set.size(), milliseconds);
    const bool valid = error == std::errc() && end == set.data() + set.size() && milliseconds >= 0;
    return valid ? std::chrono::milliseconds(milliseconds) : asked;
}

int errorOf(int result) { return result == 0 ? 0 : errno; }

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

// What the holder's file in the lock folder `in` holds now, closed before the caller acts on it.
std::optional<std::string> readHolder(int in) { return readOpen(openPlanted(in, kHolder, O_RDONLY)).text; }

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

// What to remove where no program holds the lock: a lock folder, or an earlier version's lock file.
std::string removeHint(const std::string& path, bool folder) {
    return std::string("; if no program runs there, remove ") + (folder ? "the folder " : "") + path;
}

[[noreturn]] void refuseLeft(const std::string& path, int error, uid_t owner) {
    refuse(path, "left, and cannot be taken over: " + belongsTo(error, owner));
}

// What a lock makes has `all` of these bits for its maker, and for the folder's group and others where they
// may write the folder.
mode_t sharedBits(const struct stat& folder, mode_t all) {
    return all & (0700 | ((folder.st_mode & S_IWGRP) ? 070 : 0) | ((folder.st_mode & S_IWOTH) ? 07 : 0));
}

bool lacksItsBits(const struct stat& made, const struct stat& folder) {
    return !(made.st_mode & 077) && (folder.st_mode & 022);
}

// The folder's group where it may write there, then the shared bits (a change of group may clear them): 0, or the errno.
int giveBits(int fd, const struct stat& made, const struct stat& folder, mode_t all, int injected = 0) {
    if ((folder.st_mode & S_IWGRP) && made.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder, all);
    if ((made.st_mode & 07777) == shared) return 0;
    return injected != 0 ? injected : errorOf(::fchmod(fd, shared));
}

// Makes the holder's file in the lock folder `in` as this process's own, holding `text`, readable to whoever may
// write `folder`, closed: 0 or the errno (`made`: whether the file was made). A volume too full for the text leaves
// it empty (`text` then ""): the lock holds by its folder, and the change tells the full volume on its own file.
int writeHolder(int in, const struct stat& folder, std::string& text, bool& made) {
    Descriptor fd = openPlanted(in, kHolder, O_WRONLY | O_CREAT | O_EXCL, sharedBits(folder, 0644));
    made = fd.isOpen();
    struct stat info {};
    if (!made || ::fstat(fd.get(), &info) != 0) return errno;
    if (const int bits = giveBits(fd.get(), info, folder, 0644); bits != 0 && lacksItsBits(info, folder)) return bits;
    if (fs::writeAll(fd.get(), text)) return fd.close();
    if (errno != ENOSPC && errno != EDQUOT) return errno;
    text.clear();
    return ::ftruncate(fd.get(), 0) == 0 ? fd.close() : errno;
}

// Removes a file just read, which a share may count open (EBUSY) for a moment after its close: 0 or the errno.
int removeRead(int in, const char* name) {
    return FolderHandle::retriedWhileBusy([&] { return errorOf(::unlinkat(in, name, 0)); });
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

// Lets go of the lock folder at `path` while it holds `held`: the holder's file removed, then the folder. Where the
// folder stays (another's in a sticky folder, a refusal), a holder's file of this process's own says `released`,
// so that the next taker takes it at once.
void letGo(const FolderHandle& folder, const std::string& path, const std::string& held, std::string released,
           const FolderHandle::Fault& fault = {}) {
    const std::string name = fs::fileName(path);
    const Descriptor in(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Another's since (taken over as left): his to let go.
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || readHolder(in.get()) != held) return;
    if (removeRead(in.get(), kHolder) != 0) return;
    if (const int error = removeFolder(folder, name, info, fault); error == 0 || error == ENOENT) return;
    struct stat where {};
    bool made = false;
    if (::fstat(folder.fd(), &where) == 0) (void)writeHolder(in.get(), where, released, made);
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

class Taking {  // of one lock, try after try
public:
    Taking(const FolderHandle& folder, const std::string& lockPath, uint64_t number,
           const FileLock::FolderRefuses& folderRefuses)
        : folder_(folder), number_(number), folderRefuses_(folderRefuses), main_(lockPath) {}

    // What this lock wrote into its lock folder, once it holds it; raises why it cannot by `deadline`, or by
    // `unjudgedDeadline` while the lock's holder is one this process cannot judge.
    std::string run(Clock::time_point deadline, Clock::time_point unjudgedDeadline) {
        auto pause = std::chrono::microseconds(200);
        std::optional<Clock::time_point> triedAgainSince;
        for (;;) {
            notBefore_ = {};
            judgedHolder_ = false;
            // Refused by the moment the attempt began: the last one judged all it found when the wait ended.
            const auto began = Clock::now();
            const Outcome outcome = attempt(main_);
            if (outcome == Outcome::Held) return main_.written;
            if (outcome == Outcome::Wait) pause = std::min(pause * 2, std::chrono::microseconds(2000));
            triedAgainSince = outcome == Outcome::Wait ? std::nullopt : std::optional(triedAgainSince.value_or(began));
            // One that changes under every try for a grace (taken and let go by others, rewritten) is held.
            const auto until = judgedHolder_ ? deadline : std::min(deadline, unjudgedDeadline);
            if (began >= std::max(until, triedAgainSince ? *triedAgainSince + kGrace : notBefore_))
                refuse(waitedPath_, waitedFor_);
            std::this_thread::sleep_for(outcome == Outcome::Wait ? pause : std::chrono::microseconds(100));
        }
    }

private:
    enum class Outcome { Held, Exists, TryAgain, Wait, Left };

    // A name this lock makes, what it wrote there, and what has the name showing no holder, watched by O_PATH (no
    // new one takes its inode).
    struct Name {
        explicit Name(std::string fullPath) : name(fs::fileName(fullPath)), path(std::move(fullPath)) {}
        std::string name;
        std::string path;
        std::string written;
        Descriptor watched;
        std::optional<std::string> watchedText;
        Clock::time_point watchedUntil;
    };

    struct Found {  // what has a lock's name
        Descriptor at;                 // it, as looked at (O_PATH): a take-over acts in that folder alone
        struct stat info {};           // the lock folder, or an earlier version's lock file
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
            letGo(self->folder_, self->break_.path, self->break_.written, self->released_);
        };
        const std::unique_ptr<Taking, decltype(letGoOfBreak)> breakHeld(this, letGoOfBreak);  // however it ends
        return takeOver(lock, *found);
    }

    // Makes the lock folder by mkdir, which every share carries to its server as exclusive, then its bits and holder.
    Outcome make(Name& lock) {
        const bool isMain = &lock == &main_;
        const int injected = FaultPoint::at(isMain ? Step::LockCreate : Step::LockBreak, lock.path);
        const int error = injected != 0 ? injected : errorOf(::mkdirat(folder_.fd(), lock.name.c_str(), 0700));
        // sshfs refuses to make a name that stands with EPERM: held, as where EEXIST says so.
        if (error == EEXIST || ((error == EPERM || error == EACCES) && folder_.entry(lock.name))) return Outcome::Exists;
        if (error != 0) cannotMake(error, lock.path, folderRefuses_);
        const Descriptor in(::openat(folder_.fd(), lock.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!in.isOpen() || ::fstat(in.get(), &info) != 0) return failMade(lock, errno, info, false);
        const int bits = giveBits(in.get(), info, where_, 0777, isMain ? FaultPoint::at(Step::LockBits, lock.path) : 0);
        if (bits != 0 && lacksItsBits(info, where_)) return failMade(lock, bits, info, true);
        return fill(lock, in, info, true);
    }

    // Writes this lock's holder in the lock folder `in` (`made` by this lock, or another's it takes over), then reads
    // it back: another's there (two makes a share let through, a take-over of a maker's that stalled) is his.
    Outcome fill(Name& lock, const Descriptor& in, const struct stat& info, bool made) {
        const bool isMain = &lock == &main_;
        lock.written = holderText_;
        bool madeHolder = false;
        int error = isMain ? FaultPoint::at(Step::LockWrite, lock.path) : 0;
        if (error == 0) error = writeHolder(in.get(), where_, lock.written, madeHolder);
        if (error == 0 && isMain) error = FaultPoint::at(Step::LockCheck, lock.path);
        if (error == 0) return readHolder(in.get()) == lock.written ? Outcome::Held : Outcome::TryAgain;
        if (madeHolder) (void)::unlinkat(in.get(), kHolder, 0);
        if (error == EEXIST) return Outcome::TryAgain;
        if (!made && (error == EACCES || error == EPERM)) refuseLeft(lock.path, error, info.st_uid);
        return failMade(lock, error, info, made);
    }

    // A lock folder this lock made and could not finish goes, so that no one finds it unfinished; one whose name
    // went is made again (a share's path layer, looking it up by name, says ENOENT).
    Outcome failMade(const Name& lock, int error, const struct stat& info, bool made) {
        if (error == ENOENT) return Outcome::TryAgain;
        if (made) (void)removeFolder(folder_, lock.name, info);
        fs::raiseFileError(error, lock.path);
    }

    // What has the name now, with what its holder's file holds; nothing where it went. Anything but a folder or a
    // regular file (an earlier version's lock) is refused, and so is anything but a file as the holder's.
    std::optional<Found> look(const Name& lock) const {
        Found found;
        found.at = Descriptor(::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        int error = found.at.isOpen() ? FaultPoint::at(Step::LockLook, lock.path) : errno;
        if (error == 0 && ::fstat(found.at.get(), &found.info) != 0) error = errno;
        if (error == ENOENT) return std::nullopt;
        if (error != 0) fs::raiseFileError(error, lock.path);
        if (!found.isFolder() && !S_ISREG(found.info.st_mode))
            refuse(lock.path, "is " + fs::kindOf(found.info.st_mode) + ", not a lock file");
        const int in = found.isFolder() ? found.at.get() : folder_.fd();
        const std::string name = found.isFolder() ? kHolder : lock.name;
        found.holder.info = found.info;
        if (found.isFolder() && ::fstatat(in, kHolder, &found.holder.info, AT_SYMLINK_NOFOLLOW) != 0) {
            // None yet, or a folder this user may not look into (its maker's alone until he gives it its bits).
            const bool none = errno == ENOENT;
            found.holder = {none ? 0 : errno, found.info, none ? std::optional<std::string>("") : std::nullopt};
        } else {
            if (!S_ISREG(found.holder.info.st_mode))
                refuse(lock.path + "/" + kHolder, "is " + fs::kindOf(found.holder.info.st_mode) + ", not a lock's holder");
            const Descriptor fd = openPlanted(in, name, O_RDONLY);
            const struct stat expected = found.holder.info;
            found.holder = readOpen(fd);
            found.holderFile = true;
            if (found.holder.error == ENOENT || found.holder.error == ELOOP ||
                (found.holder.error == 0 && !FolderHandle::isSameFile(found.holder.info, expected)))
                return std::nullopt;  // changed meanwhile
            if (!fd.isOpen()) found.holder.info = expected;
            found.lockedByAnother =
                !found.isFolder() && fd.isOpen() && posixLock(fd.get(), false).value_or(F_UNLCK) != F_UNLCK;
        }
        if (found.holder.error != 0 && found.holder.error != EACCES && found.holder.error != EPERM)
            fs::raiseFileError(found.holder.error, lock.path);
        return found;
    }

    // Watches what has the name now, holding what it holds, afresh where it changed; false where nothing has.
    bool watch(Name& lock, const Found& found) const {
        struct stat open {};
        if (lock.watched.isOpen() && found.holder.text == lock.watchedText && ::fstat(lock.watched.get(), &open) == 0 &&
            FolderHandle::isSameFile(open, found.info))
            return true;
        lock.watched = Descriptor(::openat(folder_.fd(), lock.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        lock.watchedText = found.holder.text;
        lock.watchedUntil = Clock::now() + kGrace;
        return lock.watched.isOpen() && ::fstat(lock.watched.get(), &open) == 0 &&
               FolderHandle::isSameFile(open, found.info);
    }

    // Left where the holder is gone, said he let go, or showed none for the grace (also one this user may not read,
    // made by a maker killed before it had its bits); TryAgain where it went; else Wait, with why.
    Outcome judge(Name& lock, const Found& found) {
        const std::string remove = removeHint(lock.path, found.isFolder());
        const std::optional<std::string>& text = found.holder.text;
        const auto holder = LockHolder::parse(text.value_or(""));
        const bool shown = found.holder.error == 0;
        const std::string unread =
            shown ? "" : "the lock cannot be read: " + belongsTo(found.holder.error, found.holder.info.st_uid);
        // A live holder this process can see (a POSIX lock's, or a process of this boot and pid namespace) is
        // judged; another machine's, or a text that names none, is not.
        judgedHolder_ = found.lockedByAnother || (holder && holder->isOfThisSystem());
        if (found.lockedByAnother) return waitFor(lock, kLockedByAnother);
        if (!shown && !lacksItsBits(found.holder.info, where_)) return waitFor(lock, unread);
        if (shown && !text) return waitFor(lock, "holds more than a lock's holder" + remove);
        if (!shown || (!holder && LockHolder::mayBeUnfinished(*text))) {
            if (!watch(lock, found)) return Outcome::TryAgain;
            if (Clock::now() >= lock.watchedUntil) return Outcome::Left;
            return waitFor(lock, shown ? "holds no holder yet" : unread, lock.watchedUntil);
        }
        if (!holder) return waitFor(lock, "holds no holder this program wrote: \"" + LockHolder::shown(*text) + "\"" + remove);
        if (holder->isGone([mine = number_](uint64_t number) { return number != mine && isHeldHere(number); }))
            return Outcome::Left;
        return waitFor(lock, holder->isThisProcess() ? kLockedByAnother : "locked by " + holder->describe() + remove);
    }

    Outcome waitFor(const Name& lock, std::string why, Clock::time_point notBefore = {}) {
        waitedPath_ = lock.path;
        waitedFor_ = std::move(why);
        notBefore_ = std::max(notBefore_, notBefore);
        return Outcome::Wait;
    }

    // Takes over what was judged left, only while it is what was judged: its holder's file removed (an earlier
    // version's lock file, or the one in a lock folder) and the folder, each where its owner could have removed it
    // himself, and the lock made anew; a lock folder that stays (another's, in a sticky folder) becomes the
    // taker's by a holder's file of his own inside it.
    Outcome takeOver(Name& lock, const Found& found) {
        traceTakeover(lock.path, found.holder);
        if (found.holderFile) {
            if (!FolderHandle::ownerMayChange(found.isFolder() ? found.info : where_, found.holder.info))
                refuseLeft(lock.path, EACCES, found.holder.info.st_uid);
            const std::optional<Found> now = look(lock);
            if (!now || !FolderHandle::isSameFile(now->info, found.info) || !now->holderFile ||
                !FolderHandle::isSameFile(now->holder.info, found.holder.info) || now->holder.text != found.holder.text ||
                now->holder.error != found.holder.error || now->lockedByAnother)
                return Outcome::TryAgain;
            const int in = found.isFolder() ? found.at.get() : folder_.fd();
            const int removed = removeRead(in, found.isFolder() ? kHolder : lock.name.c_str());
            if (removed == EACCES || removed == EPERM) refuseLeft(lock.path, removed, found.holder.info.st_uid);
            if (removed != 0 && removed != ENOENT) fs::raiseFileError(removed, lock.path);
            if (!found.isFolder()) return remade(lock);
        }
        if (FolderHandle::ownerMayChange(where_, found.info)) {
            const int removed = removeFolder(folder_, lock.name, found.info);
            if (removed == 0 || removed == ENOENT) return remade(lock);
            if (removed == ENOTEMPTY)
                return waitFor(lock, "holds more than a lock's holder" + removeHint(lock.path, true));
            if (removed != EACCES && removed != EPERM) fs::raiseFileError(removed, lock.path);
        }
        return folder_.holds(lock.name, found.info) ? fill(lock, found.at, found.info, false) : Outcome::TryAgain;
    }

    Outcome remade(Name& lock) {
        const Outcome made = make(lock);
        return made == Outcome::Exists ? Outcome::TryAgain : made;
    }

    const FolderHandle& folder_;
    const uint64_t number_;
    const FileLock::FolderRefuses& folderRefuses_;
    Name main_;
    const std::string holderText_ = LockHolder::current(number_).text();  // what this lock writes as its holder
    const std::string released_ = LockHolder::current(number_).text(true);
    const struct stat where_ = folder_.info();
    Name break_{main_.path + std::string(kBreakSuffix)};
    std::string waitedPath_ = main_.path;  // the lock the last wait was for, and why
    std::string waitedFor_ = kLockedByAnother;
    Clock::time_point notBefore_;  // no refusal before this
    bool judgedHolder_ = false;    // whether the last wait was for a holder this process judged live
};

}  // namespace

bool tryLockOpenFile(int fd) { return posixLock(fd, true).has_value(); }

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
                   const FolderRefuses& folderRefuses, std::optional<std::chrono::milliseconds> unjudgedTimeout)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    if (++heldLocks[lockPath_] > 1) return;
    const auto now = Clock::now();
    const auto deadline = now + effectiveTimeout(timeout);
    number_ = holdNumber();
    try {
        folder_ = FolderHandle::ifOpens(fs::parentFolder(lockPath_));
        if (!folder_) cannotMake(errno, lockPath_, folderRefuses);
        held_ = Taking(*folder_, lockPath_, number_, folderRefuses).run(deadline, unjudgedTimeout ? now + *unjudgedTimeout : deadline);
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
    letGo(*folder_, lockPath_, *held_, released_, [this] { return FaultPoint::at(Step::LockRemove, lockPath_); });
    letGoOfNumber(number_);
}

}  // namespace kestrium
