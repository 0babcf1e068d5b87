/*
 * Makes new files and folders that never replace one already there, moves bytes between
 * descriptors and buffers, and works out which permission bits a new file gets. A save's temporary
 * starts with an optional sweep of old ones, then takes a random name and an exclusive create, and
 * is locked for as long as its descriptor stays open. Creation goes through a retry that must
 * recognise its own half-reported success. Failures travel as errno values, except a refused
 * chmod, which is raised. The only state kept between calls is each thread's record of recent
 * sweeps.
 */
#include "platform/files/FileWriting.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/Descriptor.h"
#include "kestrium/platform/Deadline.h"
#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>

namespace kestrium::fs {
namespace {

// Not again on this thread within kSweepEvery: a save in a loop would otherwise list the folder every time.
void removeUnheldTemporaries(const std::string& target) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kSweepEvery = std::chrono::seconds(2);
    thread_local std::unordered_map<std::string, Clock::time_point> swept;
    const auto now = Clock::now();
    // Expired entries go first, so the insert below fails only for a target swept less than two
    // seconds ago. A skipped call leaves the old time standing: after a sweep at 0 s, one at 1.5 s
    // is skipped and one at 2 s sweeps again.
    std::erase_if(swept, [&](const auto& old) { return now - old.second >= kSweepEvery; });
    if (!swept.try_emplace(target, now).second) return;
    const std::string targetName = fileName(target);
    const auto listed = FolderHandle::ifOpens(parentFolder(target));
    for (const std::string& name : listed ? listed->listing() : std::vector<std::string>()) {
        // The form is tested first because it guarantees a name longer than the suffix, without
        // which the subtraction would wrap.
        if (!isSaveTemporaryName(name) || name.compare(0, name.size() - kSaveNameExtra, targetName) != 0) continue;
        // Judged on what was opened: a link or a FIFO under such a name is never followed nor waited on.
        const Descriptor fd(::openat(listed->fd(), name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        // A lock that is refused means a maker still has the file open, so it stays. One obtained
        // here is held across the unlink.
        if (fd.isOpen() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && tryLockOpenFile(fd.get()))
            ::unlinkat(listed->fd(), name.c_str(), 0);
    }
}

}  // namespace

std::string freshId(std::string_view digits, size_t length) {
    std::random_device device;
    std::string id;
    uint64_t bits = 0;
    for (size_t i = 0; i < length; ++i, bits /= digits.size()) {
        // Eight digits use up 32 bits of the 64 for a 16-digit alphabet. `digits` must not be
        // empty, as its size is the divisor.
        if (i % 8 == 0) bits = (static_cast<uint64_t>(device()) << 32) | device();  // 8 digits a draw
        id += digits[bits % digits.size()];
    }
    return id;
}

std::string temporaryName() { return "rad" + freshId("0123456789ABCDEF", 5) + ".tmp"; }

bool isSaveTemporaryName(std::string_view name) {
    if (name.size() <= kSaveNameExtra) return false;
    const std::string_view rest = name.substr(name.size() - kSaveNameExtra);
    // For "a.xml.rad0A1B2.tmp" the rest is ".rad0A1B2.tmp" and the five characters tested are
    // "0A1B2"; lower-case digits do not match.
    return rest.starts_with(".rad") && rest.ends_with(".tmp") &&
           rest.substr(4, 5).find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A file system that takes nothing of a piece would be asked forever: told as an I/O error.
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A style of some kilobytes is read whole in a buffer of its own size, which nothing fills with
// zeros first; a file that grows meanwhile takes more pieces.
size_t pieceFor(off_t fileSize) {
    return std::clamp(static_cast<size_t>(std::max<off_t>(fileSize, 0)), size_t{4} << 10, size_t{1} << 20);
}

int readPieces(int from, const std::function<int(std::string_view piece)>& each, const struct stat* known) {
    struct stat info {};
    if (known) info = *known;
    const bool seen = known || ::fstat(from, &info) == 0;
    // Where the size is unknown or means nothing, the largest value makes pieceFor answer its
    // upper limit, 1 MiB.
    const size_t size = pieceFor(seen && S_ISREG(info.st_mode) ? info.st_size : INT64_MAX);
    const auto piece = std::make_unique_for_overwrite<char[]>(size);
    for (off_t at = 0;;) {
        // Reading at an explicit offset leaves the descriptor's own position alone, but needs a
        // seekable file: a pipe ends with ESPIPE.
        const ssize_t got = ::pread(from, piece.get(), size, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : 0;
        if (const int error = each(std::string_view(piece.get(), static_cast<size_t>(got)))) return error;
        at += got;
    }
}

// 0600: whoever may read the folder could otherwise open it while its content is written.
int createTemporaryIn(int folder, const std::string& target, std::string& name, bool underLock) {
    if (underLock) removeUnheldTemporaries(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = fileName(target) + "." + temporaryName();
        int fd = createOwn(folder, name, O_RDWR, 0600);
        // The result is ignored: a file system without locks still gets its temporary.
        if (fd >= 0) tryLockOpenFile(fd);
        // Only a name already in use is worth another draw; after the last attempt errno is still
        // EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int createOwn(int folder, const std::string& name, int flags, mode_t mode) {
    int fd = -1;
    bool failed = false;
    errno = Deadline::retried([&] {
        // The failed try may have made the file after all, and O_EXCL would then refuse our own
        // name.
        if (failed) ::unlinkat(folder, name.c_str(), 0);
        fd = ::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        failed = fd < 0 && errno != EBUSY && Deadline::isPassing(errno);
        return fd >= 0 ? 0 : errno;
    });
    return fd;
}

int makeOwnFolder(int folder, const std::string& name, mode_t mode) {
    bool failed = false;
    const int error = Deadline::retried([&] {
        const int made = ::mkdirat(folder, name.c_str(), mode) == 0 ? 0 : errno;
        struct stat info {};
        if (made == EEXIST && failed && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            return 0;
        // Stays set once a try may have made the folder, so that an EEXIST several tries later is
        // still checked for being ours.
        failed = failed || (made != EBUSY && Deadline::isPassing(made));
        return made;
    });
    return error;
}

void raiseRefusedChmod(int error, const std::string& path, std::string_view kind) {
    raiseRuntime(RuntimeError::PermissionDenied, path + " (the permission bits of its new " + std::string(kind) +
                                                     " could not be set (chmod): " + std::strerror(error) + ")");
}

bool keepsNoBits(int error) { return error == EOPNOTSUPP || error == ENOTSUP; }

unsigned currentUmask() {
    char status[4096] = {};
    const Descriptor fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    // The 8 skips the newline, "Umask:" and the tab, so "0022" is parsed as octal 022. The zeroed
    // last byte ends the text for strstr.
    if (fd.isOpen() && ::read(fd.get(), status, sizeof status - 1) > 0)
        if (const char* line = std::strstr(status, "\nUmask:")) return static_cast<unsigned>(std::strtoul(line + 8, nullptr, 8)) & 0777;
    // umask() can be read only by setting it, hence the second call that puts it back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<unsigned>(mask) & 0777;
}

unsigned ownBits(unsigned mode, unsigned umask) { return mode & 0777 & ~umask; }

// With umask 022, a file of mode 02664 passes on 02664 to its owner's replacement of the same
// name, and 0644 otherwise.
unsigned bitsPassedOn(const struct stat& file, bool sameName, uid_t user) {
    return sameName && file.st_uid == user ? static_cast<unsigned>(file.st_mode & 07777) : ownBits(file.st_mode);
}

}  // namespace kestrium::fs
