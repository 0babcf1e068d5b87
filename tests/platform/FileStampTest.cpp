#include "kestrium/platform/FileStamp.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(FileStamp, AFileHasTheStampOfItsBytesAndNoFileItsOwn) {
    TempDir dir;
    writeBytes(dir / "style.xml", "<STYLE/>");
    EXPECT_TRUE(FileStamp::ofFile(dir / "style.xml").sameContent(FileStamp::ofBytes("<STYLE/>")));
    EXPECT_TRUE(FileStamp::ofFile(dir / "STYLE.XML").sameContent(FileStamp::ofBytes("<STYLE/>")));
    EXPECT_FALSE(FileStamp::ofFile(dir / "style.xml").sameContent(FileStamp::ofBytes("<STYLE />")));
    EXPECT_FALSE(FileStamp::ofFile(dir / "missing").exists());
    EXPECT_TRUE(FileStamp::ofFile(dir / "missing").sameContent(FileStamp()));
    EXPECT_FALSE(FileStamp::ofBytes("").sameContent(FileStamp()));
}

}  // namespace
}  // namespace kestrium
