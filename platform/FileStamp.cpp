#include "kestrium/platform/FileStamp.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FileReading.h"
#include "platform/files/FileWriting.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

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

}  // namespace

FileStamp::Digest::Digest() : lanes_{kSecret[0], kSecret[1], kSecret[2]} {}

void FileStamp::Digest::addBlock(const char* block) {
    for (int lane = 0; lane < 3; ++lane)
        lanes_[lane] = fold(word(block + 16 * lane) ^ kSecret[lane + 1], word(block + 16 * lane + 8) ^ lanes_[lane]);
}

// A piece is digested where it lies, block by block; only what is short of a block at either end
// is copied.
void FileStamp::Digest::add(std::string_view bytes) {
    if (bytes.empty()) return;
    const char* at = bytes.data();
    size_t left = bytes.size();
    size_ += left;
    if (pendingSize_ != 0) {
        const size_t taken = std::min(left, kBlock - pendingSize_);
        std::memcpy(pending_ + pendingSize_, at, taken);
        pendingSize_ += taken;
        at += taken;
        left -= taken;
        if (pendingSize_ < kBlock) return;
        addBlock(pending_);
        pendingSize_ = 0;
    }
    for (; left >= kBlock; at += kBlock, left -= kBlock) addBlock(at);
    std::memcpy(pending_, at, left);
    pendingSize_ = left;
}

FileStamp FileStamp::Digest::stamp() const {
    const char* at = pending_;
    size_t left = pendingSize_;
    uint64_t digest = lanes_[0] ^ lanes_[1] ^ lanes_[2];
    for (; left >= 16; at += 16, left -= 16) digest = fold(word(at) ^ kSecret[1], word(at + 8) ^ digest);
    char tail[16] = {};
    std::memcpy(tail, at, left);
    digest = fold(word(tail) ^ kSecret[2], word(tail + 8) ^ digest ^ left);
    FileStamp stamp;
    stamp.exists_ = true;
    stamp.size_ = size_;
    stamp.digest_ = fold(digest ^ kSecret[3], size_ ^ kSecret[0]);
    return stamp;
}

FileStamp FileStamp::ofBytes(std::string_view bytes) {
    Digest digest;
    digest.add(bytes);
    return digest.stamp();
}

// The file is nearly always there: it is opened at once, and only a failure asks whether it
// exists. It is read a piece at a time: a style file may be many times larger than the settings
// it holds.
FileStamp FileStamp::ofFile(std::string_view path) {
    int fd = -1;
    try {
        fd = fs::openForReading(path);
    } catch (const ComError&) {
        if (fs::fileExists(path)) throw;
        return {};
    }
    Digest digest;
    const int error = fs::readPieces(fd, [&digest](std::string_view piece) {
        digest.add(piece);
        return 0;
    });
    ::close(fd);
    if (error != 0) fs::raiseFileError(error, path);
    return digest.stamp();
}

bool FileStamp::sameContent(const FileStamp& other) const {
    if (exists_ != other.exists_) return false;
    return !exists_ || (size_ == other.size_ && digest_ == other.digest_);
}

}  // namespace kestrium
