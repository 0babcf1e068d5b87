#include "platform/files/FileLock.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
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
constexpr const char* kLockedByAnother = "locked by another process";
constexpr size_t kLongestText = 4096;
// How long a file showing no holder stays its maker's (between two of his calls), even past a shorter timeout.
constexpr auto kGrace = std::chrono::seconds(1);

// The numbers of the locks this process holds or is taking: a lock file naming this process and none of them is left.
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

// A lock file may be planted: opened from its folder, no link followed, no wait on a FIFO, never as a terminal.
Descriptor openPlanted(const FolderHandle& folder, const std::string& name, int flags) {
    return Descriptor(::openat(folder.fd(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
}

struct Found {  // what a look at a lock file found there
    int error = 0;                    // the errno of its open, fstat or read (or a test's fault)
    struct stat info {};
    std::optional<std::string> text;  // none where unread, or where it holds too much
    bool lockedByAnother = false;     // someone holds a POSIX lock on it
};

// What `fd` holds, read only from a regular file (the `expected` one, where given), capped; after an
// open that failed, its errno. `fault` (a test's) fails it in place of its fstat.
Found readOpen(const Descriptor& fd, int fault = 0, const struct stat* expected = nullptr) {
    Found found;
    found.error = fd.isOpen() ? fault : errno;
    if (found.error == 0 && ::fstat(fd.get(), &found.info) != 0) found.error = errno;
    if (found.error != 0 || !S_ISREG(found.info.st_mode) || (expected && !FolderHandle::isSameFile(found.info, *expected)))
        return found;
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

// What `name` holds now, closed before the caller acts on it (a share refuses to remove an open file).
std::optional<std::string> readNamed(const FolderHandle& folder, const std::string& name,
                                     const struct stat* expected = nullptr) {
    return readOpen(openPlanted(folder, name, O_RDONLY), 0, expected).text;
}

int unlinked(const FolderHandle& folder, const std::string& name) {
    return ::unlinkat(folder.fd(), name.c_str(), 0) == 0 ? 0 : errno;
}

// Removes a file that a share refused to remove while open (EBUSY), only while it still holds `text`: else a taker has it.
int removeHolding(const FolderHandle& folder, const std::string& name, const std::string& text) {
    return FolderHandle::retriedWhileBusy([&] { return readNamed(folder, name) != text ? 0 : unlinked(folder, name); });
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

std::string cannotOpen(int error, uid_t owner) {
    return std::string("the lock file cannot be opened for writing: ") + std::strerror(error) + "; it belongs to " +
           FolderHandle::userName(owner);
}

mode_t sharedBits(const struct stat& folder) {
    return 0600 | ((folder.st_mode & S_IWGRP) ? 060 : 0) | ((folder.st_mode & S_IWOTH) ? 06 : 0);
}

bool lacksItsBits(const struct stat& file, const struct stat& folder) { return !(file.st_mode & 077) && (folder.st_mode & 022); }

// The folder's group where it may write there, then the shared bits (a change of group may clear them): 0, or the errno.
int giveBits(int fd, const struct stat& file, const struct stat& folder, int injected) {
    if ((folder.st_mode & S_IWGRP) && file.st_gid != folder.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    const mode_t shared = sharedBits(folder);
    if ((file.st_mode & 07777) == shared) return 0;
    return injected != 0 ? injected : ::fchmod(fd, shared) == 0 ? 0 : errno;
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

class Taking {  // of one lock, try after try
public:
    Taking(const FolderHandle& folder, const std::string& lockPath, uint64_t number,
           const FileLock::FolderRefuses& folderRefuses)
        : folder_(folder), number_(number), folderRefuses_(folderRefuses), main_(lockPath) {}

    // The lock file, open with its POSIX lock, once this lock holds it; raises why it cannot by `deadline`.
    Descriptor run(Clock::time_point deadline) {
        auto pause = std::chrono::microseconds(200);
        std::optional<Clock::time_point> triedAgainSince;
        for (;;) {
            notBefore_ = {};
            // Refused by the moment the attempt began: the last one judged all it found when the wait ended.
            const auto began = Clock::now();
            const Outcome outcome = attempt(main_);
            if (outcome == Outcome::Held) return std::move(held_);
            if (outcome == Outcome::Wait) pause = std::min(pause * 2, std::chrono::microseconds(2000));
            triedAgainSince = outcome == Outcome::Wait ? std::nullopt : std::optional(triedAgainSince.value_or(began));
            // One that changes under every try for a grace (taken and let go by others, rewritten) is held.
            if (began >= std::max(deadline, triedAgainSince ? *triedAgainSince + kGrace : notBefore_))
                refuse(waitedPath_, waitedFor_);
            std::this_thread::sleep_for(outcome == Outcome::Wait ? pause : std::chrono::microseconds(100));
        }
    }

private:
    enum class Outcome { Held, Exists, TryAgain, Wait, Left };

    // A name this lock makes, and the file there that shows no holder, watched by O_PATH (no new file takes its inode).
    struct Name {
        explicit Name(std::string fullPath) : name(fs::fileName(fullPath)), path(std::move(fullPath)) {}
        std::string name;
        std::string path;
        Descriptor watched;
        std::optional<std::string> watchedText;
        Clock::time_point watchedUntil;
    };

    // One try. The break lock, held only for a moment, is itself taken over by whoever finds it left.
    Outcome attempt(Name& file) {
        if (const Outcome made = make(file); made != Outcome::Exists) return made;
        const std::optional<Found> found = look(file);
        if (!found) return Outcome::TryAgain;
        if (const Outcome judged = judge(file, *found); judged != Outcome::Left) return judged;
        if (&file == &break_) return takeOver(file, *found);
        if (const Outcome broken = attempt(break_); broken != Outcome::Held) return broken;
        const auto letGo = [](Taking* self) { (void)removeHolding(self->folder_, self->break_.name, self->holderText_); };
        const std::unique_ptr<Taking, decltype(letGo)> breakHeld(this, letGo);  // however the take-over ends
        return takeOver(file, *found);
    }

    // Makes the file exclusively: the lock file kept open, the break lock closed once written.
    Outcome make(Name& file) {
        const bool isMain = &file == &main_;
        const int injected = FaultPoint::at(isMain ? Step::LockCreate : Step::LockBreak, file.path);
        Descriptor fd = injected != 0 ? Descriptor() : openPlanted(folder_, file.name, O_RDWR | O_CREAT | O_EXCL);
        const int made = fd.isOpen() ? 0 : injected != 0 ? injected : errno;
        if (made == EEXIST) return Outcome::Exists;
        if (made != 0) cannotMake(made, file.path, folderRefuses_);
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return failMade(file, info, errno);
        const int bits = giveBits(fd.get(), info, where_, isMain ? FaultPoint::at(Step::LockBits, file.path) : 0);
        if (bits != 0 && lacksItsBits(info, where_)) return failMade(file, info, bits);
        if (const int error = isMain ? FaultPoint::at(Step::LockWrite, file.path) : 0) return failMade(file, info, error);
        if (const int error = writeHolder(fd.get())) return failMade(file, info, error);
        const int fault = isMain ? FaultPoint::at(Step::LockLock, file.path) : 0;
        const int error = fault != 0 || !isMain ? fault : tryLockOpenFile(fd.get()) ? 0 : errno;
        // The earlier version took it between its making and this lock: his, until he lets go.
        if (fault == 0 && (error == EAGAIN || error == EACCES || error == EINTR)) return waitFor(file, kLockedByAnother);
        if (error != 0) return failMade(file, info, error);
        // Removed meanwhile, by a waiter who judged it left without its bits: made again.
        if (!folder_.holds(file.name, info)) return Outcome::TryAgain;
        if (isMain) held_ = std::move(fd);
        return Outcome::Held;
    }

    // A volume too full for the holder (the lock file is a change's first file) leaves it empty, held
    // by its POSIX lock alone as the earlier version held it (a waiter waits); the change tells the rest.
    int writeHolder(int fd) const {
        if (fs::writeAll(fd, holderText_)) return 0;
        if (errno != ENOSPC && errno != EDQUOT) return errno;
        return ::ftruncate(fd, 0) == 0 ? 0 : errno;
    }

    // A file this lock made and could not finish goes, so that no one finds it unfinished; one whose
    // name went is made again (a share's path layer, looking an open file up by name, says ENOENT).
    Outcome failMade(const Name& file, const struct stat& info, int error) {
        if (error == ENOENT) return Outcome::TryAgain;
        if (info.st_ino != 0 && folder_.holds(file.name, info)) (void)unlinked(folder_, file.name);
        fs::raiseFileError(error, file.path);
    }

    // Anything but a regular file is refused, an open refused to this user noted; nothing where the name went (ENOENT).
    std::optional<Found> look(const Name& file) {
        const Descriptor fd = openPlanted(folder_, file.name, O_RDONLY);
        Found found = readOpen(fd, fd.isOpen() ? FaultPoint::at(Step::LockLook, file.path) : 0);
        const std::optional<struct stat> there =
            fd.isOpen() ? (found.error == 0 ? std::optional(found.info) : std::nullopt) : folder_.entry(file.name);
        if (there && !S_ISREG(there->st_mode)) refuse(file.path, "is " + fs::kindOf(there->st_mode) + ", not a lock file");
        if (found.error == ENOENT || (!fd.isOpen() && !there)) return std::nullopt;
        if (found.error != 0 && (fd.isOpen() || (found.error != EACCES && found.error != EPERM)))
            fs::raiseFileError(found.error, file.path);
        if (!fd.isOpen()) found.info = *there;
        found.lockedByAnother = fd.isOpen() && posixLock(fd.get(), false).value_or(F_UNLCK) != F_UNLCK;
        return found;
    }

    // Watches what has the name now, holding `text`, afresh where it changed; false where nothing has.
    bool watch(Name& file, const std::optional<std::string>& text) const {
        struct stat open {};
        if (file.watched.isOpen() && text == file.watchedText && ::fstat(file.watched.get(), &open) == 0 &&
            folder_.holds(file.name, open))
            return true;
        file.watched = Descriptor(::openat(folder_.fd(), file.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        file.watchedText = text;
        file.watchedUntil = Clock::now() + kGrace;
        return file.watched.isOpen();
    }

    // Removes the watched file where it still lacks its bits and its owner could have removed it
    // himself, asked first (it may read the user database) so that the removal follows the last look.
    bool removeIfLeft(const Name& file) const {
        struct stat watched {};
        if (::fstat(file.watched.get(), &watched) != 0 || !lacksItsBits(watched, where_) ||
            !FolderHandle::ownerMayChange(where_, watched))
            return false;
        const auto named = folder_.entry(file.name);
        return named && FolderHandle::isSameFile(watched, *named) && lacksItsBits(*named, where_) &&
               unlinked(folder_, file.name) == 0;
    }

    // Left where the holder is gone, said he let go, or wrote nothing for the grace; TryAgain where the
    // file went, or was removed as one its maker left unreadable to this user; else Wait, with why.
    Outcome judge(Name& file, const Found& found) {
        const std::string remove = "; if no program runs there, remove " + file.path;
        const auto holder = LockHolder::parse(found.text.value_or(""));
        if (found.error != 0)
            return !watch(file, std::nullopt) || (Clock::now() >= file.watchedUntil && removeIfLeft(file))
                       ? Outcome::TryAgain : waitFor(file, cannotOpen(found.error, found.info.st_uid), file.watchedUntil);
        if (found.lockedByAnother) return waitFor(file, kLockedByAnother);
        if (!found.text) return waitFor(file, "holds more than a lock's holder" + remove);
        if (!holder && LockHolder::mayBeUnfinished(*found.text))
            return watch(file, found.text) && Clock::now() >= file.watchedUntil
                       ? Outcome::Left : waitFor(file, "holds no holder yet", file.watchedUntil);
        if (!holder)
            return waitFor(file, "holds no holder this program wrote: \"" + LockHolder::shown(*found.text) + "\"" + remove);
        if (holder->isGone([mine = number_](uint64_t number) { return number != mine && isHeldHere(number); }))
            return Outcome::Left;
        return waitFor(file, holder->isThisProcess() ? kLockedByAnother : "locked by " + holder->describe() + remove);
    }

    Outcome waitFor(const Name& file, std::string why, Clock::time_point notBefore = {}) {
        waitedPath_ = file.path;
        waitedFor_ = std::move(why);
        notBefore_ = std::max(notBefore_, notBefore);
        return Outcome::Wait;
    }

    // Takes over a file judged left only while it is the file judged, holding what it held, with no POSIX lock.
    Outcome takeOver(const Name& file, const Found& found) {
        Descriptor fd = openPlanted(folder_, file.name, O_RDWR);
        const Found now = readOpen(fd, 0, &found.info);
        if (!fd.isOpen()) {
            if (now.error == ENOENT || now.error == ELOOP) return Outcome::TryAgain;
            if (now.error != EACCES && now.error != EPERM) fs::raiseFileError(now.error, file.path);
            if (FolderHandle::ownerMayChange(where_, found.info) &&
                (readNamed(folder_, file.name, &found.info) != found.text || unlinked(folder_, file.name) == 0))
                return Outcome::TryAgain;
            refuse(file.path, cannotOpen(now.error, found.info.st_uid));
        }
        if (now.text != found.text || !tryLockOpenFile(fd.get())) return Outcome::TryAgain;
        if (now.info.st_uid == ::geteuid()) (void)giveBits(fd.get(), now.info, where_, 0);
        if (const int error = ::ftruncate(fd.get(), 0) == 0 ? writeHolder(fd.get()) : errno)
            fs::raiseFileError(error, file.path);
        if (&file == &break_) return Outcome::Held;
        if (!folder_.holds(file.name, now.info)) return Outcome::TryAgain;
        held_ = std::move(fd);
        return Outcome::Held;
    }

    const FolderHandle& folder_;
    const uint64_t number_;
    const FileLock::FolderRefuses& folderRefuses_;
    Name main_;
    const std::string holderText_ = LockHolder::current(number_).text();  // what this lock writes into its lock file
    const struct stat where_ = folder_.info();
    Name break_{main_.path + ".break"};
    Descriptor held_;  // the lock file, once held
    std::string waitedPath_ = main_.path;  // the file the last wait was for, and why
    std::string waitedFor_ = kLockedByAnother;
    Clock::time_point notBefore_;  // no refusal before this
};

}  // namespace

bool tryLockOpenFile(int fd) { return posixLock(fd, true).has_value(); }

std::string FileLock::lockFilePath(std::string_view guardedFile) { return std::string(guardedFile).append(kLockSuffix); }

std::optional<std::string> FileLock::guardedFileOf(std::string_view lockFile) {
    if (!lockFile.ends_with(kLockSuffix)) return std::nullopt;
    return std::string(lockFile.substr(0, lockFile.size() - kLockSuffix.size()));
}

bool FileLock::takeIfFree(std::optional<FileLock>& lock, std::string_view guardedFile) {
    try {
        lock.emplace(guardedFile, std::chrono::milliseconds(0));
    } catch (const ComError&) {  // emplace leaves `lock` empty
    }
    return lock.has_value();
}

FileLock::FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout,
                   const FolderRefuses& folderRefuses)
    : lockPath_(fs::absolutePath(lockFilePath(guardedFile))) {
    if (++heldLocks[lockPath_] > 1) return;
    const auto deadline = Clock::now() + effectiveTimeout(timeout);
    number_ = holdNumber();
    try {
        folder_ = FolderHandle::ifOpens(fs::parentFolder(lockPath_));
        if (!folder_) cannotMake(errno, lockPath_, folderRefuses);
        fd_ = Taking(*folder_, lockPath_, number_, folderRefuses).run(deadline);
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
    if (!fd_.isOpen()) return;
    // Removed while open and locked, lest someone (the earlier version too) take it and think the name his.
    const std::string name = fs::fileName(lockPath_);
    struct stat info {};
    const bool ours = ::fstat(fd_.get(), &info) == 0 && folder_->holds(name, info);
    int error = FaultPoint::at(Step::LockRemove, lockPath_);
    if (error == 0 && ours) error = unlinked(*folder_, name);
    if (ours && error != 0)
        (void)(::ftruncate(fd_.get(), 0) == 0 && ::lseek(fd_.get(), 0, SEEK_SET) == 0 && fs::writeAll(fd_.get(), released_));
    fd_.close();
    if (ours && error == EBUSY) (void)removeHolding(*folder_, name, released_);
    letGoOfNumber(number_);
}

}  // namespace kestrium
