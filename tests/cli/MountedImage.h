// A fresh file system in an image file, on a loop device, mounted at folder/mnt while the object
// lives: ext4 through the kernel, or exFAT through FUSE (exfat-fuse), which keeps no permission
// bits, makes no hard link, no file without a name and no rename that refuses to replace, tells no
// names apart by case, and hands out inode numbers of its own for as long as it caches a file.
// mountAgain() unmounts it and mounts it again as a restart or a restore would: ext4 from another
// loop device (its device number changes, its inode numbers stay), exFAT through a new FUSE process
// (its inode numbers change). Where this cannot be done here, unavailable() says why; whatever
// happens, nothing stays mounted or attached once the object is gone.
#pragma once

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::test {

class MountedImage {
public:
    enum class Kind { Ext4, ExfatThroughFuse };

    MountedImage(const std::string& folder, Kind kind)
        : kind_(kind), image_(folder + "/image.img"), mountPoint_(folder + "/mnt"), output_(folder + "/mount-tools.txt") {
        if (::geteuid() != 0) {
            why_ = "mounting an image takes root";
            return;
        }
        if (kind_ == Kind::ExfatThroughFuse && ::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
            return;
        }
        std::filesystem::create_directories(mountPoint_);
        {
            const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool sized = fd >= 0 && ::ftruncate(fd, off_t{32} << 20) == 0;
            if (fd >= 0) ::close(fd);
            if (!sized) {
                why_ = "the image file cannot be made";
                return;
            }
        }
        const bool made = kind_ == Kind::Ext4 ? step({"mkfs.ext4", "-q", "-F", image_}, "mkfs.ext4 (package e2fsprogs)")
                                              : step({"mkfs.exfat", image_}, "mkfs.exfat (package exfatprogs)");
        if (made && attach()) mount();
    }
    ~MountedImage() {
        unmount();
        for (const std::string& loop : loops_) runProgram({"losetup", "--detach", loop}, output_);
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    const std::string& unavailable() const { return why_; }
    const std::string& mountPoint() const { return mountPoint_; }

    // Unmounts the file system and mounts it again (see above); "" when it is mounted again, else
    // why not.
    std::string mountAgain() {
        unmount();
        if (kind_ == Kind::Ext4) {
            // The image is attached to a second loop device while the first still holds it, so
            // that the second is another device; then the first goes.
            const std::string first = loops_.back();
            if (!attach()) return why_;
            runProgram({"losetup", "--detach", first}, output_);
            loops_.erase(loops_.begin());
        }
        mount();
        return why_;
    }

private:
    bool step(const std::vector<std::string>& arguments, const std::string& what) {
        const int status = runProgram(arguments, output_);
        if (status == 0) return true;
        why_ = what + (status == 127 ? " cannot be run" : " failed (status " + std::to_string(status) + ")") + ": " +
               text::trim(readBytes(output_));
        return false;
    }

    bool attach() {
        if (!step({"losetup", "--find", "--show", image_}, "losetup")) return false;
        std::string loop = readBytes(output_);
        loop.erase(loop.find_last_not_of(" \r\n") + 1);
        loops_.push_back(loop);
        return true;
    }

    void mount() {
        if (kind_ == Kind::Ext4) {
            mounted_ = step({"mount", "-t", "ext4", loops_.back(), mountPoint_}, "mount");
            return;
        }
        // The FUSE process of an earlier mount may still hold the device for a moment after its
        // unmount.
        for (int attempt = 0; attempt < 50 && !mounted_; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            why_.clear();
            mounted_ = step({"mount.exfat-fuse", loops_.back(), mountPoint_}, "mount.exfat-fuse (package exfat-fuse)");
        }
        struct statfs info {};
        constexpr long kFuseMagic = 0x65735546;
        if (mounted_ && (::statfs(mountPoint_.c_str(), &info) != 0 || info.f_type != kFuseMagic))
            why_ = "the mount is not a FUSE file system";
    }

    void unmount() {
        if (!mounted_) return;
        mounted_ = false;
        // A process that just ended may hold a file there for a moment more (busy): the unmount is
        // tried again for a while before it is done lazily, which would let a mount from another
        // loop device see the image before the old mount wrote it out. A machine running many tests
        // under the sanitizers may take seconds to let that process go.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (runProgram({"umount", mountPoint_}, output_) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        runProgram({"umount", "--lazy", mountPoint_}, output_);
        // Unmounted lazily, ext4 lives on until the last file of it is let go, and writes out what
        // it holds only then: no other loop device may mount the image before it has gone.
        if (kind_ != Kind::Ext4) return;
        const std::string live = "/proc/fs/ext4/" + std::filesystem::path(loops_.back()).filename().string();
        for (int attempt = 0; attempt < 600 && std::filesystem::exists(live); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    Kind kind_;
    std::string image_;
    std::string mountPoint_;
    std::string output_;
    std::vector<std::string> loops_;  // the loop devices attached, the one mounted last
    std::string why_;
    bool mounted_ = false;
};

}  // namespace kestrium::test
