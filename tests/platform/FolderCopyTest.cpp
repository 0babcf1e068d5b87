#include "platform/files/FolderCopy.h"
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FileBatch.h"
#include "platform/files/WorkMark.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrium {
namespace foldercopy {
namespace {

namespace stdfs = std::filesystem;
using test::TempDir;

unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

void setMode(const std::string& path, unsigned mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

using test::ScopedUmask;

// A source folder "from" and a staging folder ".kestrium" beside it; the copy is placed as "to".
struct Place {
    TempDir dir;
    std::string from = dir / "from";
    std::string staging = dir / ".kestrium";
    std::string to = dir / "to";
    Place() {
        stdfs::create_directory(from);
        stdfs::create_directory(staging);
    }
    // Copies "from" whole and places it as "to"; gives the copy's warnings.
    std::vector<std::string> copy(const fs::CopySkip& skip = {}) const {
        const FolderHandle source(from);
        const FolderHandle stagingFolder(staging);
        const FolderHandle into(dir.path());
        FolderCopy copy(stagingFolder, source.info(), to);
        copy.copyTree(source, skip);
        EXPECT_TRUE(copy.place(into, "to"));
        return copy.warnings();
    }
    std::vector<std::string> stagingNames() const {
        std::vector<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(staging)) names.push_back(entry.path().filename());
        return names;
    }
};

// A file's copy takes the source's read, write and execute bits less the umask, never a set-id or
// sticky bit; a folder's copy the same, with its set-group-id bit kept; a private folder stays so.
TEST(FolderCopyTest, ACopyTakesItsBitsFromTheUsersOwnRules) {
    struct Case {
        const char* name;
        bool folder;
        unsigned source;
        unsigned withUmask022;
        unsigned withUmask077;
    };
    const Case cases[] = {
        {"set-user-id", false, 04755, 0755, 0700},
        {"set-group-id", false, 02755, 0755, 0700},
        {"every bit", false, 06777, 0755, 0700},
        {"anyone's to write", false, 0666, 0644, 0600},
        {"private", false, 0600, 0600, 0600},
        {"sticky folder", true, 01777, 0755, 0700},
        {"team folder", true, 02775, 02755, 02700},
        {"private folder", true, 0700, 0700, 0700},
    };
    for (const unsigned mask : {022u, 077u}) {
        const ScopedUmask umask(mask);
        Place place;
        for (const Case& entry : cases) {
            const std::string path = place.from + "/" + entry.name;
            if (entry.folder)
                stdfs::create_directory(path);
            else
                test::writeBytes(path, "content");
            setMode(path, entry.source);
        }
        place.copy();
        for (const Case& entry : cases) {
            SCOPED_TRACE(std::string(entry.name) + (mask == 022 ? ", umask 022" : ", umask 077"));
            EXPECT_EQ(modeOf(place.to + "/" + entry.name), mask == 022 ? entry.withUmask022 : entry.withUmask077);
        }
    }
}

// A link is copied as the link it is, never followed, whatever it leads to; a FIFO is left out and
// said, never opened (which would wait for a writer); a file's holes are kept where the file
// system keeps them, and its bytes come out the same.
TEST(FolderCopyTest, LinksStayLinksSpecialFilesAreLeftOutAndSaidAndHolesAreKept) {
    Place place;
    test::writeBytes(place.dir / "secret", "not to be read");
    stdfs::create_directory(place.from + "/inner");
    stdfs::create_symlink(place.dir / "secret", place.from + "/link");
    stdfs::create_symlink(place.dir.path(), place.from + "/inner/up");
    ASSERT_EQ(::mkfifo((place.from + "/pipe").c_str(), 0644), 0);
    constexpr off_t kSize = 64 * 1024 * 1024;
    {
        const int fd = ::open((place.from + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "start", 5, 0), 5);
        ASSERT_EQ(::pwrite(fd, "middle", 6, kSize / 2), 6);
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        ::close(fd);
    }
    const auto warnings = place.copy();

    EXPECT_EQ(stdfs::read_symlink(place.to + "/link"), place.dir / "secret");
    EXPECT_EQ(stdfs::read_symlink(place.to + "/inner/up"), place.dir.path());
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(place.to + "/pipe")));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Left out of the copy"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(place.from + "/pipe"), std::string::npos) << warnings[0];

    const std::string copied = test::readBytes(place.to + "/sparse");
    ASSERT_EQ(copied.size(), static_cast<size_t>(kSize));
    EXPECT_EQ(copied.substr(0, 5), "start");
    EXPECT_EQ(copied.substr(kSize / 2, 6), "middle");
    struct stat source {}, copy {};
    ASSERT_EQ(::stat((place.from + "/sparse").c_str(), &source), 0);
    ASSERT_EQ(::stat((place.to + "/sparse").c_str(), &copy), 0);
    if (source.st_blocks * 512 < kSize / 2) {
        EXPECT_LT(copy.st_blocks * 512, kSize / 2) << "the holes were filled";
    }
    EXPECT_TRUE(place.stagingNames().empty());
}

// While the copy is made, its folder is its owner's alone: no one who may not read the source
// reads any of it before it is whole and has its bits. Each step up to then (the copy's own sync
// and rename, under the name it is to have, come after) is looked at from the hook.
TEST(FolderCopyTest, NothingOfTheCopyIsOpenToOthersBeforeItIsPlaced) {
    const ScopedUmask umask(022);
    Place place;
    stdfs::create_directory(place.from + "/Sketches");
    test::writeBytes(place.from + "/Sketches/a.dxf", "sketch");
    test::writeBytes(place.from + "/open.txt", "anyone may read");
    setMode(place.from + "/open.txt", 0644);
    std::vector<std::string> seen;
    FaultPoint::setHook([&](Step step, const std::string& path) {
        if (!FaultPoint::name(step).starts_with("batch ") || path == place.to) return 0;
        for (const auto& entry : stdfs::directory_iterator(place.staging))
            if (entry.is_directory() && (modeOf(entry.path()) & 077) != 0) seen.push_back(path + ": " + entry.path().string());
        return 0;
    });
    place.copy();
    FaultPoint::setHook({});
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_EQ(modeOf(place.to), 0755u);
    EXPECT_EQ(modeOf(place.to + "/open.txt"), 0644u);
}

// A step that fails is told with its file and the system's reason, and takes the half copy away.
TEST(FolderCopyTest, AFailedStepIsToldWithItsFileAndLeavesNoHalfCopy) {
    Place place;
    test::writeBytes(place.from + "/a.txt", "a");
    test::writeBytes(place.from + "/b.txt", "b");
    int copied = 0;
    FaultPoint::setHook([&](Step step, const std::string&) {
        return step == Step::Copy && ++copied == 2 ? ENOSPC : 0;
    });
    try {
        place.copy();
        ADD_FAILURE() << "the copy went through";
    } catch (const ComError& error) {
        EXPECT_NE(error.description().find("No space left on device"), std::string::npos) << error.description();
        EXPECT_NE(error.description().find("b.txt"), std::string::npos) << error.description();
    }
    FaultPoint::setHook({});
    EXPECT_TRUE(place.stagingNames().empty());
    EXPECT_FALSE(stdfs::exists(place.to));
}

// Each folder of a copy is synced once, after all its entries are made (those made after the tree
// was copied included) and before the copy takes its name; then the folders of the rename.
TEST(FolderCopyTest, EachFolderIsSyncedOnceAfterAllItsEntries) {
    Place place;
    test::writeBytes(place.from + "/sub/inner.txt", "inner");
    test::writeBytes(place.from + "/top.txt", "top");
    std::vector<std::pair<Step, std::string>> steps;
    const auto previous = FaultPoint::setHook([&](Step step, const std::string& path) {
        if (step == Step::Sync || step == Step::Folder || step == Step::Rename) steps.emplace_back(step, path);
        return 0;
    });
    {
        const FolderHandle source(place.from);
        const FolderHandle staging(place.staging);
        const FolderHandle into(place.dir.path());
        FolderCopy copy(staging, source.info(), place.to);
        copy.copyTree(source, {});
        copy.makeFolder("sub/Messages");
        copy.makeFolder("sub/Reports");
        copy.makeFolder("Drawings");
        EXPECT_TRUE(copy.place(into, "to"));
    }
    FaultPoint::setHook(previous);
    const std::vector<std::pair<Step, std::string>> expected = {
        {Step::Folder, place.to + "/sub"},          {Step::Folder, place.to + "/sub/Messages"},
        {Step::Folder, place.to + "/sub/Reports"},  {Step::Folder, place.to + "/Drawings"},
        {Step::Sync, place.to + "/sub"},            {Step::Sync, place.to},
        {Step::Rename, place.to},                   {Step::Sync, place.dir.path()},
        {Step::Sync, place.staging},
    };
    EXPECT_EQ(steps, expected);
}

// A copy removes what earlier copies left in the staging folder, and only that: a working folder
// of this user's that his mark beside it names, and a mark of his that names nothing any more. A
// folder put there under a working name, unmarked or beside a mark that is not one, stays with
// everything in it; so do a mark that another user could not have made for this one, and the mark
// and folder of a copy that still runs.
TEST(FolderCopyTest, OnlyWorkingFoldersMarkedBesideAndMarksOfNothingAreSwept) {
    Place place;
    // A copy cut short: its working folder and its mark, as a kill leaves them.
    ASSERT_EQ(test::inChildProcess([&] {
                  const FolderHandle staging(place.staging);
                  const FolderHandle source(place.from);
                  const FolderCopy left(staging, source.info(), place.to);
                  ::_exit(0);
              }),
              0);
    std::vector<std::string> leftovers = place.stagingNames();
    ASSERT_EQ(leftovers.size(), 2u);
    std::sort(leftovers.begin(), leftovers.end());
    // A mark's text as that copy wrote it (naming its process, gone), for the working name `name`.
    const std::string left = test::readBytes(place.staging + "/" + leftovers[1]);
    const auto textOf = [&](const std::string& name) { return text::replaceAll(left, leftovers[0], name); };
    const auto markOf = [&](const std::string& name, const std::string& text) {
        test::writeBytes(place.staging + "/" + name + ".mark", text);
        return place.staging + "/" + name + ".mark";
    };
    const auto folderWithin = [&](const std::string& name) {
        test::writeBytes(place.staging + "/" + name + "/sketch.dxf", "the user's own");
        return place.staging + "/" + name + "/sketch.dxf";
    };
    // A copy killed once it had its place: its mark alone.
    const std::string markOfNothing = markOf("copy.cccccccc", textOf("copy.cccccccc"));
    struct Planted {
        const char* what;
        std::string kept;
    };
    std::vector<Planted> planted = {
        {"a folder under a working name, unmarked", folderWithin("copy.aaaaaaaa")},
        {"a folder marked inside, not beside", folderWithin("copy.dddddddd")},
        {"a folder beside a mark with a second link", folderWithin("copy.bbbbbbbb")},
        {"a folder beside a mark of another text", folderWithin("copy.eeeeeeee")},
        {"a folder under another name", folderWithin("Sketches")},
        {"a mark of another folder's name", markOf("copy.ffffffff", textOf("copy.aaaaaaaa"))},
        {"a mark of no working name", markOf("copy", textOf("copy"))},
    };
    test::writeBytes(place.staging + "/copy.dddddddd/copy.dddddddd", textOf("copy.dddddddd"));
    stdfs::create_hard_link(markOf("copy.bbbbbbbb", textOf("copy.bbbbbbbb")), place.dir / "elsewhere");
    markOf("copy.eeeeeeee", textOf("copy.eeeeeeeee"));
    // A copy of this user's that still runs (here, in this process) is never swept from under it.
    const FolderHandle staging(place.staging);
    const WorkMark running(staging, "copy", "");
    planted.push_back({"a folder beside the mark of a copy that runs", folderWithin(running.working())});
    if (::geteuid() == 0) {
        // Root's mark of another user's, beside root's folder: that user could not have made the folder.
        planted.push_back({"a folder beside another user's mark", folderWithin("copy.gggggggg")});
        const std::string foreign = markOf("copy.gggggggg", textOf("copy.gggggggg"));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        planted.push_back({"another user's mark", foreign});
    }

    place.copy();
    for (const std::string& name : leftovers) EXPECT_FALSE(stdfs::exists(place.staging + "/" + name)) << name;
    EXPECT_FALSE(stdfs::exists(markOfNothing));
    for (const Planted& entry : planted) EXPECT_TRUE(stdfs::exists(entry.kept)) << entry.what;
    EXPECT_TRUE(stdfs::exists(place.staging + "/" + running.working() + ".mark"));
}

// A copy is never placed over anything: with the name taken, nothing changes and the copy goes.
TEST(FolderCopyTest, ACopyIsNeverPlacedOverAName) {
    Place place;
    test::writeBytes(place.from + "/a.txt", "new");
    stdfs::create_directory(place.to);
    test::writeBytes(place.to + "/a.txt", "the user's own");
    {
        const FolderHandle source(place.from);
        const FolderHandle staging(place.staging);
        const FolderHandle into(place.dir.path());
        FolderCopy copy(staging, source.info(), place.to);
        copy.copyTree(source, {});
        EXPECT_FALSE(copy.place(into, "to"));
    }
    EXPECT_EQ(test::readBytes(place.to + "/a.txt"), "the user's own");
    EXPECT_TRUE(place.stagingNames().empty());
}

// A share may refuse to rename a folder that is open, or one another program holds (EBUSY): the
// copy lets go of its working folder before placing it, and a placing refused as busy is tried
// again for about a second; one refused throughout is told with the name and the reason, and no
// half copy is left.
TEST(FolderCopyTest, ACopyIsPlacedClosedAndABusyPlacingIsTriedAgain) {
    for (const int busy : {2, 1000}) {
        SCOPED_TRACE(busy);
        Place place;
        test::writeBytes(place.from + "/a.txt", "a");
        int asked = 0;
        std::vector<std::string> open;
        FaultPoint::setHook([&](Step step, const std::string& path) {
            if (step != Step::Rename || path != place.to) return 0;
            for (const auto& working : stdfs::directory_iterator(place.staging)) {
                struct stat folder {};
                EXPECT_EQ(::stat(working.path().c_str(), &folder), 0);
                for (const auto& fd : stdfs::directory_iterator("/proc/self/fd")) {
                    struct stat info {};
                    if (::fstat(std::stoi(fd.path().filename().string()), &info) == 0 && info.st_dev == folder.st_dev &&
                        info.st_ino == folder.st_ino)
                        open.push_back(working.path().string());
                }
            }
            return asked++ < busy ? EBUSY : 0;
        });
        if (busy < 10) {
            place.copy();
            EXPECT_EQ(asked, busy + 1);
            EXPECT_EQ(test::readBytes(place.to + "/a.txt"), "a");
        } else {
            try {
                place.copy();
                ADD_FAILURE() << "the copy went through";
            } catch (const ComError& error) {
                EXPECT_NE(error.description().find(place.to + " (Device or resource busy)"), std::string::npos)
                    << error.description();
            }
            EXPECT_TRUE(place.stagingNames().empty());
            EXPECT_FALSE(stdfs::exists(place.to));
        }
        FaultPoint::setHook({});
        EXPECT_EQ(open, std::vector<std::string>());
    }
}

}  // namespace
}  // namespace foldercopy
}  // namespace kestrium
