// What a file held when it was read: its size and a digest of its bytes. A save that must not
// overwrite someone else's change compares the stamp taken when it read the file with the file's
// stamp now. Content decides, not the modification time: a change within the time's resolution is
// still seen, and a save of the very same bytes by someone else is no conflict. The digest
// detects change; it does not protect against anyone forging it. It is the digest a file's writer
// takes of what it writes (ContentSum), so that a save digests its bytes once.
#pragma once

#include "kestrium/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrium {

class ContentSum;

class KESTRIUM_API FileStamp {
public:
    // The stamp of no file.
    FileStamp() = default;

    // The stamp of bytes taken a piece at a time, as a file is written or read: the stamp that
    // ofBytes gives all of them at once, without the whole ever held.
    class KESTRIUM_API Digest {
    public:
        Digest();
        ~Digest();
        Digest(Digest&&) noexcept;
        Digest& operator=(Digest&&) noexcept;
        void add(std::string_view bytes);
        FileStamp stamp() const;

    private:
        std::unique_ptr<ContentSum> sum_;
    };

    // The stamp of the bytes of a file just read.
    static FileStamp ofBytes(std::string_view bytes);
    // The stamp of the file as it is now; the stamp of no file when it does not exist.
    static FileStamp ofFile(std::string_view path);
    // The stamp of what a writer summed as it wrote a file: the same digest, taken once.
    static FileStamp of(const ContentSum& sum);

    bool exists() const { return exists_; }
    // Same content: both missing, or the same size and digest.
    bool sameContent(const FileStamp& other) const;

private:
    bool exists_ = false;
    uint64_t size_ = 0;
    uint64_t digest_ = 0;
};

}  // namespace kestrium
