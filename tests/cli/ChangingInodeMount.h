// The tests' own FUSE file system (tests/programs/ChangingInodeFs.cpp) over folder/backing, mounted
// at folder/mnt while the object lives: a file that no descriptor holds gets a new inode number
// at every lookup, and, as asked, a folder's fsync answers EINVAL, and names are held to a smaller
// limit. Where it cannot be mounted here (no root, no /dev/fuse, a build without libfuse3),
// unavailable() says why; whatever happens, the mount and its process are gone once the object is.
#pragma once

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::test {

class ChangingInodeMount {
public:
    struct Options {
        bool refuseFolderSync = false;  // a folder's fsync answers EINVAL
        bool keepInodes = false;        // a file keeps its number while the mount lives
        size_t nameMax = 0;             // names of up to this many bytes (0: the backing folder's)
    };

    ChangingInodeMount(const std::string& folder, Options options)
        : backing_(folder + "/backing"), mountPoint_(folder + "/mnt"), output_(folder + "/changing-inode-fs.txt") {
#ifndef KESTRIUM_CHANGING_INODE_FS
        (void)options;
        why_ = "the tests were built without libfuse3 (package libfuse3-dev)";
#else
        if (::geteuid() != 0) {
            why_ = "mounting a FUSE file system for every user takes root";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
            return;
        }
        std::filesystem::create_directories(backing_);
        std::filesystem::create_directories(mountPoint_);
        std::vector<std::string> arguments = {KESTRIUM_CHANGING_INODE_FS};
        if (options.refuseFolderSync) arguments.push_back("--refuse-folder-sync");
        if (options.keepInodes) arguments.push_back("--keep-inodes");
        if (options.nameMax != 0) {
            arguments.push_back("--name-max");
            arguments.push_back(std::to_string(options.nameMax));
        }
        arguments.push_back(backing_);
        arguments.push_back(mountPoint_);
        process_ = startProgram(arguments, output_);
        // The mount is there once the mount point answers as a FUSE file system.
        constexpr long kFuseMagic = 0x65735546;
        for (int wait = 0; wait < 200; ++wait) {
            struct statfs info {};
            if (::statfs(mountPoint_.c_str(), &info) == 0 && info.f_type == kFuseMagic) return;
            int status = 0;
            if (::waitpid(process_, &status, WNOHANG) == process_) {
                process_ = -1;
                why_ = "the FUSE file system ended before it was mounted: " + text::trim(readBytes(output_));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why_ = "the FUSE file system was not mounted within 10 seconds";
#endif
    }
    ~ChangingInodeMount() {
        if (process_ <= 0) return;
        if (::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        // The process ends once its mount is gone; one that does not is ended.
        for (int wait = 0; wait < 100; ++wait) {
            if (::waitpid(process_, nullptr, WNOHANG) == process_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(process_, SIGKILL);
        ::waitpid(process_, nullptr, 0);
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    ChangingInodeMount(const ChangingInodeMount&) = delete;
    ChangingInodeMount& operator=(const ChangingInodeMount&) = delete;

    const std::string& unavailable() const { return why_; }
    const std::string& mountPoint() const { return mountPoint_; }
    // The folder the mount passes through to.
    const std::string& backing() const { return backing_; }

private:
    std::string backing_;
    std::string mountPoint_;
    std::string output_;
    std::string why_;
    pid_t process_ = -1;
};

}  // namespace kestrium::test
