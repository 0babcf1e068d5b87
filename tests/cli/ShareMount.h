// A FUSE file system standing in for a share, mounted at a mount point while the object lives: the
// tests' own (tests/programs/ShareFs.cpp) over a backing folder, with its options (--busy,
// --end-at-rename K, ...), or bindfs's view of a folder with its options (--force-user=...).
// Where it cannot be mounted here (no root, no /dev/fuse or fusermount3, a build without libfuse3,
// no bindfs), unavailable() says why. A file system that ended its own process (as asked) leaves a
// mount that answers ENOTCONN: mountAgain() unmounts it lazily and mounts the file system anew.
// Whatever happens, the mount and its process are gone once the object is.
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::test {

class ShareMount {
public:
    enum class Kind {
        ShareFs,  // the tests' own: ShareMount(Kind::ShareFs, BACKING-FOLDER, MOUNT-POINT, OPTIONS)
        Bindfs,   // bindfs: ShareMount(Kind::Bindfs, SOURCE-FOLDER, MOUNT-POINT, OPTIONS)
    };

    ShareMount(Kind kind, std::string backing, std::string mountPoint, std::vector<std::string> options = {})
        : kind_(kind), backing_(std::move(backing)), mountPoint_(std::move(mountPoint)) {
        why_ = whyUnavailable();
        if (!why_.empty()) return;
        std::filesystem::create_directories(backing_);
        std::filesystem::create_directories(mountPoint_);
        mount(options);
    }
    ~ShareMount() {
        unmount();
        if (process_ > 0) leaving_.push_back(process_);
        reap(leaving_);
        // A process that had to be ended may have left its mount behind.
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    ShareMount(const ShareMount&) = delete;
    ShareMount& operator=(const ShareMount&) = delete;

    const std::string& unavailable() const { return why_; }
    const std::string& mountPoint() const { return mountPoint_; }
    const std::string& backing() const { return backing_; }

    // Whether the file system's process ended by itself; what it said then is in said().
    bool ended() {
        if (process_ > 0 && ::waitpid(process_, nullptr, WNOHANG) == process_) process_ = 0;
        return process_ == 0;
    }
    // The same, where a command just failed: the mount answers ENOTCONN a moment before the
    // process is gone.
    bool endedWithin(std::chrono::milliseconds limit) {
        for (auto waited = std::chrono::milliseconds(0); !ended() && waited < limit; waited += std::chrono::milliseconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ended();
    }
    std::string said() const { return readBytes(output_); }

    // Unmounts it (lazily where its process has ended) and mounts it again with `options`; "" when
    // it is mounted, else why not. The old process is left to end on its own meanwhile.
    std::string mountAgain(const std::vector<std::string>& options = {}) {
        unmount();
        if (process_ > 0) leaving_.push_back(process_);
        process_ = -1;
        mount(options);
        return why_;
    }

private:
    std::string whyUnavailable() const {
        if (::geteuid() != 0) return "mounting a FUSE file system for every user takes root";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
        if (!onPath("fusermount3")) return "fusermount3 (package fuse3) is missing";
        if (kind_ == Kind::Bindfs && !onPath("bindfs")) return "bindfs (package bindfs) is missing";
#ifndef KESTRIUM_SHARE_FS
        if (kind_ == Kind::ShareFs) return "the tests were built without libfuse3 (package libfuse3-dev)";
#endif
        return {};
    }

    static bool onPath(const std::string& program) {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "/usr/bin:/bin");
        for (std::string folder; std::getline(folders, folder, ':');)
            if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        return false;
    }

    void mount(const std::vector<std::string>& options) {
        why_.clear();
        std::vector<std::string> arguments;
#ifdef KESTRIUM_SHARE_FS
        arguments.push_back(kind_ == Kind::ShareFs ? KESTRIUM_SHARE_FS : "bindfs");
#else
        arguments.push_back("bindfs");
#endif
        if (kind_ == Kind::Bindfs) arguments.push_back("-f");
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(backing_);
        arguments.push_back(mountPoint_);
        // What each process says, in a file of its own: an earlier one may still be ending.
        output_ = mountPoint_ + "-" + std::to_string(++mounts_) + ".txt";
        process_ = startProgram(arguments, output_);
        if (process_ <= 0) {
            why_ = "the file system could not be started: " + arguments.front();
            return;
        }
        // The mount is there once the mount point answers as a FUSE file system.
        constexpr long kFuseMagic = 0x65735546;
        for (int wait = 0; wait < 2000; ++wait) {
            struct statfs info {};
            if (::statfs(mountPoint_.c_str(), &info) == 0 && info.f_type == kFuseMagic) return;
            if (ended()) {
                why_ = "the file system ended before it was mounted: " + text::trim(said());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        why_ = "the file system was not mounted within 10 seconds";
    }

    // Unmounts it: the process ends once its mount is gone.
    void unmount() {
        if (process_ < 0) return;
        if (ended() || ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }

    // Waits for each process to end, and ends one that does not.
    static void reap(const std::vector<pid_t>& processes) {
        for (const pid_t process : processes) {
            bool gone = false;
            for (int wait = 0; wait < 1000 && !gone; ++wait) {
                gone = ::waitpid(process, nullptr, WNOHANG) == process;
                if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!gone) {
                ::kill(process, SIGKILL);
                ::waitpid(process, nullptr, 0);
            }
        }
    }

    Kind kind_;
    std::string backing_;
    std::string mountPoint_;
    std::string output_;  // what the process of the latest mount says
    int mounts_ = 0;
    std::string why_;
    pid_t process_ = -1;  // 0 once it has ended, -1 when none was started
    std::vector<pid_t> leaving_;  // the processes of earlier mounts, ending
};

}  // namespace kestrium::test
