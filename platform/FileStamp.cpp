#include "kestrium/platform/FileStamp.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <cstring>

namespace kestrium {
namespace {

// Three independent lanes take 48 bytes a step, each folding two eight-byte words through a full
// 64x64-bit product, so a style file is digested at a small fraction of the time that parsing it
// takes; any change of a byte changes the digest with overwhelming likelihood. Stamps are compared
// only within one process, so the digest never needs to be the same from one build to the next.
constexpr uint64_t kSecret[] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                0x589965cc75374cc3ull};

uint64_t fold(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t word(const char* at) {
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint64_t digestOf(std::string_view bytes) {
    const char* at = bytes.data();
    size_t left = bytes.size();
    uint64_t lanes[3] = {bytes.size() ^ kSecret[0], kSecret[1], kSecret[2]};
    for (; left >= 48; at += 48, left -= 48)
        for (int lane = 0; lane < 3; ++lane)
            lanes[lane] = fold(word(at + 16 * lane) ^ kSecret[lane + 1], word(at + 16 * lane + 8) ^ lanes[lane]);
    uint64_t digest = lanes[0] ^ lanes[1] ^ lanes[2];
    for (; left >= 16; at += 16, left -= 16) digest = fold(word(at) ^ kSecret[1], word(at + 8) ^ digest);
    char tail[16] = {};
    std::memcpy(tail, at, left);
    digest = fold(word(tail) ^ kSecret[2], word(tail + 8) ^ digest ^ left);
    return fold(digest ^ kSecret[3], bytes.size() ^ kSecret[0]);
}

}  // namespace

FileStamp FileStamp::ofBytes(std::string_view bytes) {
    FileStamp stamp;
    stamp.exists_ = true;
    stamp.size_ = bytes.size();
    stamp.digest_ = digestOf(bytes);
    return stamp;
}

// The file is nearly always there: it is read at once, and only a failure asks whether it exists.
FileStamp FileStamp::ofFile(std::string_view path) {
    try {
        return ofBytes(fs::readFile(path));
    } catch (const ComError&) {
        if (fs::fileExists(path)) throw;
        return {};
    }
}

bool FileStamp::sameContent(const FileStamp& other) const {
    if (exists_ != other.exists_) return false;
    return !exists_ || (size_ == other.size_ && digest_ == other.digest_);
}

}  // namespace kestrium
