// How long a lock that shows no holder is watched before it is taken over, and since when this user has seen it so.
//
// On a local disk (ext4, xfs, btrfs, tmpfs, overlay, FAT, exFAT, a FUSE block-device mount) a holder written a moment
// after its folder shows at once: a lock folder that shows none for a second was left by a cut make. A share's client
// (NFS, SMB/CIFS, any other FUSE file system, anything not known as local) may hide another machine's holder as long
// as it keeps attributes and entries (sshfs 20 s, NFS up to 60 s, the SMB clients a few seconds): kWatch outlasts
// every such cache.
//
// What this user has seen is remembered in a folder verifiably his own (KESTRIUM_LOCK_MEMORY, else
// $XDG_RUNTIME_DIR/kestrium-locks, else /tmp/kestrium-locks-UID: 0700, his, no link), never in the shared folder: a
// file per lock holding what it showed and since when on the boot's clock, so that a lock left long ago costs one
// watch in all, not one per command, and a reading's look counts. Without such a folder each command counts its own.
#pragma once

#include <chrono>
#include <string>

namespace kestrium {

class LockWatch {
public:
    static constexpr std::chrono::seconds kLocal{1};
    static constexpr std::chrono::seconds kWatch{90};

    // The watch for locks in the folder `folderFd`: kLocal on a local disk, else kWatch
    // (KESTRIUM_LOCK_WATCH_MS stands in for it).
    static std::chrono::milliseconds of(int folderFd);
    // How long this user has seen `lockPath` show just `shown`; a new sight is remembered from now.
    static std::chrono::milliseconds seenFor(const std::string& lockPath, const std::string& shown);
    static void forget(const std::string& lockPath);
};

}  // namespace kestrium
