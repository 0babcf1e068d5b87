#include "kestrium/platform/FileStamp.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestrium {
namespace {

using test::TempDir;
using test::writeBytes;

// Texts of every length around the digest's steps, with each byte changed in turn, and the same
// text with a NUL added: each differs from the original.
TEST(FileStamp, AnyChangedByteOrLengthChangesTheStamp) {
    for (size_t length = 0; length <= 100; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        const FileStamp original = FileStamp::ofBytes(text);
        EXPECT_TRUE(original.sameContent(FileStamp::ofBytes(std::string(text))));
        EXPECT_FALSE(original.sameContent(FileStamp::ofBytes(text + '\0'))) << length;
        for (size_t at = 0; at < length; ++at) {
            for (const char changed : {'\0', 'A', static_cast<char>(text[at] ^ 1)}) {
                std::string other = text;
                other[at] = changed;
                EXPECT_FALSE(original.sameContent(FileStamp::ofBytes(other))) << length << " at " << at;
            }
        }
    }
}

// Bytes handed over in pieces, split at every two places around the digest's blocks or a byte at a
// time, have the stamp of the whole.
TEST(FileStamp, BytesTakenInPiecesHaveTheStampOfTheWhole) {
    std::string text;
    for (size_t i = 0; i < 150; ++i) text += static_cast<char>('a' + i * 7 % 26);
    for (size_t length : {size_t{0}, size_t{1}, size_t{47}, size_t{48}, size_t{49}, size_t{97}, size_t{150}}) {
        const std::string_view whole = std::string_view(text).substr(0, length);
        const FileStamp expected = FileStamp::ofBytes(whole);
        for (size_t first = 0; first <= length; ++first) {
            for (size_t second = first; second <= length; ++second) {
                FileStamp::Digest digest;
                digest.add(whole.substr(0, first));
                digest.add(whole.substr(first, second - first));
                digest.add(whole.substr(second));
                EXPECT_TRUE(digest.stamp().sameContent(expected)) << length << " split at " << first << ", " << second;
            }
        }
        FileStamp::Digest bytewise;
        for (const char c : whole) bytewise.add(std::string_view(&c, 1));
        EXPECT_TRUE(bytewise.stamp().sameContent(expected)) << length;
    }
}

TEST(FileStamp, AFileHasTheStampOfItsBytesAndNoFileItsOwn) {
    TempDir dir;
    writeBytes(dir / "style.xml", "<STYLE/>");
    EXPECT_TRUE(FileStamp::ofFile(dir / "style.xml").sameContent(FileStamp::ofBytes("<STYLE/>")));
    EXPECT_TRUE(FileStamp::ofFile(dir / "STYLE.XML").sameContent(FileStamp::ofBytes("<STYLE/>")));
    EXPECT_FALSE(FileStamp::ofFile(dir / "style.xml").sameContent(FileStamp::ofBytes("<STYLE />")));
    EXPECT_FALSE(FileStamp::ofFile(dir / "missing").exists());
    EXPECT_TRUE(FileStamp::ofFile(dir / "missing").sameContent(FileStamp()));
    EXPECT_FALSE(FileStamp::ofBytes("").sameContent(FileStamp()));

    // A file larger than the pieces it is read in: every byte counts, the last one too.
    std::string large(3 << 20, 'x');
    for (size_t i = 0; i < large.size(); i += 4099) large[i] = static_cast<char>('a' + i % 26);
    writeBytes(dir / "large.xml", large);
    EXPECT_TRUE(FileStamp::ofFile(dir / "large.xml").sameContent(FileStamp::ofBytes(large)));
    large.back() = 'y';
    EXPECT_FALSE(FileStamp::ofFile(dir / "large.xml").sameContent(FileStamp::ofBytes(large)));
}

}  // namespace
}  // namespace kestrium
