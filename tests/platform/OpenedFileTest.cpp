// A file opened beneath a folder follows no link in any level and never leaves the folder, by
// openat2 and by the walk that stands in for it alike; what it is, is read from the descriptor.
#include "platform/files/OpenedFile.h"
#include "platform/files/FaultPoint.h"

#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrium {
namespace {

using test::writeBytes;
namespace stdfs = std::filesystem;

// `relative` beneath the folder at `folder`: by openat2 where the kernel has it.
OpenedFile beneath(const std::string& folder, const std::string& relative) {
    return OpenedFile::beneathFolder(OpenedFile::folder(folder), relative);
}

// The same by the walk alone, as on a kernel that does not know openat2.
OpenedFile beneathByWalk(const std::string& folder, const std::string& relative) {
    const test::ScopedFault noOpenat2([](Step step, const std::string&) { return step == Step::Openat2 ? ENOSYS : 0; });
    return beneath(folder, relative);
}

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
        {"openat2 where the kernel has it", beneath},
        {"the walk", beneathByWalk},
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
        EXPECT_EQ(beneathByWalk(top(), outside() + "/Secret.dxf").error(), EXDEV);
    }
    EXPECT_EQ(beneath(top(), "Link.dxf").failure(), "a symbolic link lies in its path");
}

// A FIFO opens at once, without a writer, and says what it is; so does a folder.
TEST_F(OpenedFileTest, AFifoOpensWithoutBlockingAndIsToldApartByItsType) {
    for (const auto& open : {beneath, beneathByWalk}) {
        const OpenedFile pipe = open(top(), "pipe.dxf");
        ASSERT_TRUE(pipe.isOpen()) << pipe.failure();
        EXPECT_TRUE(S_ISFIFO(pipe.info().st_mode));
    }
    const OpenedFile pipe = OpenedFile::exactly(top() + "/pipe.dxf");
    EXPECT_TRUE(S_ISFIFO(pipe.info().st_mode));
    EXPECT_EQ(OpenedFile::exactly(top() + "/Link.dxf").error(), ELOOP);
}

}  // namespace
}  // namespace kestrium

namespace kestrium {
namespace {

// Sets the openat2 fault of this thread for one scope.
struct ScopedOpenat2Fault {
    explicit ScopedOpenat2Fault(std::function<int()> fault)
        : fault_([fault = std::move(fault)](Step step, const std::string&) { return step == Step::Openat2 ? fault() : 0; }) {}

    test::ScopedFault fault_;
};

// A busy kernel may answer EAGAIN to any open beneath a folder: a few are tried again, then the
// walk answers, so the answer is the same however busy the machine is, and a try is never taken
// for a refusal.
TEST_F(OpenedFileTest, EagainIsTriedAgainAFewTimesThenTheWalkAnswers) {
    struct Case {
        const char* relative;
        int error;
    };
    const Case cases[] = {
        {"frames/deep/Frame.dxf", 0},
        {"away/deep/Frame.dxf", ELOOP},
        {"frames/../../outside/Secret.dxf", EXDEV},
        {"frames/Missing.dxf", ENOENT},
    };
    for (const int busyTries : {1, 3, 1000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + " after " + std::to_string(busyTries) + " busy answers");
            int calls = 0;
            const ScopedOpenat2Fault busy([&] { return ++calls <= busyTries ? EAGAIN : 0; });
            const OpenedFile file = beneath(top(), c.relative);
            EXPECT_EQ(file.error(), c.error) << file.failure();
            EXPECT_EQ(file.isOpen(), c.error == 0);
            EXPECT_LE(calls, 8) << "the tries are bounded";
        }
    }
}

// A folder is opened with no link in any level of its path; what is opened beneath it later is
// found in that folder even when its path has since been given to another folder or a link.
TEST_F(OpenedFileTest, AnOpenedFolderIsTheOneReadAfterItsPathIsSwapped) {
    EXPECT_EQ(OpenedFile::folder(top() + "/away").error(), ELOOP);
    EXPECT_EQ(OpenedFile::folder(top() + "/away/deep").error(), ELOOP);
    EXPECT_EQ(OpenedFile::folder(top() + "/frames/deep/Frame.dxf").error(), ENOTDIR);
    EXPECT_EQ(OpenedFile::folder("relative").error(), EINVAL);

    const OpenedFile folder = OpenedFile::folder(top() + "/frames");
    ASSERT_TRUE(folder.isOpen()) << folder.failure();
    stdfs::rename(top() + "/frames", top() + "/frames.old");
    stdfs::create_symlink(outside(), top() + "/frames");
    const OpenedFile file = OpenedFile::beneathFolder(folder, "deep/Frame.dxf");
    ASSERT_TRUE(file.isOpen()) << file.failure();
    char bytes[16] = {};
    EXPECT_EQ(::pread(file.descriptor(), bytes, sizeof bytes, 0), 5);
    EXPECT_EQ(std::string(bytes), "frame");
    EXPECT_EQ(OpenedFile::beneathFolder(folder, "../outside/Secret.dxf").error(), EXDEV);
}

}  // namespace
}  // namespace kestrium
