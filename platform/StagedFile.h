// A copy of an opened file, written beside the name it is meant to take under a save's
// temporary name ("<target>.radXXXXX.tmp"), which takes that name only when placed, by a link, and
// then never over a file that has it. Until then nothing but the temporary exists, and the
// temporary goes when the copy is dropped unplaced. The copy keeps its device and inode (the
// temporary's, which the link gives the name too), so that a placed copy can be taken back only
// while its name still holds that very file, never a file put there since.
//
// The temporary stays locked while the copy lives, as a save's does, so that no save takes it
// for abandoned; one that a killed process left behind is unlocked and is removed by the next
// copy or save made beside the same target. A placed copy stays locked too, until it is taken
// back or the StagedFile goes: another process that finds the file under the name can tell that
// the copy may still be taken back, and never takes it up as a file of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kestrium {

class OpenedFile;

class StagedFile {
public:
    // Copies `source` from its start in pieces of a fixed size, so that memory stays the same
    // whatever its size, with the permission bits `mode`, and syncs it to the disk. A source
    // that holds more than `limit` bytes raises the file error "file too large" (it may grow
    // after it was judged). Any failure raises the runtime's file error and leaves nothing.
    StagedFile(const OpenedFile& source, std::string target, unsigned mode, uint64_t limit);
    // The temporary alone, empty, for a caller that notes which file it is (identity()) before
    // anything is written to it; copyFrom then fills it as the constructor above does.
    explicit StagedFile(std::string target);
    void copyFrom(const OpenedFile& source, unsigned mode, uint64_t limit);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& target() const { return target_; }
    // The temporary's name, until the copy is placed or dropped.
    const std::string& temporary() const { return temporary_; }

    // Which file the copy is: its device and inode, the same under the temporary and the target.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
    };
    const Identity& identity() const { return identity_; }

    enum class Placement { Placed, AlreadyThere, Occupied };
    // Gives the copy its name: Placed; when a file has the name already, that file stays and the
    // copy goes: AlreadyThere when it holds the same bytes, Occupied otherwise. Placed once; a
    // failure raises the runtime's file error and leaves the copy unplaced.
    Placement place();
    bool placed() const { return placed_; }
    // Takes a placed copy back: its name is removed while it still holds this copy; true when it
    // did. Nothing happens to a copy that is not placed, or to another file that has the name.
    bool withdraw();
    // Removes `path` only while it is the regular file `identity` (not followed when a link);
    // true when it did.
    static bool removeIfStill(const std::string& path, const Identity& identity);
    // Whether the file open at `fd` is a placed copy whose StagedFile still holds it.
    static bool isHeldCopy(int fd);

private:
    void remove();
    void release();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    Identity identity_;
    bool placed_ = false;
};

}  // namespace kestrium
