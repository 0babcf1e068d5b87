// What the material list and its layouts add to the common settings rules: which layout the
// active list selects, the switches the list reads and sets itself, the held user text sizes,
// the spool table's weight, the transfer and heading lines, and reading what a faulty element
// still holds.
#include "kestrium/MatList.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/MLFixedLayout.h"
#include "kestrium/MLSpoolTable.h"
#include "kestrium/MLSummaryFile.h"
#include "kestrium/MLTransfers.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/AttributeMap.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::readElement;

using test::setStyleState;
using test::styleState;

// Every test calls start() before it uses the list, because start() brings up the object model
// with the catalogue rows that test needs. The list itself is already made by its member
// initializer, before start() runs, and nothing reads it until the test does.
class MatListTest : public ::testing::Test {
protected:
    void start(const std::string& rows = {}) { root = install.startObjectModel(rows); }
    // The parsed element goes straight to the list's ReadXML, with no style around it, so a test
    // sees what the list alone makes of the XML.
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { list->ReadXML(element); });
    }

    // Members are destroyed in reverse order, so the list goes first, then the model, and the
    // installation they were started from goes last. Keep this order when adding members.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<MatList> list = std::make_shared<MatList>();
};

// Each layout's MLType has a switch of its own here, so the switches show which layout added.
std::string layoutRows() {
    // ValidValues and ValueMapping are matched by position: "B" is the second value, so it takes
    // the second code, 2. A switch still at 0 after the export therefore means that its setting
    // was not added at all, since no MLType code is 0.
    return insertSql({.AttributeName = "MaterialList.FixedLayout.MLType", .ValidValues = "A\\B", .OptionSwitch = 101, .Position = "1", .ValueMapping = "1\\2"}) +
           insertSql({.AttributeName = "MaterialList.VariableLayout.MLType", .ValidValues = "A\\B", .OptionSwitch = 102, .Position = "1", .ValueMapping = "1\\2"}) +
           insertSql({.AttributeName = "MaterialList.MaterialListOverflow", .ValidValues = "NONE\\DRAWING\\OTHER", .OptionSwitch = 30, .Position = "1", .ValueMapping = "0\\1\\2"}) +
           insertSql({.AttributeName = "MaterialList.OverflowDrawingID", .ValidValues = "N\\A", .OptionSwitch = 103, .Position = "1", .ValueMapping = "1\\2"});
}

TEST_F(MatListTest, ActiveListSelectsTheLayoutWithoutRegardToCase) {
    start(layoutRows());
    struct Case {
        const char* activeList;
        int32_t fixed, variable, switch25;
    };
    // Both "Fixed" and "fixed layout" select the fixed layout, which leaves switch 25 at 0. The
    // other names put 20 there, and "UserDefined" and the empty name add neither layout's MLType.
    const Case cases[] = {{"Fixed", 2, 0, 0},       {"fixed layout", 2, 0, 0}, {"Variable", 0, 2, 20},
                          {"variable", 0, 2, 20},   {"UserDefined", 0, 0, 20}, {"", 0, 0, 20}};
    for (const auto& c : cases) {
        // A new list for each case keeps the values of one case from reaching the next.
        auto fresh = std::make_shared<MatList>();
        fresh->set<std::string>("ActiveList", c.activeList);
        // Both layouts get a value that maps to 2, whichever is active. A 0 in switch 101 or 102
        // then shows that the layout was passed over, not that it had nothing to add.
        fresh->FixedLayout()->set<std::string>("MLType", "B");
        fresh->VariableLayout()->set<std::string>("MLType", "B");
        fresh->SummaryFile()->set<bool>("IncludeBolts", true);
        auto switches = makeSwitchArray();
        fresh->AddOptionSwitches(switches);
        EXPECT_EQ(switches[101], c.fixed) << c.activeList;
        EXPECT_EQ(switches[102], c.variable) << c.activeList;
        EXPECT_EQ(switches[25], c.switch25) << c.activeList;
    }
}

TEST_F(MatListTest, OverflowDrawingIdCountsOnlyWhenTheListOverflowsOntoADrawing) {
    start(layoutRows());
    // "A" is the second valid value and maps to 2. It stays set through all three cases, so only
    // the overflow choice decides whether switch 103 receives it.
    list->set<std::string>("OverflowDrawingID", "A");
    for (const auto& [overflow, expected] : {std::pair{"DRAWING", 2}, {"OTHER", 0}, {"NONE", 0}}) {
        list->set<std::string>("MaterialListOverflow", overflow);
        auto switches = makeSwitchArray();
        list->AddOptionSwitches(switches);
        EXPECT_EQ(switches[103], expected) << overflow;
    }
}

TEST_F(MatListTest, SummaryWithoutBoltsSetsDigitOneOfSwitch65ToThree) {
    start();
    auto summary = list->SummaryFile();
    // The units digit is replaced, not added to, and the tens digit is kept: 25 becomes 23, where
    // adding 3 would give 28. With bolts included the switch keeps the 25 it had.
    for (const auto& [before, includeBolts, after] :
         {std::tuple{25, false, 23}, {20, false, 23}, {25, true, 25}}) {
        summary->set<bool>("IncludeBolts", includeBolts);
        auto switches = makeSwitchArray();
        // The starting value is put in by hand, as an earlier contributor to the same switch would
        // leave it.
        switches[65] = before;
        summary->AddOptionSwitches(switches);
        EXPECT_EQ(switches[65], after) << before << " " << includeBolts;
    }
}

TEST_F(MatListTest, ReadingSkipsOnlyWhatCannotBeReadAndOnlyDirectChildrenCount) {
    start();
    // Good and faulty values alternate on purpose: WastageArea4 follows the unreadable "abc", and
    // NewGroup follows the unreadable RecordID, so a reader that stopped at the first fault would
    // miss them. The only FIXED-LAYOUT sits inside CUT-LIST, where it must not be taken for the
    // list's own.
    read(R"(<MATERIAL-LIST WastageArea2="5" WastageArea3="abc" WastageArea4="7" Visible="yes" ActiveList="Fixed">)"
         R"(<CUT-LIST><FIXED-LAYOUT MLType="CUT"/></CUT-LIST>)"
         R"(<VARIABLE-LAYOUT MLType="M" HeaderLines="H"><COLUMNS><TEXT-COLUMN Start="3" AttributeName="X"/>)"
         R"(</COLUMNS></VARIABLE-LAYOUT><TRANSFERS><TRANSFER RecordID="x" NewGroup="PIPE" SKEY="S"/></TRANSFERS>)"
         R"(</MATERIAL-LIST>)");
    EXPECT_EQ(list->get<int16_t>("WastageArea2"), 5);
    EXPECT_EQ(list->get<int16_t>("WastageArea3"), 0);
    EXPECT_EQ(list->get<int16_t>("WastageArea4"), 7);
    // "yes" is not read as true; the setting stays false and the attributes after it are still
    // read.
    EXPECT_FALSE(list->get<bool>("Visible"));
    EXPECT_EQ(list->get<std::string>("ActiveList"), "Fixed");
    // "CUT" belongs to the nested element, so the list's own fixed layout keeps its empty type.
    EXPECT_EQ(list->FixedLayout()->get<std::string>("MLType"), "");
    // Without DefaultDescriptionWidth the heading lines and the columns are still read.
    EXPECT_EQ(list->VariableLayout()->get<std::string>("HeaderLines"), "H");
    // The column counts although it gives neither a width nor a justification.
    EXPECT_EQ(list->VariableLayout()->Count(), 1);
    // This has to stop the test on failure, because front() on an empty collection is undefined.
    ASSERT_EQ(list->Transfers()->Count(), 1);
    auto transfer = list->Transfers()->NewEnum().front();
    // The unreadable number leaves 0, and the transfer is kept with its other two values.
    EXPECT_EQ(transfer->RecordID(), 0);
    EXPECT_EQ(transfer->NewGroup(), "PIPE");
    EXPECT_EQ(transfer->SKEY(), "S");
}

TEST_F(MatListTest, UserTextSizeOfAboutTenIsHeldBelowTenInEachLayout) {
    start();
    struct Case {
        float value, fixed, variable;
    };
    // The values lowered here are 10 and 10.05; 9.999 just below and 10.1 just above are held as
    // given. The two layouts lower to different values, 9.99 and 9.9, so they cannot share one
    // constant.
    const Case cases[] = {{10.0f, 9.99f, 9.9f}, {10.05f, 9.99f, 9.9f}, {10.1f, 10.1f, 10.1f},
                          {9.999f, 9.999f, 9.999f}, {100.0f, 100.0f, 100.0f}, {12.0f, 12.0f, 12.0f}};
    for (const auto& c : cases) {
        MLFixedLayout fixed;
        MLVariableLayout variable;
        fixed.set<float>("UserTextSize", c.value);
        variable.set<float>("UserTextSize", c.value);
        // Exact comparison works because the expected values are float literals too, rounded the
        // same way as the held ones.
        EXPECT_EQ(fixed.get<float>("UserTextSize"), c.fixed) << c.value;
        EXPECT_EQ(variable.get<float>("UserTextSize"), c.variable) << c.value;
    }
    // The value given is compared, so setting 10.05 over the held value is a change again.
    MLFixedLayout fixed;
    fixed.set<float>("UserTextSize", 10.0f);
    // Resetting the state here makes the final check speak for the second set alone.
    setStyleState(kUnchanged);
    fixed.set<float>("UserTextSize", 10.05f);
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(MatListTest, FixedLayoutSwitchesFollowTextSizeLayoutAndTitleBlock) {
    // These rows give no list of values, so the number itself goes to the switch as a whole
    // number: 2.5 arrives as 2 and 3.5 as 4.
    auto row = [](const char* name, int number) {
        return insertSql({.AttributeName = std::string("MaterialList.FixedLayout.") + name, .DataType = "Single",
                          .OptionSwitch = number, .Position = "1"});
    };
    start(row("UserTextSize", 110) + row("TextWidth", 111) +
          insertSql({.AttributeName = "MaterialList.FixedLayout.TextSize", .ValidValues = "SMALL\\USER", .OptionSwitch = 112, .Position = "1", .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "MaterialList.FixedLayout.ShowDividingLines", .DataType = "Boolean",
                     .ValidValues = "True\\False", .OptionSwitch = 113, .Position = "1", .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "MaterialList.FixedLayout.TitleblockPos", .ValidValues = "TOP\\BOTTOM", .OptionSwitch = 114, .Position = "1", .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "MaterialList.FixedLayout.TitleblockVisible", .DataType = "Boolean",
                     .ValidValues = "True\\False", .OptionSwitch = 115, .Position = "1", .ValueMapping = "1\\2"}));
    MLFixedLayout fixed;
    fixed.set<float>("UserTextSize", 2.5f);
    fixed.set<float>("TextWidth", 3.5f);
    fixed.set<bool>("ShowDividingLines", true);
    fixed.set<std::string>("TitleblockPos", "BOTTOM");
    struct Case {
        const char* textSize;
        const char* layout;
        bool titleblock;
        std::vector<int32_t> expected;  // switches 110 to 115
    };
    // In the first case "user" sends the size 2.5 to switch 110 and leaves 112 at 0. "USER " with
    // its trailing space does not count as the user size, yet 112 receives the code of USER, 2.
    // The layout name is compared with its case: "Standard" leaves out the dividing lines, while
    // "standard" and "Divided" add them. A visible title block gives its position, BOTTOM as 2; a
    // hidden one gives only the 2 of False in switch 115.
    const Case cases[] = {{"user", "Standard", true, {2, 4, 0, 0, 2, 0}},
                          {"USER ", "standard", false, {0, 4, 2, 1, 0, 2}},
                          {"SMALL", "Divided", true, {0, 4, 1, 1, 2, 0}}};
    for (const auto& c : cases) {
        fixed.set<std::string>("TextSize", c.textSize);
        fixed.set<std::string>("Layout", c.layout);
        fixed.set<bool>("TitleblockVisible", c.titleblock);
        auto switches = makeSwitchArray();
        fixed.AddOptionSwitches(switches);
        // The end of the range is exclusive, so 116 takes in switch 115 as the sixth value.
        EXPECT_EQ(std::vector<int32_t>(switches.begin() + 110, switches.begin() + 116), c.expected) << c.textSize;
    }
}

TEST_F(MatListTest, SpoolTableWeightIsHeldAsAWholeNumberHalvesToEven) {
    start();
    MLSpoolTable table;
    // A half goes to the even neighbour: 2.5 down to 2, but 3.5 up to 4.
    for (const auto& [value, held] : {std::pair{2.5f, 2.0f}, {3.5f, 4.0f}, {-2.5f, -2.0f}, {7.0f, 7.0f}}) {
        table.set<float>("TextWeight", value);
        EXPECT_EQ(table.get<float>("TextWeight"), held) << value;
    }
    table.set<float>("TextWeight", 2.0f);
    setStyleState(kUnchanged);
    table.set<float>("TextWeight", 2.0f);
    EXPECT_EQ(styleState(), kUnchanged);
    // The value given is compared before it is rounded: 2.4 differs from the held 2, so the style
    // counts as changed although 2 is held again.
    table.set<float>("TextWeight", 2.4f);
    EXPECT_EQ(table.get<float>("TextWeight"), 2.0f);
    EXPECT_EQ(styleState(), kExportAndSavePending);
    // 40000 is more than a signed 16-bit integer holds. The error comes before anything is stored,
    // so the old weight stays.
    test::expectRuntimeError([&] { table.set<float>("TextWeight", 40000.0f); }, RuntimeError::Overflow);
    EXPECT_EQ(table.get<float>("TextWeight"), 2.0f);
}

TEST_F(MatListTest, HeadingLinesAreSplitAtBackslashesUpToFifty) {
    start();
    struct Case {
        std::string headerLines;
        std::vector<std::string> headings;
    };
    // An empty piece is written as 'Blank' when another piece follows it, but the last piece is
    // written as it is, even when empty. An empty setting is thus one empty heading line, not
    // none.
    const Case cases[] = {{"", {""}}, {"\\X", {"'Blank'", "X"}}, {"X\\", {"X", ""}}, {"X", {"X"}}};
    for (const auto& c : cases) {
        MLVariableLayout layout;
        layout.set<std::string>("HeaderLines", c.headerLines);
        ExportLines lines;
        lines.setCount(10);
        layout.ExportMLD(lines);
        const int n = static_cast<int>(c.headings.size());
        EXPECT_EQ(lines.line(11), "STYLE2-COLUMN-HEADINGS");
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines.line(12 + i), c.headings[static_cast<size_t>(i)]) << c.headerLines;
        EXPECT_EQ(lines.line(n + 13), "STYLE2-DATA-ITEMS") << c.headerLines;
        EXPECT_EQ(lines.count(), n + 15) << c.headerLines;  // no columns: only the closing empty line
    }
    MLVariableLayout layout;
    // Backslashes separate, so 49 of them make 50 headings, the most that fit. Starting from no
    // lines, the five other lines bring the count to 55.
    layout.set<std::string>("HeaderLines", std::string(49, '\\'));
    ExportLines fits;
    layout.ExportMLD(fits);
    EXPECT_EQ(fits.count(), 50 + 5);
    layout.set<std::string>("HeaderLines", std::string(50, '\\'));
    ExportLines tooMany;
    test::expectRuntimeError([&] { layout.ExportMLD(tooMany); }, RuntimeError::SubscriptOutOfRange,
                              "HeaderLines: 51 heading lines; the heading holds at most 50");
    // The number of headings is checked before the first line is written, so a refused export
    // leaves no half-written heading.
    EXPECT_EQ(tooMany.count(), 0);
}

TEST_F(MatListTest, TransferAddValidatesAndExportsPairsThenOneEmptyLine) {
    start(insertSql({.AttributeName = "MaterialList.Transfers.MLTransfer.NewGroup"}));
    MLTransfers transfers;
    ExportLines empty;
    transfers.ExportMLD(empty);
    // Even without transfers the closing empty line is written.
    EXPECT_EQ(empty.count(), 1);

    transfers.Add(3, "PIPE")->set<std::string>("SKEY", "FL01");
    transfers.Add(12, "");
    // Validation is switched on only now, so the empty group above is accepted and the next Add is
    // the first one checked.
    globalCheck()->setValidationEnabled(true);
    EXPECT_THROW(transfers.Add(5, "VALVES"), ComError);
    // The refused transfer is not left in the collection.
    EXPECT_EQ(transfers.Count(), 2);
    ExportLines lines;
    lines.setCount(10);
    transfers.ExportMLD(lines);
    // Both separating spaces are written even when the group and the SKEY are empty, hence "12"
    // with two spaces after it.
    EXPECT_EQ(lines.usedLines(), (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "", "TRANSFER",
                                                           "3 PIPE FL01", "TRANSFER", "12  ", ""}));
}

TEST_F(MatListTest, ColumnsMustMapToAnAttributeOfTheirDomain) {
    // Each attribute is allowed in one domain only, so each serves as the valid name for one
    // collection and the refused name for the other.
    start("INSERT INTO AttMapValidation (VortanAttributeName, MaterialListStyles, MaterialListSummary) "
          "VALUES ('QUANTITY', 1, 0), ('ITEM-CODE', 0, 1);");
    MLVariableLayout layout;
    MLSummaryFile summary;
    layout.SetAttributeMap(std::make_shared<AttributeMap>());
    summary.SetAttributeMap(std::make_shared<AttributeMap>());
    globalCheck()->setValidationEnabled(true);
    layout.Add("QUANTITY", 1, 8, "Right");
    summary.Add("ITEM-CODE", 1, "Left");
    // Both refusals carry the same number and text; only the source names which collection raised
    // them.
    test::expectMessageError([&] { layout.Add("ITEM-CODE", 1, 8, "Left"); }, 22019, "Kestrium.MLVariableLayout",
                             std::string(messageText(22019)));
    test::expectMessageError([&] { summary.Add("QUANTITY", 1, "Left"); }, 22019, "Kestrium.MLSummaryFile",
                             std::string(messageText(22019)));
    // A column refused by the map is not kept, so each collection still holds just its valid one.
    EXPECT_EQ(layout.Count(), 1);
    EXPECT_EQ(summary.Count(), 1);
    EXPECT_EQ(layout.NewEnum().front()->ObjectPath(), "MaterialList.VariableLayout.TextColumn");
}

}  // namespace
}  // namespace kestrium
