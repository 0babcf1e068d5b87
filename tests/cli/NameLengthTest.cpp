// Style and project names at the length the folder's file system allows, counted in bytes. A name
// the program makes longer names from (the style file "<name>.xml" with its lock file and a save's
// temporary beside it, the data file "<name>_Data.xml" and its bad-data copy made the same way) is
// taken only where every one of them fits: the longest name taken works for every command, one
// byte more is refused before anything is made, on the local disk and on a FUSE file system with a
// smaller limit. A project copy names the copy in the directory's list only once it is whole, and
// one that fails says which file and why; the directory's other projects stay usable.
#include "cli/ChangingCommandsFixture.h"
#include "cli/ChangingInodeMount.h"
#include "cli/HostRunner.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FaultPoint.h"
#include "support/TestInstall.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

// What a style name must leave room for: its file's ".xml", then a save's temporary beside it
// (".radXXXXX.tmp"), which is longer than any name of the lock's. A project name: its bad-data
// copy's "_BadData.xml", made the same way.
const size_t kStyleRoom = std::string(".xml.radXXXXX.tmp").size();
const size_t kProjectRoom = std::string("_BadData.xml.radXXXXX.tmp").size();

std::string ascii(size_t bytes) { return std::string(bytes, 's'); }
// `bytes` bytes of two-byte letters (one "x" first where the count is odd): far fewer letters.
std::string twoByteLetters(size_t bytes) {
    std::string name(bytes % 2, 'x');
    for (size_t i = 0; i < bytes / 2; ++i) name += "\xc3\xa9";  // é
    return name;
}

class NameLengthTest : public test::ChangingCommandsTest {
protected:
    static size_t limitOf(const std::string& folder) { return static_cast<size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX)); }

    std::string log() const { return install.dir() / "change.log"; }

    // The changing commands and the reading of the style `style` ("A/Refinery/Standard"): each
    // exits 0 where `works`, else 1 with `refusal` in what it says; a reading always works. With
    // `saveAndExport`, only the changes that make names of their own beside the style's files.
    void expectEveryCommand(const std::string& style, bool works, const std::string& refusal = {},
                            bool saveAndExport = false) const {
        const auto get = test::runCommand({"get", style, "Drawing.Controls.IsoScale"});
        EXPECT_EQ(get.status, 0) << style << "\n" << get.err;
        const std::vector<std::vector<std::string>> changes = {
            {"set", style, "Drawing.Controls.IsoScale", "50"},
            {"export", style},
            {"call", style, "Import", legacyStyle(), log()},
            {"import", style, legacyStyle(), "--log", log()},
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(change.front());
            if (saveAndExport && change.front() != "set" && change.front() != "export") continue;
            const auto run = test::runCommand(change);
            if (works) {
                EXPECT_EQ(run.status, 0) << run.out << run.err;
                if (change.front() == "set") {
                    const auto read = test::runCommand({"get", style, "Drawing.Controls.IsoScale"});
                    EXPECT_EQ(read.out, "Drawing.Controls.IsoScale = 50\n") << read.err;
                }
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
        }
    }

    // The names at the limit of the folder `iso`, which holds the directory A; with
    // `saveAndExport`, of the changes only those two are run on what the names made.
    void expectNamesAtTheLimit(const std::string& iso, bool saveAndExport = false) {
        addDirectory("A", iso);
        const size_t limit = limitOf(iso + "/ref");
        const size_t style = limit - kStyleRoom;
        const size_t project = limit - kProjectRoom;
        const std::string styleFile = iso + "/ref/Standard/Standard.xml";
        SCOPED_TRACE("names of up to " + std::to_string(limit) + " bytes");

        // The longest names taken, by each way in, and every command on what they made.
        struct Taken {
            std::vector<std::string> command;
            std::string style;  // the style the commands then work on
        };
        const std::string longProject = twoByteLetters(project);
        const Taken taken[] = {
            {{"styles", "add", "A/Refinery", ascii(style), styleFile}, "A/Refinery/" + ascii(style)},
            {{"styles", "copy", "A/Refinery/Standard", twoByteLetters(style)}, "A/Refinery/" + twoByteLetters(style)},
            {{"projects", "copy", "A", "Refinery", longProject}, "A/" + longProject + "/Standard"},
        };
        for (const Taken& each : taken) {
            SCOPED_TRACE(each.command[0] + " " + each.command[1]);
            const auto run = test::runCommand(each.command);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            expectEveryCommand(each.style, true, {}, saveAndExport);
        }
        const auto added = test::runCommand({"projects", "add", "A", ascii(project), "added"});
        ASSERT_EQ(added.status, 0) << added.err;
        ASSERT_EQ(test::runCommand({"styles", "add", "A/" + ascii(project), "Standard", styleFile}).status, 0);
        expectEveryCommand("A/" + ascii(project) + "/Standard", true, {}, saveAndExport);

        // One byte more, also where it is far fewer letters: refused with the message of a name
        // that cannot be had, saying why, and nothing made.
        struct Refused {
            std::vector<std::string> command;
            std::string said;
        };
        const std::string styleTooLong = "Style name reserved\nThe style name \"";
        const std::string copyTooLong = "Error Copying Project\nThe project name \"";
        const Refused refused[] = {
            {{"styles", "add", "A/Refinery", ascii(style + 1), styleFile}, styleTooLong + ascii(style + 1)},
            {{"styles", "add", "A/Refinery", twoByteLetters(style + 1), styleFile}, styleTooLong},
            {{"styles", "copy", "A/Refinery/Standard", ascii(style + 1)}, styleTooLong},
            {{"styles", "copy", "A/Refinery/Standard", twoByteLetters(style + 1)},
             styleTooLong + twoByteLetters(style + 1) + "\" is " + std::to_string(style + 1) + " bytes long"},
            {{"projects", "add", "A", ascii(project + 1), "other"}, "Path to Project invalid or inaccessible"},
            {{"projects", "add", "A", twoByteLetters(project + 1), "other"}, "Path to Project invalid or inaccessible"},
            {{"projects", "copy", "A", "Refinery", ascii(project + 1)}, copyTooLong + ascii(project + 1)},
            {{"projects", "copy", "A", "Refinery", twoByteLetters(project + 1)},
             copyTooLong + twoByteLetters(project + 1) + "\" is " + std::to_string(project + 1) + " bytes long"},
        };
        const auto before = test::treeSnapshot(iso);
        for (const Refused& each : refused) {
            SCOPED_TRACE(each.command[0] + " " + each.command[1] + " " + each.command.back());
            const auto run = test::runCommand(each.command);
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.err.find(each.said), std::string::npos) << run.err;
        }
        EXPECT_EQ(test::treeSnapshot(iso), before);
        EXPECT_NE(test::runCommand({"styles", "copy", "A/Refinery/Standard", ascii(style + 1)}).err.find(
                      "a style name may have at most " + std::to_string(style) + " bytes"),
                  std::string::npos);
        // The directory is as usable as before: its projects are listed and their styles change.
        const auto projects = test::runCommand({"projects", "A"});
        EXPECT_EQ(projects.status, 0) << projects.err;
        expectEveryCommand("A/Refinery/Standard", true, {}, saveAndExport);
    }
};

TEST_F(NameLengthTest, NamesAtTheLimitInBytesOnTheLocalDisk) { expectNamesAtTheLimit(install.dir() / "iso"); }

TEST_F(NameLengthTest, NamesAtTheLimitInBytesOnAFileSystemWithASmallerLimit) {
    const test::ChangingInodeMount mount(install.dir() / "fuse", {.keepInodes = true, .nameMax = 90});
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no FUSE file system of the tests' own here: " << mount.unavailable();
    ASSERT_EQ(limitOf(mount.mountPoint()), 90u);
    expectNamesAtTheLimit(mount.mountPoint() + "/iso", true);
}

// A style whose name left no room (made before such names were refused, or by hand) is read, and
// every change of it is refused with the way on, a new name, which a copy gives it.
TEST_F(NameLengthTest, AStyleWhoseNameLeavesNoRoomIsReadAndAChangeSaysToRenameIt) {
    const std::string iso = install.dir() / "iso";
    addDirectory("A", iso);
    const size_t limit = limitOf(iso + "/ref");
    // One byte too long; and so long that its style file's name is the longest the folder takes.
    for (const size_t length : {limit - kStyleRoom + 1, limit - std::string(".xml").size()}) {
        SCOPED_TRACE(length);
        const std::string name = ascii(length);
        std::string list = readBytes(iso + "/ProjectList.xml");
        list.insert(list.find("</PROJECT>"), "<STYLE Name=\"" + name + "\"/>");
        writeBytes(iso + "/ProjectList.xml", list);
        const std::string styleFile = iso + "/ref/" + name + "/" + name + ".xml";
        stdfs::create_directories(iso + "/ref/" + name);
        stdfs::copy_file(iso + "/ref/Standard/Standard.xml", styleFile);
        const std::string held = readBytes(styleFile);

        expectEveryCommand("A/Refinery/" + name, false, "rename the style");
        EXPECT_EQ(readBytes(styleFile), held);
        const auto copied = test::runCommand({"styles", "copy", "A/Refinery/" + name, "Renamed"});
        ASSERT_EQ(copied.status, 0) << copied.err;
        expectEveryCommand("A/Refinery/Renamed", true);
        ASSERT_EQ(test::runCommand({"styles", "remove", "A/Refinery/Renamed"}).status, 0);
    }
}

// An error at any step of a project copy that writes (a file or folder made in the copy, the copy
// put in place, its data file, the list) is told with its file and the system's reason, and leaves
// the directory as it was: the list never names a copy that is not whole. A copy that no failure
// reaches is whole, its data file there.
TEST_F(NameLengthTest, AProjectCopyThatFailsAtAnyStepLeavesTheListWithoutItAndSaysWhy) {
    const std::string iso = install.dir() / "iso";
    addDirectory("A", iso);
    writeBytes(iso + "/ref/notes.txt", "the user's own\r\n");
    const std::string saved = install.dir() / "saved";
    stdfs::copy(iso, saved, stdfs::copy_options::recursive);
    const auto restore = [&] {
        stdfs::remove_all(iso);
        stdfs::copy(saved, iso, stdfs::copy_options::recursive);
    };
    const auto copy = [] { return test::runCommand({"projects", "copy", "A", "Refinery", "Copy"}); };
    const auto before = test::treeSnapshot(iso);
    ASSERT_EQ(copy().status, 0);
    const auto after = test::treeSnapshot(iso);
    ASSERT_TRUE(after.contains("Copy/Copy_Data.xml"));
    restore();
    test::failStepsInTurn(
        3, restore, copy,
        [&](const test::TestInstall::HostRun& run, const test::FailedStep& failed) {
            if (run.status == 0) {
                EXPECT_EQ(test::treeSnapshot(iso), after) << failed.step;
                return;
            }
            EXPECT_EQ(run.status, 1) << failed.step;
            EXPECT_NE(run.err.find("Error Copying Project\n"), std::string::npos) << run.err;
            // The folder's answer to a probe is a yes or a no: a refused probe is its no.
            const std::string words = failed.step.starts_with("batch probe") ? "Permission denied" : failed.words;
            EXPECT_NE(run.err.find(words), std::string::npos) << failed.step << "\n" << run.err;
            EXPECT_NE(run.err.find(failed.path), std::string::npos) << failed.step << "\n" << run.err;
            EXPECT_EQ(test::treeSnapshot(iso), before) << failed.step;
        },
        [&](const test::TestInstall::HostRun& run) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(test::treeSnapshot(iso), after);
        });
}

// A copy whose data file cannot be made (something else under its name in the source) is not
// listed, and says which file and why; so is one that fails while it copies the files.
TEST_F(NameLengthTest, AProjectCopyWhoseFileCannotBeMadeIsNotListed) {
    const std::string iso = install.dir() / "iso";
    addDirectory("A", iso);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string said;
    };
    const Case cases[] = {
        {"a folder under the data file's name", [&] { stdfs::create_directories(iso + "/ref/Copy_Data.xml"); },
         iso + "/Copy/Copy_Data.xml"},
        {"a file copied that fails", [] {
             FaultPoint::setHook([](Step step, const std::string& path) {
                 return step == Step::Copy && path.ends_with("/Standard.xml") ? EIO : 0;
             });
         },
         iso + "/Copy/Standard/Standard.xml (Input/output error)"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const std::string list = readBytes(iso + "/ProjectList.xml");
        each.prepare();
        const auto run = test::runCommand({"projects", "copy", "A", "Refinery", "Copy"});
        FaultPoint::setHook({});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Error Copying Project\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(each.said), std::string::npos) << run.err;
        EXPECT_EQ(readBytes(iso + "/ProjectList.xml"), list);
        EXPECT_FALSE(stdfs::exists(iso + "/Copy"));
        EXPECT_EQ(test::runCommand({"projects", "A"}).status, 0);
        EXPECT_EQ(test::runCommand({"set", "A/Refinery/Standard", "Drawing.Controls.IsoScale", "50"}).status, 0);
        stdfs::remove_all(iso + "/ref/Copy_Data.xml");
    }
}

}  // namespace
}  // namespace kestrium
