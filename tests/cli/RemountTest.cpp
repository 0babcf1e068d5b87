// A change of a style folder killed after its commit is finished by the next command wherever the
// folder is read then: on its file system mounted again (an ext4 image attached to another loop
// device, so that every device number changes; exFAT through FUSE mounted again, so that every
// inode number does, and which shows every file with all its permission bits), in a copy made with
// `cp -a` into another project under the same style name, as a restore from a backup makes it, or
// where it lies on a share that shows each file with its owner's execute bit. The next command finds
// every file new, byte for byte what an uninterrupted run leaves, and says nothing: what a target
// held is known by its content, never by numbers a mount hands out nor by bits a file system shows
// of its own. A file that someone did put in a
// target's place after the kill, though, is kept and named, even where it took over the old file's
// inode by a copy onto it.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/MountedImage.h"
#include "cli/ShareMount.h"
#include "support/TestInstall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

// Where a style Standard lies for the commands: the isometric directory's registered name, its
// folder and the project.
struct Place {
    std::string name;
    std::string iso;
    std::string project = "Refinery";
    bool listedFirst = false;  // the project's styles are listed before the style is read
    // The directory whose paths the interrupted change wrote into the file lists: a copy of the
    // folder holds the paths of the folder it was copied from.
    std::string writtenFor = {};

    std::string styleFolder() const { return iso + "/ref/Standard"; }
    std::string style() const { return name + "/" + project + "/Standard"; }
    std::string journal() const { return styleFolder() + "/.kestrium/journal"; }
};

// Device and inode of each entry of a folder, by name.
std::map<std::string, std::string> numbersIn(const std::string& folder) {
    std::map<std::string, std::string> numbers;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0)
            numbers[entry.path().filename().string()] = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    return numbers;
}

// The step among `steps` (as test::stepsOf names them) at which the journal is synced: the
// commit's own sync, or, where no sync of the journal is a step, its writing; steps.size() when
// there is no journal.
size_t commitStep(const std::vector<std::string>& steps) {
    const std::string journal = "/.kestrium/journal";
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].starts_with("batch sync ") && steps[i].ends_with(journal)) return i;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].starts_with("batch journal ")) return i;
    return steps.size();
}

class RemountTest : public test::ChangingCommandsTest {
protected:
    RemountTest() {
        addDirectory("Twin", twin.iso);
        writeEarlierFiles(twin.styleFolder());
    }

    // What an uninterrupted `change` leaves in a style folder that held `initial`, as
    // treeAs(..., "ISO", bits) shows it, with the style file an export leaves unrecorded (a kill
    // in its batch comes before the save that records it).
    std::map<std::string, std::string> uninterrupted(Change change, const std::map<std::string, std::string>& initial,
                                                     bool bits) const {
        restoreFolder(twin.styleFolder(), initial);
        const auto before = treeAs(twin.styleFolder(), twin.iso, "ISO", bits);
        const auto ran = test::runCommand(commandFor(change, twin.name));
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        auto after = treeAs(twin.styleFolder(), twin.iso, "ISO", bits);
        if (change == Change::Export) after["Standard.xml"] = before.at("Standard.xml");
        return after;
    }

    // Each change, killed in turn at each step after its commit in the style folder of `at`
    // (restored to what it held first before each run); after each kill `move` carries the folder
    // where the next commands read it, and says where that is (an empty name: it failed, and said
    // why). There every file is found new (expectEveryFileNew).
    void killAfterTheCommitThenMove(const Place& at, bool bits, const std::function<Place()>& move) const {
        const auto initial = filesIn(at.styleFolder());
        for (const Change change : kChanges) {
            SCOPED_TRACE(nameOf(change));
            const auto expected = uninterrupted(change, initial, bits);
            restoreFolder(at.styleFolder(), initial);
            const auto steps = test::stepsOf([&] { test::runCommand(commandFor(change, at.name)); });
            const size_t commit = commitStep(steps);
            ASSERT_LT(commit, steps.size()) << "the change wrote no journal";
            int judged = 0;
            // Step number n is steps[n - 1]; the commit's is commit + 1, and every later one is a
            // point at which a kill leaves a committed journal.
            for (size_t nth = commit + 2; nth <= steps.size(); ++nth) {
                SCOPED_TRACE("killed at step " + std::to_string(nth) + ", " + steps[nth - 1]);
                if (!killedLeavingAJournal(nth, commandFor(change, at.name), at.styleFolder(), initial)) continue;
                ++judged;
                const Place moved = move();
                if (moved.name.empty()) return;
                expectEveryFileNew(moved, expected, bits);
            }
            EXPECT_GT(judged, 0);
        }
    }

    // killAfterTheCommitThenMove on a fresh image of `kind`, mounted again after each kill, which
    // must give the style file another number (device or inode).
    void killAfterTheCommitThenMountAgain(test::MountedImage::Kind kind, bool bits) {
        test::MountedImage image(install.dir() / "image", kind);
        if (!image.unavailable().empty()) GTEST_SKIP() << "the image cannot be mounted here: " << image.unavailable();
        const Place at{"Mounted", image.mountPoint() + "/iso"};
        addDirectory(at.name, at.iso);
        writeEarlierFiles(at.styleFolder());
        int renumbered = 0;
        killAfterTheCommitThenMove(at, bits, [&] {
            const auto before = numbersIn(at.styleFolder());
            if (const std::string failed = image.mountAgain(); !failed.empty()) {
                ADD_FAILURE() << "the image could not be mounted again: " << failed;
                return Place{};
            }
            // A file system that numbers its files as it first meets them (exFAT through FUSE) is
            // walked in another order than the one its files were made in, so that they meet new
            // numbers.
            std::vector<stdfs::path> entries;
            for (const auto& entry : stdfs::recursive_directory_iterator(at.iso)) entries.push_back(entry.path());
            for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) (void)stdfs::symlink_status(*entry);
            if (numbersIn(at.styleFolder()).at("Standard.xml") != before.at("Standard.xml")) ++renumbered;
            return at;
        });
        EXPECT_GT(renumbered, 0) << "no remount gave the style file another number";
    }

    // The next commands there (the list of the project's styles, where asked, and a reading of
    // the style) warn of nothing, and leave every file new.
    static void expectEveryFileNew(const Place& at, const std::map<std::string, std::string>& expected, bool bits) {
        std::vector<std::vector<std::string>> commands = {{"get", at.style(), "ExportBehaviour"}};
        if (at.listedFirst) commands.insert(commands.begin(), {"styles", at.name + "/" + at.project});
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command.front());
            const auto run = test::runCommand(command);
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_EQ(run.err, "") << run.out;
        }
        EXPECT_FALSE(stdfs::exists(at.journal()));
        EXPECT_EQ(treeAs(at.styleFolder(), at.writtenFor.empty() ? at.iso : at.writtenFor, "ISO", bits), expected);
    }

    const Place twin{"Twin", install.dir() / "twin"};
};

// Mounted again from another loop device, ext4 gives every file another device number and keeps
// its inode number, bits and bytes.
TEST_F(RemountTest, AChangeKilledAfterItsCommitIsFinishedOnExt4MountedAgainFromAnotherLoopDevice) {
    killAfterTheCommitThenMountAgain(test::MountedImage::Kind::Ext4, true);
}

// exFAT through FUSE mounted again hands out new inode numbers, and keeps no permission bits.
TEST_F(RemountTest, AChangeKilledAfterItsCommitIsFinishedOnExfatMountedAgain) {
    killAfterTheCommitThenMountAgain(test::MountedImage::Kind::ExfatThroughFuse, false);
}

// A share that shows every file with its owner's execute bit, as samba's "map archive" shows a file
// written through it, read where it lies: the export's files and the import's template are new, so
// that each shows bits other than those the change set and recorded.
TEST_F(RemountTest, AChangeKilledAfterItsCommitOnAShareShowingOtherBitsIsFinishedWhereItLies) {
    test::ShareMount share(test::ShareMount::Kind::ShareFs, install.dir() / "share", install.dir() / "mnt", {"--archive-bits"});
    if (!share.unavailable().empty()) GTEST_SKIP() << "the share cannot be mounted here: " << share.unavailable();
    const Place at{"Shared", share.mountPoint() + "/iso"};
    addDirectory(at.name, at.iso);
    killAfterTheCommitThenMove(at, false, [&] { return at; });
}

// The style folder copied with `cp -a`, its journal and staged files included, into another
// project of another isometric directory under the same style name: every file there is another
// inode, with the same bits and bytes. The copy's directory is registered and the copy read.
TEST_F(RemountTest, AChangeKilledAfterItsCommitIsFinishedInACopyOfTheFolderMadeWithCpA) {
    const Place at{"Plant", install.dir() / "iso"};
    addDirectory(at.name, at.iso);
    writeEarlierFiles(at.styleFolder());
    const Place copy{"Restored", install.dir() / "restored", "Annex", true};
    addDirectory(copy.name, copy.iso, copy.project);
    const std::string output = install.dir() / "cp.txt";
    killAfterTheCommitThenMove(at, true, [&] {
        stdfs::remove_all(copy.styleFolder());
        if (test::runProgram({"cp", "-a", at.styleFolder(), copy.styleFolder()}, output) != 0) {
            ADD_FAILURE() << "cp -a failed: " << readBytes(output);
            return Place{};
        }
        EXPECT_TRUE(stdfs::exists(copy.journal())) << "the copy holds no journal";
        Place copied = copy;
        copied.writtenFor = at.iso;
        return copied;
    });
}

// A file that a user copies over a target after a kill (`cp` onto the existing file, which keeps
// its inode) is the user's: the next command keeps it and names it, and puts every other file of
// the change in place.
TEST_F(RemountTest, AUsersFileCopiedOverATargetAfterAKillIsKeptAndNamed) {
    const Place at{"Plant", install.dir() / "iso"};
    addDirectory(at.name, at.iso);
    writeEarlierFiles(at.styleFolder());
    const auto initial = filesIn(at.styleFolder());
    const auto expected = uninterrupted(Change::Export, initial, true);
    const std::string users = install.dir() / "users-file";
    writeBytes(users, "the user's own file\r\n");
    const std::string output = install.dir() / "cp.txt";
    const auto steps = test::stepsOf([&] { test::runCommand(commandFor(Change::Export, at.name)); });
    int judged = 0;
    for (size_t nth = 1; nth <= steps.size(); ++nth) {
        // A kill just before a target's rename, after the commit: the target still holds what it
        // held when the change began.
        if (!steps[nth - 1].starts_with("batch rename ")) continue;
        const std::string target = steps[nth - 1].substr(std::string("batch rename ").size());
        SCOPED_TRACE("killed before the rename to " + target);
        if (!killedLeavingAJournal(nth, commandFor(Change::Export, at.name), at.styleFolder(), initial)) continue;
        ++judged;
        const auto numberBefore = numbersIn(at.styleFolder()).at(stdfs::path(target).filename());
        ASSERT_EQ(test::runProgram({"cp", users, target}, output), 0) << readBytes(output);
        ASSERT_EQ(numbersIn(at.styleFolder()).at(stdfs::path(target).filename()), numberBefore)
            << "cp did not write into the existing file";

        const auto run = test::runCommand({"get", at.style(), "ExportBehaviour"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        bool named = false;
        std::istringstream lines(run.out + run.err);
        for (std::string line; std::getline(lines, line);)
            named = named || (line.find(target) != std::string::npos && line.find("changed by someone else") != std::string::npos);
        EXPECT_TRUE(named) << "no warning names " << target << ":\n" << run.out << run.err;
        auto kept = expected;
        const std::string name = stdfs::path(target).filename();
        kept[name] = kept[name].substr(0, kept[name].find(' ') + 1) + "file " + readBytes(users);
        EXPECT_EQ(treeAs(at.styleFolder(), at.iso, "ISO"), kept);
    }
    EXPECT_GT(judged, 0);
}

}  // namespace
}  // namespace kestrium
