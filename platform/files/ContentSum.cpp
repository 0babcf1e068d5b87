#include "platform/files/ContentSum.h"

#include "platform/files/FileWriting.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

namespace kestrium {

void ContentSum::add(std::string_view bytes) {
    uint64_t hash = hash_;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    hash_ = hash;
    size_ += bytes.size();
}

std::string ContentSum::text() const {
    char hex[16];
    uint64_t hash = hash_;
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 15];
    return std::to_string(size_) + ":" + std::string(hex, 16);
}

ContentSum ContentSum::of(std::string_view bytes) {
    ContentSum sum;
    sum.add(bytes);
    return sum;
}

std::optional<ContentSum> ContentSum::ofFile(int fd) {
    ContentSum sum;
    if (const int error = fs::readPieces(fd, [&](std::string_view piece) {
            sum.add(piece);
            return 0;
        })) {
        errno = error;
        return std::nullopt;
    }
    return sum;
}

bool ContentSum::isHeldBy(int fd) const {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) == size_ && ofFile(fd) == *this;
}

std::optional<ContentSum> ContentSum::parse(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 20 || text.size() != colon + 17) return std::nullopt;
    ContentSum sum;
    const char* end = text.data() + colon;
    if (auto [at, error] = std::from_chars(text.data(), end, sum.size_); error != std::errc() || at != end) return std::nullopt;
    for (const char c : text.substr(colon + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    const char* hexEnd = text.data() + text.size();
    if (auto [at, error] = std::from_chars(end + 1, hexEnd, sum.hash_, 16); error != std::errc() || at != hexEnd)
        return std::nullopt;
    return sum;
}

}  // namespace kestrium
