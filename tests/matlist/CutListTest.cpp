// What the cut list adds to the common settings rules: the CUT-LIST-CONTROLS and
// CUT-LIST-DATA-ITEMS section of its table and the CUT-PIPE-REPORT section, byte for byte; the
// table's enclosure flag kept in the style file; the report's entry moving with its append mode;
// and reading what a faulty CUT-LIST element still holds.
#include "kestrium/MLCutList.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/CLFixedLayout.h"
#include "kestrium/CLSummaryFile.h"
#include "kestrium/CLUserDefined.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/VORTANFile.h"
#include "platform/TextFile.h"
#include "support/GoldenLines.h"
#include "support/TestInstall.h"

#include <functional>

namespace kestrium {
namespace {

using test::insertSql;
using test::readElement;

constexpr const char* kReport = "MaterialList.CutList.SummaryFile";

class CutListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TextFileWriter::writeAllLines(install.dataFolder() + "/Fontstd.fif", {"VORTAN-FONT 2", "DESCRIPTION Simplex"});
        // Lengths in the style's own unit, as the generator takes them.
        std::string rows;
        for (const char* id : {"StartX", "StartY", "TextHeight", "VerticalSpacing", "HorizontalSpacing", "XYColumn.Offset"})
            rows += insertSql({.AttributeName = std::string("MaterialList.CutList.UserDefined.") + id,
                               .DataType = "Single", .Factor = 1});
        // Each switch value has a digit or a switch of its own, so the switches show which step
        // added what; a hidden cut list's False has a code of its own.
        auto choice = [](const char* id, const char* values, const char* digit, const char* codes) {
            return insertSql({.AttributeName = std::string("MaterialList.CutList.") + id, .ValidValues = values,
                              .OptionSwitch = 44, .Position = digit, .ValueMapping = codes});
        };
        rows += choice("Visible", "True\\False", "1", "0\\4") + choice("CutPieceSequence", "PIPELINE\\SPOOL", "1", "1\\2") +
                choice("FixedLayout.Content", "STANDARD\\EXTENDED", "2", "1\\2") +
                choice("CutPieceID", "NUMERIC\\ALPHABETIC", "3", "1\\2") +
                choice("DecimalInchOutput", "True\\False", "4", "1\\2") + choice("LengthToCL", "True\\False", "5", "1\\2") +
                choice("IncludeAdditionalMaterial", "NO\\YES", "6", "1\\2");
        int number = 45;
        for (const auto& [id, factor] : {std::pair{"OnShoreAllowance", 1.0}, {"OffShoreAllowance", 10.0}, {"ShopWeldAllowance", 1.0}})
            rows += insertSql({.AttributeName = std::string("MaterialList.CutList.") + id, .DataType = "Single",
                               .OptionSwitch = number++, .Position = "1", .Factor = factor});
        rows += "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT', 0), "
                "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT-APPEND', 1);";
        root = install.startObjectModel(rows);
        globalCheck()->setValidateDBOnRead(false);  // names and values pass; the lines are the point
        // The host calls the cut piece "Piece"; the other names are the generator's own.
        test::writeBytes(install.dir() / "map.xml",
                         R"(<ATTRIBUTE-MAPS><PLANT><EXTERNAL-MAP Name="PIECE-NUMBER" ExternalName="Piece"/>)"
                         R"(</PLANT></ATTRIBUTE-MAPS>)");
        map->Initialise(install.dir() / "map.xml", "PLANT");
        cutList->SetAttributeMap(map);
        cutList->setReportFiles(reportFiles);
    }
    CLUserDefined& table() { return *cutList->UserDefined(); }
    CLSummaryFile& report() { return *cutList->SummaryFile(); }
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { cutList->ReadXML(element); });
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
    std::shared_ptr<ReportFiles> reportFiles = std::make_shared<ReportFiles>();
    std::shared_ptr<MLCutList> cutList = std::make_shared<MLCutList>();
};

// Each table shape writes its own control lines; the columns follow in the generator's column
// order, placed from the start X (a vertical table) or downwards from the start Y (a horizontal one).
TEST_F(CutListTest, TableSectionsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        std::function<void(CLUserDefined&)> setUp;
    };
    // The example of the generator's format: a vertical single table of two columns.
    const auto example = [](CLUserDefined& t) {
        t.set<float>("StartX", 10);
        t.set<float>("StartY", 20);
        t.set<float>("TextHeight", 3);
        t.set<float>("VerticalSpacing", 5);
        t.Add("LENGTH", 40, 0);
        t.Add("PIECE", 2, 0);
    };
    const Case cases[] = {
        {"cut-list-vertical-single.mld", example},
        {"cut-list-across-down.mld",
         [](CLUserDefined& t) {
             t.set<std::string>("Layout", "Vertical Multiple across/down");
             t.set<float>("StartX", 600.5f);
             t.set<float>("StartY", 280);
             t.set<float>("TextHeight", 2.5f);
             t.set<int16_t>("DrawingLayer", -1);
             t.set<int16_t>("TextWeight", 2);
             t.set<std::string>("TextFont", "Simplex");
             t.set<int16_t>("TextWidthFactor", 80);
             t.set<bool>("ShowEnclosure", true);
             t.set<std::string>("VerticalDirection", "up");
             t.set<float>("VerticalSpacing", 4);
             t.set<float>("HorizontalSpacing", 60.25f);
             t.set<std::string>("HorizontalDirection", "Right");
             t.set<int16_t>("MaxColumns", 3);
             t.set<int16_t>("MaxRows", 12);
             t.Add("Piece", 0, 4);  // mapped to the generator's PIECE-NUMBER; the width is not written
             t.Add("NOMINAL-SIZE", 30, 6)->set<float>("Offset", 12.4f);
             t.Add("CUT-LENGTH", 12, 8);
         }},
        // The same columns in a horizontal table lie at |2 - 20| and |40 - 20|.
        {"cut-list-horizontal-multiple.mld",
         [example](CLUserDefined& t) {
             example(t);
             t.set<std::string>("Layout", "HORIZONTAL MULTIPLE ACROSS/DOWN");
             t.set<bool>("AllowOverflowDrawings", true);
             t.set<std::string>("TextFont", "Gothic");  // not in the font file: number 0
             t.set<std::string>("HorizontalDirection", "left");
             t.set<std::string>("VerticalDirection", "Upwards");
             t.set<float>("HorizontalSpacing", 15);
             t.set<int16_t>("MaxColumns", 2);
             t.set<int16_t>("MaxRows", 9);
         }},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<CLUserDefined>();
        fresh->SetAttributeMap(map);
        c.setUp(*fresh);
        ExportLines lines;
        fresh->ExportMLD(lines);
        test::expectGolden(lines, c.golden);
        EXPECT_EQ(lines.line(lines.count()), "") << c.golden << ": the count names an empty line";
    }
}

TEST_F(CutListTest, TableWithoutColumnsEndsAfterItsSizeLines) {
    table().set<std::string>("Layout", "across/down");  // without MULTIPLE: a vertical single table
    table().set<bool>("AllowOverflowDrawings", true);
    table().set<std::string>("VerticalDirection", "DOWN");
    table().set<int16_t>("MaxRows", 7);
    ExportLines lines;
    lines.setCount(10);
    table().ExportMLD(lines);
    EXPECT_EQ(lines.usedLines(),
              (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "", "CUT-LIST-CONTROLS",
                                        "START-POSITION  0  0", "TEXT-HEIGHT  0", "VERTICAL-TABLE-DIRECTION   DOWN",
                                        "VERTICAL-SPACING   0", "MAXIMUM-ENTRIES  7", ""}));
}

// Only a shown cut list whose active list is the user-defined one (in any letter case) writes its
// table; the report's section comes after it in every case.
TEST_F(CutListTest, CutListWritesItsTableOnlyWhenShownAndActive) {
    table().Add("LENGTH", 40, 0);
    report().set<bool>("UserDefined", true);
    report().set<bool>("Enabled", true);
    report().Add("CUT-LENGTH", 1, "Left");
    struct Case {
        bool visible;
        const char* activeList;
        bool table;
    };
    const Case cases[] = {{true, "UserDefined", true}, {true, "userdefined", true}, {true, "Fixed", false},
                          {false, "UserDefined", false}};
    for (const auto& c : cases) {
        cutList->set<bool>("Visible", c.visible);
        cutList->set<std::string>("ActiveList", c.activeList);
        ExportLines lines;
        cutList->ExportMLD(lines);
        EXPECT_EQ(lines.line(1), c.table ? "CUT-LIST-CONTROLS" : "CUT-PIPE-REPORT") << c.activeList;
        EXPECT_EQ(lines.line(lines.count() - 1), "'CUT-LENGTH'  1  L") << c.activeList;
    }
}

// A shown cut list adds its sequence, a hidden one its Visible; the other values are added either
// way, the allowances as whole numbers in the generator's unit (halves to even).
TEST_F(CutListTest, SwitchesFollowVisibilityAndRoundTheAllowances) {
    cutList->set<std::string>("CutPieceSequence", "SPOOL");
    cutList->FixedLayout()->set<std::string>("Content", "EXTENDED");
    cutList->set<std::string>("CutPieceID", "NUMERIC");
    cutList->set<bool>("LengthToCL", true);
    cutList->set<std::string>("IncludeAdditionalMaterial", "YES");
    cutList->set<float>("OnShoreAllowance", 2.5f);
    cutList->set<float>("OffShoreAllowance", 1.25f);
    cutList->set<float>("ShopWeldAllowance", 3.5f);
    for (const auto& [visible, flags] : {std::pair{true, 212122}, {false, 212124}}) {
        cutList->set<bool>("Visible", visible);
        auto switches = makeSwitchArray();
        cutList->AddOptionSwitches(switches);
        EXPECT_EQ(std::vector<int32_t>(switches.begin() + 44, switches.begin() + 48),
                  (std::vector<int32_t>{flags, 2, 12, 4}))
            << visible;
    }
}

TEST_F(CutListTest, ReportSectionMatchesItsGoldenFile) {
    report().set<bool>("Enabled", true);
    report().set<bool>("UserDefined", true);
    report().set<bool>("ShowTitles", true);
    report().set<std::string>("TitleText", "CUT PIPE REPORT");
    report().set<bool>("ShowHeaders", true);
    report().set<std::string>("HeaderLines", "PIECE   LENGTH\r\n\r\n");
    report().set<std::string>("FileFormat", "FIXED");
    report().set<std::string>("Delimiter", ",");  // only a delimited file names its delimiter
    report().Add("CUT-LENGTH", 12, "Right");
    report().Add("Piece", 1, "Left");
    ExportLines lines;
    lines.setCount(60);
    report().ExportMLD(lines);
    EXPECT_EQ(lines.count(), 71);
    EXPECT_EQ(lines.line(61), "CUT-PIPE-REPORT");
    ExportLines fromStart;
    report().ExportMLD(fromStart);
    test::expectGolden(fromStart, "cut-pipe-report.mld");
}

// The title and heading keywords take the line after the one before; a report that is off, or
// not user-defined, writes nothing, and one without columns fails after what it wrote.
TEST_F(CutListTest, ReportLinesFollowTitlesHeadingsAndFormat) {
    report().Add("CUT-LENGTH", 1, "Left");
    struct Case {
        bool enabled, userDefined, titles, headers;
        const char* fileFormat;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, true, false, false, " delimited ",
         {"CUT-PIPE-REPORT", "", "CUT-PIPE-REPORT-DATA-ITEMS", "'DELIMITER-CHARACTER' ;", "'CUT-LENGTH'  1  L", ""}},
        {true, true, true, true, "FIXED",
         {"CUT-PIPE-REPORT", "CUT-PIPE-REPORT-TITLE-HEADINGS", "CUT-PIPE-REPORT-COLUMN-HEADINGS", "H", "",
          "CUT-PIPE-REPORT-DATA-ITEMS", "'CUT-LENGTH'  1  L", ""}},
        {false, true, true, true, "FIXED", {}},
        {true, false, true, true, "FIXED", {}},
    };
    report().set<std::string>("Delimiter", ";");
    report().set<std::string>("HeaderLines", "H");
    for (const auto& c : cases) {
        report().set<bool>("Enabled", c.enabled);
        report().set<bool>("UserDefined", c.userDefined);
        report().set<bool>("ShowTitles", c.titles);  // an empty title text: no title line
        report().set<bool>("ShowHeaders", c.headers);
        report().set<std::string>("FileFormat", c.fileFormat);
        ExportLines lines;
        report().ExportMLD(lines);
        EXPECT_EQ(lines.usedLines(), c.expected) << c.fileFormat << c.enabled << c.userDefined;
    }

    CLSummaryFile empty;
    empty.AttachFileList(reportFiles);
    empty.set<bool>("UserDefined", true);
    empty.set<bool>("ShowHeaders", true);
    empty.set<std::string>("HeaderLines", "H");
    ExportLines lines;
    test::expectMessageError([&] { empty.ExportMLD(lines); }, 22130, "Kestrium.CLSummaryFile",
                             std::string(messageText(22130)));
    EXPECT_EQ(lines.usedLines(), (std::vector<std::string>{"CUT-PIPE-REPORT", "CUT-PIPE-REPORT-COLUMN-HEADINGS", "H", ""}));
}

// The entry moves to the other append mode with its path and keeps whether it is enabled: a
// report switched off stays off. Without an entry the move makes an enabled one.
TEST_F(CutListTest, ChangingAppendMovesTheEntryAndKeepsEnabled) {
    struct Case {
        bool entry, enabled;
    };
    for (const auto& c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        auto files = std::make_shared<ReportFiles>();
        CLSummaryFile summary;
        summary.AttachFileList(files);
        if (c.entry) {
            summary.SetPath("$STYLE$/Reports/cut.txt");
            summary.SetEnabled(c.enabled);
        }
        globalCheck()->setStyleState(kUnchanged);
        summary.set<bool>("Append", true);
        EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
        ASSERT_EQ(files->Count(), 1) << c.entry << c.enabled;
        auto entry = files->Item(Variant(int32_t(1)));
        EXPECT_EQ(entry->FileType(), "CUT-PIPE-REPORT-APPEND");
        EXPECT_EQ(entry->FilePath(), c.entry ? "$STYLE$/Reports/cut.txt" : "");
        EXPECT_EQ(summary.Enabled(), c.entry ? c.enabled : true) << c.entry << c.enabled;
        EXPECT_FALSE(files->HasEntry(kReport, false));

        // The same value again leaves the list and the change state alone.
        entry->setEnabled(false);
        globalCheck()->setStyleState(kUnchanged);
        summary.set<bool>("Append", true);
        EXPECT_EQ(globalCheck()->StyleState(), kUnchanged);
        EXPECT_EQ(files->Count(), 1);
        EXPECT_FALSE(summary.Enabled());
    }
}

// With one catalogue row for both modes, both find the same entry: changing the mode re-creates it
// with its path and, a report switched off, still off.
TEST(CutPipeReportWithOneKeyword, ChangingAppendKeepsTheEntryAsItWas) {
    test::TestInstall install;
    auto root = install.startObjectModel("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                                         "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT', 0);");
    auto files = std::make_shared<ReportFiles>();
    CLSummaryFile summary;
    summary.AttachFileList(files);
    summary.SetPath("$STYLE$/Reports/cut.txt");
    summary.SetEnabled(false);
    summary.set<bool>("Append", true);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Item(Variant(int32_t(1)))->FileType(), "CUT-PIPE-REPORT");
    EXPECT_EQ(summary.Path(), "$STYLE$/Reports/cut.txt");
    EXPECT_FALSE(summary.Enabled());
}

// The flag is an attribute of its own after the others, which older readers pass over; a file
// written before it existed reads as not shown.
TEST_F(CutListTest, ShowEnclosureIsSavedAndReadBack) {
    table().set<bool>("ShowEnclosure", true);
    const std::string written =
        test::writtenElement("USER-DEFINED", [&](xml::Element& element) { table().WriteXML(element); });
    EXPECT_NE(written.find(R"(MaxColumns="0" ShowEnclosure="True")"), std::string::npos) << written;

    for (const auto& [xml, shown] : {std::pair{written, true}, {std::string(R"(<USER-DEFINED MaxRows="4"/>)"), false}}) {
        CLUserDefined copy;
        copy.SetAttributeMap(map);
        readElement(xml, [&](const xml::Element& element) { copy.ReadXML(element); });
        EXPECT_EQ(copy.get<bool>("ShowEnclosure"), shown) << xml;
        ExportLines lines;
        copy.ExportMLD(lines);
        const auto all = lines.usedLines();
        EXPECT_EQ(std::find(all.begin(), all.end(), "CUT-PIECE-ENCLOSURE YES") != all.end(), shown) << xml;
    }
}

// Each attribute, each child and each column is read on its own: a fault costs only that value.
TEST_F(CutListTest, ReadingKeepsWhatAFaultyCutListStillHolds) {
    table().Add("LENGTH", 40, 0);
    cutList->FixedLayout()->set<std::string>("Content", "EXTENDED");
    read(R"(<CUT-LIST Visible="maybe" CutPieceSequence="SPOOL" OnShoreAllowance="12.5mm" OffShoreAllowance="none" )"
         R"(DecimalInchOutput="x" UseTangentData="1">)"
         R"(<FIXED-LAYOUT/>)"
         R"(<USER-DEFINED Layout="VERTICAL" TextWeight="heavy" MaxRows="70000" MaxColumns="4" AllowOverflowDrawings="?">)"
         R"(<COLUMNS><XY-COLUMN Offset="abc" MaxChars="wide" AttributeName="PIECE-NUMBER"/>)"
         R"(<XY-COLUMN Offset="30.5" MaxChars="8" AttributeName="CUT-LENGTH"/></COLUMNS></USER-DEFINED>)"
         R"(<SUMMARY-FILE ShowTitles="often" ShowHeaders="True" UserDefined="yes" Delimiter=";">)"
         R"(<COLUMNS><TEXT-COLUMN Start="x" Justification="Right" AttributeName="CUT-LENGTH"/></COLUMNS>)"
         R"(</SUMMARY-FILE></CUT-LIST>)");
    EXPECT_FALSE(cutList->get<bool>("Visible"));
    EXPECT_EQ(cutList->get<std::string>("CutPieceSequence"), "SPOOL");
    EXPECT_EQ(cutList->get<float>("OnShoreAllowance"), 12.5f);
    EXPECT_EQ(cutList->get<float>("OffShoreAllowance"), 0.0f);
    EXPECT_TRUE(cutList->get<bool>("UseTangentData"));
    EXPECT_EQ(cutList->FixedLayout()->get<std::string>("Content"), "EXTENDED");

    EXPECT_EQ(table().get<std::string>("Layout"), "VERTICAL");
    EXPECT_EQ(table().get<int16_t>("MaxRows"), 0);
    EXPECT_EQ(table().get<int16_t>("MaxColumns"), 4);
    ASSERT_EQ(table().Count(), 2);
    EXPECT_EQ(table().NewEnum()[0]->Offset(), 0.0f);
    EXPECT_EQ(table().NewEnum()[0]->AttributeName(), "Piece");
    EXPECT_EQ(table().NewEnum()[1]->MaxChars(), 8);

    EXPECT_FALSE(report().get<bool>("ShowTitles"));
    EXPECT_TRUE(report().get<bool>("ShowHeaders"));
    EXPECT_FALSE(report().get<bool>("UserDefined"));
    EXPECT_EQ(report().get<std::string>("Delimiter"), ";");
    ASSERT_EQ(report().Count(), 1);
    EXPECT_EQ(report().NewEnum()[0]->Justification(), "Right");

    // A cut list without its table and report empties the columns they held before.
    read(R"(<CUT-LIST Visible="True"/>)");
    EXPECT_TRUE(cutList->get<bool>("Visible"));
    EXPECT_EQ(table().Count(), 0);
    EXPECT_EQ(report().Count(), 0);
    EXPECT_TRUE(report().get<bool>("ShowHeaders"));
}

}  // namespace
}  // namespace kestrium
