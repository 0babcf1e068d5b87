// A file opened beneath a folder follows no link in any level and never leaves the folder, by
// openat2 and by the walk that stands in for it alike; what it is, is read from the descriptor.
#include "platform/OpenedFile.h"

#include "support/TestSupport.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrium {
namespace {

using test::writeBytes;
namespace stdfs = std::filesystem;

// top/ holds the folder opened beneath; outside/ lies beside it.
class OpenedFileTest : public ::testing::Test {
protected:
    OpenedFileTest() {
        writeBytes(top() + "/frames/deep/Frame.dxf", "frame");
        writeBytes(outside() + "/deep/Frame.dxf", "secret");
        writeBytes(outside() + "/Secret.dxf", "secret");
        stdfs::create_symlink(outside(), top() + "/away");            // a folder that is a link
        stdfs::create_symlink("frames", top() + "/near");             // a link that stays inside
        stdfs::create_symlink(outside() + "/Secret.dxf", top() + "/Link.dxf");
        ::mkfifo((top() + "/pipe.dxf").c_str(), 0600);
    }
    std::string top() const { return dir / "top"; }
    std::string outside() const { return dir / "outside"; }

    test::TempDir dir;
};

TEST_F(OpenedFileTest, NoLinkInAnyLevelIsFollowedAndThePathStaysBeneathTheFolder) {
    struct Case {
        const char* relative;
        int error;  // 0: opened
    };
    const Case cases[] = {
        {"frames/deep/Frame.dxf", 0},
        {"./frames//deep/Frame.dxf", 0},
        {"away/deep/Frame.dxf", ELOOP},   // a middle level is a link out
        {"near/deep/Frame.dxf", ELOOP},   // a link is refused even where it stays inside
        {"Link.dxf", ELOOP},              // the last level is a link
        {"frames/../../outside/Secret.dxf", EXDEV},
        {"frames/deep/Frame.dxf/x", ENOTDIR},
        {"frames/Missing.dxf", ENOENT},
    };
    const std::pair<const char*, std::function<OpenedFile(const std::string&, const std::string&)>> openers[] = {
        {"openat2 where the kernel has it", OpenedFile::beneath},
        {"the walk", OpenedFile::beneathByWalk},
    };
    for (const auto& [how, open] : openers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.relative);
            const OpenedFile file = open(top(), c.relative);
            EXPECT_EQ(file.isOpen(), c.error == 0);
            EXPECT_EQ(file.error(), c.error) << file.failure();
            if (file.isOpen()) {
                EXPECT_EQ(file.info().st_size, 5);
            }
        }
        // The walk's own refusals: an absolute path leaves the folder.
        EXPECT_EQ(OpenedFile::beneathByWalk(top(), outside() + "/Secret.dxf").error(), EXDEV);
    }
    EXPECT_EQ(OpenedFile::beneath(top(), "Link.dxf").failure(), "a symbolic link lies in its path");
}

// A FIFO opens at once, without a writer, and says what it is; so does a folder.
TEST_F(OpenedFileTest, AFifoOpensWithoutBlockingAndIsToldApartByItsType) {
    for (const auto& open : {OpenedFile::beneath, OpenedFile::beneathByWalk}) {
        const OpenedFile pipe = open(top(), "pipe.dxf");
        ASSERT_TRUE(pipe.isOpen()) << pipe.failure();
        EXPECT_TRUE(S_ISFIFO(pipe.info().st_mode));
    }
    const OpenedFile pipe = OpenedFile::exactly(top() + "/pipe.dxf");
    EXPECT_TRUE(S_ISFIFO(pipe.info().st_mode));
    EXPECT_EQ(OpenedFile::exactly(top() + "/Link.dxf").error(), ELOOP);
}

TEST_F(OpenedFileTest, SameBytesComparesTheWholeContent) {
    const std::string big(200000, 'x');
    struct Case {
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {big, true}, {big.substr(1), false}, {big + "x", false}, {big.substr(0, 150000) + "y" + big.substr(150001), false},
    };
    writeBytes(top() + "/a", big);
    for (const Case& c : cases) {
        writeBytes(top() + "/b", c.other);
        EXPECT_EQ(OpenedFile::exactly(top() + "/a").sameBytesAs(OpenedFile::exactly(top() + "/b")), c.same);
    }
    EXPECT_FALSE(OpenedFile::exactly(top() + "/a").sameBytesAs(OpenedFile::exactly(top() + "/missing")));
}

}  // namespace
}  // namespace kestrium
