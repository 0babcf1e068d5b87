// A FUSE file system of the tests' own: a pass-through to a backing folder that hands out a new
// inode number at every lookup of a file the kernel does not hold, as a FUSE file system without
// numbers of its own does after a cache drop. Right after each lookup it tells the kernel to forget
// the name, so a file that no one holds (open, or by any descriptor, or as a folder on the way to
// one) leaves the kernel's cache at once, and the next lookup of its name gives it another number.
// A file someone holds stays in the kernel's cache and keeps its number, as on any FUSE file
// system, so that a descriptor compared with its name looked up just then is still the same file;
// anything that compares numbers taken at two moments finds another file.
//
//   test-changing-inode-fs [--refuse-folder-sync] [--keep-inodes] [--name-max N] BACKING-FOLDER MOUNT-POINT
//
//   --refuse-folder-sync  a folder's fsync answers EINVAL, as fsync(2) allows and some FUSE and
//                         network file systems answer
//   --keep-inodes         a file keeps one number for as long as the mount lives (a plain
//                         pass-through), so that the folder-sync answer can be tried on its own
//   --name-max N          names of up to N bytes, as a file system with a smaller limit than the
//                         backing one (an encrypted or mapped folder): its status says N, and a
//                         longer name is refused with ENAMETOOLONG
//
// It runs in the foreground until the mount point is unmounted, one request at a time. Each node
// holds an O_PATH descriptor of its backing file, and every call acts through it, so a rename or
// removal never leaves a node pointing at another name. Locks are left to the kernel, which keeps
// them itself for a file system that does not.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Node {
    int fd = -1;           // O_PATH, to the backing file or folder
    uint64_t lookups = 0;  // the kernel's references, which forget() gives back
    int opens = 0;         // open files and listings
    dev_t device = 0;      // the backing file
    ino_t inode = 0;
};

struct Listing {
    DIR* dir = nullptr;
    off_t offset = 0;
    struct dirent* entry = nullptr;
};

using BackingFile = std::pair<dev_t, ino_t>;

bool refuseFolderSync = false;
bool keepInodes = false;
size_t nameMax = 0;  // 0: the backing folder's
std::map<fuse_ino_t, std::unique_ptr<Node>> nodes;
// The node of each backing file the kernel still holds.
std::map<BackingFile, fuse_ino_t> held;
// With --keep-inodes, the number each backing file was given first.
std::map<BackingFile, fuse_ino_t> given;
fuse_ino_t nextNumber = FUSE_ROOT_ID + 1;

Node& node(fuse_ino_t ino) { return *nodes.at(ino); }

// The names the kernel is told to forget, by a thread of their own: the kernel takes the folder's
// lock for that, which a call in that folder may hold while it waits for this process's answer.
// A file that nothing holds then goes from the kernel's cache, which forgets its number.
class Forgetting {
public:
    void start(fuse_session* session) {
        session_ = session;
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void name(fuse_ino_t parent, const char* name) {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            names_.emplace_back(parent, name);
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !names_.empty(); });
            if (stopping_) return;
            const auto [parent, name] = std::move(names_.front());
            names_.pop_front();
            lock.unlock();
            fuse_lowlevel_notify_inval_entry(session_, parent, name.c_str(), name.size());
            lock.lock();
        }
    }

    fuse_session* session_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<fuse_ino_t, std::string>> names_;
    bool stopping_ = false;
};
Forgetting forgetting;

// Whether `name` is longer than --name-max lets a name be; the call then answers ENAMETOOLONG.
bool refusedName(fuse_req_t req, const char* name) {
    if (nameMax == 0 || std::strlen(name) <= nameMax) return false;
    fuse_reply_err(req, ENAMETOOLONG);
    return true;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A node the kernel has forgotten and no one holds open goes, and its number with it.
void dropIfUnused(fuse_ino_t ino) {
    auto found = nodes.find(ino);
    if (ino == FUSE_ROOT_ID || found == nodes.end() || found->second->lookups > 0 || found->second->opens > 0) return;
    held.erase({found->second->device, found->second->inode});
    ::close(found->second->fd);
    nodes.erase(found);
}

int attributesOf(fuse_ino_t ino, struct stat& info) {
    if (::fstatat(node(ino).fd, "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return errno;
    info.st_ino = ino;
    return 0;
}

// The node for `name` in `parent`, counted as one more lookup: the node of the same backing file
// while the kernel still holds it, else a new node with a new number (with --keep-inodes, the
// number the file was given first).
int lookUp(fuse_ino_t parent, const char* name, fuse_entry_param& entry) {
    std::memset(&entry, 0, sizeof entry);
    struct stat info {};
    if (::fstatat(node(parent).fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const BackingFile file{info.st_dev, info.st_ino};
    fuse_ino_t number = 0;
    if (auto found = held.find(file); found != held.end()) number = found->second;
    if (number == 0) {
        const int fd = ::openat(node(parent).fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return errno;
        auto made = std::make_unique<Node>();
        made->fd = fd;
        made->device = info.st_dev;
        made->inode = info.st_ino;
        number = keepInodes && given.contains(file) ? given.at(file) : nextNumber++;
        if (keepInodes) given[file] = number;
        nodes[number] = std::move(made);
        held[file] = number;
    }
    ++node(number).lookups;
    entry.ino = number;
    entry.generation = 1;
    entry.attr_timeout = 0;
    entry.entry_timeout = 0;
    if (const int error = attributesOf(number, entry.attr)) return error;
    return 0;
}

void replyEntry(fuse_req_t req, fuse_ino_t parent, const char* name) {
    fuse_entry_param entry;
    if (const int error = lookUp(parent, name, entry)) {
        fuse_reply_err(req, error);
        return;
    }
    fuse_reply_entry(req, &entry);
    forgetting.name(parent, name);
}

void replyStatus(fuse_req_t req, int result) { fuse_reply_err(req, result == 0 ? 0 : errno); }

// ---- The calls ----

void doLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    if (!refusedName(req, name)) replyEntry(req, parent, name);
}

void doForget(fuse_req_t, fuse_ino_t ino, uint64_t lookups) {
    if (auto found = nodes.find(ino); found != nodes.end()) {
        found->second->lookups -= std::min(lookups, found->second->lookups);
        dropIfUnused(ino);
    }
}

void forgetOne(fuse_req_t req, fuse_ino_t ino, uint64_t lookups) {
    doForget(req, ino, lookups);
    fuse_reply_none(req);
}

void forgetMany(fuse_req_t req, size_t count, fuse_forget_data* forgets) {
    for (size_t i = 0; i < count; ++i) doForget(req, forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

void getAttributes(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    struct stat info {};
    if (const int error = attributesOf(ino, info)) {
        fuse_reply_err(req, error);
        return;
    }
    fuse_reply_attr(req, &info, 0);
}

void setAttributes(fuse_req_t req, fuse_ino_t ino, struct stat* attributes, int toSet, fuse_file_info* fi) {
    const Node& n = node(ino);
    const std::string path = procPath(n.fd);
    int result = 0;
    if ((toSet & FUSE_SET_ATTR_MODE) && result == 0) result = ::chmod(path.c_str(), attributes->st_mode & 07777);
    if ((toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) && result == 0) {
        const uid_t uid = (toSet & FUSE_SET_ATTR_UID) ? attributes->st_uid : static_cast<uid_t>(-1);
        const gid_t gid = (toSet & FUSE_SET_ATTR_GID) ? attributes->st_gid : static_cast<gid_t>(-1);
        result = ::fchownat(n.fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
    }
    if ((toSet & FUSE_SET_ATTR_SIZE) && result == 0)
        result = fi ? ::ftruncate(static_cast<int>(fi->fh), attributes->st_size) : ::truncate(path.c_str(), attributes->st_size);
    if ((toSet & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) && result == 0) {
        struct timespec times[2];
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        if (toSet & FUSE_SET_ATTR_ATIME_NOW) times[0].tv_nsec = UTIME_NOW;
        else if (toSet & FUSE_SET_ATTR_ATIME) times[0] = attributes->st_atim;
        if (toSet & FUSE_SET_ATTR_MTIME_NOW) times[1].tv_nsec = UTIME_NOW;
        else if (toSet & FUSE_SET_ATTR_MTIME) times[1] = attributes->st_mtim;
        result = fi ? ::futimens(static_cast<int>(fi->fh), times) : ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    if (result != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    getAttributes(req, ino, fi);
}

void readLink(fuse_req_t req, fuse_ino_t ino) {
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlinkat(node(ino).fd, "", target, PATH_MAX);
    if (length < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    target[length] = '\0';
    fuse_reply_readlink(req, target);
}

void makeNode(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, dev_t device) {
    if (refusedName(req, name)) return;
    if (::mknodat(node(parent).fd, name, mode, device) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    replyEntry(req, parent, name);
}

void makeFolder(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
    if (refusedName(req, name)) return;
    if (::mkdirat(node(parent).fd, name, mode) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    replyEntry(req, parent, name);
}

void makeLink(fuse_req_t req, const char* target, fuse_ino_t parent, const char* name) {
    if (refusedName(req, name)) return;
    if (::symlinkat(target, node(parent).fd, name) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    replyEntry(req, parent, name);
}

void hardLink(fuse_req_t req, fuse_ino_t ino, fuse_ino_t parent, const char* name) {
    if (refusedName(req, name)) return;
    if (::linkat(node(ino).fd, "", node(parent).fd, name, AT_EMPTY_PATH) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    replyEntry(req, parent, name);
}

void removeFile(fuse_req_t req, fuse_ino_t parent, const char* name) { replyStatus(req, ::unlinkat(node(parent).fd, name, 0)); }

void removeFolder(fuse_req_t req, fuse_ino_t parent, const char* name) {
    replyStatus(req, ::unlinkat(node(parent).fd, name, AT_REMOVEDIR));
}

void renameEntry(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
                 unsigned int flags) {
    if (refusedName(req, newName)) return;
    replyStatus(req, ::renameat2(node(parent).fd, name, node(newParent).fd, newName, flags));
}

void openFile(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    const int fd = ::open(procPath(node(ino).fd).c_str(), (fi->flags & ~(O_NOFOLLOW | O_CREAT | O_EXCL)) | O_CLOEXEC);
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    ++node(ino).opens;
    fi->fh = static_cast<uint64_t>(fd);
    fuse_reply_open(req, fi);
}

void createFile(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
    if (refusedName(req, name)) return;
    const int fd = ::openat(node(parent).fd, name, (fi->flags | O_CREAT) | O_CLOEXEC, mode);
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_entry_param entry;
    if (const int error = lookUp(parent, name, entry)) {
        ::close(fd);
        fuse_reply_err(req, error);
        return;
    }
    ++node(entry.ino).opens;
    fi->fh = static_cast<uint64_t>(fd);
    fuse_reply_create(req, &entry, fi);
    forgetting.name(parent, name);
}

void releaseFile(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    --node(ino).opens;
    dropIfUnused(ino);
    fuse_reply_err(req, 0);
}

void readFile(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
    std::vector<char> bytes(size);
    const ssize_t got = ::pread(static_cast<int>(fi->fh), bytes.data(), size, offset);
    if (got < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_reply_buf(req, bytes.data(), static_cast<size_t>(got));
}

void writeFile(fuse_req_t req, fuse_ino_t, const char* bytes, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t written = ::pwrite(static_cast<int>(fi->fh), bytes, size, offset);
    if (written < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_reply_write(req, static_cast<size_t>(written));
}

void syncFile(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    replyStatus(req, dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

void openFolder(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    const int fd = ::openat(node(ino).fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        fuse_reply_err(req, error);
        return;
    }
    auto* listing = new Listing;
    listing->dir = dir;
    ++node(ino).opens;
    fi->fh = reinterpret_cast<uint64_t>(listing);
    fuse_reply_open(req, fi);
}

void readFolder(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
    auto* listing = reinterpret_cast<Listing*>(fi->fh);
    if (offset != listing->offset) {
        ::seekdir(listing->dir, offset);
        listing->entry = nullptr;
        listing->offset = offset;
    }
    std::vector<char> buffer(size);
    size_t used = 0;
    for (;;) {
        if (!listing->entry) {
            errno = 0;
            listing->entry = ::readdir(listing->dir);
            if (!listing->entry) {
                if (errno != 0 && used == 0) {
                    fuse_reply_err(req, errno);
                    return;
                }
                break;
            }
        }
        struct stat info {};
        // A listing's numbers are never looked up by the kernel: any number does.
        info.st_ino = static_cast<ino_t>(nextNumber++);
        info.st_mode = static_cast<mode_t>(listing->entry->d_type) << 12;
        const off_t next = listing->entry->d_off;
        const size_t length =
            fuse_add_direntry(req, buffer.data() + used, size - used, listing->entry->d_name, &info, next);
        if (length > size - used) break;
        used += length;
        listing->entry = nullptr;
        listing->offset = next;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void releaseFolder(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    auto* listing = reinterpret_cast<Listing*>(fi->fh);
    ::closedir(listing->dir);
    delete listing;
    --node(ino).opens;
    dropIfUnused(ino);
    fuse_reply_err(req, 0);
}

void syncFolder(fuse_req_t req, fuse_ino_t, int, fuse_file_info* fi) {
    if (refuseFolderSync) {
        fuse_reply_err(req, EINVAL);
        return;
    }
    replyStatus(req, ::fsync(::dirfd(reinterpret_cast<Listing*>(fi->fh)->dir)));
}

void fileSystemStatus(fuse_req_t req, fuse_ino_t ino) {
    struct statvfs info {};
    if (::fstatvfs(node(ino).fd, &info) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    if (nameMax != 0) info.f_namemax = nameMax;
    fuse_reply_statfs(req, &info);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--refuse-folder-sync") refuseFolderSync = true;
        else if (argument == "--keep-inodes") keepInodes = true;
        else if (argument == "--name-max" && i + 1 < argc) nameMax = std::strtoul(argv[++i], nullptr, 10);
        else paths.push_back(argument);
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: %s [--refuse-folder-sync] [--keep-inodes] [--name-max N] BACKING-FOLDER MOUNT-POINT\n", argv[0]);
        return 2;
    }
    const int root = ::open(paths[0].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::fprintf(stderr, "%s: %s\n", paths[0].c_str(), std::strerror(errno));
        return 1;
    }
    auto rootNode = std::make_unique<Node>();
    rootNode->fd = root;
    rootNode->lookups = 1;
    nodes[FUSE_ROOT_ID] = std::move(rootNode);

    fuse_lowlevel_ops operations {};
    operations.lookup = doLookup;
    operations.forget = forgetOne;
    operations.forget_multi = forgetMany;
    operations.getattr = getAttributes;
    operations.setattr = setAttributes;
    operations.readlink = readLink;
    operations.mknod = makeNode;
    operations.mkdir = makeFolder;
    operations.symlink = makeLink;
    operations.link = hardLink;
    operations.unlink = removeFile;
    operations.rmdir = removeFolder;
    operations.rename = renameEntry;
    operations.open = openFile;
    operations.create = createFile;
    operations.release = releaseFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.fsync = syncFile;
    operations.opendir = openFolder;
    operations.readdir = readFolder;
    operations.releasedir = releaseFolder;
    operations.fsyncdir = syncFolder;
    operations.statfs = fileSystemStatus;

    // Everyone may use the mount (the tests run commands as other users too), and the kernel
    // checks permissions from the backing files' bits.
    char program[] = "test-changing-inode-fs";
    char option[] = "-o";
    char options[] = "allow_other,default_permissions,fsname=changing-inode-fs";
    char* arguments[] = {program, option, options};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    int status = 1;
    if (session && fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, paths[1].c_str()) == 0) {
            if (!keepInodes) forgetting.start(session);
            status = fuse_session_loop(session) == 0 ? 0 : 1;
            forgetting.stop();
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    if (session) fuse_session_destroy(session);
    fuse_opt_free_args(&args);
    for (auto& [ino, each] : nodes) ::close(each->fd);
    nodes.clear();
    return status;
}
