// A file opened for reading by its descriptor, for a file that a third party named (a legacy
// style's frame template). It is opened once and never blocks the caller (a FIFO opens at once
// and is then told apart by its type); what the file is, its type, size, link count and mode, is
// judged on the descriptor (info()), so nothing put in its place after a check is ever read.
//
// Opened beneath a folder, no symbolic link is followed in any level of the path below the
// folder, and the path cannot lead out of it: the kernel's openat2 does that in one call where it
// has it, and a walk of the levels, each opened from the one above without following a link,
// where it has not, or where it keeps answering EAGAIN (as it may on a busy machine).
#pragma once

#include "platform/files/Descriptor.h"

#include <sys/stat.h>

#include <string>

namespace kestrium {

class OpenedFile {
public:
    // The file exactly as named, its last level not followed when it is a link.
    static OpenedFile exactly(const std::string& path);
    // A folder by its absolute path, no level of which may be a link (ELOOP), held by a
    // descriptor that only names it: what is opened beneath it later is found in this folder,
    // whatever has its path by then.
    static OpenedFile folder(const std::string& path);
    // `relative`, the path below a folder opened by folder(), "/" between its levels. None of
    // these raises: isOpen(), error() and failure() tell.
    static OpenedFile beneathFolder(const OpenedFile& folder, const std::string& relative);

    bool isOpen() const { return fd_.isOpen(); }
    // The errno of an open that failed: ELOOP for a link in the path, EXDEV for a path that leads
    // out of the folder; 0 when open.
    int error() const { return error_; }
    // Why the open failed, in words for a message ("a symbolic link lies in its path").
    std::string failure() const;
    // The file as the open descriptor finds it.
    const struct stat& info() const { return info_; }
    int descriptor() const { return fd_.get(); }

private:
    OpenedFile(int fd, int error);
    // Takes `fd`; where it is -1, errno is the open's error.
    explicit OpenedFile(int fd);

    Descriptor fd_;
    int error_ = 0;
    struct stat info_ {};
};

}  // namespace kestrium
