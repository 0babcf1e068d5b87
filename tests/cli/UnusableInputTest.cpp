// What a user may hand the host that the program cannot keep, refused as it is given, with what is
// wrong with it, and nothing written: a style file to start from that cannot be read as a style,
// and a name or path that is not UTF-8, which no list file (UTF-8, as each says) can hold.
#include "cli/HostRunner.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

const std::string kSpoolStyle =
    R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"><DRAWING><CONTROLS IsoScale="100"/>)"
    R"(</DRAWING><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/>)"
    R"(<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)";

class UnusableInputTest : public ::testing::Test {
protected:
    UnusableInputTest() {
        install.writeCatalogue();
        test::addDirectoryWithOneStyle("Plant", iso(), kSpoolStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string given(const std::string& name) const { return install.dir() / ("given/" + name); }
    // The application data's directory list.
    std::string directoryList() const { return install.appDataFolder() + "/IsoDirList.xml"; }

    // Runs each case, which must fail with exactly its error text and change nothing: the files
    // of the installation's folder are as before, bar what the case itself made beforehand.
    void expectRefused(const std::vector<std::pair<std::vector<std::string>, std::string>>& cases) const {
        for (const auto& [arguments, err] : cases) {
            SCOPED_TRACE(testing::PrintToString(arguments));
            const auto before = test::treeSnapshot(install.dir().path());
            const auto run = test::runCommand(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, err);
            EXPECT_EQ(test::treeSnapshot(install.dir().path()), before);
        }
    }

    test::TestInstall install;
};

// A style file that cannot be read as a style (empty, not XML, an XML file of another kind, one
// whose settings cannot be read, a folder, a file not named as a style file is, none at all) is
// refused when it is added, with the file and what is wrong with it after the message that fits;
// the project still lists its one style, and nothing of the new one is on disk.
TEST_F(UnusableInputTest, AStyleFileThatCannotBeReadIsRefusedWhenItIsAdded) {
    writeBytes(given("empty.xml"), "");
    writeBytes(given("passwd"), "root:x:0:0:root:/root:/bin/sh\n");
    writeBytes(given("passwd.xml"), "root:x:0:0:root:/root:/bin/sh\n");
    writeBytes(given("list.xml"), "<TALVORIN-PROJECTLIST/>");
    std::filesystem::create_directories(given("folder"));
    std::filesystem::create_directories(given("folder.xml"));
    const std::string invalid = "Error 0x80045654 (Kestrium.Styles)\nStyle Database Invalid\nThe style file to start from [";
    const std::string refused = "Error 0x80045654 (Kestrium.Host)\nStyle Database Invalid\nThe style file to start from [";
    const std::string missing = "Error 0x80045638 (Kestrium.Host)\nStyle file to be copied not found\nThe style file to start from [";
    auto add = [&](const std::string& file) {
        return std::vector<std::string>{"styles", "add", "Plant/Refinery", "New", given(file)};
    };
    expectRefused({
        {add("empty.xml"), invalid + given("empty.xml") + "] is empty; nothing was added.\n"},
        {add("passwd.xml"),
         invalid + given("passwd.xml") + "] is not XML: No document element found, line 2; nothing was added.\n"},
        {add("list.xml"), invalid + given("list.xml") +
                              "] is not a style file: its root element is TALVORIN-PROJECTLIST, not STYLE; nothing was added.\n"},
        {add("folder.xml"), refused + given("folder.xml") + "] is a folder, not a file.\n"},
        {add("passwd"), refused + given("passwd") + "] is not a style file, which is named NAME.xml.\n"},
        {add("folder"), refused + given("folder") + "] is a folder, not a file.\n"},
        {add("nothing.xml"), missing + given("nothing.xml") + "] is not there.\n"},
    });
    const auto run = test::runCommand({"styles", "Plant/Refinery"});
    EXPECT_EQ(run.out.find("New"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(iso() + "/ref/New"));
}

// A name or path that is not UTF-8 is refused by every command that would write it into a list
// file, saying so with the name shown byte by byte, before anything is made; a value that is not
// UTF-8 is refused by the save that would write it, and the style file stays as it was.
TEST_F(UnusableInputTest, ANameThatIsNotUtf8IsRefusedAndNothingIsWritten) {
    const std::string notUtf8 = " is not UTF-8 (a byte shown as \\xNN is no part of a UTF-8 character), and the list "
                                "file, which is UTF-8, cannot hold it; nothing was changed.\n";
    const std::string latin = install.dir() / "Latin\xE9-iso";
    expectRefused({
        {{"dirs", "add", "Latin", latin},
         "Error 0x80045618 (Kestrium.IsometricDirs)\nPath to Isometric Directory invalid or inaccessible\nThe path \"" +
             std::string(install.dir() / "Latin\\xE9-iso") + "\"" + notUtf8},
        {{"dirs", "add", "Caf\xE9", install.dir() / "cafe"},
         "Error 0x80045619 (Kestrium.IsometricDirs)\nIsometric Directory Setup failed\nThe name \"Caf\\xE9\"" + notUtf8},
        {{"projects", "add", "Plant", "Caf\xE9", "cafe"},
         "Error 0x80045622 (Kestrium.Projects)\nProject setup failed\nThe name \"Caf\\xE9\"" + notUtf8},
        {{"projects", "add", "Plant", "Cafe", "caf\xE9"},
         "Error 0x80045622 (Kestrium.Projects)\nProject setup failed\nThe folder name \"caf\\xE9\"" + notUtf8},
        {{"projects", "copy", "Plant", "Refinery", "Caf\xE9"},
         "Error 0x8004562A (Kestrium.Projects)\nError Copying Project\nThe folder name \"Caf\\xE9\"" + notUtf8},
        {{"styles", "add", "Plant/Refinery", "Caf\xE9", iso() + "/ref/Standard/Standard.xml"},
         "Error 0x8004563C (Kestrium.Styles)\nError Setting up Style. Possible cause: part of style directory structure "
         "already exists\nThe name \"Caf\\xE9\"" + notUtf8},
        {{"styles", "copy", "Plant/Refinery/Standard", "Caf\xE9"},
         "Error 0x8004563C (Kestrium.Styles)\nError Setting up Style. Possible cause: part of style directory structure "
         "already exists\nThe name \"Caf\\xE9\"" + notUtf8},
    });
    EXPECT_FALSE(std::filesystem::exists(latin));
    const std::string list = readBytes(directoryList());
    EXPECT_TRUE(text::isUtf8(list)) << list;
    EXPECT_EQ(list.find("Latin"), std::string::npos) << list;

    const std::string styleFile = iso() + "/ref/Standard/Standard.xml";
    const std::string before = readBytes(styleFile);
    const auto run = test::runCommand({"set", "Plant/Refinery/Standard", "Drawing.Controls.PlotFilePath", "/plots/caf\xE9"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("A text to be written is not UTF-8: /plots/caf\\xE9"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(styleFile), before);
}

}  // namespace
}  // namespace kestrium
