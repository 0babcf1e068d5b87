#include "platform/files/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/LockHolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrium {
namespace {

using Clock = std::chrono::steady_clock;

// How long a lock file that shows no holder (empty, unfinished, or unreadable to this user) is held
// to be in its maker's hands, by the waiter's own clock: its maker is then between two system
// calls, so one that stays so for this long has none any more. A shorter wait (a reading's, which
// does not wait at all) is drawn out to it for such a file alone.
constexpr auto kGrace = std::chrono::seconds(1);

// The most of a lock file's text that is read: a holder's text is far shorter, and a planted file
// is never read whole.
constexpr size_t kLongestText = 4096;

constexpr const char* kLockedByAnother = "locked by another process";

// A lock file is opened as planted: no link followed, no wait on a FIFO, never as a terminal.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The numbers of the locks this process holds (or is taking), for the judgement of a lock file
// that names this very process: one of its threads holds it, or it is a leftover.
template <typename Act>
auto withHeldNumbers(Act act) {
    static std::mutex mutex;
    static std::set<uint64_t> numbers;
    static uint64_t last = 0;
    const std::lock_guard guard(mutex);
    return act(numbers, last);
}
uint64_t holdNumber() { return withHeldNumbers([](auto& held, uint64_t& last) { return *held.insert(++last).first; }); }
void letGoOfNumber(uint64_t number) { withHeldNumbers([number](auto& held, uint64_t&) { held.erase(number); }); }
bool isHeldHere(uint64_t number) { return withHeldNumbers([number](auto& held, uint64_t&) { return held.contains(number); }); }

// The locks this thread holds, by lock file, with their nesting depth.
std::map<std::string, int>& heldLocks() {
    thread_local std::map<std::string, int> held;
    return held;
}

// Where the caller asks for the default timeout, KESTRIUM_LOCK_TIMEOUT_MS (in milliseconds)
// overrides it, so that a test may shorten the waits of every way in.
std::chrono::milliseconds effectiveTimeout(std::chrono::milliseconds asked) {
    if (asked != FileLock::kDefaultTimeout) return asked;
    const std::string set = env::get("KESTRIUM_LOCK_TIMEOUT_MS");
    long long milliseconds = 0;
    const auto [end, error] = std::from_chars(set.data(), set.data() + set.size(), milliseconds);
    if (set.empty() || error != std::errc() || end != set.data() + set.size() || milliseconds < 0) return asked;
    return std::chrono::milliseconds(milliseconds);
}

// What an open lock file holds from its start, at most kLongestText bytes; none where it holds
// more or cannot be read (`error`, where given, then says why: 0 for too much).
std::optional<std::string> readCapped(int fd, int* error = nullptr) {
    std::string text(kLongestText + 1, '\0');
    size_t got = 0;
    if (error) *error = 0;
    while (got < text.size()) {
        const ssize_t read = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0 && error) *error = errno;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    if (got > kLongestText) return std::nullopt;
    text.resize(got);
    return text;
}

// Written from the file's start whatever its offset, which a taken-over file may have anywhere.
bool writeWhole(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t wrote = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        written += static_cast<size_t>(wrote);
    }
    return true;
}

// What the name in the folder holds now, read as planted: a regular file alone (the one `expected`
// describes, where given).
std::optional<std::string> readNamed(const FolderHandle& folder, const std::string& name,
                                     const struct stat* expected = nullptr) {
    const Descriptor fd(::openat(folder.fd(), name.c_str(), O_RDONLY | kOpenFlags));
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (expected && !FolderHandle::isSameFile(info, *expected)))
        return std::nullopt;
    return readCapped(fd.get());
}

int unlinked(const FolderHandle& folder, const std::string& name) {
    return ::unlinkat(folder.fd(), name.c_str(), 0) == 0 ? 0 : errno;
}

// Removes a file that a share refuses to remove while it is open (EBUSY: an SMB server, whose
// other clients or whose own indexer may hold it a moment), only while the name still holds
// `text`. 0, or the errno of the last try.
int removeHolding(const FolderHandle& folder, const std::string& name, const std::string& text) {
    return FolderHandle::retriedWhileBusy([&] { return readNamed(folder, name) != text ? 0 : unlinked(folder, name); });
}

// Raises why a lock file cannot be made: the caller's own error where the folder refuses this
// user any new file, whatever its name (a full disk, a quota or no free inode is no refusal: it is
// told as what it is), else the file error.
[[noreturn]] void cannotMake(int error, const std::string& path, const FileLock::FolderRefuses& folderRefuses) {
    if (folderRefuses && (error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR))
        folderRefuses();
    fs::raiseFileError(error, path);
}

// A lock file is opened for writing by everyone who takes the lock (an exclusive lock needs that on
// network file systems), so its mode lets in, for reading and writing, whoever may write its
// folder: a lock file a killed command left then stops none of them.
mode_t sharedBits(const struct stat& folder) {
    return S_IRUSR | S_IWUSR | ((folder.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
           ((folder.st_mode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
}

// Whether a lock file still lacks the bits its maker gives it as soon as he has made it: it is his
// alone where the folder's group, or everyone, may write the folder.
bool lacksItsBits(const struct stat& file, mode_t shared) { return (file.st_mode & 077) == 0 && (shared & 077) != 0; }

// Gives a lock file of this user's the folder's group, where the group may write the folder (and
// this user may give it: he is one of the group), and the shared bits. The group first: a change
// of group may clear bits that the mode then sets. 0, or the errno with which the bits (`injected`
// by a test's hook, or by the system) could not be given.
int giveBits(int fd, const struct stat& file, const struct stat& folder, int injected) {
    if ((folder.st_mode & S_IWGRP) && file.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder);
    if ((file.st_mode & 07777) == shared) return 0;
    if (injected != 0) return injected;
    return ::fchmod(fd, shared) == 0 ? 0 : errno;
}

std::string cannotOpen(int error, uid_t owner) {
    return std::string("the lock file cannot be opened for writing: ") + std::strerror(error) + "; it belongs to " +
           FolderHandle::userName(owner);
}

// What a look at a lock file found there.
struct Found {
    enum class Kind { Gone, Unreadable, Read } kind = Kind::Gone;
    int error = 0;                    // Unreadable: why it cannot be opened
    struct stat info {};              // the file looked at
    std::optional<std::string> text;  // Read: what it holds; none where it holds too much
    bool lockedByAnother = false;     // Read: someone holds a POSIX lock on it
};

// A lock file that cannot show its holder (unfinished, or one this user cannot read), watched by
// the waiter's own clock while it stays as it is: the same file, held by a descriptor that asks
// for no right on it (O_PATH) so that no new file takes its inode meanwhile, holding the same text.
class Watch {
public:
    // Looks at what has the name now, holding `text`; false when nothing has. The watch starts
    // again where the file or its text changed.
    bool look(const FolderHandle& folder, const std::string& name, const std::optional<std::string>& text) {
        struct stat open {};
        if (fd_.isOpen() && text == text_ && ::fstat(fd_.get(), &open) == 0 && folder.holds(name, open)) return true;
        fd_ = Descriptor(::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        text_ = text;
        since_ = Clock::now();
        return fd_.isOpen();
    }
    Clock::time_point until() const { return since_ + kGrace; }

    // Removes the watched file where it still lacks its bits and its owner could have removed it
    // himself. Whether he could is asked first (it may take a look at the user database), so that
    // the last look at the name comes just before the removal.
    bool removeIfLeft(const FolderHandle& folder, const std::string& name, const struct stat& where) const {
        struct stat file {};
        struct stat named {};
        const mode_t shared = sharedBits(where);
        return fd_.isOpen() && ::fstat(fd_.get(), &file) == 0 && lacksItsBits(file, shared) &&
               FolderHandle::ownerMayChange(where, file) &&
               ::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               FolderHandle::isSameFile(file, named) && lacksItsBits(named, shared) && unlinked(folder, name) == 0;
    }

private:
    Descriptor fd_;
    std::optional<std::string> text_;
    Clock::time_point since_;
};

// Open-file-description locks belong to the open file, not to the process, so two threads of one
// process exclude each other too; where the kernel lacks them, process locks are the fallback.
// `take`: F_SETLK, else F_GETLK, which leaves in `lock` who holds one.
int posixLock(int fd, bool take, struct flock& lock) {
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (::fcntl(fd, take ? F_OFD_SETLK : F_OFD_GETLK, &lock) == 0) return 0;
    if (errno != EINVAL) return -1;
    lock.l_type = F_WRLCK;
#endif
    return ::fcntl(fd, take ? F_SETLK : F_GETLK, &lock);
}

// Whether another open file (of this process or another) holds a lock on any part of the file.
bool isLockedByAnother(int fd) {
    struct flock lock {};
    return posixLock(fd, false, lock) == 0 && lock.l_type != F_UNLCK;
}

// The taking of one lock: its lock file and its break lock, and what the last wait was for. Each
// try makes the lock file afresh (make), or judges the one found there (look, isLeft, unreadable)
// and takes over one its holder left (takeOver, under the break lock).
class Taking {
public:
    // The lock file at `lockPath` in `folder`, for the lock of this process numbered `number`.
    Taking(const FolderHandle& folder, const std::string& lockPath, uint64_t number,
           const FileLock::FolderRefuses& folderRefuses, Clock::time_point deadline)
        : folder_(folder), number_(number), holderText_(LockHolder::current(number).text()), where_(folder.info()),
          folderRefuses_(folderRefuses), deadline_(deadline),
          main_(fs::fileName(lockPath), lockPath), break_(main_.name + ".break", main_.path + ".break") {}

    // Tries until this lock holds its lock file, or raises why it cannot: the lock file, open with
    // its POSIX lock.
    Descriptor run();

private:
    enum class Outcome { Held, Exists, TryAgain, Wait };
    struct Name {
        Name(std::string inFolder, std::string fullPath) : name(std::move(inFolder)), path(std::move(fullPath)) {}
        std::string name;
        std::string path;
        Watch watch;
    };

    Outcome attempt(Name& file, Name* breakLock);
    Outcome make(Name& file, bool isMain);
    Outcome failMade(const Name& file, const struct stat& info, int error);
    Found look(const Name& file);
    Outcome unreadable(Name& file, const Found& found);
    bool isLeft(Name& file, const Found& found);
    Outcome takeOver(const Name& file, const Found& found, bool isMain);
    void waitFor(const Name& file, std::string why, Clock::time_point notBefore = {});
    int writeHolder(int fd) const;
    [[noreturn]] static void refuse(const std::string& path, const std::string& why) {
        raiseRuntime(RuntimeError::PathFileAccess, path + " (" + why + ")");
    }
    [[noreturn]] static void refuseKind(const std::string& path, mode_t mode) {
        refuse(path, "is " + fs::kindOf(mode) + ", not a lock file");
    }

    const FolderHandle& folder_;
    const uint64_t number_;
    const std::string holderText_;  // what this lock writes into its lock file
    Descriptor held_;  // the lock file, once held
    const struct stat where_;
    const FileLock::FolderRefuses& folderRefuses_;
    const Clock::time_point deadline_;
    Name main_;
    Name break_;
    std::string waitedPath_;  // the file the last wait was for, and why
    std::string waitedFor_;
    Clock::time_point notBefore_;  // no refusal before this
};

Descriptor Taking::run() {
    auto pause = std::chrono::microseconds(200);
    std::optional<Clock::time_point> triedAgainSince;
    for (;;) {
        notBefore_ = {};
        // Refused by the moment the attempt began, so that the last attempt judged all it found
        // when the wait ended (a lock file without its bits removed once watched long enough).
        const auto began = Clock::now();
        const Outcome outcome = attempt(main_, &break_);
        if (outcome == Outcome::Held) return std::move(held_);
        if (outcome == Outcome::Wait) {
            if (began >= std::max(deadline_, notBefore_)) refuse(waitedPath_, waitedFor_);
            pause = std::min(pause * 2, std::chrono::microseconds(2000));
            triedAgainSince.reset();
        } else if (!triedAgainSince) {
            triedAgainSince = began;
        } else if (began >= std::max(deadline_, *triedAgainSince + kGrace)) {
            // A lock file that changes under every try for that long (taken and let go each moment
            // by others, or rewritten by someone) is held all the same.
            if (waitedFor_.empty()) refuse(main_.path, kLockedByAnother);
            refuse(waitedPath_, waitedFor_);
        }
        std::this_thread::sleep_for(outcome == Outcome::Wait ? pause : std::chrono::microseconds(100));
    }
}

// One try at a lock file: made afresh, or found and judged. A lock file whose holder is gone is
// taken over by the holder of its break lock alone (`breakLock`); the break lock itself, which is
// held only for a moment, is taken over by whoever finds its holder gone.
Taking::Outcome Taking::attempt(Name& file, Name* breakLock) {
    const Outcome made = make(file, breakLock != nullptr);
    if (made != Outcome::Exists) return made;
    const Found found = look(file);
    if (found.kind == Found::Kind::Gone) return Outcome::TryAgain;
    if (found.kind == Found::Kind::Unreadable) return unreadable(file, found);
    if (!isLeft(file, found)) return Outcome::Wait;
    if (!breakLock) return takeOver(file, found, false);
    const Outcome broken = attempt(*breakLock, nullptr);
    if (broken != Outcome::Held) return broken;
    struct LetGo {  // the break lock, however the take-over ends
        Taking& taking;
        const Name& name;
        ~LetGo() { (void)removeHolding(taking.folder_, name.name, taking.holderText_); }
    } letGo{*this, *breakLock};
    return takeOver(file, found, true);
}

// Makes the lock file afresh, exclusively: Held where this lock made it (the lock file kept open
// with its POSIX lock, the break lock closed once written), Exists where it is there already.
// Whoever else may write the folder must be able to open it, so it gets its group and bits before
// anything else; then its holder, then the POSIX lock that the earlier version waits on.
Taking::Outcome Taking::make(Name& file, bool isMain) {
    const int injected = FaultPoint::at(isMain ? Step::LockCreate : Step::LockBreak, file.path);
    Descriptor fd(injected != 0 ? -1
                                : ::openat(folder_.fd(), file.name.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600));
    if (!fd.isOpen()) {
        const int error = injected != 0 ? injected : errno;
        if (error == EEXIST) return Outcome::Exists;
        cannotMake(error, file.path, folderRefuses_);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failMade(file, info, errno);
    const int bits = giveBits(fd.get(), info, where_, isMain ? FaultPoint::at(Step::LockBits, file.path) : 0);
    if (bits != 0 && lacksItsBits(info, sharedBits(where_))) return failMade(file, info, bits);
    if (const int error = isMain ? FaultPoint::at(Step::LockWrite, file.path) : 0) return failMade(file, info, error);
    if (const int error = writeHolder(fd.get())) return failMade(file, info, error);
    if (isMain) {
        const int fault = FaultPoint::at(Step::LockLock, file.path);
        const int error = fault != 0 ? fault : tryLockOpenFile(fd.get()) ? 0 : errno;
        if (fault == 0 && (error == EAGAIN || error == EACCES || error == EINTR)) {
            // The earlier version took it between its making and this lock: his, until he lets go.
            waitFor(file, kLockedByAnother);
            return Outcome::Wait;
        }
        if (error != 0) return failMade(file, info, error);
    }
    // Removed meanwhile, by a waiter who judged it left without its bits: made again.
    if (!folder_.holds(file.name, info)) return Outcome::TryAgain;
    if (isMain) held_ = std::move(fd);
    return Outcome::Held;
}

// Writes this lock's holder into its lock file: 0, or the errno. A volume too full for the text
// (ENOSPC, EDQUOT: the lock file is the first file a change writes) leaves it empty and held by
// its POSIX lock alone, as the earlier version held it: a waiter of this machine sees that lock
// and waits, and the change itself then tells the full volume on the file it could not write.
int Taking::writeHolder(int fd) const {
    if (writeWhole(fd, holderText_)) return 0;
    const int error = errno != 0 ? errno : EIO;
    if (error != ENOSPC && error != EDQUOT) return error;
    return ::ftruncate(fd, 0) == 0 ? 0 : errno;
}

// A lock file this lock made and could not finish goes (its caller closes it), so that no one
// finds it unfinished. One whose name went meanwhile is made again: a share whose path layer looks
// an open file up by its name answers ENOENT once another client has removed it.
Taking::Outcome Taking::failMade(const Name& file, const struct stat& info, int error) {
    if (error == ENOENT) return Outcome::TryAgain;
    if (info.st_ino != 0 && folder_.holds(file.name, info)) (void)unlinked(folder_, file.name);
    fs::raiseFileError(error, file.path);
}

// Looks at the lock file found under the name, read as planted: opened from the folder without
// following a link and without waiting (a FIFO), anything but a regular file refused with what it
// is, an open or fstat that fails told with its errno.
Found Taking::look(const Name& file) {
    Found found;
    const Descriptor fd(::openat(folder_.fd(), file.name.c_str(), O_RDONLY | kOpenFlags));
    if (!fd.isOpen()) {
        const int error = errno;
        const auto there = folder_.entry(file.name);
        if (there && !S_ISREG(there->st_mode)) refuseKind(file.path, there->st_mode);
        if (!there || error == ENOENT) return found;
        if (error != EACCES && error != EPERM) fs::raiseFileError(error, file.path);
        found.kind = Found::Kind::Unreadable;
        found.error = error;
        found.info = *there;
        return found;
    }
    const int injected = FaultPoint::at(Step::LockLook, file.path);
    if (injected != 0 || ::fstat(fd.get(), &found.info) != 0) {
        const int error = injected != 0 ? injected : errno;
        // Removed by another client since it was opened (a path layer looks it up by name).
        if (error == ENOENT) return Found();
        fs::raiseFileError(error, file.path);
    }
    if (!S_ISREG(found.info.st_mode)) refuseKind(file.path, found.info.st_mode);
    int error = 0;
    found.kind = Found::Kind::Read;
    found.text = readCapped(fd.get(), &error);
    found.lockedByAnother = isLockedByAnother(fd.get());
    if (error == ENOENT) return Found();
    if (error != 0) fs::raiseFileError(error, file.path);
    return found;
}

// A lock file this user cannot even read: watched for the grace, then removed where it still lacks
// the bits its maker gives it at once and its owner could have removed it himself.
Taking::Outcome Taking::unreadable(Name& file, const Found& found) {
    if (!file.watch.look(folder_, file.name, std::nullopt)) return Outcome::TryAgain;
    if (Clock::now() >= file.watch.until() && file.watch.removeIfLeft(folder_, file.name, where_)) return Outcome::TryAgain;
    waitFor(file, cannotOpen(found.error, found.info.st_uid), file.watch.until());
    return Outcome::Wait;
}

// Whether a lock file that was read is left by its holder: his process proven gone, his own word
// that he let it go, or no holder written for the grace. Else what it is waited for is noted.
bool Taking::isLeft(Name& file, const Found& found) {
    const std::string remove = "; if no program runs there, remove " + file.path;
    std::string why;
    Clock::time_point notBefore{};
    if (found.lockedByAnother) {
        why = kLockedByAnother;
    } else if (!found.text) {
        why = "holds more than a lock's holder" + remove;
    } else if (LockHolder::mayBeUnfinished(*found.text)) {
        if (file.watch.look(folder_, file.name, found.text) && Clock::now() >= file.watch.until()) return true;
        why = "holds no holder yet";
        notBefore = file.watch.until();
    } else if (const auto holder = LockHolder::parse(*found.text); !holder) {
        why = "holds no holder this program wrote: \"" + LockHolder::shown(*found.text) + "\"" + remove;
    } else {
        const uint64_t mine = number_;
        if (holder->verdict([mine](uint64_t number) { return number != mine && isHeldHere(number); }) ==
            LockHolder::Verdict::Gone)
            return true;
        why = holder->isThisProcess() ? kLockedByAnother : "locked by " + holder->describe() + remove;
    }
    waitFor(file, std::move(why), notBefore);
    return false;
}

void Taking::waitFor(const Name& file, std::string why, Clock::time_point notBefore) {
    waitedPath_ = file.path;
    waitedFor_ = std::move(why);
    notBefore_ = std::max(notBefore_, notBefore);
}

// Takes over a lock file judged left: written anew in place where this user may write it (also in
// a sticky folder, where another user's file may not be removed), else removed where its owner
// could have removed it himself, to be made anew, and refused with whose it is where he could
// not. Only while it is still the file judged, holding what it held then, with no POSIX lock on it.
Taking::Outcome Taking::takeOver(const Name& file, const Found& found, bool isMain) {
    Descriptor fd(::openat(folder_.fd(), file.name.c_str(), O_RDWR | kOpenFlags));
    if (!fd.isOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP) return Outcome::TryAgain;
        if (error != EACCES && error != EPERM) fs::raiseFileError(error, file.path);
        if (FolderHandle::ownerMayChange(where_, found.info) &&
            (readNamed(folder_, file.name, &found.info) != found.text || unlinked(folder_, file.name) == 0))
            return Outcome::TryAgain;
        refuse(file.path, cannotOpen(error, found.info.st_uid));
    }
    struct stat info {};
    const bool same = ::fstat(fd.get(), &info) == 0 && FolderHandle::isSameFile(info, found.info) &&
                      readCapped(fd.get()) == found.text;
    if (!same || !tryLockOpenFile(fd.get())) return Outcome::TryAgain;
    if (info.st_uid == ::geteuid()) (void)giveBits(fd.get(), info, where_, 0);
    if (const int error = ::ftruncate(fd.get(), 0) == 0 ? writeHolder(fd.get()) : errno)
        fs::raiseFileError(error, file.path);
    if (!isMain) return Outcome::Held;
    if (!folder_.holds(file.name, info)) return Outcome::TryAgain;
    held_ = std::move(fd);
    return Outcome::Held;
}

}  // namespace

bool tryLockOpenFile(int fd) {
    struct flock lock {};
    return posixLock(fd, true, lock) == 0;
}

namespace {
constexpr std::string_view kLockSuffix = ".lock";
}  // namespace

std::string FileLock::lockFilePath(std::string_view guardedFile) { return std::string(guardedFile).append(kLockSuffix); }

std::optional<std::string> FileLock::guardedFileOf(std::string_view lockFile) {
    if (!lockFile.ends_with(kLockSuffix)) return std::nullopt;
    return std::string(lockFile.substr(0, lockFile.size() - kLockSuffix.size()));
}

bool FileLock::takeIfFree(std::optional<FileLock>& lock, std::string_view guardedFile) {
    try {
        lock.emplace(guardedFile, std::chrono::milliseconds(0));
    } catch (const ComError&) {
        lock.reset();
    }
    return lock.has_value();
}

FileLock::FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout,
                   const FolderRefuses& folderRefuses)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    auto& held = heldLocks();
    if (auto found = held.find(lockPath_); found != held.end()) {
        ++found->second;
        return;
    }
    const auto deadline = Clock::now() + effectiveTimeout(timeout);
    // The lock file is one level inside the guarded file's folder, made and opened from the
    // folder's descriptor: a link under its name is never followed, nor anything made through one.
    folder_ = FolderHandle::ifOpens(fs::parentFolder(lockPath_));
    if (!folder_) cannotMake(errno, lockPath_, folderRefuses);
    number_ = holdNumber();
    try {
        fd_ = Taking(*folder_, lockPath_, number_, folderRefuses, deadline).run();
    } catch (...) {
        letGoOfNumber(number_);
        throw;
    }
    released_ = LockHolder::current(number_).text(true);
    held.emplace(lockPath_, 1);
}

FileLock::~FileLock() {
    auto& held = heldLocks();
    auto found = held.find(lockPath_);
    if (found == held.end() || --found->second > 0) return;
    held.erase(found);
    if (fd_.isOpen()) letGo();
}

// The lock file is removed, by its name in its folder and while it is still ours, still open and
// locked, so that no one (the earlier version, which waits on its POSIX lock, among them) can take
// it after us and then believe the name is his.
//
// Where it cannot be removed (SMB refuses an open file: EBUSY; a sticky folder another user's),
// its text first says that it was let go, so that whoever comes next takes it at once; then it is
// closed, and on EBUSY removed once closed. Whoever takes it in that gap (the earlier version) has
// it open, which such a share refuses to remove too, or has replaced our "let go" text, without
// which the removal does not go.
void FileLock::letGo() {
    const std::string name = fs::fileName(lockPath_);
    struct stat info {};
    const bool ours = ::fstat(fd_.get(), &info) == 0 && folder_->holds(name, info);
    int error = FaultPoint::at(Step::LockRemove, lockPath_);
    if (error == 0 && ours) error = unlinked(*folder_, name);
    if (ours && error != 0) (void)(::ftruncate(fd_.get(), 0) == 0 && writeWhole(fd_.get(), released_));
    fd_.close();
    if (ours && error == EBUSY) (void)removeHolding(*folder_, name, released_);
    letGoOfNumber(number_);
}

}  // namespace kestrium
