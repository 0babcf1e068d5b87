// A folder held by a descriptor while its caller acts on names one level inside it, relative to
// that descriptor and never through a link: a path swapped for a link or another folder meanwhile
// is never acted on, nor anything a name leads to outside the folder.
#pragma once

#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrium {

class ComError;

class FolderHandle {
public:
    // Opens the folder by its path (links in it followed); raises the file error with the path (or
    // `reportAs`, the file the caller meant to reach there) when it cannot. Every look of this class (a
    // stat, an open, a listing) is tried again while it fails with a passing error (Deadline::retried).
    explicit FolderHandle(std::string path, const std::string& reportAs = {});
    // The same, nothing (errno set) where the folder cannot be opened.
    static std::optional<FolderHandle> ifOpens(std::string path);
    // The folder `name` one level inside `parent`, not followed when a link; nothing when nothing
    // has the name; anything else raises, named for what it is. Messages name it `shownAs` where
    // given (a folder made under a working name, for the path it is to have).
    static std::optional<FolderHandle> inside(const FolderHandle& parent, const std::string& name,
                                              const std::string& shownAs = {});

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view name) const;
    struct stat info() const;

    // `name` opened for reading, never through a link, never blocking on a FIFO nor taking a terminal,
    // `info` (where given) what opened; not open (errno set) where it cannot be opened or looked at. One
    // try: a passing error is the caller's to judge.
    Descriptor openToRead(const std::string& name, struct stat* info = nullptr) const;
    // What stands under `name`, not followed when a link; nothing when nothing does; raises.
    std::optional<struct stat> entry(const std::string& name) const;
    // Whether `name` holds `file` (an open descriptor's fstat) now; false where it cannot be looked at.
    bool holds(const std::string& name, const struct stat& file) const;
    // `call`, a rename or removal (0 or its errno), tried again while it fails with a passing error
    // (Deadline): EBUSY, as a server answers for a file another program (an indexer, a scanner) holds
    // open; EIO or ESTALE, as a share's client answers now and then while another client changes the
    // folder, the call having perhaps reached its server all the same: an ENOENT after one of those is
    // the call's own doing (0) where `doneIfGone` says so. `fault` is asked before each attempt:
    // nonzero, the errno that attempt fails with.
    using Fault = std::function<int()>;
    static int retriedWhilePassing(const std::function<int()>& call, const Fault& fault = {},
                                   const std::function<bool()>& doneIfGone = {});
    // Whether a look that failed with `error` says what stands under the name (nothing there, no right
    // to look, a name too long, a loop of links). Any other failure (an I/O error, a dropped share) says
    // nothing of it: it is raised, never taken for a missing file or folder; unanswered() tells one.
    static bool answered(int error);
    static bool unanswered(const ComError& error);
    // Each retriedWhilePassing. Removes `name` (an empty folder only where `folder`): false when it was
    // not there (one gone after an EIO counts as removed); else raises.
    bool remove(const std::string& name, const Fault& fault = {}, bool folder = false) const;
    // Renames `from` in this folder to `to` in `into`, replacing what `to` names; raises. `from` gone
    // after an EIO while `to` stands is the rename done: `from` is always a name of the caller's own,
    // under a lock no one else renames it in.
    void renameTo(const std::string& from, const FolderHandle& into, const std::string& to, const Fault& fault = {}) const;
    // The same only while nothing has the name `to`: else false, nothing changed. Where the rename
    // cannot refuse a replacement (FAT, exFAT, many network shares), the name is looked at first.
    bool renameToIfFree(const std::string& from, const FolderHandle& into, const std::string& to,
                        const Fault& fault = {}) const;
    // Makes the folder's entries durable (Step::Sync). Where the file system offers no such sync (some
    // FUSE and network ones), or it fails and `mayFail`, `warnings` gets, once for all the folders of a
    // change, that it may not survive a power cut; any other failure raises.
    void syncOrWarn(std::vector<std::string>& warnings, bool mayFail = false) const;
    static bool syncNotOffered(int error);

    // Whether the owner of `file`, found in this folder, may himself change its entries: what a file
    // someone else left here asks for is done only then, never merely because the caller may.
    bool ownerMayChange(const struct stat& file) const { return ownerMayChange(info(), file); }
    static bool ownerMayChange(const struct stat& folder, const struct stat& file);
    // Whether two looks found the same file (device and inode), as they tell at one instant: a
    // descriptor held open against what its name holds now. Never across a mount or a copy.
    static bool isSameFile(const struct stat& one, const struct stat& other) {
        return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
    }
    // A user's name for messages ("user 1234" where the user database knows none).
    static std::string userName(unsigned uid);
    // "it belongs to <the owner of `file`>", and where `foreign`, that he may not change the folder's files.
    static std::string belongsTo(const struct stat& file, bool foreign = true);

    // The names in the folder, read once, sorted (not "." or ".."); raises. names(): the same as a
    // step a test may fail.
    std::vector<std::string> listing() const;
    std::vector<std::string> names() const {
        FaultPoint::raiseAt(Step::List, path_);
        return listing();
    }

private:
    FolderHandle(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    // Whether a rename answered ENOENT after an EIO went through: `from` gone and `to` standing.
    bool renamedMeanwhile(const std::string& from, const FolderHandle& into, const std::string& to) const;

    std::string path_;
    Descriptor fd_;
    mutable bool listed_ = false;  // the descriptor's position is past the folder's start
};

}  // namespace kestrium
