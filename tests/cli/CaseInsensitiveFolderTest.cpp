// Names that differ only in case, where a folder tells them apart and where it does not (exFAT):
// an export over the generator files under other spellings leaves every file it writes, and a
// template an import adds beside a user's file whose name differs from it only in case keeps the
// user's file as it is.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/MountedImage.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <map>
#include <string>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

// The generator files the fixture's export writes.
const std::map<std::string, std::string> kOtherSpellings = {
    {"STANDARD.OPL", "earlier STANDARD.OPL\r\n"}, {"VORTAN.FLS", "earlier VORTAN.FLS\r\n"}, {"standard.ddf", "earlier standard.ddf\r\n"}};
constexpr size_t kGeneratorFiles = 6;  // .opl, .ddf, .pos, .mld, vortan.fls, v-tan.fls

class CaseInsensitiveFolderTest : public test::ChangingCommandsTest {
protected:
    static std::string styleFolderOf(const std::string& iso) { return iso + "/ref/Standard"; }

    // A tree as treeAs shows it without permission bits, its names in lower case.
    static std::map<std::string, std::string> lowerCaseTree(const std::string& folder, const std::string& iso) {
        std::map<std::string, std::string> lowered;
        for (const auto& [name, shown] : treeAs(folder, iso, "ISO", false)) lowered[text::lower(name)] = shown;
        return lowered;
    }

    // The entries of a folder whose names are `name` in any case, with what each holds.
    static std::map<std::string, std::string> spellingsOf(const std::string& folder, const std::string& name) {
        std::map<std::string, std::string> found;
        for (const auto& entry : stdfs::directory_iterator(folder))
            if (text::iequals(entry.path().filename().string(), name))
                found[entry.path().filename().string()] = readBytes(entry.path().string());
        return found;
    }

    // An import, into the style of the directory `name` at `iso`, of a legacy style whose template
    // is Frame.dxf, where the style folder holds the user's FRAME.DXF: it goes through and keeps
    // the user's file. What the style folder then holds under either name is returned, with the
    // template file the saved style names.
    std::pair<std::map<std::string, std::string>, std::string> importFrameBesideTheUsersFile(const std::string& name,
                                                                                            const std::string& iso) const {
        const std::string legacy = writeLegacyStyle(install.dir() / "legacy-frame", "Frame.dxf");
        addDirectory(name, iso);
        writeBytes(styleFolderOf(iso) + "/FRAME.DXF", "the user's frame\r\n");
        const auto run = test::runCommand({"import", name + "/Refinery/Standard", legacy, "--log", install.dir() / "frame.log"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(readBytes(styleFolderOf(iso) + "/FRAME.DXF"), "the user's frame\r\n");
        const auto frame = test::runCommand({"get", name + "/Refinery/Standard", "DrawingFrame.TemplateFile"});
        EXPECT_EQ(frame.status, 0) << frame.out << frame.err;
        return {spellingsOf(styleFolderOf(iso), "frame.dxf"), frame.out};
    }
};

// On exFAT STANDARD.OPL and Standard.opl are one file: the export puts its file in that place and
// removes no "other spelling" of it. Every generator file is there afterwards, holding what it
// holds where the other spellings never were.
TEST_F(CaseInsensitiveFolderTest, AnExportOverOtherSpellingsOnExfatLeavesEveryGeneratorFile) {
    test::MountedImage image(install.dir() / "exfat", test::MountedImage::Kind::ExfatThroughFuse);
    if (!image.unavailable().empty()) GTEST_SKIP() << "no exFAT file system through FUSE here: " << image.unavailable();
    const std::string iso = image.mountPoint() + "/iso";
    const std::string twin = install.dir() / "twin";
    addDirectory("A", iso);
    addDirectory("B", twin);
    for (const auto& [name, bytes] : kOtherSpellings) writeBytes(styleFolderOf(iso) + "/" + name, bytes);
    for (const char* name : {"A", "B"}) {
        const auto run = test::runCommand(commandFor(Change::Export, name));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("changed by someone else"), std::string::npos) << run.out << run.err;
    }
    const auto expected = lowerCaseTree(styleFolderOf(twin), twin);
    EXPECT_EQ(expected.size(), kGeneratorFiles + 1) << "the export writes another number of files";  // and the style file
    EXPECT_EQ(lowerCaseTree(styleFolderOf(iso), iso), expected);
}

// Where the folder tells the two names apart, the template is added under its own name beside the
// user's file, and the style names it.
TEST_F(CaseInsensitiveFolderTest, ATemplateAddedBesideAUsersFileNamedInAnotherCaseKeepsTheUsersFile) {
    const auto [files, frame] = importFrameBesideTheUsersFile("Plant", install.dir() / "iso");
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"FRAME.DXF", "the user's frame\r\n"}, {"Frame.dxf", "legacy frame"}}));
    EXPECT_EQ(frame, "DrawingFrame.TemplateFile = \"$STYLE$\\Frame.dxf\"\n");
}

// On exFAT the user's file has the template's name: it is kept, and the style names the template
// where it lies.
TEST_F(CaseInsensitiveFolderTest, ATemplateNamedLikeAUsersFileOnExfatKeepsTheUsersFile) {
    test::MountedImage image(install.dir() / "exfat", test::MountedImage::Kind::ExfatThroughFuse);
    if (!image.unavailable().empty()) GTEST_SKIP() << "no exFAT file system through FUSE here: " << image.unavailable();
    const auto [files, frame] = importFrameBesideTheUsersFile("OnExfat", image.mountPoint() + "/iso");
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"FRAME.DXF", "the user's frame\r\n"}}));
    EXPECT_EQ(frame, "DrawingFrame.TemplateFile = \"" + install.dir() / "legacy-frame/Frame.dxf" + "\"\n");
}

}  // namespace
}  // namespace kestrium
