// A copy of an opened file, written beside the name it is meant to take under a save's
// temporary name ("<target>.radXXXXX.tmp"), which takes that name only when placed, and then
// never over a file that has it. Until then nothing but the temporary exists, and the temporary
// goes when the copy is dropped unplaced. Meanwhile the name counts as an existing file for
// fs::fileExists on the thread that staged it, so that settings that name the copy can be set and
// checked as if it had landed.
//
// The temporary stays locked while the copy lives, as a save's does, so that no save takes it
// for abandoned; one that a killed process left behind is unlocked and is removed by the next
// copy or save made beside the same target.
#pragma once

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
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& target() const { return target_; }

    enum class Placement { Placed, AlreadyThere, Occupied };
    // Gives the copy its name: Placed; when a file has the name already, that file stays and the
    // copy goes: AlreadyThere when it holds the same bytes, Occupied otherwise. Placed once; a
    // failure raises the runtime's file error and leaves the copy unplaced.
    Placement place();

private:
    void remove();
    void release();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool noted_ = false;
};

}  // namespace kestrium
