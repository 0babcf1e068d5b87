#include "platform/InstalledProgram.h"

#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrium {
namespace {

// An object of this library's code (internal, so never another copy's): the loader maps its address
// back to the file that holds it.
const char kProgramAnchor = 0;

// The path with every link resolved; empty, with errno set, when there is nothing at it.
std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    return result;
}

std::string programFile() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

InstalledProgram::LibraryFile findLibraryFile() {
    Dl_info info{};
    void* extra = nullptr;
    if (::dladdr1(&kProgramAnchor, &info, &extra, RTLD_DL_LINKMAP) == 0 || !extra) return {};
    const auto* map = static_cast<const link_map*>(extra);
    // The program itself has no name of its own in the loader's list (dladdr gives its argv[0],
    // which its starter chose): the system knows its file.
    if (!map->l_name || map->l_name[0] == '\0') return {programFile(), true};
    return {resolved(map->l_name), false};
}

// Who besides the owner may write a file or folder: its group or everyone. (A folder with the
// sticky bit still lets anyone put a file where the program is missing: it is not closed either.)
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// Why a file or folder with this status cannot be trusted to hold a program that this process
// runs; empty when it can.
std::string distrust(const struct stat& info) {
    const uid_t self = ::geteuid();
    if (info.st_uid != self && info.st_uid != 0) {
        return "belongs to user " + std::to_string(info.st_uid) + ", neither this process's user (" +
               std::to_string(self) + ") nor root";
    }
    if ((info.st_mode & kWritableByOthers) != 0) return "is writable by others than its owner";
    return {};
}

}  // namespace

const InstalledProgram::LibraryFile& InstalledProgram::libraryFile() {
    // Found once: the file does not move while it is loaded, and a relative name that the loader
    // kept would mean another file once the process changes its working folder.
    static const LibraryFile file = findLibraryFile();
    return file;
}

std::vector<std::string> InstalledProgram::candidates(std::string_view name) {
    return candidates(name, libraryFile());
}

std::vector<std::string> InstalledProgram::candidates(std::string_view name, const LibraryFile& library) {
    namespace stdfs = std::filesystem;
    std::vector<std::string> found;
    if (!library.path.empty()) {
        const stdfs::path folder = stdfs::path(library.path).parent_path();
        const std::string buildFolder = resolved(KESTRIUM_BUILD_DIR);
        if (!buildFolder.empty() && folder == buildFolder)
            return {(stdfs::path(KESTRIUM_BUILD_PROGRAMS) / name).string()};
        const char* relative = library.isProgram ? KESTRIUM_BIN_TO_PROGRAMS : KESTRIUM_LIB_TO_PROGRAMS;
        found.push_back((folder / relative / name).lexically_normal().string());
    }
    const std::string installed = (stdfs::path(KESTRIUM_INSTALLED_PROGRAMS) / name).lexically_normal().string();
    if (found.empty() || found.front() != installed) found.push_back(installed);
    return found;
}

InstalledProgram::Found InstalledProgram::locate(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        const std::string path = resolved(candidate);
        if (path.empty()) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return {{}, candidate + " cannot be looked at (" + std::strerror(errno) + ")"};
        }
        // The file itself, not a link that another could turn elsewhere meanwhile.
        const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        const bool known = fd >= 0 && ::fstat(fd, &info) == 0;
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!known) return {{}, path + " cannot be looked at (" + std::strerror(error) + ")"};
        if (!S_ISREG(info.st_mode)) return {{}, path + " is " + fs::kindOf(info.st_mode) + ", not a program"};
        if (std::string why = distrust(info); !why.empty()) return {{}, path + " " + why + ", and is not run"};
        const std::string folder = std::filesystem::path(path).parent_path().string();
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0)
            return {{}, path + " cannot be looked at (" + std::strerror(errno) + ")"};
        if (std::string why = distrust(folderInfo); !why.empty())
            return {{}, path + " is not run: its folder " + why};
        return {path, {}};
    }
    std::string looked;
    for (const std::string& candidate : candidates) looked += (looked.empty() ? "" : " nor at ") + candidate;
    const std::string name = candidates.empty() ? "the program" : fs::fileName(candidates.front());
    return {{}, name + " is not installed: there is no file at " + looked};
}

}  // namespace kestrium
