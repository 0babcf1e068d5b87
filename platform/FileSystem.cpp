// File and folder operations over POSIX calls.
//
// Styles and files made on Windows name their files without regard to case ("STYLE\TITLE.TXT" for
// "Style/Title.txt"), so every operation that acts on something that already exists (reading,
// copying from, renaming, deleting, the read-only bit) finds it through resolve(); operations that
// create something (folders, written files, copy and rename destinations) use the exact name.
//
// A file counts as read-only when its owner may not write it. The Windows runtime refuses to
// overwrite or delete such a file unless forced; we refuse the same way in code, because a process
// running as root would otherwise overwrite it silently.
#include "kestrium/platform/FileSystem.h"

#include "kestrium/platform/ComError.h"
#include "platform/files/AtomicFile.h"
#include "kestrium/platform/Deadline.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FolderCopy.h"
#include "platform/files/FileLock.h"
#include "platform/FileReading.h"
#include "platform/files/FileWriting.h"
#include "platform/files/FolderHandle.h"
#include "platform/FolderListingCache.h"
#include "kestrium/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrium::fs {
namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kAnySeparator = "/\\";

// What stat, or lstat where not `followed`, says of the path: nothing where nothing stands there for
// this user (FolderHandle::answered); any other failure, a passing I/O error tried again first, raises.
std::optional<struct stat> statOf(const std::string& path, bool followed = true) {
    struct stat info {};
    const int error = Deadline::retried([&] {
        return (followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0 ? 0 : errno;
    });
    if (error == 0) return info;
    if (FolderHandle::answered(error)) return std::nullopt;
    raiseFileError(error, path);
}

// What stands at a path found on disk, as stat gave it while the path was found.
struct Found {
    std::string path;
    struct stat info;
};

bool isFolder(const std::string& path) {
    auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

bool ownerMayWrite(mode_t mode) { return (mode & S_IWUSR) != 0; }

std::optional<Found> resolveFound(std::string_view path);

// The existing file or folder that a caller names, or the error the Windows runtime gives for a
// missing one of that kind.
std::string existingFile(std::string_view path) {
    auto found = resolveFound(path);
    if (!found || !S_ISREG(found->info.st_mode)) raiseRuntime(RuntimeError::FileNotFound, std::string(path));
    return std::move(found->path);
}

std::string existingFolder(std::string_view path) {
    auto found = resolveFound(path);
    if (!found || !S_ISDIR(found->info.st_mode)) raiseRuntime(RuntimeError::PathNotFound, std::string(path));
    return std::move(found->path);
}

void refuseReadOnly(const std::string& target) {
    auto info = statOf(target);
    if (info && S_ISREG(info->st_mode) && !ownerMayWrite(info->st_mode))
        raiseRuntime(RuntimeError::PermissionDenied, target);
}

// The first entry in `folder` (in byte order) whose name equals `name` without regard to case; a
// level inside the path must be a folder to lead anywhere. `folderInfo` is the folder's stat.
std::optional<Found> matchWithoutCase(const std::string& folder, const struct stat& folderInfo, std::string_view name,
                                      bool mustBeFolder) {
    for (const std::string& candidate : FolderListingCache::shared().matchesWithoutCase(folder, folderInfo, name)) {
        std::string path = join(folder, candidate);
        auto info = statOf(path);
        if (!info || (mustBeFolder && !S_ISDIR(info->st_mode))) continue;
        return Found{std::move(path), *info};
    }
    return std::nullopt;
}

// Writes `bytes` to a temporary file in the target's folder and renames it over the target, so a
// reader sees either the old file or the new one, never a part (AtomicFile). The new file gets
// `mode` when given; otherwise it keeps the old file's permission bits, or takes the umask's for a
// new file.
// The save holds the target's lock where it can have it at once (this thread may hold it already),
// and only then removes what dead saves left (FileWriting.h); where another holds it, the save
// goes on without, as it did before such locks.
void replaceAtomically(const std::string& target, std::string_view bytes, std::optional<mode_t> mode,
                       Sync sync = Sync::Durable) {
    const Deadline::Command command;
    for (unsigned attempt = 0;; ++attempt) {
        try {
            // Where no lock can be made, the save itself then says why it fails.
            std::optional<FileLock> lock;
            AtomicFile file(target, sync, mode ? AtomicFile::Bits::Given : AtomicFile::Bits::FromOld,
                            mode.value_or(0), FileLock::takeIfFree(lock, target));
            file.write(bytes);
            file.commit();
            return;
        } catch (const FileError& error) {
            // A share's client answers a write, sync or rename now and then with a passing error: the
            // whole file is written again (the failed one left nothing), as any other step is tried.
            if (!Deadline::mayRetry(error.systemError(), attempt, target)) throw;
        }
    }
}

bool isInside(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    std::string prefix = folder == "/" ? folder : folder + "/";
    return path.starts_with(prefix);
}

// Without force, a read-only entry anywhere inside stops the deletion before anything is removed,
// so the folder is never left half deleted.
std::optional<std::string> firstReadOnlyEntry(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && !ownerMayWrite(info.st_mode)) return folder;
    std::error_code error;
    stdfs::recursive_directory_iterator entries(folder, error);
    for (; !error && entries != stdfs::recursive_directory_iterator(); entries.increment(error)) {
        std::string path = entries->path().string();
        if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        if (!ownerMayWrite(info.st_mode)) return path;
    }
    return std::nullopt;
}

void moveAcrossFileSystems(const std::string& from, const std::string& to, bool folder) {
    if (folder) {
        copyFolder(from, to);
        deleteFolder(from, true);
        return;
    }
    copyFile(from, to, true);
    deleteFile(from, true);
}

// The cause in words, for the errors whose runtime text does not already say it: "Path/File
// access error" alone cannot tell a full disk from a name that is too long. Any other is told in
// the system's words: "No space left on device" covers a full disk and no free inode alike.
std::string causeOf(int error, RuntimeError kind) {
    switch (error) {
    case EFBIG: return "file too large";
    case ENAMETOOLONG: return "name too long";
    case EACCES:
    case EPERM: return kind == RuntimeError::PermissionDenied ? std::string() : "permission denied";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a folder";
    case ENOENT:
    case ENOTDIR:
    case EEXIST:
    case ENOTEMPTY: return {};
    default: return std::strerror(error);
    }
}

// "10 s", "1.5 s": a length of time for a message.
std::string secondsOf(std::chrono::milliseconds length) {
    const long long tenths = (std::max<long long>(length.count(), 0) + 50) / 100;
    // Appended piece by piece: g++ 12 takes a literal joined to a temporary string for an overflow.
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text.append(1, '.').append(1, static_cast<char>('0' + tenths % 10));
    return text.append(" s");
}

}  // namespace

void raiseFileError(int error, std::string_view path) { throw fileError(error, path); }

FileError fileError(int error, std::string_view path) {
    RuntimeError kind = RuntimeError::PathFileAccess;
    switch (error) {
    case ENOENT:
    case ENOTDIR: kind = RuntimeError::PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: kind = RuntimeError::PermissionDenied; break;
    case EEXIST:
    case ENOTEMPTY: kind = RuntimeError::FileAlreadyExists; break;
    default: break;
    }
    std::string detail(path);
    std::string cause = causeOf(error, kind);
    // A passing error that lasted says how long the command tried it again.
    if (const auto tried = Deadline::passingTried(); Deadline::isPassing(error) && tried.count() > 0)
        cause += "; tried again for " + secondsOf(tried);
    if (!cause.empty()) detail += " (" + cause + ")";
    return FileError(kind, detail, error);
}

// A folder given with separators at its end ("/srv/cfg/", as a person may write it in a setting)
// still gives one separator before the name; the root stays the root.
std::string join(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    while (folder.size() > 1 && folder.back() == kSeparator && folder[folder.size() - 2] == kSeparator)
        folder.remove_suffix(1);
    std::string path(folder);
    if (path.back() != kSeparator) path += kSeparator;
    path += name;
    return path;
}

// A separator at the very start is the root ("/x" -> "/"), as "C:\x" gives "C:\" on Windows.
std::string parentFolder(std::string_view path) {
    size_t last = path.find_last_of(kAnySeparator);
    if (last == std::string_view::npos) return {};
    if (last == 0 && path.size() > 1) return std::string(path.substr(0, 1));
    return std::string(path.substr(0, last));
}

std::string fileName(std::string_view path) {
    size_t last = path.find_last_of(kAnySeparator);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string baseName(std::string_view path) {
    std::string name = fileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extension(std::string_view path) {
    std::string name = fileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

namespace {

// A path that is absolute and normal already (no empty, "." or ".." level, no separator at its
// end) is given back as it is, which is what the general way makes of it: the lock and the batch
// ask this of every path they act on, and the general way costs some thousands of instructions.
bool isAbsoluteAndNormal(std::string_view path) {
    if (path.size() < 2 || path.front() != kSeparator || path.back() == kSeparator) return false;
    for (size_t level = 1; level < path.size();) {
        const size_t end = std::min(path.find(kSeparator, level), path.size());
        const std::string_view name = path.substr(level, end - level);
        if (name.empty() || name == "." || name == "..") return false;
        level = end + 1;
    }
    return true;
}

}  // namespace

std::string absolutePath(std::string_view path) {
    if (isAbsoluteAndNormal(path)) return std::string(path);
    std::error_code error;
    stdfs::path full = path.empty() ? stdfs::current_path(error) : stdfs::absolute(stdfs::path(path), error);
    if (error) raiseFileError(error.value(), path);
    std::string normal = full.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == kSeparator) normal.pop_back();
    return normal;
}

std::string nativeSeparators(std::string_view path) {
    std::string native(path);
    for (char& c : native)
        if (c == '\\') c = kSeparator;
    return native;
}

bool isSingleLevelName(std::string_view name) {
    return !name.empty() && name.find_first_of(kAnySeparator) == std::string_view::npos && name != "." &&
           name != ".." && !text::holdsControlCharacter(name);
}

size_t maxNameLength(std::string_view folder) {
    constexpr size_t kUsual = 255;
    std::string existing = folder.empty() ? std::string(".") : std::string(folder);
    while (!isFolder(existing)) {
        std::string parent = parentFolder(existing);
        if (parent.empty() || parent == existing) return kUsual;
        existing = std::move(parent);
    }
    const long limit = ::pathconf(existing.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : kUsual;
}

namespace {

bool isDotLevel(std::string_view level) { return level == "." || level == ".."; }

// Only "/" separates levels in the walk: on Linux a backslash is an ordinary character of a file
// name, and callers turn Windows path texts into native ones before they look anything up.
std::optional<Found> resolveFound(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::string exact(path);
    if (auto info = statOf(exact)) return Found{std::move(exact), *info};
    std::vector<std::string> levels;
    for (std::string& level : text::split(path, "/"))
        if (!level.empty()) levels.push_back(std::move(level));
    std::string current = path.front() == kSeparator ? "/" : "";
    std::optional<struct stat> currentInfo;
    // Nearly always only the last level differs in case, or the file is missing: when the folder
    // that holds it exists as named, every level above it does too, and the walk starts there.
    size_t first = 0;
    if (levels.size() > 1) {
        std::string folder = current;
        for (size_t i = 0; i + 1 < levels.size(); ++i) folder = join(folder, levels[i]);
        if (auto info = statOf(folder); info && S_ISDIR(info->st_mode)) {
            // The path as written did not exist: when it names the folder's entry as it is, that
            // entry is missing under its exact name, and only a match without case can find it.
            const std::string& name = levels.back();
            if (!isDotLevel(name) && join(folder, name) == exact) return matchWithoutCase(folder, *info, name, false);
            current = std::move(folder);
            currentInfo = info;
            first = levels.size() - 1;
        }
    }
    for (size_t i = first; i < levels.size(); ++i) {
        const bool last = i + 1 == levels.size();
        std::string next = join(current, levels[i]);
        auto info = statOf(next);
        if ((info && (last || S_ISDIR(info->st_mode))) || isDotLevel(levels[i])) {
            current = std::move(next);
            currentInfo = info;
            continue;
        }
        if (!currentInfo) currentInfo = statOf(current.empty() ? "." : current);
        auto match = currentInfo ? matchWithoutCase(current, *currentInfo, levels[i], !last) : std::nullopt;
        if (!match) return std::nullopt;
        current = std::move(match->path);
        currentInfo = match->info;
    }
    if (!currentInfo) currentInfo = statOf(current);
    if (!currentInfo) return std::nullopt;
    return Found{std::move(current), *currentInfo};
}

}  // namespace

std::optional<std::string> resolve(std::string_view path) {
    auto found = resolveFound(path);
    if (!found) return std::nullopt;
    return std::move(found->path);
}

bool fileExists(std::string_view path) {
    auto found = resolveFound(path);
    return found && S_ISREG(found->info.st_mode);
}

bool folderExists(std::string_view path) {
    auto found = resolveFound(path);
    return found && S_ISDIR(found->info.st_mode);
}

std::optional<std::string> notAFile(std::string_view path) {
    auto found = resolveFound(path);
    if (!found || S_ISREG(found->info.st_mode)) return std::nullopt;
    return kindOf(found->info.st_mode);
}

void raiseNotAFile(std::string_view path, const std::string& kind) {
    if (kind == "a folder") raiseFileError(EISDIR, path);
    raiseRuntime(RuntimeError::PathFileAccess, std::string(path) + " (is " + kind + ", not a file)");
}

std::string kindOf(unsigned mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a device";
}

bool existsAsNamed(std::string_view path) { return statOf(std::string(path), false).has_value(); }

std::optional<uint64_t> fileSize(std::string_view path) {
    auto found = resolveFound(path);
    if (!found || !S_ISREG(found->info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(found->info.st_size);
}

void createFolder(std::string_view path) {
    if (const int error = makeOwnFolder(AT_FDCWD, std::string(path), 0777)) raiseFileError(error, path);
}

namespace {

// Makes the folder unless one stands there already; `reported` is the path an error names.
void makeFolderUnlessThere(const std::string& folder, std::string_view reported) {
    const int error = makeOwnFolder(AT_FDCWD, folder, 0777);
    if (error == 0) return;
    if (error == EEXIST && isFolder(folder)) return;
    raiseFileError(error, reported);
}

}  // namespace

void ensureFolder(std::string_view path) {
    const std::string target(path);
    if (isFolder(target)) return;
    makeFolderUnlessThere(target, path);
}

void createFolders(std::string_view path) {
    std::string target(path);
    if (target.empty()) raiseRuntime(RuntimeError::PathNotFound);
    size_t end = 0;
    do {
        end = target.find(kSeparator, end + 1);
        std::string level = target.substr(0, end);
        if (isFolder(level)) continue;
        makeFolderUnlessThere(level, path);
    } while (end != std::string::npos);
}

// The copy goes through the same temporary-and-rename path as a save, a piece at a time, so a
// failed copy never leaves a truncated destination; it takes the source's permission bits as
// fs::bitsPassedOn passes them on.
void copyFile(std::string_view source, std::string_view destination, bool overwrite) {
    std::string from = existingFile(source);
    std::string to(destination);
    if (auto target = statOf(to)) {
        if (S_ISDIR(target->st_mode)) raiseRuntime(RuntimeError::PermissionDenied, to);
        if (!overwrite) raiseRuntime(RuntimeError::FileAlreadyExists, to);
    }
    const Descriptor read(openForReading(from));
    struct stat info {};
    if (::fstat(read.get(), &info) != 0) raiseFileError(errno, from);
    std::optional<FileLock> lock;
    AtomicFile file(to, Sync::Durable, AtomicFile::Bits::Given, bitsPassedOn(info, false), FileLock::takeIfFree(lock, to));
    file.copyFrom(read.get(), info.st_size, {}, from);
    file.commit();
}

std::optional<std::string> realPath(std::string_view path) {
    const std::string text(path);
    char* found = ::realpath(text.c_str(), nullptr);
    if (!found) return std::nullopt;
    std::string result(found);
    std::free(found);
    return result;
}

bool isWithin(std::string_view path, std::string_view folder) { return isInside(std::string(path), std::string(folder)); }

std::optional<unsigned> permissionBits(std::string_view path) {
    auto info = statOf(std::string(path));
    if (!info) return std::nullopt;
    return info->st_mode & 07777;
}

// Copying a folder into itself would never end, so that is refused before anything is written.
void copyFolder(std::string_view source, std::string_view destination, const CopySkip& skip) {
    std::string from = existingFolder(source);
    std::string to(destination);
    if (isInside(absolutePath(to), absolutePath(from))) raiseRuntime(RuntimeError::PermissionDenied, to);
    createFolders(to);
    FolderCopy::merge(FolderHandle(from), FolderHandle(to), skip);
}

// A folder never replaces or merges into an existing entry, and a file never replaces a folder,
// whatever POSIX rename would allow.
void rename(std::string_view source, std::string_view destination) {
    auto from = resolve(source);
    if (!from) raiseRuntime(RuntimeError::FileNotFound, std::string(source));
    std::string to(destination);
    bool folder = isFolder(*from);
    if (auto target = statOf(to); target && (folder || S_ISDIR(target->st_mode)))
        raiseRuntime(RuntimeError::FileAlreadyExists, to);
    if (!folder) refuseReadOnly(to);
    const int error = FolderHandle::retriedWhilePassing([&] { return std::rename(from->c_str(), to.c_str()) == 0 ? 0 : errno; });
    if (error == 0) return;
    if (error != EXDEV) raiseFileError(error, to);
    moveAcrossFileSystems(*from, to, folder);
}

void deleteFile(std::string_view path, bool force) {
    std::string found = existingFile(path);
    if (!force) refuseReadOnly(found);
    if (const int error = FolderHandle::retriedWhilePassing([&] { return ::unlink(found.c_str()) == 0 ? 0 : errno; }))
        raiseFileError(error, path);
}

void deleteFolder(std::string_view path, bool force) {
    std::string found = existingFolder(path);
    if (!force)
        if (auto readOnly = firstReadOnlyEntry(found)) raiseRuntime(RuntimeError::PermissionDenied, *readOnly);
    FolderCopy::removeTree(FolderHandle(parentFolder(found)), fileName(found), force);
}

bool deleteEmptyFolder(std::string_view path) { return ::rmdir(std::string(path).c_str()) == 0; }

bool isReadOnly(std::string_view path) {
    auto found = resolveFound(path);
    if (!found) raiseRuntime(RuntimeError::FileNotFound, std::string(path));
    return !ownerMayWrite(found->info.st_mode);
}

std::optional<bool> isReadOnlyFile(std::string_view path) {
    auto found = resolveFound(path);
    if (!found || !S_ISREG(found->info.st_mode)) return std::nullopt;
    return !ownerMayWrite(found->info.st_mode);
}

// Marking read-only takes every write bit away, so that nobody may write the file; clearing it
// gives the owner back the right to write.
void setReadOnly(std::string_view path, bool readOnly) {
    auto found = resolve(path);
    if (!found) raiseRuntime(RuntimeError::FileNotFound, std::string(path));
    mode_t mode = statOf(*found)->st_mode & 07777;
    mode = readOnly ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (::chmod(found->c_str(), mode) != 0) raiseFileError(errno, path);
}

// The probe is a file without a name (O_TMPFILE): it asks for the same rights in the folder as a
// named file, and a process killed while probing leaves nothing behind in a folder it only looked
// at. Where the file system cannot make such a file, the kernel is asked whether this process may
// make entries in the folder (a read-only file system included); no named file is ever made. Only
// the answers that mean "may not" are a no: any other failure (an I/O error, say) is raised, never
// taken for a folder that cannot be written.
bool canCreateFileIn(std::string_view folder) {
    const std::string folderPath(folder);
    const auto refused = [](int error) {
        return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
    };
    if (const int error = FaultPoint::at(Step::Probe, folderPath)) {
        if (refused(error)) return false;
        raiseFileError(error, folderPath);
    }
    const int unnamed = ::open(folderPath.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return true;
    }
    if (refused(errno)) return false;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) raiseFileError(errno, folderPath);
    if (::faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    if (refused(errno)) return false;
    raiseFileError(errno, folderPath);
}

namespace {

// A reading that finds bytes its caller cannot use reads the file again for this long of the
// command's budget at most, a short pause between two readings, while the file is seen changing.
constexpr auto kRereadFor = std::chrono::milliseconds(1000);
constexpr auto kRereadPause = std::chrono::milliseconds(20);

// The file at `path` exactly as named, opened for reading when it is a regular file; -1 otherwise.
// A FIFO must not hold the caller up until someone writes to it, so nothing blocks on opening.
int openRegularFile(const std::string& path, struct stat& info) {
    int fd = -1;
    Deadline::retried([&] {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        return fd >= 0 ? 0 : errno;
    });
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The regular file at `path` opened for reading, and what fstat said of it: a file named exactly
// is opened at once; anything else (another letter case, no file, a folder) is found, or refused,
// as every operation on an existing file is.
int openFound(std::string_view path, struct stat& info) {
    const std::string named(path);
    FaultPoint::raiseAt(Step::ReadOpen, named);
    if (const int fd = openRegularFile(named, info); fd >= 0) return fd;
    const std::string found = existingFile(path);
    const int fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) raiseFileError(errno, path);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        raiseRuntime(RuntimeError::FileNotFound, named);
    }
    return fd;
}

// The read grows the text only while it stays within the bound; the bound's error names the size.
// The text is sized by the file's length, one byte more, so that a read that comes back short shows
// the end without another call; a file that grows meanwhile fills that byte and is still read whole.
std::string readAndClose(int fd, std::string_view path, const struct stat& info) {
    const Descriptor closed(fd);
    return readOpened(fd, info, path);
}

// A file read whole, with what fstat said of it once it was open.
struct Reading {
    std::string bytes;
    struct stat info;
};

// A share's client may fail an open or a read now and then with an I/O error while another client
// changes the folder: the file is read again, as a failed look is, and one that lasts is told.
Reading readOnce(std::string_view path) {
    Reading reading{};
    std::optional<FileError> failed;
    const int error = Deadline::retried([&] {
        try {
            const int fd = openFound(path, reading.info);
            reading.bytes = readAndClose(fd, path, reading.info);
            return 0;
        } catch (const FileError& error) {
            if (error.systemError() != EIO) throw;
            failed.emplace(error);
            return EIO;
        }
    });
    if (error != 0 && failed) throw *failed;
    return reading;
}

bool sameTime(const struct timespec& one, const struct timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

bool sameTime(const struct statx_timestamp& one, const struct timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == static_cast<uint32_t>(other.tv_nsec);
}

// Whether the file has another size or other times than `seen`. A share's client may still hold
// the size and times of a file that another client replaced, and hand out the new bytes under the
// old size: asking for them afresh (AT_STATX_FORCE_SYNC) has it ask the server, so that the next
// opening sees the file as it is. A name that cannot be looked at tells nothing either way.
bool movedSince(std::string_view path, const struct stat& seen) {
    struct statx now {};
    if (::statx(AT_FDCWD, std::string(path).c_str(), AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME | STATX_CTIME, &now) != 0)
        return false;
    return static_cast<off_t>(now.stx_size) != seen.st_size || !sameTime(now.stx_mtime, seen.st_mtim) ||
           !sameTime(now.stx_ctime, seen.st_ctim);
}

bool sameFile(const Reading& one, const Reading& other) {
    return one.bytes == other.bytes && one.info.st_size == other.info.st_size &&
           sameTime(one.info.st_mtim, other.info.st_mtim) && sameTime(one.info.st_ctim, other.info.st_ctim);
}

}  // namespace

void raiseOverReadBound(std::string_view path, uint64_t size) {
    throw FileError(RuntimeError::PathFileAccess,
                    std::string(path) + " is " + std::to_string(size) + " bytes, larger than the " +
                        std::to_string(kLargestReadWhole >> 20) + " MiB this program reads of a list, data or style "
                        "file: it was not read",
                    EFBIG);
}

std::string readOpened(int fd, const struct stat& info, std::string_view path) {
    const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > kLargestReadWhole) raiseOverReadBound(path, size);
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kLargestReadWhole) raiseOverReadBound(path, used);
            bytes.resize(std::min<size_t>(bytes.size() * 2, kLargestReadWhole + 1));
        }
        const size_t wanted = bytes.size() - used;
        int error = FaultPoint::at(Step::ReadRead, std::string(path));
        const ssize_t got = error == 0 ? ::read(fd, bytes.data() + used, wanted) : -1;
        if (got < 0 && error == 0) error = errno;
        if (error == EINTR) continue;
        if (got < 0) raiseFileError(error, path);
        used += static_cast<size_t>(got);
        // A regular file gives less than asked for only at its end.
        if (static_cast<size_t>(got) < wanted) break;
    }
    bytes.resize(used);
    return bytes;
}

int openForReading(std::string_view path) {
    struct stat info {};
    return openFound(path, info);
}

std::string readFile(std::string_view path) { return readOnce(path).bytes; }

// The reading is the same as readFile's: only bytes that cannot be used cost another look. A file
// seen changing once is read until its bytes can be used or the time is up, since a share's client
// may hand out a torn view of a replaced file more than once; one that reads the same again, size
// and times too, is as it is.
bool readUsable(std::string_view path, const std::function<bool(std::string_view)>& use) {
    const Deadline::Command command;
    Reading last = readOnce(path);
    if (use(last.bytes)) return true;
    const auto until = Deadline::left() - kRereadFor;
    bool changing = false;
    for (;;) {
        changing = movedSince(path, last.info) || changing;
        Reading again = readOnce(path);
        if (use(again.bytes)) return true;
        changing = changing || !sameFile(again, last);
        if (!changing || Deadline::left() <= until || !Deadline::pause(kRereadPause, std::string(path))) return false;
        last = std::move(again);
    }
}

void writeFileAtomic(std::string_view path, std::string_view bytes, Sync sync) {
    replaceAtomically(std::string(path), bytes, std::nullopt, sync);
}

bool writeNewFile(std::string_view path, std::string_view bytes) {
    const std::string target(path);
    if (existsAsNamed(target)) return false;
    AtomicFile file(target, Sync::Durable, AtomicFile::Bits::Fresh);
    file.write(bytes);
    return file.commitIfFree();
}

void appendFile(std::string_view path, std::string_view bytes) {
    std::string target(path);
    refuseReadOnly(target);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) raiseFileError(errno, path);
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) raiseFileError(error, path);
}

namespace {
thread_local std::vector<std::string> warnings;
}  // namespace

void warn(std::string sentence) {
    constexpr size_t kKept = 100;
    if (warnings.size() < kKept && std::find(warnings.begin(), warnings.end(), sentence) == warnings.end())
        warnings.push_back(std::move(sentence));
}

std::vector<std::string> takeWarnings() { return std::exchange(warnings, {}); }

}  // namespace kestrium::fs
