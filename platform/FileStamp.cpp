#include "kestrium/platform/FileStamp.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/FileReading.h"
#include "platform/files/ContentSum.h"
#include "platform/files/Descriptor.h"

#include <cerrno>

namespace kestrium {

FileStamp::Digest::Digest() : sum_(std::make_unique<ContentSum>()) {}
FileStamp::Digest::~Digest() = default;
FileStamp::Digest::Digest(Digest&&) noexcept = default;
FileStamp::Digest& FileStamp::Digest::operator=(Digest&&) noexcept = default;

void FileStamp::Digest::add(std::string_view bytes) { sum_->add(bytes); }

FileStamp FileStamp::Digest::stamp() const { return of(*sum_); }

FileStamp FileStamp::of(const ContentSum& sum) {
    FileStamp stamp;
    stamp.exists_ = true;
    stamp.size_ = sum.size();
    stamp.digest_ = sum.digest();
    return stamp;
}

FileStamp FileStamp::ofBytes(std::string_view bytes) { return of(ContentSum::of(bytes)); }

// The file is nearly always there: it is opened at once, and only a failure asks whether it
// exists. It is read a piece at a time: a style file may be many times larger than the settings
// it holds.
FileStamp FileStamp::ofFile(std::string_view path) {
    Descriptor fd;
    try {
        fd = Descriptor(fs::openForReading(path));
    } catch (const ComError&) {
        if (fs::fileExists(path)) throw;
        return {};
    }
    const auto sum = ContentSum::ofFile(fd.get());
    if (!sum) fs::raiseFileError(errno, path);
    return of(*sum);
}

bool FileStamp::sameContent(const FileStamp& other) const {
    if (exists_ != other.exists_) return false;
    return !exists_ || (size_ == other.size_ && digest_ == other.digest_);
}

}  // namespace kestrium
