/*
 * Sums bytes as they arrive, with the same result however they are cut into pieces. add() folds
 * whole blocks into the lanes and keeps the remainder in pending_, which digest() mixes in without
 * changing the state, so more bytes may follow. A sum made by parse() has only its size and
 * finished digest: it can be compared, not continued.
 */
#include "platform/files/ContentSum.h"

#include "platform/files/FileWriting.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kestrium {
namespace {

constexpr uint64_t kSecret[] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                0x589965cc75374cc3ull};
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ULL;

// Both halves of the product are kept, so high input bits reach low output bits: 2^63 times 4 is
// 2^65, whose low half is 0 and high half 2, giving 2.
uint64_t fold(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Little-endian whatever the machine's order: the digest is frozen.
uint64_t word(const char* at) {
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

void addBlock(uint64_t* lanes, const char* block) {
    // Lane 1 takes bytes 16 to 31 with kSecret[2]; no lane reads another, they meet only in
    // digest().
    for (int lane = 0; lane < 3; ++lane)
        lanes[lane] = fold(word(block + 16 * lane) ^ kSecret[lane + 1], word(block + 16 * lane + 8) ^ lanes[lane]);
}

}  // namespace

ContentSum::ContentSum(Digest digest)
    : kind_(digest), lanes_{digest == Digest::Fnv1a ? kFnvBasis : kSecret[0], kSecret[1], kSecret[2]}, pending_{} {}

// Digested where it lies; only what is short of a block at either end is copied.
void ContentSum::add(std::string_view bytes) {
    size_ += bytes.size();
    if (kind_ == Digest::Fnv1a) {
        for (const char c : bytes) lanes_[0] = (lanes_[0] ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        return;
    }
    // With 30 bytes waiting, a piece of 70 gives 18 to complete the block, 48 are folded straight
    // from the piece, and 4 wait.
    if (pendingSize_ != 0) {
        const size_t taken = std::min(bytes.size(), kBlock - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes.data(), taken);
        pendingSize_ += taken;
        bytes.remove_prefix(taken);
        if (pendingSize_ < kBlock) return;
        addBlock(lanes_, pending_);
    }
    for (; bytes.size() >= kBlock; bytes.remove_prefix(kBlock)) addBlock(lanes_, bytes.data());
    if (!bytes.empty()) std::memcpy(pending_, bytes.data(), bytes.size());
    pendingSize_ = bytes.size();
}

uint64_t ContentSum::digest() const {
    if (parsed_ || kind_ == Digest::Fnv1a) return lanes_[0];
    const char* at = pending_;
    size_t left = pendingSize_;
    uint64_t digest = lanes_[0] ^ lanes_[1] ^ lanes_[2];
    for (; left >= 16; at += 16, left -= 16) digest = fold(word(at) ^ kSecret[1], word(at + 8) ^ digest);
    // At most 15 bytes remain, padded with zeros; the length mixed in below tells the padding from
    // real zero bytes.
    char tail[16] = {};
    std::memcpy(tail, at, left);
    digest = fold(word(tail) ^ kSecret[2], word(tail + 8) ^ digest ^ left);
    return fold(digest ^ kSecret[3], size_ ^ kSecret[0]);
}

std::string ContentSum::text() const {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest()));
    return std::to_string(size_) + ":" + hex;
}

ContentSum ContentSum::of(std::string_view bytes, Digest digest) {
    ContentSum sum(digest);
    sum.add(bytes);
    return sum;
}

std::optional<ContentSum> ContentSum::ofFile(int fd, Digest digest, const struct stat* known) {
    ContentSum sum(digest);
    errno = fs::readPieces(fd, [&](std::string_view piece) { sum.add(piece); return 0; }, known);
    return errno == 0 ? std::optional(sum) : std::nullopt;
}

bool ContentSum::isHeldBy(int fd) const {
    struct stat info {};
    // An unreadable file gives nothing, which equals no sum, so it counts as not held.
    return ::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) == size_ && ofFile(fd, kind_, &info) == *this;
}

std::optional<ContentSum> ContentSum::parse(std::string_view text, Digest digest) {
    const size_t colon = text.find(':');  // none: past 20 as well
    const std::string_view hex = text.substr(std::min(colon + 1, text.size()));
    // Twenty digits hold the largest 64-bit size; without a colon, npos + 1 wraps to 0 and colon >
    // 20 refuses the text.
    if (colon > 20 || hex.size() != 16 || hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    ContentSum sum(digest);
    sum.parsed_ = true;
    const char* end = text.data() + colon;
    // The digits must reach the colon, so an empty size, "12x" or a number past 64 bits is
    // refused.
    if (auto [at, error] = std::from_chars(text.data(), end, sum.size_); error != std::errc() || at != end) return std::nullopt;
    std::from_chars(hex.data(), hex.data() + hex.size(), sum.lanes_[0], 16);  // 16 digits always fit
    return sum;
}

}  // namespace kestrium
