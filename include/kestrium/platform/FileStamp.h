// What a file held when it was read: its size and a digest of its bytes. A save that must not
// overwrite someone else's change compares the stamp taken when it read the file with the file's
// stamp now. Content decides, not the modification time: a change within the time's resolution is
// still seen, and a save of the very same bytes by someone else is no conflict. The digest
// detects change; it does not protect against anyone forging it.
#pragma once

#include "kestrium/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrium {

class KESTRIUM_API FileStamp {
public:
    // The stamp of no file.
    FileStamp() = default;

    // The stamp of bytes taken a piece at a time, as a file is written or read: the stamp that
    // ofBytes gives all of them at once, without the whole ever held.
    class KESTRIUM_API Digest {
    public:
        Digest();
        void add(std::string_view bytes);
        FileStamp stamp() const;

    private:
        // Bytes are digested in blocks; those short of a block wait here for the next piece.
        static constexpr size_t kBlock = 48;

        void addBlock(const char* block);

        uint64_t lanes_[3];
        uint64_t size_ = 0;
        char pending_[kBlock] = {};
        size_t pendingSize_ = 0;
    };

    // The stamp of the bytes of a file just read.
    static FileStamp ofBytes(std::string_view bytes);
    // The stamp of the file as it is now; the stamp of no file when it does not exist.
    static FileStamp ofFile(std::string_view path);

    bool exists() const { return exists_; }
    // Same content: both missing, or the same size and digest.
    bool sameContent(const FileStamp& other) const;

private:
    bool exists_ = false;
    uint64_t size_ = 0;
    uint64_t digest_ = 0;
};

}  // namespace kestrium
