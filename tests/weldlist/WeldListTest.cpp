/*
 * Tests a weld list on its own: the option switches it sets, the welding definition lines its
 * layouts and summary file write, and how it reads and writes its XML element. The fixture starts
 * an object model with the weld list's catalogue rows, then gives the list an attribute map and a
 * report-file list. Tests change settings by name on the list or its children, then compare the
 * switch array, the exported lines or the XML. The summary file's path and enabled state live in
 * the report-file list, so a change to one shows in the other.
 */
#include "kestrium/WeldList.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/WLFixedLayout.h"
#include "kestrium/WLSummaryFile.h"
#include "kestrium/WLUserDefined.h"
#include "kestrium/WLVariableLayout.h"
#include "support/TestInstall.h"
#include "weldlist/WeldListRows.h"

namespace kestrium {
namespace {

using test::readElement;
using test::writtenElement;

class WeldListTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = install.startObjectModel(test::weldListRows());
        list->SetAttributeMap(std::make_shared<AttributeMap>());
        list->SummaryFile()->AttachFileList(reportFiles);
    }
    // Each call fills a new array, so a slot the export leaves alone reads 0 instead of a value
    // from an earlier case.
    SwitchArray switches() const {
        auto array = makeSwitchArray();
        list->AddOptionSwitches(array);
        return array;
    }
    // Starts the buffer at count, as if that many lines were already written, and returns what the
    // export adds after them. A line the export has moved to but not filled comes back as an empty
    // string, which is why several expected lists end in one.
    std::vector<std::string> wdf(int16_t count = 0) const {
        ExportLines lines;
        lines.setCount(count);
        list->ExportWDF(lines);
        std::vector<std::string> result;
        for (int i = count + 1; i <= lines.count(); ++i) result.push_back(lines.line(i));
        return result;
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<WeldList> list = std::make_shared<WeldList>();
    std::shared_ptr<ReportFiles> reportFiles = std::make_shared<ReportFiles>();
};

// Slots 50, 51, 56 and 57 belong to ActiveList, Visible, ClampWelds and the fixed layout's
// ShowOperationsBox. One list serves all the cases, so each case sets all three settings again.
TEST_F(WeldListTest, SwitchesFollowVisibilityActiveListAndClampWelds) {
    struct Case {
        bool visible;
        const char* active;
        int16_t clamp;
        int32_t activeSwitch, visibleSwitch, clampSwitch, fixedSwitch;
    };
    // ActiveList gives 1 for Fixed and 2 for Variable. ShowOperationsBox stays False and gives 1,
    // so a 0 in the last column means the fixed layout added no switch.
    const Case cases[] = {
        {false, "Variable", 0, 0, 1, 0, 0},  // not drawn: Visible (False), not the active list
        {true, "Variable", 3, 2, 0, 3, 0},
        {true, "Fixed", 2, 1, 0, 0, 1},      // clamp welds 2 take no switch; the fixed layout adds its own
        {true, "fixed", 1, 1, 0, 1, 1},      // the active list is compared without regard to case
    };
    for (const auto& c : cases) {
        list->set<bool>("Visible", c.visible);
        list->set<std::string>("ActiveList", c.active);
        list->set<int16_t>("ClampWelds", c.clamp);
        const auto array = switches();
        EXPECT_EQ(array[50], c.activeSwitch) << c.active;
        EXPECT_EQ(array[51], c.visibleSwitch) << c.active;
        EXPECT_EQ(array[56], c.clampSwitch) << c.active;
        EXPECT_EQ(array[57], c.fixedSwitch) << c.active;
    }
}

TEST_F(WeldListTest, VariableLayoutWritesItsHeadingPiecesAndColumnsByStart) {
    list->set<bool>("Visible", true);
    list->set<std::string>("ActiveList", "VARIABLE");
    auto layout = list->VariableLayout();
    // The literal holds two backslashes, so it splits into WELD, an empty piece and NO; the empty
    // one is written as 'Blank'.
    layout->set<std::string>("HeaderLines", "WELD\\\\NO");
    // SIZE and TYPE share start 5 and keep the order in which they were added, while WELD-NO at 20
    // goes last although it was added first.
    layout->Add("WELD-NO", 20, 0, "L");
    layout->Add("SIZE", 5, 6, "r");
    layout->Add("TYPE", 5, 0, "");
    EXPECT_EQ(wdf(30), (std::vector<std::string>{"WELD-BOX-HEADINGS", "WELD", "'Blank'", "NO", "", "WELD-BOX-DATA-ITEMS",
                                                 "'SIZE'  5  R  6", "'TYPE'  5", "'WELD-NO'  20  L", ""}));

    layout->set<std::string>("HeaderLines", "");
    EXPECT_EQ(wdf(), (std::vector<std::string>{"WELD-BOX-DATA-ITEMS", "'SIZE'  5  R  6", "'TYPE'  5", "'WELD-NO'  20  L", ""}));
    layout->set<std::string>("HeaderLines", std::string(49, '\\'));
    // 49 backslashes make 50 empty pieces, the most allowed. The 3 are the heading keyword, the
    // blank line and the data keyword; the 4 are the three columns and the empty line after them,
    // 57 in all.
    EXPECT_EQ(wdf().size(), 50u + 3 + 4);
    layout->set<std::string>("HeaderLines", std::string(50, '\\'));
    test::expectRuntimeError([&] { wdf(); }, RuntimeError::SubscriptOutOfRange,
                             "HeaderLines: 51 heading lines; the heading holds at most 50");
}

TEST_F(WeldListTest, UserDefinedLayoutWritesItsControlsAndColumnsByOffset) {
    list->set<bool>("Visible", true);
    list->set<std::string>("ActiveList", "userdefined");
    auto layout = list->UserDefined();
    layout->set<bool>("ListDown", true);
    layout->set<float>("StartX", 100.0f);
    layout->set<float>("StartY", 50.5f);
    layout->set<int16_t>("MaxEntries", 0);
    // Spacing, text height and entry count are written even at 0. With no columns the export ends
    // on the last control line, with no empty line after it.
    EXPECT_EQ(wdf(50), (std::vector<std::string>{"WELD-INFO-CONTROLS", "CONTINUOUS-DOWN", "START-POSITION 100  50.5",
                                                 "VERTICAL-SPACING   0", "TEXT-HEIGHT        0", "MAXIMUM-ENTRIES    0"}));
    layout->set<int16_t>("DrawingColour", 5);
    layout->set<int16_t>("TextWidthFactor", -2);
    auto first = layout->Add("WELD-NO", 20, 0);
    layout->Add("SIZE", 10, 4);
    first->set<float>("Offset", 10.6f);
    // The column list counts from 1, so this is SIZE. StartX is added on export: 100 + 10.7 gives
    // 110.7.
    layout->columns().at(2)->set<float>("Offset", 10.7f);  // 10.6 then 10.7: the later one comes first
    const auto lines = wdf(50);
    ASSERT_EQ(lines.size(), 13u);  // the count ends one past the last column line
    EXPECT_EQ(lines[6], "TEXT-WIDTH-FACTOR  -2");
    EXPECT_EQ(lines[7], "DRAWING-COLOUR     5");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "WELD-INFO-DATA-ITEMS");
    EXPECT_EQ(lines[10], "'SIZE'  110.7  4");
    EXPECT_EQ(lines[11], "'WELD-NO'  110.6");
    EXPECT_EQ(lines[12], "");
}

TEST_F(WeldListTest, SummaryFileIsWrittenWhenItsEntryIsEnabledWhateverTheListShows) {
    // Visible keeps its default of False here, so the lines returned come from the summary file
    // alone.
    auto file = list->SummaryFile();
    file->set<std::string>("TitleText", "WELDS\r\n\r\nOF LINE");
    file->set<bool>("ShowTitles", true);
    file->set<std::string>("HeaderLines", "NO  SIZE");
    file->set<bool>("ShowHeaders", true);
    file->set<std::string>("FileFormat", " delimited ");
    file->set<std::string>("Delimiter", ";");
    EXPECT_TRUE(wdf().empty());  // no entry: nothing, also without columns

    // Setting the path creates an entry that is switched on, so the export now reaches its check
    // for columns.
    file->set<std::string>("Path", "$STYLE$/Reports/Welds.txt");
    test::expectMessageError([&] { wdf(); }, 22120, "Kestrium.WLSummaryFile",
                             "Summary File requested but no columns specified");
    file->Add("WELD-NO", 1, "L");
    const auto lines = wdf(100);
    // The last element is compared with itself, so this pins the first ten lines; the check below
    // covers how the column line begins.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11),
              (std::vector<std::string>{"WELD-SUMMARY-TITLES", "WELDS", "'BLANK'", "OF LINE", "",
                                        "WELD-SUMMARY-COLUMN-HEADINGS", "NO  SIZE", "WELD-SUMMARY-DATA-ITEMS", "",
                                        "'DELIMITER-CHARACTER' ;", lines[10]}));
    EXPECT_EQ(lines[10].rfind("'WELD-NO'", 0), 0u) << lines[10];

    file->set<bool>("Enabled", false);
    EXPECT_TRUE(wdf().empty());
}

TEST_F(WeldListTest, ChangingAppendMovesThePathAndKeepsTheEntrySwitchedOff) {
    auto file = list->SummaryFile();
    file->set<std::string>("Path", "/srv/welds.txt");
    file->set<bool>("Enabled", false);
    // Resets the state after the two settings above, so that the checks below show what Append
    // alone does to it.
    globalCheck()->setStyleState(kUnchanged);
    file->set<bool>("Append", false);  // unchanged: nothing moves
    EXPECT_EQ(globalCheck()->StyleState(), kUnchanged);
    file->set<bool>("Append", true);
    EXPECT_EQ(file->get<std::string>("Path"), "/srv/welds.txt");
    EXPECT_FALSE(file->get<bool>("Enabled"));
    // Still one entry: the change of type replaces the old entry and carries its path and its off
    // switch along.
    EXPECT_EQ(reportFiles->Count(), 1);
    EXPECT_EQ(reportFiles->Item(Variant(int32_t(1)))->FileType(), "WELD-SUMMARY-APPEND");
    EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
}

TEST_F(WeldListTest, AWeldListWithoutItsVariableLayoutKeepsEverythingElse) {
    readElement(R"(<WELD-LIST Visible="True" ActiveList="Variable" ClampWelds="3"><USER-DEFINED MaxEntries="7">)"
                R"(<COLUMNS><XY-COLUMN Offset="4" MaxChars="2" AttributeName="SIZE"/></COLUMNS></USER-DEFINED>)"
                R"(</WELD-LIST>)",
                [&](const xml::Element& e) { list->ReadXML(e); });
    EXPECT_TRUE(list->get<bool>("Visible"));
    EXPECT_EQ(list->get<int16_t>("ClampWelds"), 3);
    EXPECT_EQ(list->UserDefined()->get<int16_t>("MaxEntries"), 7);
    EXPECT_EQ(list->UserDefined()->columns().Count(), 1);

    // A variable layout without its heading or its COLUMNS reads what it has: the heading stays,
    // and the column list is emptied as the other layouts' lists are.
    auto layout = list->VariableLayout();
    // This column gives the bare element below something to empty; without it the count of 0 would
    // prove nothing.
    layout->Add("WELD-NO", 1, 0, "L");
    readElement(R"(<VARIABLE-LAYOUT/>)", [&](const xml::Element& e) { layout->ReadXML(e); });
    EXPECT_EQ(layout->columns().Count(), 0);
    readElement(R"(<VARIABLE-LAYOUT><COLUMNS><TEXT-COLUMN Start="3" AttributeName="SIZE"/></COLUMNS></VARIABLE-LAYOUT>)",
                [&](const xml::Element& e) { layout->ReadXML(e); });
    EXPECT_EQ(layout->columns().Count(), 1);
}

TEST_F(WeldListTest, AWrittenWeldListHoldsEveryAttributeAndChildInOrder) {
    // Nothing is set, so this pins the defaults as well as the order. Attributes follow their
    // write numbers, not the order in which classInfo registers them: ClampWelds has 7 and comes
    // last. Path and Enabled are absent from SUMMARY-FILE because they belong to the report-file
    // entry.
    EXPECT_EQ(writtenElement("WELD-LIST", [&](xml::Element& e) { list->WriteXML(e); }),
              R"(<WELD-LIST Visible="False" ActiveList="" SlipOnFlangeWelds="0" ExtraRPadWelds="0" YTypeWelds="0" )"
              R"(TackWeldNumbers="False" ClampWelds="0"><FIXED-LAYOUT ShowOperationsBox="False"/>)"
              R"(<VARIABLE-LAYOUT HeaderLines=""><COLUMNS/></VARIABLE-LAYOUT><USER-DEFINED ListDown="False" )"
              R"(StartX="0" StartY="0" TextHeight="0" TextWeight="0" MaxEntries="0" VerticalSpacing="0" )"
              R"(DrawingLayer="0" DrawingColour="0" TextFont="" TextWidthFactor="0"><COLUMNS/></USER-DEFINED>)"
              R"(<SUMMARY-FILE ShowTitles="False" ShowHeaders="False" Append="False" TitleText="" HeaderLines="" )"
              R"(FileFormat="" Delimiter=""><COLUMNS/></SUMMARY-FILE></WELD-LIST>)");
}

}  // namespace
}  // namespace kestrium
