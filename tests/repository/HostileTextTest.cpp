// Texts that would add a line to a generator file: a line break in a one-line setting, in a file
// entry or in a name is refused where it is given, and the file list never gains a line that no
// setting made.
#include "kestrium/Controls.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "repository/StyleExportFixture.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::objectError;
using test::readBytes;

constexpr const char* kInjected = "x\r\nFONT-FILE /elsewhere/evil.fif";
constexpr const char* kShown = "x\\r\\nFONT-FILE /elsewhere/evil.fif";

class HostileTextTest : public test::StyleExportTestBase {};

TEST_F(HostileTextTest, LineBreakInAOneLineValueIsRefusedAndTheFileListStaysAsItWas) {
    auto style = readStd();
    style->ExportStyle();
    const std::string before = readBytes(stdFile("vortan.fls"));

    auto controls = style->Drawing()->Controls();
    auto dataFiles = style->Supplementary()->DataFiles();
    auto entry = dataFiles->Add("REPEAT-FILE", "$STYLE$/repeat.txt");
    const std::pair<std::string, std::function<void()>> refusals[] = {
        {"Drawing.Controls.PlotFilePath", [&] { controls->setProperty("PlotFilePath", Variant(kInjected)); }},
        {"Supplementary.DataFiles.VORTANFile.FilePath", [&] { dataFiles->Add("K", kInjected); }},
        {"Supplementary.DataFiles.VORTANFile.FilePath", [&] { entry->setFilePath(kInjected); }},
        {"Supplementary.DataFiles.VORTANFile.FileType", [&] { entry->setFileType("A\nB"); }},
    };
    for (const auto& [id, refusal] : refusals) {
        SCOPED_TRACE(id);
        const std::string shown = id.ends_with("FileType") ? "A\\nB" : kShown;
        expectMessageError(refusal, 22000, "Kestrium.Check", "Option or attribute value Invalid " + id + ": " + shown);
    }
    dataFiles->Remove(Variant(int32_t{dataFiles->Count()}));
    style->ExportStyle();
    EXPECT_EQ(readBytes(stdFile("vortan.fls")), before);
}

// A style file may hold a line break in a value (as a character reference); reading goes through
// the same setters, so the value is refused there and never reaches the file list.
TEST_F(HostileTextTest, LineBreakReadFromAStyleFileNeverReachesTheFileList) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("REPEAT-FILE", "a&#13;&#10;FONT-FILE b")) +
                             "<DRAWING><CONTROLS PlotFilePath=\"c&#10;FONT-FILE d\"/></DRAWING>");
    style->ExportStyle();
    for (const std::string& line : linesOf("vortan.fls")) EXPECT_FALSE(line.starts_with("FONT-FILE b")) << line;
    EXPECT_EQ(style->Drawing()->Controls()->getProperty("PlotFilePath").toString(), "");
}

// Names end up in paths that the file list holds; a control character in one is refused before
// anything is made.
TEST_F(HostileTextTest, NamesWithControlCharactersAreRefusedAndMakeNothing) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", test::styleFile(""));
    auto projects = start();
    auto styles = projects->Item("Plant")->Styles();
    const auto entriesBefore = readBytes(listFile());

    test::expectError([&] { styles->Add("Std", "New\r\nFONT-FILE", styleFolder("Std")); }, objectError(22076),
                      "Kestrium.Styles", "Error Setting up Style. Possible cause: part of style directory structure "
                                         "already exists");
    std::string copyName = "Copy\n";
    test::expectError([&] { styles->Copy(styles->Item(Variant("Std")), copyName); }, objectError(22076),
                      "Kestrium.Styles", "Error Setting up Style. Possible cause: part of style directory structure "
                                         "already exists");
    const std::string invalid = "Path to Project invalid or inaccessible\r\n[" + projectFolder("");
    test::expectError([&] { projects->Add("folder", "Name\r\nX"); }, objectError(22051), "Kestrium.Project",
                      invalid + "folder]\r\nThe project name \"Name\\r\\nX\" is not one folder name: the name also "
                                "names the project's data file (NAME_Data.xml) in its folder, so it holds no \"/\", "
                                "\"\\\" or control character and is not \".\" or \"..\".");
    test::expectError([&] { projects->Add("fold\ter", "Name"); }, objectError(22051), "Kestrium.Project",
                      invalid + "fold\\ter]\r\nThe folder name \"fold\\ter\" is not one folder name: a project's "
                                "folder lies one level inside the directory.");
    auto dirs = root->IsometricDirs();
    test::expectError([&] { dirs->Add(install.dir() / "yard", "Yard\r\nPATH"); }, objectError(22041),
                      "Kestrium.IsometricDirs",
                      "Isometric Directory Setup failed\r\nThe name holds a control character: Yard\\r\\nPATH");
    test::expectError([&] { dirs->Add(install.dir() / "ya\nrd", "Yard"); }, objectError(22040),
                      "Kestrium.IsometricDirs", "Path to Isometric Directory invalid or inaccessible");

    EXPECT_EQ(readBytes(listFile()), entriesBefore);
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_EQ(projects->Count(), 1);
    EXPECT_EQ(dirs->Count(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(plantFolder()))
        EXPECT_FALSE(text::holdsControlCharacter(entry.path().filename().string())) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "yard"));
}

// The data file is named after the project; a name that would make that file name too long for
// the file system is refused before a folder is made.
TEST_F(HostileTextTest, ProjectNameTooLongForItsDataFileIsRefused) {
    writePlant("");
    auto projects = start();
    // The longest name leaves room for "_BadData.xml" and the temporary file of its save.
    const std::string longest(255 - std::string("_BadData.xml.radXXXXX.tmp").size(), 'p');
    const auto refused = test::expectComError([&] { projects->Add("long", longest + "p"); });
    EXPECT_EQ(refused.number(), objectError(22051));
    EXPECT_EQ(refused.description().substr(0, refused.description().find(" is 231 bytes long: in ")),
              "Path to Project invalid or inaccessible\r\n[" + projectFolder("long") + "]\r\nThe project name \"" +
                  longest + "p\"");
    EXPECT_FALSE(std::filesystem::exists(projectFolder("long")));
    auto project = projects->Add("long", longest);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->SetReadAccess(""));
    EXPECT_TRUE(std::filesystem::exists(project->dataFilePath()));
}

}  // namespace
}  // namespace kestrium
