#include "kestrium/platform/FolderUse.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace kestrium {
namespace {

// Whether the open folder is still the one under its name: one taken away while this process
// waited for its lock is not.
bool stillNamed(int fd, const std::string& folder) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(folder.c_str(), &named) == 0 && FolderHandle::isSameFile(open, named);
}

// The open folder locked as `how` says; none when it cannot be opened or locked, with `gone` set
// when that is because the folder is no longer there.
std::unique_ptr<Descriptor> lockedFolder(const std::string& folder, int how, bool& gone) {
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    gone = opened < 0 && errno == ENOENT;
    if (opened < 0) return nullptr;
    auto fd = std::make_unique<Descriptor>(opened);
    int locked = 0;
    while ((locked = ::flock(fd->get(), how)) != 0 && errno == EINTR) {
    }
    gone = locked == 0;
    if (locked == 0 && stillNamed(fd->get(), folder)) return fd;
    return nullptr;
}

}  // namespace

// A folder taken away while this process waited is made again; each process takes it away once
// at most, so a few rounds suffice whatever the number of processes that end meanwhile.
FolderUse::FolderUse(const std::string& folder, Missing missing) {
    constexpr int kMostRounds = 1000;
    bool gone = false;
    for (int round = 0; round < kMostRounds; ++round) {
        if (missing == Missing::Make && !tryStep([&] { fs::createFolders(folder); })) return;
        fd_ = lockedFolder(folder, LOCK_SH, gone);
        if (fd_ || !gone || missing == Missing::Leave) return;
    }
}

std::optional<FolderUse> FolderUse::alone(const std::string& folder) {
    FolderUse use;
    bool gone = false;
    use.fd_ = lockedFolder(folder, LOCK_EX | LOCK_NB, gone);
    if (!use.held()) return std::nullopt;
    return use;
}

FolderUse::~FolderUse() = default;
FolderUse::FolderUse(FolderUse&& other) noexcept = default;
FolderUse& FolderUse::operator=(FolderUse&& other) noexcept = default;

}  // namespace kestrium
