// The changes of a style folder on file systems whose inode numbers change while a command runs,
// or that refuse a folder's fsync. The tests' own FUSE file system hands out a new number at every
// lookup of a file no one holds (by any descriptor), and can answer EINVAL to a folder's fsync; exfat-fuse hands
// out new numbers once the kernel drops its cache. An export, an import with a template and a save
// that copies a template leave there every file new, as on the test's own file system; where a
// folder's fsync is refused, every command goes through and warns that the change may not survive
// a power cut, and a journal carried there is finished.
#include "cli/ChangingCommandsFixture.h"
#include "cli/ChangingInodeMount.h"
#include "cli/HostRunner.h"
#include "cli/MountedImage.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FaultPoint.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

constexpr const char* kNotSurvivePowerCut = "may not survive a power cut";

std::string numberOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? std::to_string(info.st_ino) : "none";
}

// An isometric directory on the file system under test and its twin on the test's own, each
// with the generator files of an earlier export, so that every change replaces files.
class ChangingInodeTest : public test::ChangingCommandsTest {
protected:
    std::string twinIso() const { return install.dir() / "twin"; }
    static std::string styleFolderOf(const std::string& iso) { return iso + "/ref/Standard"; }

    void addDirectories(const std::string& iso) const {
        addDirectory("A", iso);
        writeEarlierFiles(styleFolderOf(iso));
        addDirectory("B", twinIso());
        writeEarlierFiles(styleFolderOf(twinIso()));
    }

    // Runs each change from the same first state on the directory A, which reads the legacy style
    // `legacy`, and on its twin B, which reads the fixture's: each exits 0, says what `warning` asks for (nothing of a
    // change by someone else, and, when `warning` is given, that), and leaves the same files.
    void expectEachChangeLeavesTheFilesItLeavesElsewhere(const std::string& iso, const std::string& legacy,
                                                         const std::string& warning = {}) const {
        const auto initial = filesIn(styleFolderOf(iso));
        for (const Change change : kChanges) {
            SCOPED_TRACE(nameOf(change));
            restoreFolder(styleFolderOf(iso), initial);
            restoreFolder(styleFolderOf(twinIso()), initial);
            const auto run = test::runCommand(commandFor(change, "A", legacy));
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_EQ((run.out + run.err).find("changed by someone else"), std::string::npos) << run.out << run.err;
            if (!warning.empty()) {
                EXPECT_NE(run.err.find(warning), std::string::npos) << run.out << run.err;
            }
            const auto twin = test::runCommand(commandFor(change, "B"));
            EXPECT_EQ(twin.status, 0) << twin.out << twin.err;
            EXPECT_EQ(treeAs(styleFolderOf(iso), iso, "ISO"), treeAs(styleFolderOf(twinIso()), twinIso(), "ISO"));
        }
    }
};

// Every lookup of a file that no one holds gives it another inode number: a command that compares
// what it planned with what it finds by those numbers finds every file changed.
TEST_F(ChangingInodeTest, EveryChangeLeavesEveryFileNewWhereEachLookupGivesANewInodeNumber) {
    const test::ChangingInodeMount mount(install.dir() / "fuse", {});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no FUSE file system of the tests' own here: " << mount.unavailable();
    const std::string iso = mount.mountPoint() + "/iso";
    addDirectories(iso);
    // The kernel is told to forget a name just after its lookup; a moment later the file has
    // another number.
    const std::string styleFile = styleFolderOf(iso) + "/Standard.xml";
    const std::string first = numberOf(styleFile);
    bool renumbered = false;
    for (int wait = 0; wait < 100 && !renumbered; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        renumbered = numberOf(styleFile) != first;
    }
    ASSERT_TRUE(renumbered) << "the file system keeps giving a file the same number";
    // The legacy style and its template lie there too, so that the template the import judged is
    // looked up again, under another number, by the save that copies it.
    const std::string legacy = writeLegacyStyle(mount.mountPoint() + "/legacy");
    expectEachChangeLeavesTheFilesItLeavesElsewhere(iso, legacy);
}

// A folder whose fsync answers EINVAL: each change, a `set` and a copy of the style go through with
// the warning a one-file change gives, and leave the files they leave elsewhere.
TEST_F(ChangingInodeTest, EveryCommandGoesThroughWithAWarningWhereAFoldersFsyncIsRefused) {
    const test::ChangingInodeMount mount(install.dir() / "fuse", {.refuseFolderSync = true, .keepInodes = true});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no FUSE file system of the tests' own here: " << mount.unavailable();
    const std::string iso = mount.mountPoint() + "/iso";
    {
        const int folder = ::open(mount.mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int synced = ::fsync(folder);
        const int error = errno;
        ::close(folder);
        ASSERT_TRUE(synced != 0 && error == EINVAL) << "the file system does not refuse a folder's fsync";
    }
    addDirectories(iso);
    expectEachChangeLeavesTheFilesItLeavesElsewhere(iso, legacyStyle(), kNotSurvivePowerCut);
    EXPECT_EQ(runCommands("A", kNotSurvivePowerCut), "");
    EXPECT_EQ(runCommands("B"), "");
    expectTheNewFiles(iso);
    EXPECT_EQ(treeAs(iso, iso, "ISO"), treeAs(twinIso(), twinIso(), "ISO"));
}

// A journal that an export killed after its commit left on a file system that syncs folders, and
// that was then carried with its folder onto one that refuses a folder's fsync, is finished there
// by the next reading; `set` and `export` then go through.
TEST_F(ChangingInodeTest, AJournalCarriedWhereAFoldersFsyncIsRefusedIsFinished) {
    const test::ChangingInodeMount mount(install.dir() / "fuse", {.refuseFolderSync = true, .keepInodes = true});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no FUSE file system of the tests' own here: " << mount.unavailable();
    // "A" on the mount, "B" on the test's own file system: the folder is killed in B and carried
    // to A's place in the backing folder, where the mount shows it.
    const std::string iso = mount.mountPoint() + "/iso";
    addDirectories(iso);
    const std::string carried = styleFolderOf(mount.backing() + "/iso");
    const auto initial = filesIn(styleFolderOf(twinIso()));
    restoreFolder(styleFolderOf(twinIso()), initial);
    const auto before = treeAs(styleFolderOf(twinIso()), twinIso(), "ISO");
    ASSERT_EQ(test::runCommand(commandFor(Change::Export, "B")).status, 0);
    auto expected = treeAs(styleFolderOf(twinIso()), twinIso(), "ISO");
    expected["Standard.xml"] = before.at("Standard.xml");

    const auto steps = test::stepsOf([&] {
        restoreFolder(styleFolderOf(twinIso()), initial);
        test::runCommand(commandFor(Change::Export, "B"));
    });
    int judged = 0;
    for (size_t nth = 1; nth <= steps.size(); ++nth) {
        if (!steps[nth - 1].starts_with("batch rename ")) continue;
        SCOPED_TRACE("killed at step " + std::to_string(nth) + ", " + steps[nth - 1]);
        if (!killedLeavingAJournal(nth, commandFor(Change::Export, "B"), styleFolderOf(twinIso()), initial)) continue;
        ++judged;
        stdfs::remove_all(carried);
        stdfs::rename(styleFolderOf(twinIso()), carried);

        const auto read = test::runCommand({"get", "A/Refinery/Standard", "ExportBehaviour"});
        EXPECT_EQ(read.status, 0) << read.out << read.err;
        EXPECT_EQ((read.out + read.err).find("changed by someone else"), std::string::npos) << read.out << read.err;
        EXPECT_FALSE(stdfs::exists(styleFolderOf(iso) + "/.kestrium/journal")) << read.out << read.err;
        // The files were written where the export ran.
        EXPECT_EQ(treeAs(styleFolderOf(iso), twinIso(), "ISO"), expected);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"set", "A/Refinery/Standard", "Drawing.Controls.IsoScale", "50"},
              {"export", "A/Refinery/Standard"}}) {
            const auto run = test::runCommand(command);
            EXPECT_EQ(run.status, 0) << run.out << run.err;
        }
    }
    EXPECT_GT(judged, 0);
}

// exfat-fuse forgets the numbers it gave once the kernel drops its cache. An export held between
// its plan and its renames (at its first rename, until this process writes to a FIFO) while the
// cache is dropped goes on and leaves every file new.
TEST_F(ChangingInodeTest, AnExportOnExfatLeavesEveryFileNewWhenTheCacheIsDroppedBetweenItsPlanAndItsRenames) {
    const std::string dropCaches = "/proc/sys/vm/drop_caches";
    if (::access(dropCaches.c_str(), W_OK) != 0)
        GTEST_SKIP() << dropCaches << " cannot be written here: " << std::strerror(errno);
    test::MountedImage image(install.dir() / "exfat", test::MountedImage::Kind::ExfatThroughFuse);
    if (!image.unavailable().empty()) GTEST_SKIP() << "no exFAT file system through FUSE here: " << image.unavailable();
    const std::string iso = image.mountPoint() + "/iso";
    addDirectories(iso);
    ASSERT_EQ(test::runCommand(commandFor(Change::Export, "B")).status, 0);

    const std::string fifo = install.dir() / "held";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string said = install.dir() / "said";
    const int child = test::startChildProcess([&] {
        FaultPoint::setHook([&, held = false](Step step, const std::string&) mutable {
            if (step != Step::Rename || std::exchange(held, true)) return 0;
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            char go = 0;
            if (fd >= 0 && ::read(fd, &go, 1) < 0) go = 0;
            if (fd >= 0) ::close(fd);
            return 0;
        });
        const auto run = test::runCommand(commandFor(Change::Export, "A"));
        writeBytes(said, std::to_string(run.status) + "\n" + run.out + run.err);
    });
    ASSERT_GT(child, 0);
    // The export is held once it opens the FIFO to read.
    int fd = -1;
    for (int wait = 0; wait < 1200 && fd < 0; ++wait) {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) break;
        if (::waitpid(child, nullptr, WNOHANG) == child) FAIL() << "the export ended without reaching a rename";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd < 0) {
        ::kill(child, SIGKILL);
        test::waitForChild(child);
        FAIL() << "the export did not reach a rename within a minute";
    }
    const std::string target = styleFolderOf(iso) + "/Standard.opl";
    const std::string numberBefore = numberOf(target);
    // A name looked up lately outlives one pass of the kernel's reclaim, which only marks it: the
    // cache is dropped a few times over.
    for (int pass = 0; pass < 3; ++pass) {
        const int drop = ::open(dropCaches.c_str(), O_WRONLY | O_CLOEXEC);
        const bool dropped = drop >= 0 && ::write(drop, "2", 1) == 1;
        if (drop >= 0) ::close(drop);
        EXPECT_TRUE(dropped) << "the cache could not be dropped: " << std::strerror(errno);
    }
    const std::string numberAfter = numberOf(target);
    const char go = 'g';
    EXPECT_EQ(::write(fd, &go, 1), 1);
    ::close(fd);
    ASSERT_EQ(test::waitForChild(child), 0);
    if (numberBefore == numberAfter) GTEST_SKIP() << "the cache drop left exfat-fuse's inode numbers as they were here";
    const std::string run = readBytes(said);
    EXPECT_TRUE(run.starts_with("0\n")) << run;
    EXPECT_EQ(run.find("changed by someone else"), std::string::npos) << run;
    EXPECT_EQ(treeAs(styleFolderOf(iso), iso, "ISO", false), treeAs(styleFolderOf(twinIso()), twinIso(), "ISO", false));
}

}  // namespace
}  // namespace kestrium
