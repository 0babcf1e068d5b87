#include "platform/files/LockWatch.h"

#include "kestrium/platform/Environment.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FileWriting.h"
#include "platform/files/LockHolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace kestrium {
namespace {

// statfs's f_type of the local disks named above; FUSE's is told by its mount's type.
constexpr long kLocalKinds[] = {0xEF53, 0x58465342, 0x9123683E, 0x01021994, 0x858458f6, 0x794c7630, 0x4d44, 0x2011BAB0};
constexpr long kFuse = 0x65735546;

// The file system type /proc/self/mountinfo gives the mount of device `device` ("fuseblk", "fuse.sshfs").
std::string mountType(dev_t device) {
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string mountId, parent, numbers, field;
        fields >> mountId >> parent >> numbers;
        if (numbers != id) continue;
        while (fields >> field && field != "-") {
        }
        return fields >> field ? field : std::string();
    }
    return {};
}

// Whether the folder lies on a file system whose clients keep no cache of another machine's names.
bool isLocal(int folderFd) {
    struct statfs kind {};
    struct stat info {};
    if (::fstatfs(folderFd, &kind) != 0 || ::fstat(folderFd, &info) != 0) return false;
    const long type = static_cast<long>(kind.f_type);
    if (type == kFuse) return mountType(info.st_dev) == "fuseblk";
    return std::ranges::find(kLocalKinds, type) != std::end(kLocalKinds);
}

int64_t bootClockMs() {
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The user's own folder for the memory, made where missing; none where none can be had that is verifiably his.
Descriptor memoryFolder() {
    std::string path = env::get("KESTRIUM_LOCK_MEMORY");
    if (path.empty()) {
        const std::string runtime = env::get("XDG_RUNTIME_DIR");
        path = runtime.empty() ? "/tmp/kestrium-locks-" + std::to_string(::geteuid()) : runtime + "/kestrium-locks";
    }
    (void)::mkdir(path.c_str(), 0700);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    const bool own =
        fd.isOpen() && ::fstat(fd.get(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    return own ? std::move(fd) : Descriptor();
}

// The memory's name for a lock: of this boot, so that the boot's clock compares.
std::string entryName(const std::string& lockPath) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : LockHolder::bootId() + "\n" + lockPath) hash = (hash ^ c) * 1099511628211ull;
    char name[16];
    return std::string(name, std::to_chars(name, name + sizeof name, hash, 16).ptr);
}

}  // namespace

std::chrono::milliseconds LockWatch::of(int folderFd) {
    return isLocal(folderFd) ? std::chrono::milliseconds(kLocal) : env::milliseconds("KESTRIUM_LOCK_WATCH_MS", kWatch);
}

std::chrono::milliseconds LockWatch::seenFor(const std::string& lockPath, const std::string& shown) {
    const Descriptor folder(memoryFolder());
    if (!folder.isOpen()) return std::chrono::milliseconds(0);
    const std::string name = entryName(lockPath);
    const int64_t now = bootClockMs();
    const Descriptor in(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string text(shown.size() + 32, '\0');
    const ssize_t got = in.isOpen() ? ::read(in.get(), text.data(), text.size()) : -1;
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const size_t line = text.find('\n');
    if (line != std::string::npos && text.substr(line + 1) == shown) {
        const int64_t since = std::strtoll(text.c_str(), nullptr, 10);
        return std::chrono::milliseconds(since <= now ? now - since : 0);
    }
    // Written whole under a name of this process's, then put in place: a reader sees the old or the new.
    const std::string working = name + "." + std::to_string(::getpid());
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    Descriptor out(::openat(folder.get(), working.c_str(), flags, 0600));
    if (out.isOpen() && fs::writeAll(out.get(), std::to_string(now) + "\n" + shown) && out.close() == 0)
        (void)::renameat(folder.get(), working.c_str(), folder.get(), name.c_str());
    else
        (void)::unlinkat(folder.get(), working.c_str(), 0);
    return std::chrono::milliseconds(0);
}

void LockWatch::forget(const std::string& lockPath) {
    const Descriptor folder(memoryFolder());
    if (folder.isOpen()) (void)::unlinkat(folder.get(), entryName(lockPath).c_str(), 0);
}

}  // namespace kestrium
