// Exporting a style: when an export runs, the change state after it, the errors of an unread
// style, a folder that cannot be written and a failing step, the framing of the line files, and
// the option-switch file with its fixed switches and override file.
#include "kestrium/Style.h"

#include "catalogue/Globals.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FaultPoint.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Supplementary.h"
#include "repository/StyleExportFixture.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include <utility>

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
                      "Permission denied: " + stdFile("Std.wdf") + " (is a folder)\r\nContext : WDF Style.MLCutList");
    EXPECT_TRUE(style->writtenFiles().positionedText);
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    EXPECT_EQ(state(), kExportAndSavePending);
}

// Anything but a file where a generator file goes (or where a file the export no longer writes
// is to go) is named for what it is, before any file changes: never "not found" for what stands
// under the name.
TEST_F(StyleExportTest, SomethingOtherThanAFileInTheWayOfAGeneratorFileIsNamedForWhatItIs) {
    auto style = readStd();
    for (const std::string& name : style->GeneratorFileNames()) {
        for (const auto& kind : test::notAFileKinds()) {
            SCOPED_TRACE(name + ": " + kind.what);
            std::filesystem::remove_all(stdFile(name));
            kind.make(stdFile(name));
            const auto before = test::treeSnapshot(styleFolder("Std"));
            setState(kExportPending);
            const ComError error = test::expectComError([&] { style->ExportStyle(); });
            EXPECT_EQ(error.number(), kExportFailed);
            const std::string named = std::string(kind.what) == "a folder" ? stdFile(name) + " (is a folder)"
                                                                           : stdFile(name) + " (is " + kind.what + ", not a file)";
            EXPECT_NE(error.description().find(named), std::string::npos) << error.description();
            EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
            std::filesystem::remove_all(stdFile(name));
        }
    }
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
        {"the third file cannot be written", Step::FileWrite, 3, ENOSPC, stdFile("Std.pos") + " (No space left on device)"},
        {"memory runs out writing the second file", Step::FileWrite, 2, 0, "Out of memory"},
        {"the file list cannot be made", Step::FileCreate, 5, EDQUOT, stdFile("vortan.fls") + " (Disk quota exceeded)"},
    };
    auto style = styleWithEarlierExport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedWriteFault fault(c.step, c.nth, c.error);
        expectNothingChanged(*style, c.cause);
        EXPECT_GE(fault.reached(), c.nth);
    }
    // The steps of the commit itself: the staged files made durable, the journal written.
    for (const Step step : {Step::Sync, Step::Journal}) {
        SCOPED_TRACE(static_cast<int>(step));
        FaultPoint::setHook([step](Step at, const std::string&) { return at == step ? EIO : 0; });
        expectNothingChanged(*style, "Input/output error");
        FaultPoint::setHook({});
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

// ---- Across a kill, beside other exports and saves, and over read-only files ----

// The generator files of an earlier export, each different from what the next export writes, one
// read-only, one with bits of its own, two known only under another spelling of their name, and a
// second spelling of the file list beside it.
class StyleExportJournalTest : public StyleExportTest {
protected:
    StyleExportJournalTest() { writeBytes(notes / "step", ""); }

    void writeEarlierExport() const {
        for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std")))
            if (entry.path().filename() != "Std.xml") std::filesystem::remove_all(entry.path());
        for (const char* name : {"Std.opl", "Std.ddf", "Std.alt", "Std.pos", "STD.MLD", "Std.wdf", "Std.tib", "STD.SIN",
                                 "vortan.fls", "VORTAN.FLS", "v-tan.fls"})
            writeBytes(stdFile(name), std::string("earlier ") + name + "\r\n");
        std::filesystem::permissions(stdFile("Std.opl"), std::filesystem::perms(0444));
        std::filesystem::permissions(stdFile("Std.ddf"), std::filesystem::perms(0640));
    }

    // The style's override file sets switch 12 to `value` once the style names it.
    void writeOverride(int value) const { writeBytes(stdFile("override.txt"), "12 " + std::to_string(value) + "\r\n"); }
    // Switch 12's value in the option-switch file.
    std::string switch12() const { return text::trim(linesOf("Std.opl").at(4 + 11).substr(11)); }

    // Another user's host: a new object model in this process (a child's), which reads the style,
    // names the override file and saves.
    std::shared_ptr<Style> setOverrideAndSave() {
        root = nullptr;
        test::resetApartment();
        auto style = startStyles()->Item(Variant("Std"));
        style->ReadStyle();
        if (!style->Supplementary()->DataFiles()->SetFile("Style.OptionSwitchOverride", stdFile("override.txt")))
            throw std::runtime_error("the override file was not set");
        std::string name;
        style->WriteStyle(name);
        return style;
    }

    // Whether the generator files are the style's: a fresh reading of the style file that says no
    // export is pending, exported again, changes nothing in the folder.
    void expectNothingPendingMeansTheFilesAreTheStyles(Style& style) {
        style.ReadStyle();
        if (style.ExportPending()) return;
        const auto before = test::treeSnapshot(styleFolder("Std"));
        style.setExportBehaviour("ALWAYS EXPORT");
        style.ExportStyle();
        EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before) << "nothing pending, yet the files were not the style's";
    }

    std::string step() const { return readBytes(notes / "step"); }

    test::TempDir notes;
};

// A child exports and is killed at each step of the export's replacement in turn; the next command
// (reading the style, or exporting it) then finds the whole earlier export or the whole new one,
// nothing else in the folder: no staged file, no journal, no lock.
TEST_F(StyleExportJournalTest, AKillAtAnyStepLeavesTheOldFilesOrTheNewOnesForTheNextCommand) {
    auto style = readStd();
    writeEarlierExport();
    const auto before = test::treeSnapshot(styleFolder("Std"));
    style->ExportStyle();
    const auto after = test::treeSnapshot(styleFolder("Std"));
    ASSERT_NE(before, after);
    struct Next {
        const char* name;
        std::function<void()> run;
        bool mayFindTheOld;  // an export always ends with the new files
    };
    const Next nexts[] = {
        {"reading the style", [&] { style->ReadStyle(); }, true},
        {"exporting it", [&] { style->ExportStyle(); }, false},
    };
    int olds = 0;
    int news = 0;
    bool ended = false;
    for (int nth = 1; !ended; ++nth) {
        ASSERT_LT(nth, 500) << "the export never ends";
        for (const Next& next : nexts) {
            SCOPED_TRACE(std::to_string(nth) + ", then " + next.name);
            writeEarlierExport();
            const int status = test::inChildProcess([&] {
                test::endProcessAtStep(nth, notes / "step");
                style->ExportStyle();
            });
            ended = status == 0;
            if (ended) break;
            ASSERT_EQ(status, test::kEndedAtStep);
            next.run();
            const auto found = test::treeSnapshot(styleFolder("Std"));
            if (next.mayFindTheOld && found == before) {
                ++olds;
                continue;
            }
            news += next.mayFindTheOld;
            EXPECT_EQ(found, after) << "killed at " << step();
        }
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// An export held at its first rename, inside the style's lock with its journal committed, until
// release(); the child's process is its own, with the object model as it was when it started.
class HeldExport {
public:
    explicit HeldExport(Style& style) {
        if (::pipe(held_) != 0 || ::pipe(release_) != 0) return;
        child_ = test::startChildProcess([&] {
            ::close(held_[0]);
            bool first = true;
            FaultPoint::setHook([&](Step at, const std::string&) {
                if (at != Step::Rename || !first) return 0;
                first = false;
                char answer = 0;
                if (::write(held_[1], "h", 1) != 1 || ::read(release_[0], &answer, 1) != 1) ::_exit(3);
                return 0;
            });
            style.ExportStyle();
        });
        // The child's end closed here, a child that ends without holding is seen at once.
        ::close(std::exchange(held_[1], -1));
        char signal = 0;
        held = child_ > 0 && ::read(held_[0], &signal, 1) == 1;
    }
    ~HeldExport() {
        for (int fd : {held_[0], held_[1], release_[0], release_[1]}) ::close(fd);
    }
    // Lets the export go on; its child's status.
    int release() { return ::write(release_[1], "r", 1) == 1 ? test::waitForChild(child_) : -1; }

    bool held = false;

private:
    int held_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    int child_ = -1;
};

// Export B, which read the same style, waits for the held export A and then replaces the files
// again; neither undoes the other.
TEST_F(StyleExportJournalTest, TwoExportsOneHeldAtItsFirstRenameLeaveTheStylesFiles) {
    auto style = readStd();
    writeEarlierExport();
    HeldExport a(*style);
    ASSERT_TRUE(a.held);
    EXPECT_TRUE(std::filesystem::exists(style->journalPath())) << "A is inside its replacement";
    const int b = test::startChildProcess([&] { style->ExportStyle(); });
    EXPECT_EQ(a.release(), 0);
    EXPECT_EQ(test::waitForChild(b), 0);
    EXPECT_FALSE(std::filesystem::exists(style->journalPath()));
    EXPECT_FALSE(exists("STD.MLD"));
    expectNothingPendingMeansTheFilesAreTheStyles(*style);
}

// A set saved by another user while an export is held waits for it, and then says an export is
// pending; the next export brings the set to the generator.
TEST_F(StyleExportJournalTest, ASetBesideAHeldExportLeavesTheExportPending) {
    auto style = readStd(R"(ExportBehaviour="EXPORT WHEN CHANGED" StyleState="2")");
    writeEarlierExport();
    writeOverride(3);
    HeldExport a(*style);
    ASSERT_TRUE(a.held);
    const int set = test::startChildProcess([&] { setOverrideAndSave(); });
    EXPECT_EQ(a.release(), 0);
    EXPECT_EQ(test::waitForChild(set), 0);
    EXPECT_NE(switch12(), "3") << "the held export read the style before the set";

    style->ReadStyle();
    EXPECT_TRUE(style->ExportPending());
    style->ExportStyle();
    std::string name;
    style->WriteStyle(name);
    EXPECT_EQ(switch12(), "3");
    expectNothingPendingMeansTheFilesAreTheStyles(*style);
}

// An export that read the style before someone else set and saved it, and exported and recorded
// that, would put the earlier settings back over the later export: it is refused, every file left.
TEST_F(StyleExportJournalTest, AnExportOfAStyleChangedSinceItsReadingChangesNoFile) {
    auto style = readStd(R"(ExportBehaviour="EXPORT WHEN CHANGED" StyleState="2")");
    writeEarlierExport();
    writeOverride(3);
    ASSERT_EQ(test::inChildProcess([&] {
                  auto later = setOverrideAndSave();
                  later->ExportStyle();
                  std::string name;
                  later->WriteStyle(name);
              }),
              0);
    ASSERT_EQ(switch12(), "3");
    const auto before = test::treeSnapshot(styleFolder("Std"));
    test::expectError([&] { style->ExportStyle(); }, kExportFailed, "Kestrium.Style",
                      "The style file [" + stylePath("Std") +
                          "] was changed by someone else after it was read; no generator file was changed: read the "
                          "style again and export it.\r\nContext : Style");
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    EXPECT_TRUE(style->ExportPending()) << "the failed export cleared nothing";
    expectNothingPendingMeansTheFilesAreTheStyles(*style);
}

// One rule for every generator file and both file lists: a read-only file is replaced and stays
// read-only, a file with bits of its own keeps them, and a read-only file the export removes goes.
// A file known only under another spelling passes its bits to the new file and goes; another
// spelling beside the file goes too.
TEST_F(StyleExportJournalTest, ReadOnlyFilesAndOtherSpellingsFollowOneRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, unsigned>> earlier;  // name, bits
        std::vector<std::pair<const char*, unsigned>> left;     // name, bits; the others must be gone
    };
    const Case cases[] = {
        {"a read-only drawing definition", {{"Std.ddf", 0444}}, {{"Std.ddf", 0444}}},
        {"a read-only file list", {{"vortan.fls", 0444}, {"v-tan.fls", 0644}}, {{"vortan.fls", 0444}, {"v-tan.fls", 0644}}},
        {"a read-only copy of the file list", {{"vortan.fls", 0644}, {"v-tan.fls", 0440}},
         {{"vortan.fls", 0644}, {"v-tan.fls", 0440}}},
        {"a file list with bits of its own, and no copy yet", {{"vortan.fls", 0640}},
         {{"vortan.fls", 0640}, {"v-tan.fls", 0640}}},
        {"a read-only file the export removes", {{"Std.alt", 0444}}, {}},
        {"a read-only option-switch file under another spelling", {{"STD.OPL", 0444}}, {{"Std.opl", 0444}}},
        {"the file list beside another spelling of it", {{"vortan.fls", 0644}, {"VORTAN.FLS", 0444}},
         {{"vortan.fls", 0644}}},
        {"a removed file under another spelling", {{"STD.SIN", 0644}}, {}},
    };
    auto style = readStd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std")))
            if (entry.path().filename() != "Std.xml") std::filesystem::remove_all(entry.path());
        for (const auto& [name, bits] : c.earlier) {
            writeBytes(stdFile(name), "earlier\r\n");
            std::filesystem::permissions(stdFile(name), std::filesystem::perms(bits));
        }
        style->ExportStyle();
        std::map<std::string, unsigned> found;
        for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std"))) {
            const std::string name = entry.path().filename();
            if (name == "Std.xml" || name == ".kestrium") continue;
            EXPECT_NE(readBytes(entry.path()), "earlier\r\n") << name << " was not replaced";
            bool named = false;
            for (const auto& [leftName, bits] : c.left)
                if (name == leftName) {
                    named = true;
                    EXPECT_EQ(static_cast<unsigned>(entry.status().permissions()), bits) << name;
                }
            found[name] = named;
        }
        for (const char* name : {"Std.opl", "Std.ddf", "Std.pos", "Std.mld", "vortan.fls", "v-tan.fls"})
            EXPECT_TRUE(found.contains(name)) << name;
        EXPECT_EQ(found.size(), 6u) << "only the six files this export writes";
    }
}

// ---- Warnings ----

// The detail sketches name a font, which the drawing-definition file gives by its number.
std::string supplementaryWithSketchFont() {
    std::string content = test::kMinimalSupplementary;
    content.insert(content.rfind("</SUPPLEMENTARY>"), R"(<DETAIL-SKETCHES TextFont="Simplex"/>)");
    return content;
}

// Without a font file that can be read every font number is 0, as the generator has it; the export
// still succeeds, and says why once it has looked a font up.
TEST_F(StyleExportTest, AFontLookedUpWithoutAReadableFontFileIsWarnedOf) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", supplementaryWithSketchFont());
    EXPECT_TRUE(style->ExportWarnings().empty());
    style->ExportStyle();
    EXPECT_EQ(style->ExportWarnings(), std::vector<std::string>{"Font file " + install.dataFolder() +
                                                                "/Fontstd.fif does not exist: every font was "
                                                                "exported as number 0."});
    EXPECT_NE(readBytes(stdFile("Std.ddf")).find("\r\nTEXT-FONT        0\r\n"), std::string::npos);
    EXPECT_FALSE(style->ExportedFiles().empty());

    // Each export says what it met itself: one that did not run warns of nothing.
    style->setExportBehaviour("NEVER EXPORT");
    style->ExportStyle();
    EXPECT_TRUE(style->ExportWarnings().empty());
}

TEST_F(StyleExportTest, AnExportThatLooksNoFontUpWarnsOfNoFontFile) {
    auto style = readStd();
    style->ExportStyle();
    EXPECT_TRUE(style->ExportWarnings().empty());
}

TEST_F(StyleExportTest, AReadableFontFileGivesTheNumberWithoutAWarning) {
    writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 3\r\nDESCRIPTION Simplex\r\n");
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", supplementaryWithSketchFont());
    style->ExportStyle();
    EXPECT_TRUE(style->ExportWarnings().empty());
    EXPECT_NE(readBytes(stdFile("Std.ddf")).find("\r\nTEXT-FONT        3\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kestrium
