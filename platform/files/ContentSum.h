// What a file holds, told by its size and a digest of its bytes: how a change of a style folder knows a
// file again after a remount, a copy of the folder or new inode numbers, none of which changes a byte,
// and how a save knows whether the style file changed since it was read (FileStamp). No secret and no
// seal against a forger: where it matters who made a file, its owner is judged as well.
//
// The digest takes 48 bytes a step in three lanes, each folding two little-endian words through a full
// 64x64-bit product: a small fraction of the cost of writing the bytes. Journals keep sums across builds
// and machines, so it is frozen on every build and byte order (version 4's FNV-1a: BatchJournal.h).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class ContentSum {
public:
    enum class Digest { Lanes, Fnv1a };
    explicit ContentSum(Digest digest = Digest::Lanes);

    void add(std::string_view bytes);
    uint64_t size() const { return size_; }
    uint64_t digest() const;
    // "<size>:<16 hex digits>", as a journal writes it.
    std::string text() const;
    bool operator==(const ContentSum& other) const { return size_ == other.size_ && digest() == other.digest(); }

    static ContentSum of(std::string_view bytes, Digest digest = Digest::Lanes);
    // What the file open at `fd` holds, from its start; nothing (errno set) when it cannot be read.
    // `known`: the file's fstat, where the caller has it (its size sizes the reading's buffer).
    static std::optional<ContentSum> ofFile(int fd, Digest digest = Digest::Lanes, const struct stat* known = nullptr);
    // Whether the file open at `fd` holds this content; one of another size is not read.
    bool isHeldBy(int fd) const;
    // The inverse of text(); nothing for any other text.
    static std::optional<ContentSum> parse(std::string_view text, Digest digest = Digest::Lanes);
    Digest kind() const { return kind_; }

private:
    static constexpr size_t kBlock = 48;

    Digest kind_;
    bool parsed_ = false;  // lanes_[0] holds the digest as a text gave it
    uint64_t lanes_[3];    // FNV-1a keeps its state in the first
    uint64_t size_ = 0;
    size_t pendingSize_ = 0;  // bytes short of a block wait here for the next piece
    char pending_[kBlock];
};

}  // namespace kestrium
