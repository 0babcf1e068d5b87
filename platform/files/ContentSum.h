// What a file holds, told by its size and a checksum of its bytes: how a change of a style folder
// knows a file again after a remount, a copy of the folder or a file system that hands out new
// inode numbers, none of which changes a byte. The checksum (64-bit FNV-1a) is no secret and no
// seal against a forger: where it matters who made a file, its owner is judged as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class ContentSum {
public:
    // Adds bytes that follow those added before.
    void add(std::string_view bytes);
    uint64_t size() const { return size_; }
    // "<size>:<16 hex digits>", as a journal writes it.
    std::string text() const;
    bool operator==(const ContentSum&) const = default;

    static ContentSum of(std::string_view bytes);
    // What the file open at `fd` holds, read from its start in pieces; nothing when it cannot be
    // read (errno set).
    static std::optional<ContentSum> ofFile(int fd);
    // Whether the file open at `fd` holds this content; one of another size is not read.
    bool isHeldBy(int fd) const;
    // The inverse of text(); nothing for any other text.
    static std::optional<ContentSum> parse(std::string_view text);

private:
    uint64_t hash_ = 0xcbf29ce484222325ULL;
    uint64_t size_ = 0;
};

}  // namespace kestrium
