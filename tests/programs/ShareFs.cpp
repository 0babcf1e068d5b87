// A FUSE file system of the tests' own that stands in for a share: a pass-through to a backing
// folder, built on libfuse's high-level path interface as the usual user-space shares are.
//
//   test-share-fs [OPTIONS] BACKING-FOLDER MOUNT-POINT
//
//   (none)             a rename over a file that some process holds open through this mount is
//                      carried out as libfuse's path layer carries it out without hard_remove: the
//                      open target is first moved aside as ".fuse_hiddenN" (removed when its last
//                      descriptor goes), then the new file takes the name; so is the removal of an
//                      open file
//   --end-after-hide   the process ends (no unmount, nothing answered) at the rename that follows
//                      a target's move aside, between the two
//   --end-at-rename K  the process ends just before it carries out its K-th rename (moves aside
//                      counted), so that a test can end it at each rename in turn
//   --busy             mounted with hard_remove (nothing moved aside), and a rename over, or a
//                      removal of, a file that some process holds open through this mount is
//                      refused with EBUSY, as an SMB server refuses it
//   --name-max N       names are at most N bytes: statfs (and so pathconf(_PC_NAME_MAX)) says N,
//                      and a longer name is refused with ENAMETOOLONG, looked up or made
//   --drop-excl        a create is carried out as "overwrite if it exists", whatever its flags, as
//                      an SMB client library carries it (O_EXCL dropped); a create that asked for
//                      O_EXCL is held a moment first, so that two mounts, whose kernels each looked
//                      the name up and found nothing, race for it for real (mkdir stays exclusive)
//   --two-step-rename  a rename over an existing name is carried out as an SMB client library
//                      carries it: the target removed, then the rename (a rename that may not
//                      replace is passed on as it is)
//   --end-after-removal K  with --two-step-rename, the process ends between the two steps of the
//                      K-th rename carried out so, the target removed and the source not renamed
//   --archive-bits     every regular file shows its owner's execute bit too, as a server that maps
//                      an archive attribute onto it shows a file written through it
//   --no-chmod         the file system keeps no permission bits, as a desktop's SMB mount keeps
//                      none: every chmod is answered with EOPNOTSUPP, and every file or folder made
//                      through the mount has the bits the file system gives each new one (0644 for
//                      a file, 0755 for a folder), whatever its maker asked for
//   --io-error PATH N  the first N looks at PATH (the path inside the mount, "/iso/ProjectList.xml"):
//                      its attributes, an open of it as a file or a folder, a listing of it, are
//                      answered with EIO, as a share's client answers now and then while another
//                      client changes the folder; N of 0: every look, an error that lasts
//   --stale-handle     the looks that --io-error fails are answered with ESTALE instead, as a
//                      client answers for a handle of a name that another client made anew
//   --invalid-argument the looks that --io-error fails are answered with EINVAL instead, as a
//                      desktop's SMB client answers a look at a file that another process of the
//                      same mount writes or removes at that moment
//   --io-error-at PATH K  only the K-th look at PATH is answered so, the looks before and after it
//                      as ever, so that a test can meet each step that looks at it in turn
//   --io-error-open PATH N  the same for the openings of PATH as a file alone (its attributes and
//                      listings answer as ever)
//   --io-error-after-change PREFIX K  the K-th change of a path inside the mount that begins
//                      with PREFIX (a folder or file made, a rename from or over it, a removal) is
//                      carried out, then answered with EIO, as a share's client answers one whose
//                      answer it lost while another client changed the folder
//   --remembers PATH   once PATH's attributes were shown, they are shown again while PATH is
//                      missing (an opening of it says ENOENT), as a client that keeps a name's
//                      attributes some seconds (sshfs) shows a file that another client is replacing
//                      between the two steps of its rename (the old file moved aside, the new one
//                      not yet in its place)
//   --stale-size       after a process renames a file over a name, the first other process that
//                      opens that name for reading is shown the new file as a client that still
//                      holds the replaced file's size shows it: asked through that open file (as
//                      the kernel asks before a read past the size it knows), the size is the
//                      replaced file's, and reads through it give the new bytes cut, or padded with
//                      zeros, to that size; the name itself, and every later opening, show the file
//                      as it is
//
// An ended process leaves its mount answering ENOTCONN until it is unmounted (lazily) and mounted
// again. The file system runs in the foreground, a thread per request, until it is unmounted.
// It leaves locks to the kernel, which keeps them for each mount apart: two mounts of one
// backing folder are two clients whose locks do not meet, as on a share that carries no locks.
// Nothing is cached by the kernel (entries and attributes are asked for each time), so that
// each mount sees at once what the other did. A file made through the mount is its caller's.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

int backing = -1;  // the backing folder, every call's starting point
bool endAfterHide = false;
long endAtRename = 0;  // 0: never
bool busy = false;
size_t nameMax = 0;  // 0: the backing folder's
bool dropExcl = false;
bool twoStepRename = false;
long endAfterRemoval = 0;  // 0: never
bool archiveBits = false;
bool noChmod = false;
std::string ioErrorPath;  // "": none
long ioErrors = 0;        // 0: every look
bool ioErrorOpenOnly = false;  // --io-error-open: only the openings of the path as a file fail
bool ioErrorOnce = false;      // --io-error-at: only the look numbered ioErrors fails
int lookError = EIO;           // what those looks are answered with (--stale-handle: ESTALE)
std::string rememberedPath;     // "": none (--remembers)
std::optional<struct stat> remembered;  // its attributes as last shown
std::string changeErrorPrefix;  // "": none (--io-error-after-change)
long changeErrorAt = 0;         // the change answered with EIO, counted from 1
bool staleSize = false;

std::mutex mutex;
long renames = 0;
long twoStepRenames = 0;
// The backing file of each descriptor open through this mount, and the process that opened it.
struct Opened {
    std::pair<dev_t, ino_t> file;
    pid_t process = 0;
};
std::map<int, Opened> opened;
// With --stale-size: the size of the file a rename replaced, by the name, and who renamed it; and
// the size shown through each descriptor opened on such a name.
struct Replaced {
    off_t size = 0;
    pid_t renamer = 0;
};
std::map<std::string, Replaced> replaced;
std::map<int, off_t> staleHandles;

constexpr const char* kHiddenPrefix = ".fuse_hidden";

// The path below the backing folder ("/a/b" is "a/b", "/" is ".").
const char* relative(const char* path) { return path[1] == '\0' ? "." : path + 1; }

std::string lastName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool tooLong(const char* path) { return nameMax > 0 && lastName(path).size() > nameMax; }

int result(int status) { return status == 0 ? 0 : -errno; }

// Gives a file just made the caller's user and group, as a local disk would; with --no-chmod,
// the bits every new file or folder takes there (`made`: not a file that stood already).
void giveToCaller(const char* path, bool made = true) {
    struct stat info {};
    if (noChmod && made && ::fstatat(backing, relative(path), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISLNK(info.st_mode))
        ::fchmodat(backing, relative(path), S_ISDIR(info.st_mode) ? 0755 : 0644, 0);
    const fuse_context* caller = fuse_get_context();
    if (::fchownat(backing, relative(path), caller->uid, caller->gid, AT_SYMLINK_NOFOLLOW) != 0) {
        // The file stays the file system's own, as on a share that maps every file to one user.
    }
}

// The processes that hold the file at `path` open through this mount.
std::vector<pid_t> holdersOf(const char* path) {
    std::vector<pid_t> holders;
    struct stat info {};
    if (::fstatat(backing, relative(path), &info, AT_SYMLINK_NOFOLLOW) != 0) return holders;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [fd, each] : opened)
        if (each.file == std::pair(info.st_dev, info.st_ino)) holders.push_back(each.process);
    return holders;
}

bool heldOpen(const char* path) { return !holdersOf(path).empty(); }

void noteOpen(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return;
    const std::lock_guard<std::mutex> lock(mutex);
    opened[fd] = {{info.st_dev, info.st_ino}, fuse_get_context()->pid};
}

void noteClosed(int fd) {
    const std::lock_guard<std::mutex> lock(mutex);
    opened.erase(fd);
    staleHandles.erase(fd);
}

// Whether this look at `path` is answered with EIO (--io-error).
bool failsLook(const char* path, bool opening = false) {
    if (ioErrorPath.empty() || !path || ioErrorPath != path || (ioErrorOpenOnly && !opening)) return false;
    static long failed = 0;
    static long looks = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    if (ioErrorOnce) return ++looks == ioErrors;
    if (ioErrors != 0 && failed == ioErrors) return false;
    ++failed;
    return true;
}

// Whether this change of `path` (or of `other`, a rename's other name), carried out, is answered with
// EIO (--io-error-after-change).
bool failsAfterChange(const char* path, const char* other = nullptr) {
    const auto matches = [](const char* name) { return name && std::string_view(name).starts_with(changeErrorPrefix); };
    if (changeErrorPrefix.empty() || !(matches(path) || matches(other))) return false;
    static long changes = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    if (++changes != changeErrorAt) return false;
    // Which, for a test that finds more than the one change failed.
    std::fprintf(stderr, "test-share-fs: answering EIO after the change of %s%s%s\n", path, other ? " to " : "", other ? other : "");
    return true;
}

// A change's answer: EIO where it is to fail after it was carried out.
int answered(int status, const char* path, const char* other = nullptr) {
    return status == 0 && failsAfterChange(path, other) ? -EIO : status;
}

[[noreturn]] void end(const std::string& why) {
    std::fprintf(stderr, "test-share-fs: ended %s\n", why.c_str());
    std::fflush(stderr);
    ::_exit(3);
}

// ---- The calls ----

void* initialise(fuse_conn_info*, fuse_config* config) {
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = busy ? 1 : 0;
    config->use_ino = 0;
    return nullptr;
}

// The size shown through the descriptor, when it was opened on a replaced name (--stale-size).
std::optional<off_t> staleSizeOf(int fd) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = staleHandles.find(fd);
    if (found == staleHandles.end()) return std::nullopt;
    return found->second;
}

int getAttributes(const char* path, struct stat* info, fuse_file_info* fi) {
    if (tooLong(path)) return -ENAMETOOLONG;
    if (failsLook(path)) return -lookError;
    int status = fi ? result(::fstat(static_cast<int>(fi->fh), info))
                    : result(::fstatat(backing, relative(path), info, AT_SYMLINK_NOFOLLOW));
    if (!fi && path && rememberedPath == path) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (status == 0) remembered = *info;
        else if (status == -ENOENT && remembered) {
            *info = *remembered;
            status = 0;
        }
    }
    if (status == 0 && archiveBits && S_ISREG(info->st_mode)) info->st_mode |= S_IXUSR;
    if (status == 0 && fi)
        if (const auto stale = staleSizeOf(static_cast<int>(fi->fh))) info->st_size = *stale;
    return status;
}

int readLink(const char* path, char* target, size_t size) {
    const ssize_t length = ::readlinkat(backing, relative(path), target, size - 1);
    if (length < 0) return -errno;
    target[length] = '\0';
    return 0;
}

int makeNode(const char* path, mode_t mode, dev_t device) {
    if (tooLong(path)) return -ENAMETOOLONG;
    if (::mknodat(backing, relative(path), mode, device) != 0) return -errno;
    giveToCaller(path);
    return 0;
}

int makeFolder(const char* path, mode_t mode) {
    if (tooLong(path)) return -ENAMETOOLONG;
    if (::mkdirat(backing, relative(path), mode) != 0) return -errno;
    giveToCaller(path);
    return answered(0, path);
}

int removeFile(const char* path) {
    if (busy && heldOpen(path)) return -EBUSY;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        replaced.erase(path);
    }
    return answered(result(::unlinkat(backing, relative(path), 0)), path);
}

int removeFolder(const char* path) { return answered(result(::unlinkat(backing, relative(path), AT_REMOVEDIR)), path); }

int makeLink(const char* target, const char* path) {
    if (tooLong(path)) return -ENAMETOOLONG;
    if (::symlinkat(target, backing, relative(path)) != 0) return -errno;
    giveToCaller(path);
    return 0;
}

// libfuse's path layer moves an open target aside by a rename of its own to a ".fuse_hidden" name
// and then, on the same thread, renames the source over the name it freed.
int renameEntry(const char* from, const char* to, unsigned int flags) {
    thread_local std::string movedAside;
    const bool hiding = lastName(to).starts_with(kHiddenPrefix);
    long number = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        number = ++renames;
    }
    if (number == endAtRename) end("at rename " + std::to_string(number) + ", " + from + " to " + to);
    if (endAfterHide && !hiding && movedAside == to)
        end("between moving " + std::string(to) + " aside and renaming " + from + " over it");
    movedAside = hiding ? from : "";
    if (hiding) {
        // Who held it, for a test that finds a file moved aside where none should be.
        std::string holders;
        for (const pid_t holder : holdersOf(from)) holders += " " + std::to_string(holder);
        std::fprintf(stderr, "test-share-fs: moving %s aside for process %d, held open by process%s\n", from,
                     static_cast<int>(fuse_get_context()->pid), holders.c_str());
    }
    if (tooLong(to)) return -ENAMETOOLONG;
    if (busy && heldOpen(to)) return -EBUSY;
    // The file whose name gets another file (--stale-size): the target, or the file moved aside.
    struct stat gone {};
    const bool replacing = staleSize && ::fstatat(backing, relative(hiding ? from : to), &gone, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(gone.st_mode);
    struct stat target {};
    if (twoStepRename && flags == 0 && ::fstatat(backing, relative(to), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        // Tried first without replacing; on "exists", the target goes and the rename is tried again.
        if (::unlinkat(backing, relative(to), S_ISDIR(target.st_mode) ? AT_REMOVEDIR : 0) != 0) return -errno;
        long number = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            number = ++twoStepRenames;
        }
        if (number == endAfterRemoval)
            end("between removing " + std::string(to) + " and renaming " + from + " over it");
    }
    if (::renameat2(backing, relative(from), backing, relative(to), flags) != 0) return -errno;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!hiding) replaced.erase(from);
        if (replacing) replaced[hiding ? from : to] = {gone.st_size, fuse_get_context()->pid};
    }
    return hiding ? 0 : answered(0, from, to);
}

int hardLink(const char* from, const char* to) {
    if (tooLong(to)) return -ENAMETOOLONG;
    return result(::linkat(backing, relative(from), backing, relative(to), 0));
}

int changeMode(const char* path, mode_t mode, fuse_file_info* fi) {
    if (noChmod) return -EOPNOTSUPP;
    if (fi) return result(::fchmod(static_cast<int>(fi->fh), mode));
    return result(::fchmodat(backing, relative(path), mode, 0));
}

int changeOwner(const char* path, uid_t user, gid_t group, fuse_file_info* fi) {
    if (fi) return result(::fchown(static_cast<int>(fi->fh), user, group));
    return result(::fchownat(backing, relative(path), user, group, AT_SYMLINK_NOFOLLOW));
}

int truncateFile(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return result(::ftruncate(static_cast<int>(fi->fh), size));
    const int fd = ::openat(backing, relative(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int status = result(::ftruncate(fd, size));
    ::close(fd);
    return status;
}

int setTimes(const char* path, const struct timespec times[2], fuse_file_info* fi) {
    if (fi) return result(::futimens(static_cast<int>(fi->fh), times));
    return result(::utimensat(backing, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int openFile(const char* path, fuse_file_info* fi) {
    if (failsLook(path, true)) return -lookError;
    const int fd = ::openat(backing, relative(path), (fi->flags & ~(O_CREAT | O_EXCL | O_NOCTTY)) | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    noteOpen(fd);
    if (staleSize && (fi->flags & O_ACCMODE) == O_RDONLY) {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = replaced.find(path);
        if (found != replaced.end() && found->second.renamer != fuse_get_context()->pid) {
            staleHandles[fd] = found->second.size;
            replaced.erase(found);
        }
    }
    return 0;
}

int createFile(const char* path, mode_t mode, fuse_file_info* fi) {
    if (tooLong(path)) return -ENAMETOOLONG;
    int flags = fi->flags;
    if (dropExcl && (flags & O_EXCL)) {
        ::usleep(20000);
        flags &= ~O_EXCL;
    }
    struct stat standing {};
    const bool stood = ::fstatat(backing, relative(path), &standing, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = ::openat(backing, relative(path), flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    giveToCaller(path, !stood);
    if (failsAfterChange(path)) {
        ::close(fd);
        return -EIO;
    }
    fi->fh = static_cast<uint64_t>(fd);
    noteOpen(fd);
    return 0;
}

int readFile(const char*, char* bytes, size_t size, off_t offset, fuse_file_info* fi) {
    const auto stale = staleSizeOf(static_cast<int>(fi->fh));
    if (stale) size = offset < *stale ? std::min(size, static_cast<size_t>(*stale - offset)) : 0;
    ssize_t got = ::pread(static_cast<int>(fi->fh), bytes, size, offset);
    if (got < 0) return -errno;
    if (stale) {
        std::memset(bytes + got, 0, size - static_cast<size_t>(got));
        got = static_cast<ssize_t>(size);
    }
    return static_cast<int>(got);
}

int writeFile(const char*, const char* bytes, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t written = ::pwrite(static_cast<int>(fi->fh), bytes, size, offset);
    return written < 0 ? -errno : static_cast<int>(written);
}

int fileSystemStatus(const char*, struct statvfs* info) {
    if (::fstatvfs(backing, info) != 0) return -errno;
    if (nameMax > 0) info->f_namemax = nameMax;
    return 0;
}

int releaseFile(const char*, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    noteClosed(fd);
    ::close(fd);
    return 0;
}

int syncFile(const char*, int dataOnly, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    return result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int openFolder(const char* path, fuse_file_info* fi) {
    if (failsLook(path)) return -lookError;
    const int fd = ::openat(backing, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

// The whole listing at once (offsets of 0): libfuse hands it out in pieces.
int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    if (failsLook(path)) return -lookError;
    const int fd = ::openat(static_cast<int>(fi->fh), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!folder) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return -error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    return -error;
}

int releaseFolder(const char*, fuse_file_info* fi) { return result(::close(static_cast<int>(fi->fh))); }

int syncFolder(const char*, int, fuse_file_info* fi) { return result(::fsync(static_cast<int>(fi->fh))); }

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--end-after-hide] [--end-at-rename K] [--busy] [--name-max N] [--drop-excl] "
                 "[--two-step-rename [--end-after-removal K]] [--archive-bits] [--no-chmod] [--io-error PATH N] "
                 "[--io-error-at PATH K] [--io-error-open PATH N] [--stale-handle] [--invalid-argument] "
                 "[--io-error-after-change PREFIX K] "
                 "[--remembers PATH] [--stale-size] "
                 "BACKING-FOLDER MOUNT-POINT\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool valued = argument == "--end-at-rename" || argument == "--name-max" || argument == "--end-after-removal" ||
                            argument == "--remembers";
        const bool pair = argument == "--io-error" || argument == "--io-error-open" || argument == "--io-error-at" ||
                          argument == "--io-error-after-change";
        if ((valued && i + 1 == argc) || (pair && i + 2 >= argc)) return usage(argv[0]);
        if (argument == "--end-after-hide") endAfterHide = true;
        else if (argument == "--busy") busy = true;
        else if (argument == "--end-at-rename") endAtRename = std::atol(argv[++i]);
        else if (argument == "--name-max") nameMax = static_cast<size_t>(std::atol(argv[++i]));
        else if (argument == "--drop-excl") dropExcl = true;
        else if (argument == "--two-step-rename") twoStepRename = true;
        else if (argument == "--end-after-removal") endAfterRemoval = std::atol(argv[++i]);
        else if (argument == "--archive-bits") archiveBits = true;
        else if (argument == "--no-chmod") noChmod = true;
        else if (argument == "--io-error" || argument == "--io-error-open" || argument == "--io-error-at") {
            ioErrorOpenOnly = argument == "--io-error-open";
            ioErrorOnce = argument == "--io-error-at";
            ioErrorPath = argv[++i];
            ioErrors = std::atol(argv[++i]);
        }
        else if (argument == "--io-error-after-change") {
            changeErrorPrefix = argv[++i];
            changeErrorAt = std::atol(argv[++i]);
        }
        else if (argument == "--stale-size") staleSize = true;
        else if (argument == "--stale-handle") lookError = ESTALE;
        else if (argument == "--invalid-argument") lookError = EINVAL;
        else if (argument == "--remembers") rememberedPath = argv[++i];
        else if (argument.starts_with("--")) return usage(argv[0]);
        else paths.push_back(argument);
    }
    if (paths.size() != 2) return usage(argv[0]);
    backing = ::open(paths[0].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        std::fprintf(stderr, "%s: %s\n", paths[0].c_str(), std::strerror(errno));
        return 1;
    }

    // The lock calls are left out, so that the kernel keeps each mount's locks itself.
    fuse_operations operations {};
    operations.getattr = getAttributes;
    operations.readlink = readLink;
    operations.mknod = makeNode;
    operations.mkdir = makeFolder;
    operations.unlink = removeFile;
    operations.rmdir = removeFolder;
    operations.symlink = makeLink;
    operations.rename = renameEntry;
    operations.link = hardLink;
    operations.chmod = changeMode;
    operations.chown = changeOwner;
    operations.truncate = truncateFile;
    operations.open = openFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.statfs = fileSystemStatus;
    operations.release = releaseFile;
    operations.fsync = syncFile;
    operations.opendir = openFolder;
    operations.readdir = readFolder;
    operations.releasedir = releaseFolder;
    operations.fsyncdir = syncFolder;
    operations.init = initialise;
    operations.create = createFile;
    operations.utimens = setTimes;

    // Everyone may use the mount (the tests run commands as other users too), and the kernel
    // checks permissions from the backing files' bits.
    char program[] = "test-share-fs";
    char option[] = "-o";
    char options[] = "allow_other,default_permissions,fsname=share-fs,subtype=share-fs";
    char* words[] = {program, option, options};
    fuse_args args = FUSE_ARGS_INIT(3, words);
    fuse* fileSystem = fuse_new(&args, &operations, sizeof operations, nullptr);
    int status = 1;
    if (fileSystem && fuse_set_signal_handlers(fuse_get_session(fileSystem)) == 0) {
        if (fuse_mount(fileSystem, paths[1].c_str()) == 0) {
            status = fuse_loop_mt(fileSystem, 0) == 0 ? 0 : 1;
            fuse_unmount(fileSystem);
        }
        fuse_remove_signal_handlers(fuse_get_session(fileSystem));
    }
    if (fileSystem) fuse_destroy(fileSystem);
    fuse_opt_free_args(&args);
    ::close(backing);
    return status;
}
