#include "kestrium/platform/FileStamp.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <functional>

namespace kestrium {
namespace {

// The standard library's hash of the bytes: it takes them eight at a time, and any change of a
// byte changes it with overwhelming likelihood. Stamps are compared only within one process, so
// the hash never needs to be the same from one build to the next.
uint64_t digestOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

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
