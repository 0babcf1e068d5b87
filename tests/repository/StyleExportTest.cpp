// Exporting a style: when an export runs, the change state after it, the errors of an unread
// style, a folder that cannot be written and a failing step, the framing of the line files, and
// the option-switch file with its fixed switches and override file.
#include "kestrium/Style.h"

#include "catalogue/Globals.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Supplementary.h"
#include "repository/StyleExportFixture.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

constexpr int32_t kExportFailed = test::objectError(22140);

class StyleExportTest : public test::StyleExportTestBase {
protected:
    // The override file's lines, named by the style's data files.
    std::shared_ptr<Style> readStdWithOverride(const std::string& lines, const std::string& entryPath = {}) {
        writeBytes(stdFile("override.txt"), lines);
        const std::string path = entryPath.empty() ? stdFile("override.txt") : entryPath;
        return readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                       supplementaryWith(fileEntry("OPTION-SWITCH-OVERRIDE", path)));
    }

    // Every switch 9, so that what the override sets or leaves shows.
    static SwitchArray overridden(Style& style) {
        SwitchArray switches(kLastSwitch + 1, 9);
        style.ApplyOptionSwitchOverride(switches);
        return switches;
    }
};

// ---- When an export runs ----

TEST_F(StyleExportTest, BehaviourAndChangeStateDecideWhetherToExport) {
    struct Case {
        const char* behaviour;
        int32_t state;
        bool exports;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {"ALWAYS EXPORT", kUnchanged, true, kUnchanged},
        {"  always Export ", kSavePending, true, kSavePending},
        {"ALWAYS EXPORT", kExportPending, true, kUnchanged},
        {"ALWAYS EXPORT", kExportAndSavePending, true, kSavePending},
        {"NEVER EXPORT", kUnchanged, false, kUnchanged},
        {" never export", kExportPending, false, kExportPending},
        {"NEVER EXPORT", kExportAndSavePending, false, kExportAndSavePending},
        {"EXPORT WHEN CHANGED", kUnchanged, false, kUnchanged},
        {"EXPORT WHEN CHANGED", kSavePending, false, kSavePending},
        {"EXPORT WHEN CHANGED", kExportPending, true, kUnchanged},
        {"anything", kExportAndSavePending, true, kSavePending},
        {"", kExportPending, true, kUnchanged},
        {"ALWAYS  EXPORT", kUnchanged, false, kUnchanged},
        {"", 9, true, 9},
    };
    auto style = readStd();
    for (const auto& c : cases) {
        std::filesystem::remove(stdFile("Std.opl"));
        style->setExportBehaviour(c.behaviour);
        setState(c.state);
        EXPECT_EQ(style->ExportWanted(), c.exports) << c.behaviour << " / " << c.state;
        style->ExportStyle();
        EXPECT_EQ(exists("Std.opl"), c.exports) << c.behaviour << " / " << c.state;
        EXPECT_EQ(state(), c.stateAfter) << c.behaviour << " / " << c.state;
    }
}

TEST_F(StyleExportTest, ExportIsReachableByName) {
    auto style = readStd();
    style->invoke("ExportStyle", {});
    EXPECT_TRUE(exists("Std.opl"));
}

TEST_F(StyleExportTest, UnreadStyleRaisesWhenAnExportIsWanted) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", test::styleFile(""));
    auto style = startStyles()->Item(Variant("Std"));
    style->ExportStyle();  // nothing pending, behaviour unset: not wanted, no error
    style->setExportBehaviour("ALWAYS EXPORT");
    test::expectMessageError([&] { style->ExportStyle(); }, 22101, "Kestrium.Style", "Style has not been read in");
    EXPECT_FALSE(exists("Std.opl"));
}

// A style file may hold more alternative texts than the .alt file takes: the export fails with the
// file's own message, and its detail names the count and the limit instead of blaming the folder.
TEST_F(StyleExportTest, AlternativeTextsTheFileCannotHoldAreNamedWithTheirCount) {
    std::string texts = "<ALTERNATIVE-TEXTS>";
    for (int i = 0; i < 40000; ++i) texts += R"(<ATEXT VORTANTextID="-210" AlternateText="t"/>)";
    texts += "</ALTERNATIVE-TEXTS>";
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", texts + test::kMinimalSupplementary);
    const ComError error = test::expectComError([&] { style->ExportStyle(); });
    EXPECT_EQ(error.number(), kExportFailed);
    EXPECT_EQ(error.description(), "Error writing Atext file - check filename and output source permissions\r\n"
                                   "40,000 alternative texts; the file holds at most 995\r\n"
                                   "Context : ATXStyle.AlternativeTexts");
    EXPECT_FALSE(exists("Std.alt"));
}

// A wanted export that cannot write its folder must not pass for a done one.
TEST_F(StyleExportTest, StyleFolderThatCannotBeWrittenRaisesWithItsContext) {
    auto style = readStd();
    setState(kExportPending);
    std::filesystem::remove_all(styleFolder("Std"));
    test::expectError([&] { style->ExportStyle(); }, kExportFailed, "Kestrium.Style",
                      "Style folder not found: " + styleFolder("Std") + "\r\nContext : Style");
    EXPECT_EQ(state(), kExportPending);

    style->setExportBehaviour("NEVER EXPORT");
    style->ExportStyle();  // not wanted: the folder is never looked at
}

// The steps before the failing one ran, but no file of theirs replaced anything.
TEST_F(StyleExportTest, FailingStepRaisesWithItsContextAndWritesNoFile) {
    auto style = readStd();
    setState(kExportAndSavePending);
    // A folder where the welding definition goes: the old "file" cannot be deleted.
    std::filesystem::create_directories(stdFile("Std.wdf/inside"));
    const auto before = test::treeSnapshot(styleFolder("Std"));
    test::expectError([&] { style->ExportStyle(); }, kExportFailed, "Kestrium.Style",
                      "File not found: " + stdFile("Std.wdf") + "\r\nContext : WDF Style.MLCutList");
    EXPECT_TRUE(style->writtenFiles().positionedText);
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    EXPECT_EQ(state(), kExportAndSavePending);
}

// ---- All or nothing ----

// The generator files of an earlier export, each different from what the next export writes: the
// next one replaces the option switches, the drawing and material-list definitions, the positioned
// texts and both file lists, and removes the other four (a read-only one, and one named in another
// letter case, among them).
class StyleExportBatchTest : public StyleExportTest {
protected:
    std::shared_ptr<Style> styleWithEarlierExport() {
        auto style = readStd();
        for (const char* name : {"Std.opl", "Std.ddf", "Std.alt", "Std.pos", "Std.mld", "Std.wdf", "Std.tib", "Std.SIN",
                                 "vortan.fls", "v-tan.fls"})
            writeBytes(stdFile(name), std::string("earlier ") + name + "\r\n");
        std::filesystem::permissions(stdFile("Std.tib"), std::filesystem::perms(0444));
        std::filesystem::permissions(stdFile("Std.ddf"), std::filesystem::perms(0640));
        setState(kExportPending);
        return style;
    }

    // An export that fails leaves the folder and the change state as they were.
    void expectNothingChanged(Style& style, const std::string& cause) {
        const auto before = test::treeSnapshot(styleFolder("Std"));
        const ComError error = test::expectComError([&] { style.ExportStyle(); });
        EXPECT_EQ(error.number(), kExportFailed);
        EXPECT_NE(error.description().find(cause), std::string::npos) << error.description();
        EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
        EXPECT_EQ(state(), kExportPending);
    }
};

TEST_F(StyleExportBatchTest, AFailureWhileTheFilesAreReplacedLeavesTheEarlierExport) {
    using Step = AtomicFile::Step;
    struct Case {
        const char* name;
        Step step;
        int nth;
        int error;  // 0: memory runs out
        std::string cause;
    };
    // The six new files are written and renamed in the order opl, ddf, pos, mld, vortan.fls,
    // v-tan.fls; the four removals come between them.
    const Case cases[] = {
        {"the third file cannot be written", Step::Write, 3, ENOSPC, stdFile("Std.pos") + " (disk full)"},
        {"memory runs out writing the second file", Step::Write, 2, 0, "Out of memory"},
        {"the file list cannot be made", Step::Create, 5, EDQUOT, stdFile("vortan.fls") + " (disk quota exceeded)"},
        {"a middle rename fails after a removal", Step::Rename, 4, EIO, stdFile("Std.mld")},
        {"the copy of the file list cannot take its name", Step::Rename, 6, EROFS,
         stdFile("v-tan.fls") + " (read-only file system)"},
    };
    auto style = styleWithEarlierExport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedWriteFault fault(c.step, c.nth, c.error);
        expectNothingChanged(*style, c.cause);
        EXPECT_GE(fault.reached(), c.nth);
    }
    style->ExportStyle();
    EXPECT_EQ(readBytes(stdFile("v-tan.fls")), readBytes(stdFile("vortan.fls")));
    EXPECT_EQ(state(), kUnchanged);
    std::set<std::string> names;
    for (const auto& [name, entry] : test::treeSnapshot(styleFolder("Std"))) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"Std.ddf", "Std.mld", "Std.opl", "Std.pos", "Std.xml", "v-tan.fls",
                                            "vortan.fls"}));
}

// The limit of the alternative-text file refuses the export after the option switches and the
// drawing definition were built: neither replaces its earlier file.
TEST_F(StyleExportBatchTest, AnExportRefusedAtAFileLimitReplacesNoFile) {
    auto style = styleWithEarlierExport();
    std::string texts = "<ALTERNATIVE-TEXTS>";
    for (int i = 0; i < 1000; ++i) texts += R"(<ATEXT VORTANTextID="-210" AlternateText="t"/>)";
    writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")", texts + "</ALTERNATIVE-TEXTS>" +
                                                                               test::kMinimalSupplementary));
    style->ReadStyle();
    setState(kExportPending);
    expectNothingChanged(*style, "1,000 alternative texts; the file holds at most 995");
}

// What a host asks before and after an export: whether the settings wait to be saved, and whether
// the generator files wait for an export (as ExportWanted reads the state).
TEST_F(StyleExportTest, ChangeStateSaysWhatIsPending) {
    struct Case {
        int32_t state;
        bool save;
        bool exportPending;
    };
    const Case cases[] = {
        {kUnchanged, false, false},
        {kSavePending, true, false},
        {kExportPending, false, true},
        {kExportAndSavePending, true, true},
        {9, true, true},
    };
    auto style = readStd();
    for (const auto& c : cases) {
        setState(c.state);
        EXPECT_EQ(style->SavePending(), c.save) << c.state;
        EXPECT_EQ(style->ExportPending(), c.exportPending) << c.state;
    }
    setState(kExportAndSavePending);
    style->ExportStyle();
    EXPECT_TRUE(style->SavePending());
    EXPECT_FALSE(style->ExportPending());
}

// The export lists what it wrote, in order, with the sizes on disk: exactly the generator files in
// the folder afterwards, none of the steps that had nothing to write.
TEST_F(StyleExportTest, TheExportSaysWhichFilesItWroteWithTheirSizes) {
    auto style = readStd();
    EXPECT_TRUE(style->ExportedFiles().empty());
    for (const char* name : {"Std.alt", "Std.tib"}) writeBytes(stdFile(name), "old\r\n");
    style->ExportStyle();

    std::vector<Style::ExportedFile> onDisk;
    for (const char* name : {"Std.opl", "Std.ddf", "Std.pos", "Std.mld", "vortan.fls", "v-tan.fls"})
        onDisk.push_back({name, std::filesystem::file_size(stdFile(name))});
    EXPECT_EQ(style->ExportedFiles(), onDisk);
    size_t generatorFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std")))
        generatorFiles += entry.is_regular_file() && entry.path().filename() != "Std.xml";
    EXPECT_EQ(generatorFiles, onDisk.size());
    for (const auto& file : style->ExportedFiles()) EXPECT_GT(file.bytes, 0u) << file.name;
}

// An export that did not run, or failed, wrote nothing a host may list: the last list goes.
TEST_F(StyleExportTest, AnExportThatWroteNothingWholeListsNothing) {
    auto style = readStd();
    style->ExportStyle();
    ASSERT_FALSE(style->ExportedFiles().empty());

    style->setExportBehaviour("NEVER EXPORT");
    setState(kExportPending);
    style->ExportStyle();
    EXPECT_TRUE(style->ExportedFiles().empty());

    style->setExportBehaviour("ALWAYS EXPORT");
    style->ExportStyle();
    ASSERT_FALSE(style->ExportedFiles().empty());
    std::filesystem::create_directories(stdFile("Std.wdf/inside"));
    test::expectComError([&] { style->ExportStyle(); });
    EXPECT_TRUE(style->ExportedFiles().empty());
}

// ---- Framing of the line files ----

// The drawing section always starts the drawing definition and the transfers always end the
// material-list definition with an empty line, so only the other steps can be empty.
TEST_F(StyleExportTest, StepsWithoutLinesDeleteOldFilesAndClearTheirFlags) {
    auto style = readStd();
    for (const char* name : {"Std.alt", "Std.mld", "Std.wdf", "Std.tib", "Std.SIN"}) writeBytes(stdFile(name), "old\r\n");
    std::filesystem::permissions(stdFile("Std.alt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    style->ExportStyle();
    for (const char* name : {"Std.alt", "Std.wdf", "Std.tib", "Std.SIN"}) EXPECT_FALSE(exists(name)) << name;
    const auto& written = style->writtenFiles();
    EXPECT_FALSE(written.alternativeText);
    EXPECT_TRUE(written.materialList);
    EXPECT_EQ(readBytes(stdFile("Std.mld")), "\r\n");
    EXPECT_FALSE(written.weldingDefinition);
    EXPECT_FALSE(written.titleBlock);
    EXPECT_FALSE(written.specialInstruments);
    // The definitions start the drawing definition file; the format always gives its bend and elbow
    // lines after them, and the detail sketches their two blocks.
    EXPECT_EQ(readBytes(stdFile("Std.ddf")),
              "ISOMETRIC-DEFINITION\r\n\r\n\r\nBEND/ELBOW-REPRESENTATION\r\nBEND ROUND\r\nELBOW ROUND\r\n\r\n\r\n"
              "DETAIL-SKETCH\r\nFILE-FORMAT   \r\nSKETCH-SIZE   0  0\r\nCROSS-REFERENCE  0  0  \r\n\r\n"
              "INFORMATION-NOTE\r\nFILE-FORMAT   \r\nNOTE-SIZE   0  0\r\n\r\n\r\n");
}

TEST_F(StyleExportTest, PositionedTextFileAlwaysHasItsHeading) {
    auto style = readStd();
    style->ExportStyle();
    EXPECT_TRUE(style->writtenFiles().positionedText);
    EXPECT_EQ(readBytes(stdFile("Std.pos")),
              "\r\n"
              "TEXT      X      Y     CHAR   CHAR     \r\n"
              "ID No.   POS    POS    WIDTH  HEIGHT   \r\n"
              "------   ---    ---    -----  ------  \r\n"
              "\r\n"
              "\r\n");
}

// ---- The option-switch file ----

// The drawing places its settings where the catalogue says (a True without value mapping counts
// -1), the controls and content set switches 42 and 40 themselves, and the override file comes
// last.
TEST_F(StyleExportTest, OptionSwitchFileHasItsLayoutByteForByte) {
    install.writeCatalogue(
        catalogueRows() + exportRows() +
        test::insertSql({.AttributeName = "Drawing.Visible", .DataType = "Boolean", .OptionSwitch = 9, .Position = "2"}) +
        test::insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .OptionSwitch = 7,
                         .Position = "1"}) +
        test::insertSql({.AttributeName = "Drawing.Controls.NorthDirection",
                         .ValidValues = "NORTH\\NORTH-EAST\\EAST",
                         .OptionSwitch = 7,
                         .Position = "4",
                         .ValueMapping = "0\\1\\2"}));
    writeBytes(stdFile("override.txt"), "37 5\r\n140 1234567890\r\n");
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         R"(<DRAWING Visible="True"><CONTROLS IsoScale="120" NorthDirection="NORTH-EAST"/></DRAWING>)" +
                             supplementaryWith(fileEntry("OPTION-SWITCH-OVERRIDE", "$STYLE$/override.txt")));
    style->ExportStyle();
    std::string expected =
        "Switch   Switch         Switch\r\n"
        "Number   Setting        Purpose\r\n"
        "------   -------        -------\r\n"
        "\r\n";
    // An empty material list counts as a user-defined one (25 gains 20) whose summary leaves bolts
    // out (65 digit 1 is 3), whatever the catalogue says; switch 40 is 2 because the content shows
    // no supports, and welds that are not shown set 54 to 1.
    const std::map<int, std::string> set = {{7, "1120"}, {9, "-10"}, {25, "20"},   {37, "5"},  {40, "2"},
                                            {42, "3"},   {54, "1"},  {65, "3"},  {138, "1000"}, {140, "1234567890"}};
    for (int n = 1; n <= kLastSwitch; ++n) {
        const std::string value = set.contains(n) ? set.at(n) : "0";
        const std::string digits = value.front() == '-' ? value.substr(1) : value;
        const std::string number = std::to_string(n);
        expected += number + std::string(11 - number.size(), ' ');
        expected += value + std::string(11 - digits.size(), ' ') + "\r\n";
    }
    EXPECT_EQ(readBytes(stdFile("Std.opl")), expected);
    const auto lines = linesOf("Std.opl");
    ASSERT_EQ(lines.size(), 144u);
    EXPECT_EQ(lines[10], "7          1120       ");
    EXPECT_EQ(lines[12], "9          -10         ");
}

TEST_F(StyleExportTest, FixedSwitchesAreSetBeforeTheOverrideFile) {
    auto style = readStdWithOverride("33 4\r\n138 5\r\n");
    const SwitchArray switches = overridden(*style);
    for (int number : {3, 36, 37, 56, 57, 58, 69, 90, 91, 113}) EXPECT_EQ(switches[number], 0) << number;
    EXPECT_EQ(switches[33], 4);
    EXPECT_EQ(switches[138], 5);
    EXPECT_EQ(switches[1], 9);
    EXPECT_EQ(switches[140], 9);
}

TEST_F(StyleExportTest, OverrideLinesSetTheSwitchesTheyName) {
    struct Case {
        const char* line;
        int number;
        int32_t value;  // 9: left as it was
    };
    const Case cases[] = {
        {"! 5 6", 5, 9},
        {"   12\t3", 12, 3},
        {"x 15 4", 15, 4},
        {"141 1", 140, 9},
        {"20 -1 7", 20, 7},
        {"-5 30 2", 30, 2},
        {"40  8", 40, 8},
        {"2.5 6.5", 2, 6},
        {"+44 .5", 44, 0},
        {"41 1,000", 41, 9},
        {"42 0x10 1e2 5 6", 42, 5},
        {"43", 43, 9},
        {"0 7", 0, 9},
        {"", 1, 9},
        {"\t", 1, 9},
    };
    for (const auto& c : cases) {
        auto style = readStdWithOverride(std::string(c.line) + "\r\n");
        EXPECT_EQ(overridden(*style)[c.number], c.value) << c.line;
    }
}

TEST_F(StyleExportTest, LaterOverrideLinesWinAndAFailureKeepsWhatWasSet) {
    auto style = readStdWithOverride("50 1\r\n50 2\r\n51 3\r\n52 99999999999\r\n53 4\r\n");
    const SwitchArray switches = overridden(*style);
    EXPECT_EQ(switches[50], 2);
    EXPECT_EQ(switches[51], 3);
    EXPECT_EQ(switches[52], 9);
    EXPECT_EQ(switches[53], 9) << "the override ends at the number it cannot hold";
}

TEST_F(StyleExportTest, OverrideEntryIsUsedOnceAndSwitchedOff) {
    writeBytes(stdFile("override.txt"), "12 3\r\n");
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("option-switch-override", "$STYLE$\\override.txt", false)));
    style->ExportStyle();
    EXPECT_EQ(linesOf("Std.opl")[15], "12         3          ");
    auto dataFiles = style->Supplementary()->DataFiles();
    EXPECT_TRUE(dataFiles->HasFile("Style.OptionSwitchOverride"));
    EXPECT_FALSE(dataFiles->GetFileEnabled("Style.OptionSwitchOverride"));
    EXPECT_EQ(readBytes(stdFile("vortan.fls")).find("OVERRIDE"), std::string::npos);
}

TEST_F(StyleExportTest, MissingOverrideFileLeavesTheFixedSwitches) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("OPTION-SWITCH-OVERRIDE", "/no/such/override.txt")));
    const SwitchArray switches = overridden(*style);
    EXPECT_EQ(switches[3], 0);
    EXPECT_EQ(switches[138], 1000);
    EXPECT_EQ(switches[12], 9);
    EXPECT_FALSE(style->Supplementary()->DataFiles()->GetFileEnabled("Style.OptionSwitchOverride"));
}

}  // namespace
}  // namespace kestrium
