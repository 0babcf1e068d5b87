#include "kestrium/platform/FileStamp.h"

#include "kestrium/platform/FileSystem.h"

namespace kestrium {
namespace {

// 64-bit FNV-1a: cheap, and any change of a byte changes it with overwhelming likelihood.
uint64_t digestOf(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

FileStamp FileStamp::ofBytes(std::string_view bytes) {
    FileStamp stamp;
    stamp.exists_ = true;
    stamp.size_ = bytes.size();
    stamp.digest_ = digestOf(bytes);
    return stamp;
}

FileStamp FileStamp::ofFile(std::string_view path) {
    if (!fs::fileExists(path)) return {};
    return ofBytes(fs::readFile(path));
}

bool FileStamp::sameContent(const FileStamp& other) const {
    if (exists_ != other.exists_) return false;
    return !exists_ || (size_ == other.size_ && digest_ == other.digest_);
}

}  // namespace kestrium
