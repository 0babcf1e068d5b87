// What the user-defined material list adds to the common settings rules: its .mld blocks (the
// control lines, the active arrangement, the spool block, the remarks box and the data items in
// the generator's column order), its switches, and reading what a faulty element still holds.
#include "kestrium/MLUserDefined.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/MLOneSection.h"
#include "kestrium/MLRemarks.h"
#include "kestrium/MLSpoolTable.h"
#include "kestrium/MLThreeSection.h"
#include "kestrium/MLTwoSection.h"
#include "platform/TextFile.h"
#include "support/GoldenLines.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::readElement;

// The lines written from `first` on; the count names the line after the last one.
std::vector<std::string> linesFrom(const ExportLines& lines, int first) {
    std::vector<std::string> out;
    for (int i = first; i < lines.count(); ++i) out.push_back(lines.line(i));
    return out;
}

// Each test works on a new layout, set by property name or read from XML, and checks the lines
// that its export puts into an empty buffer. Sections and spool positions are expected relative to
// the layout's StartX and StartY, so most expected numbers are sums of two settings.
class MLUserDefinedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A font name is exported as the number of the VORTAN-FONT line above its description, so
        // Simplex gives 2 in the worked example and Duplex gives 5 in the control-line test.
        TextFileWriter::writeAllLines(install.dataFolder() + "/Fontstd.fif",
                                      {"VORTAN-FONT 2", "DESCRIPTION Simplex", "VORTAN-FONT 5", "DESCRIPTION Duplex"});
        // The generator's unit is the style's: a factor of 1 for the positions.
        std::string rows;
        // These rows have to be ready before the object model starts, since they are handed to its
        // start. With another factor the positions expected below would no longer be the plain
        // sums of the values set.
        for (const char* id : {"StartX", "StartY", "TextHeight", "VerticalSpacing", "XYColumn.Offset"})
            rows += test::insertSql({.AttributeName = std::string("MaterialList.UserDefined.") + id,
                                     .DataType = "Single", .Factor = 1});
        root = install.startObjectModel(rows);
        globalCheck()->setValidateDBOnRead(false);  // names and values pass; the lines are the point
        // A layout built inside a test gets its own map in the same way before columns are added
        // to it or read into it.
        layout->SetAttributeMap(std::make_shared<AttributeMap>());
    }
    // Reads into the same layout on every call, so a second read also shows what happens to values
    // left by the first.
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { layout->ReadXML(element); });
    }
    // The layout of the worked example of the generator's format.
    void example() {
        layout->set<float>("StartX", 10);
        layout->set<float>("StartY", 250);
        layout->set<float>("VerticalSpacing", 5);
        layout->set<float>("TextHeight", 3);
        layout->set<std::string>("TextFont", "Simplex");
        layout->set<bool>("ShowGroupHeadings", true);
        // Measured from StartX: 10 + 5 gives the 15 of GROUP-POSITION.
        layout->set<float>("GroupHeadingX", 5);
        layout->set<bool>("GroupUnderline", true);
        layout->set<int16_t>("ActiveSection", 1);
        // Stands in for a description column whose own width is 0: DESCRIPTION is added below with
        // width 0 and exported with 40.
        layout->set<int16_t>("DefaultDescriptionWidth", 40);
        auto one = layout->get<ObjectRef>("OneSection");
        one->setProperty("Content", Variant(std::string("MATERIAL")));
        one->setProperty("ListDown", Variant(true));
        one->setProperty("MaxEntries", Variant(int16_t(20)));
        // Offsets are relative to StartX, so 60 is written as 70. This column is added first but
        // exported last because its offset is the largest.
        layout->Add("QUANTITY", 60, 6);
        layout->Add("DESCRIPTION", 0, 0)->set<float>("Offset", 20.4f);
        // Offsets 20.4 and 20.2 both round to 20, so ITEM-CODE does not move ahead of DESCRIPTION
        // although it lies further left. Changing either value across a rounding boundary could
        // change the expected order.
        layout->Add("ITEM-CODE", 0, 12)->set<float>("Offset", 20.2f);
    }
    // An empty list font leaves the layout's own TextFont in force; a given one is written as the
    // font of the list. The line is spaced differently in the two cases, so they are not
    // interchangeable in the expected text.
    ExportLines exported(const std::string& listFont = {}) {
        ExportLines lines;
        layout->ExportMLD(lines, listFont);
        return lines;
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<MLUserDefined> layout = std::make_shared<MLUserDefined>();
};

TEST_F(MLUserDefinedTest, WorkedExampleIsWrittenLineForLine) {
    example();
    const ExportLines lines = exported();
    EXPECT_EQ(linesFrom(lines, 1),
              (std::vector<std::string>{"STYLE3-CONTROLS", "VERTICAL-SPACING   5", "TEXT-HEIGHT        3",
                                        "TEXT-FONT  2", "GROUP-POSITION     15 UNDERLINE", "MATERIAL-DOWN",
                                        "START-POSITION     10  250", "MAXIMUM-ENTRIES    20", "",
                                        "STYLE3-DATA-ITEMS", "'DESCRIPTION'  30.4  40", "'ITEM-CODE'  30.2  12",
                                        "'QUANTITY'  70  6"}));
    // Thirteen lines were written, and the count already stands on the next free one.
    EXPECT_EQ(lines.count(), 14);
    test::expectGolden(lines, "user-defined-example.mld");
}

// Each pass picks the next column by comparing the exact offset with the rounded value of the best
// one so far. For 10.2, 9.6, 9.7 the minimum becomes 10, then 9.6 is below 10 and rounds to 10
// again, then 9.7 is below 10 too, so A3 is written first. For 20.4 and 20.2 the minimum becomes
// 20 and 20.2 is not below it, so A1 stays first. Equal offsets keep the order in which they were
// added.
TEST_F(MLUserDefinedTest, ColumnsFollowTheRoundedRunningMinimum) {
    struct Case {
        std::vector<float> offsets;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{{10.2f, 9.6f, 9.7f}, {"'A3'  9.7", "'A2'  9.6", "'A1'  10.2"}},
                          {{20.4f, 20.2f}, {"'A1'  20.4", "'A2'  20.2"}},
                          {{30, 5, 30, 5}, {"'A2'  5", "'A4'  5", "'A1'  30", "'A3'  30"}}};
    for (const auto& c : cases) {
        auto fresh = std::make_shared<MLUserDefined>();
        fresh->SetAttributeMap(std::make_shared<AttributeMap>());
        fresh->set<int16_t>("ActiveSection", 1);
        int n = 0;
        // The names A1, A2 and so on record the order of adding, which is what the expected lists
        // reveal. A width of 0 on these columns leaves the width out of the line.
        for (float offset : c.offsets)
            fresh->Add(std::string("A").append(std::to_string(++n)), 0, 0)->set<float>("Offset", offset);
        ExportLines lines;
        fresh->ExportMLD(lines, {});
        EXPECT_EQ(lines.line(8), "STYLE3-DATA-ITEMS");
        EXPECT_EQ(linesFrom(lines, 9), c.expected);
    }
}

TEST_F(MLUserDefinedTest, ControlLinesFollowTheirConditions) {
    layout->set<int16_t>("ActiveSection", 1);
    layout->set<int16_t>("TextWeight", -1);
    layout->set<int16_t>("DrawingColour", 7);
    layout->set<bool>("ShowAccumulatedPipeData", true);
    layout->set<float>("StartX", 10.5f);
    layout->set<int16_t>("AccumulatedPipePosition", 2);
    layout->set<int16_t>("AccumulatedPipeQuantity", 3);
    layout->set<int16_t>("AccumulatedPipeDesc", 4);
    const ExportLines lines = exported("Duplex");
    EXPECT_EQ(lines.line(4), "TEXT-THICKNESS     -1");
    EXPECT_EQ(lines.line(5), "TEXT-FONT          5");  // the list's font, with its own spacing
    EXPECT_EQ(lines.line(6), "DRAWING-COLOUR      7");
    EXPECT_EQ(lines.line(7), "ACCUMULATED-PIPE-POSITION 12");  // 12.5 to the even 12
    EXPECT_EQ(lines.line(8), "ACCUMULATED-PIPE-QUANTITY 14");  // 13.5 to 14
    // 10.5 + 4 is 14.5, which goes down to the even 14 and so equals the line above it.
    EXPECT_EQ(lines.line(9), "ACCUMULATED-PIPE-DESC 14");
}

// ActiveSection keeps its initial value here, which selects no section. The failure comes only
// when the section is due, so the control lines stay in the buffer and are not rolled back.
TEST_F(MLUserDefinedTest, NoActiveSectionFailsAfterTheControlLines) {
    ExportLines lines;
    const ComError error = test::expectComError([&] { layout->ExportMLD(lines, {}); });
    EXPECT_EQ(error.number(), messageErrorNumber(22131));
    EXPECT_EQ(error.source(), "Kestrium.MLUserDefined");
    EXPECT_EQ(lines.line(1), "STYLE3-CONTROLS");
    EXPECT_EQ(lines.count(), 3);
}

// Enabling the spool table changes the block names from STYLE3 to STYLE4 and adds its lines after
// the eight lines of controls and section. The data items still come last, behind the spool blocks
// and the remarks.
TEST_F(MLUserDefinedTest, SpoolTableAndRemarksFollowTheSections) {
    example();
    auto spool = layout->SpoolTable();
    spool->set<bool>("Enabled", true);
    spool->set<float>("TextHeightMultiple", 1.5f);
    spool->set<bool>("TableOverflow", true);
    spool->set<float>("HeaderOffsetX", 100);
    // Spool offsets are added to the layout's start: the header lands at 10 + 100 and 250 - 10,
    // thus 110 240, and the data at 110 and 250 - 40, thus 110 210.
    spool->set<float>("HeaderOffsetY", -10);
    spool->set<float>("ColumnOffset", 12.5f);
    spool->set<int16_t>("NoColumns", 4);
    // A spool weight of -1 adds no thickness line to the spool blocks, whereas the layout's own
    // TextWeight of -1 is written as TEXT-THICKNESS -1.
    spool->set<float>("TextWeight", -1);
    spool->set<int16_t>("DrawingLayer", 3);
    spool->set<float>("DataOffsetX", 100);
    spool->set<float>("DataOffsetY", -40);
    spool->set<int16_t>("OutputLinesTube", 2);
    layout->set<bool>("ShowRemarks", true);
    auto remarks = layout->get<ObjectRef>("RemarksBox");
    // The remarks box is placed absolutely: 300 and 50.25 are written as they are, without the
    // layout's 10 and 250. Its layer and thickness are not set here and still appear, as 0.
    remarks->setProperty("StartX", Variant(300.0f));
    remarks->setProperty("StartY", Variant(50.25f));
    remarks->setProperty("VerticalSpacing", Variant(4.0f));
    remarks->setProperty("MaxCharacters", Variant(int16_t(40)));
    remarks->setProperty("TextHeight", Variant(2.5f));
    remarks->setProperty("MaxEntries", Variant(int16_t(5)));
    const ExportLines lines = exported();
    EXPECT_EQ(lines.line(1), "STYLE4-CONTROLS");
    EXPECT_EQ(linesFrom(lines, 9),
              (std::vector<std::string>{"TEXT-HEIGHT-MULTIPLE 1.5", "MATERIAL-LIST-OVERFLOW YES", "",
                                        "STYLE4-SPOOL-IDENTIFIERS", "START-POSITION 110 240", "COLUMN-OFFSET 12.5",
                                        "NUMBER-OF-SPOOL-COLUMNS 4", "SPOOL-OVERFLOW YES", "TEXT-HEIGHT 3",
                                        "DRAWING-LAYER 3", "", "STYLE4-SPOOL-QUANTITIES", "START-POSITION 110 210",
                                        "OUTPUT-LINES-TUBE-QTY 2", "", "REMARKS-POSITION",
                                        "START-POSITION      300   50.25", "VERTICAL-SPACING    4",
                                        "MAXIMUM-CHARACTERS  40", "TEXT-HEIGHT         2.5", "MAXIMUM-ENTRIES     5",
                                        "DRAWING-LAYER       0", "TEXT-THICKNESS      0", "", "STYLE4-DATA-ITEMS",
                                        "'DESCRIPTION'  30.4  40", "'ITEM-CODE'  30.2  12", "'QUANTITY'  70  6"}));
    auto switches = makeSwitchArray();
    layout->AddOptionSwitches(switches);
    EXPECT_EQ(switches[23], 400);
}

// Both Y offsets are taken from the start, not from the section before: 250 - 100 gives 150 and
// 250 - 200 gives 50, where adding them up would give -50.
TEST_F(MLUserDefinedTest, LaterSectionsAreMeasuredFromTheStart) {
    auto three = std::make_shared<MLThreeSection>();
    three->set<std::string>("Section1Content", "PIPE");
    three->set<float>("Section2YOffset", 100);
    three->set<float>("Section3YOffset", 200);
    three->set<int16_t>("Section3MaxEntries", -1);
    ExportLines lines;
    // On entry the count is the first line to write, so three blocks of three lines fill 40 to 48
    // and leave 49.
    lines.setCount(40);
    three->ExportMLD(lines, 10, 250);
    EXPECT_EQ(lines.count(), 49);
    EXPECT_EQ(lines.line(40), "PIPE-UP");
    EXPECT_EQ(lines.line(41), "START-POSITION     10  250");
    // A section without content still gets its direction line, with nothing before the hyphen.
    EXPECT_EQ(lines.line(43), "-UP");
    EXPECT_EQ(lines.line(44), "START-POSITION     10  150");
    EXPECT_EQ(lines.line(47), "START-POSITION     10  50");
    EXPECT_EQ(lines.line(48), "MAXIMUM-ENTRIES    -1");

    auto two = std::make_shared<MLTwoSection>();
    two->set<bool>("Section1Down", true);
    ExportLines full;
    full.setCount(998);
    EXPECT_THROW(two->ExportMLD(full, 0, 0), ComError);  // the second block's first line is 1001
}

// A fault in one attribute or one child costs only that one: the later attributes, the columns and
// the children after a faulty one are still read.
TEST_F(MLUserDefinedTest, ReadingKeepsWhatAFaultyElementStillHolds) {
    // The faults are placed ahead of good values on purpose: ActiveSection before MLType,
    // Section2Down before Section2YOffset, MaxCharacters before MaxEntries. A reader that stopped
    // at the first fault would lose the later ones.
    read(R"(<USER-DEFINED ActiveSection="x" MLType="M" TextWeight="many" StartX="12.5mm" AccumulatedPipeDesc="7">)"
         R"(<COLUMNS><XY-COLUMN Offset="5" MaxChars="bad" AttributeName="QUANTITY"/></COLUMNS>)"
         R"(<TWO-SECTION Section1Content="A" Section2Down="oops" Section2YOffset="9" Section2MaxEntries="3"/>)"
         R"(<REMARKS StartX="1" MaxCharacters="bad" MaxEntries="4"/><SPOOL-TABLE NoColumns="6"/></USER-DEFINED>)");
    // Text that holds no number leaves the value at 0, while a number with trailing text, as in
    // 12.5mm, keeps its leading part.
    EXPECT_EQ(layout->get<int16_t>("ActiveSection"), 0);
    EXPECT_EQ(layout->get<std::string>("MLType"), "M");
    EXPECT_EQ(layout->get<float>("StartX"), 12.5f);
    EXPECT_EQ(layout->get<int16_t>("AccumulatedPipeDesc"), 7);
    ASSERT_EQ(layout->Count(), 1);
    EXPECT_EQ(layout->NewEnum()[0]->Offset(), 5.0f);
    auto two = layout->get<ObjectRef>("TwoSection");
    EXPECT_EQ(two->getProperty("Section2MaxEntries").toInteger(), 3);
    EXPECT_EQ(two->getProperty("Section2YOffset").toString(), "9");
    auto remarks = layout->get<ObjectRef>("RemarksBox");
    EXPECT_EQ(remarks->getProperty("MaxEntries").toInteger(), 4);
    EXPECT_EQ(layout->SpoolTable()->NoColumns(), 6);

    // Without COLUMNS the columns are emptied and the children are still read.
    read(R"(<USER-DEFINED><ONE-SECTION Content="B"/></USER-DEFINED>)");
    EXPECT_EQ(layout->Count(), 0);
    EXPECT_EQ(layout->get<ObjectRef>("OneSection")->getProperty("Content").toString(), "B");
}

// All the children are written, even the two sections that are not active and the remarks and
// spool table that are not switched on, so their settings outlive a save.
TEST_F(MLUserDefinedTest, ElementKeepsColumnsBeforeTheChildren) {
    example();
    xml::Document document;
    xml::Element element = document.createRoot("USER-DEFINED");
    layout->WriteXML(element);
    std::vector<std::string> names;
    for (const auto& child : element.children()) names.push_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string>{"COLUMNS", "ONE-SECTION", "TWO-SECTION", "THREE-SECTION", "REMARKS",
                                               "SPOOL-TABLE"}));
    auto copy = std::make_shared<MLUserDefined>();
    copy->SetAttributeMap(std::make_shared<AttributeMap>());
    copy->ReadXML(element);
    ExportLines a = exported(), b;
    copy->ExportMLD(b, {});
    // Comparing the exports covers the settings the active arrangement uses; values of the
    // inactive children are not compared here.
    EXPECT_EQ(linesFrom(a, 1), linesFrom(b, 1));
}

}  // namespace
}  // namespace kestrium
