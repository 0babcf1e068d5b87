// A file a third party named (a legacy style's frame template), opened once for reading without
// blocking (a FIFO opens at once, then is told by its type) and judged on its descriptor (info()),
// so nothing put in its place after a check is ever read. Beneath a folder, no level of the path
// follows a link or leads out of it: by the kernel's openat2 where it serves, else by a walk.
#pragma once

#include "platform/files/Descriptor.h"

#include <sys/stat.h>

#include <string>

namespace kestrium {

class OpenedFile {
public:
    // The file exactly as named, its last level not followed when it is a link.
    static OpenedFile exactly(const std::string& path);
    // A folder by its absolute path, no level of which may be a link (ELOOP), held by a descriptor
    // that only names it: what is opened beneath it later is found here, whatever has its path by then.
    static OpenedFile folder(const std::string& path);
    // `relative`, the path below a folder opened by folder(), "/" between its levels. None of
    // these raises: isOpen(), error() and failure() tell.
    static OpenedFile beneathFolder(const OpenedFile& folder, const std::string& relative);

    bool isOpen() const { return fd_.isOpen(); }
    // The errno of an open that failed (ELOOP: a link in the path, EXDEV: out of the folder); 0 when open.
    int error() const { return error_; }
    // Why the open failed, in words for a message ("a symbolic link lies in its path").
    std::string failure() const;
    const struct stat& info() const { return info_; }
    int descriptor() const { return fd_.get(); }

private:
    // Takes `fd`; where it is -1, `error` is the open's (none given: errno).
    explicit OpenedFile(int fd, int error = 0);

    Descriptor fd_;
    int error_ = 0;
    struct stat info_ {};
};

}  // namespace kestrium
