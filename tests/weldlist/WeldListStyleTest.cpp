// The weld list of a whole style: the welding definition file the style's export writes for each
// layout with the weld summary file switched on, byte for byte, and the weld list's option
// switches; a style's weld list read, saved and read back unchanged; and a style file whose weld
// list lacks its variable layout.
#include "kestrium/WeldList.h"

#include "kestrium/ReportFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WLFixedLayout.h"
#include "kestrium/WLSummaryFile.h"
#include "kestrium/WLUserDefined.h"
#include "kestrium/WLVariableLayout.h"
#include "repository/StyleExportFixture.h"
#include "support/GoldenLines.h"
#include "weldlist/WeldListRows.h"

#include <algorithm>
#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;

// The weld list's switches start at 100, clear of those the style fixes itself.
constexpr int kFirstSwitch = 100;

// Weld-gap data, so the cut list's WELD-GAPS shows where it stands: after the weld list.
const char* const kProjectData =
    "<PROJECT-DATA><ProjectAppList/><WeldGaps><GAPS><CONTROLS NS-UNITS=\"MM\" LENGTH-UNITS=\"MM\"/>"
    "<PIPING-SPEC-LIST><A1A/><NS MIN=\"15\" MAX=\"50\" WELDROOTGAP=\"2\"/></PIPING-SPEC-LIST></GAPS></WeldGaps>"
    "<ElbowConversion/><ProjectAccess/></PROJECT-DATA>";

// A drawn weld list with every child filled, written the way a save writes it, so that the saved
// style must hold it unchanged. Only the active list and the summary file's mode differ.
std::string weldListElement(const std::string& activeList, bool append = false) {
    return R"(<WELD-LIST Visible="True" ActiveList=")" + activeList +
           R"(" SlipOnFlangeWelds="1" ExtraRPadWelds="2" YTypeWelds="3" TackWeldNumbers="True" ClampWelds="1">)"
           R"(<FIXED-LAYOUT ShowOperationsBox="True"/>)"
           R"(<VARIABLE-LAYOUT HeaderLines="WELD\\NO.\SIZE"><COLUMNS>)"
           R"(<TEXT-COLUMN Start="12" MaxChars="6" Justification="Right" AttributeName="WELD-SIZE"/>)"
           R"(<TEXT-COLUMN Start="1" MaxChars="8" Justification="Left" AttributeName="WELD-NUMBER"/>)"
           R"(</COLUMNS></VARIABLE-LAYOUT>)"
           R"(<USER-DEFINED ListDown="True" StartX="12" StartY="10.5" TextHeight="0.1" TextWeight="2" MaxEntries="40" )"
           R"(VerticalSpacing="0.25" DrawingLayer="3" DrawingColour="4" TextFont="" TextWidthFactor="80"><COLUMNS>)"
           R"(<XY-COLUMN Offset="1.5" MaxChars="6" AttributeName="WELD-SIZE"/>)"
           R"(<XY-COLUMN Offset="0" MaxChars="8" AttributeName="WELD-NUMBER"/>)"
           R"(</COLUMNS></USER-DEFINED>)"
           R"(<SUMMARY-FILE ShowTitles="True" ShowHeaders="True" Append=")" + (append ? "True" : "False") + R"(" )"
           R"(TitleText="WELD SUMMARY&#13;&#10;&#13;&#10;UNIT 100" HeaderLines="NO.      SIZE" FileFormat="Delimited" )"
           R"(Delimiter=";"><COLUMNS>)"
           R"(<TEXT-COLUMN Start="1" MaxChars="8" Justification="Left" AttributeName="WELD-NUMBER"/>)"
           R"(<TEXT-COLUMN Start="10" MaxChars="6" Justification="Right" AttributeName="WELD-SIZE"/>)"
           R"(</COLUMNS></SUMMARY-FILE></WELD-LIST>)";
}

class WeldListStyleTest : public test::StyleExportTestBase {
protected:
    WeldListStyleTest() { install.writeCatalogue(catalogueRows() + exportRows() + test::weldListRows(kFirstSwitch) + inchRows()); }

    // The user-defined table's positions in inches, written in millimetres.
    static std::string inchRows() {
        std::string rows;
        for (const char* setting : {"StartX", "StartY", "TextHeight", "VerticalSpacing", "XYColumn.Offset"})
            rows += test::insertSql({.AttributeName = std::string("WeldList.UserDefined.") + setting, .DataType = "Single",
                                     .MinValue = -10000, .MaxValue = 10000, .Factor = 25.4});
        return rows;
    }

    // The style "Std" with the weld list, a cut list that exports the weld gaps and the weld
    // summary file's report-file entry, read.
    std::shared_ptr<Style> readWith(const std::string& weldList, bool summaryEnabled = true, bool append = false) {
        writePlant(R"(<STYLE Name="Std"/>)", kProjectData);
        writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")",
                                          R"(<MATERIAL-LIST><CUT-LIST UseWeldGapData="True"/></MATERIAL-LIST>)" + weldList +
                                              supplementaryWith({}, fileEntry(append ? "WELD-SUMMARY-APPEND" : "WELD-SUMMARY", "$STYLE$/Reports/Welds.txt",
                                                                              summaryEnabled))));
        auto style = startStyles()->Item(Variant("Std"));
        style->ReadStyle();
        return style;
    }

    // The value of each weld-list switch in the option-switch file, in the order of the rows.
    std::vector<std::string> weldListSwitches() const {
        const auto lines = linesOf("Std.opl");
        std::vector<std::string> values;
        for (int number = kFirstSwitch; number < kFirstSwitch + 8; ++number) {
            const auto words = text::split(text::trim(lines.at(number + 3).substr(11)), " ");
            values.push_back(words.front());
        }
        return values;
    }
};

TEST_F(WeldListStyleTest, EachLayoutExportsItsWeldingDefinitionFileAndSwitches) {
    struct Case {
        const char* activeList;
        const char* golden;
        std::vector<std::string> switches;  // ActiveList, Visible, the four treatments, clamps, fixed layout
    };
    const Case cases[] = {
        {"Fixed", "weld-list-fixed.wdf", {"1", "0", "1", "2", "3", "2", "1", "2"}},
        {"Variable", "weld-list-variable.wdf", {"2", "0", "1", "2", "3", "2", "1", "0"}},
        {"UserDefined", "weld-list-user-defined.wdf", {"3", "0", "1", "2", "3", "2", "1", "0"}},
    };
    for (const auto& c : cases) {
        root.reset();
        auto style = readWith(weldListElement(c.activeList));
        std::filesystem::create_directories(stdFile("Reports"));  // where the generator writes the summary
        style->ExportStyle();
        EXPECT_EQ(readBytes(stdFile("Std.wdf")), test::goldenBytes(c.golden)) << c.golden;
        EXPECT_EQ(weldListSwitches(), c.switches) << c.activeList;
        const std::string listed = "WELD-SUMMARY" + std::string(20, ' ') + stdFile("Reports/Welds.txt");
        EXPECT_EQ(std::ranges::count(linesOf("vortan.fls"), listed), 1) << c.activeList;
    }
}

// A weld list that is not drawn sets Visible instead of its layout and writes no layout section;
// its summary file still has its section.
TEST_F(WeldListStyleTest, HiddenWeldListWritesOnlyItsSummaryFile) {
    std::string content = weldListElement("Variable");
    content.replace(content.find(R"(Visible="True")"), 14, R"(Visible="False")");
    auto style = readWith(content);
    style->ExportStyle();
    const std::string wdf = readBytes(stdFile("Std.wdf"));
    EXPECT_TRUE(wdf.starts_with("WELD-SUMMARY-TITLES\r\n")) << wdf;
    EXPECT_EQ(wdf.find("WELD-BOX"), std::string::npos);
    EXPECT_EQ(weldListSwitches(), (std::vector<std::string>{"0", "1", "1", "2", "3", "2", "1", "0"}));

    root.reset();
    readWith(content, false)->ExportStyle();
    EXPECT_TRUE(readBytes(stdFile("Std.wdf")).starts_with("WELD-GAPS\r\n"));
}

// The summary file's entry lives in the supplementary section, read after the weld list: both
// append modes keep it.
TEST_F(WeldListStyleTest, ReadSaveReadKeepsTheWeldListOfEachLayout) {
    struct Case {
        const char* activeList;
        bool append;
    };
    for (const Case& c : {Case{"Fixed", false}, Case{"Variable", true}, Case{"UserDefined", false}}) {
        root.reset();
        const std::string element = weldListElement(c.activeList, c.append);
        auto style = readWith(element, true, c.append);
        std::string name;
        style->WriteStyle(name);
        const std::string saved = readBytes(stylePath("Std"));
        EXPECT_NE(saved.find(element), std::string::npos) << c.activeList;

        style->ReadStyle();
        style->WriteStyle(name);
        EXPECT_EQ(readBytes(stylePath("Std")), saved) << c.activeList;
        auto summary = style->WeldList()->SummaryFile();
        EXPECT_TRUE(summary->get<bool>("Enabled")) << c.activeList;
        EXPECT_EQ(summary->get<std::string>("Path"), "$STYLE$/Reports/Welds.txt") << c.activeList;
        EXPECT_EQ(style->Supplementary()->ReportFiles()->Count(), 1) << c.activeList;
    }
}

// One missing element does not cost the style everything else the weld list holds.
TEST_F(WeldListStyleTest, WeldListWithoutItsVariableLayoutReadsTheRest) {
    std::string element = weldListElement("UserDefined");
    const size_t start = element.find("<VARIABLE-LAYOUT");
    element.erase(start, element.find("</VARIABLE-LAYOUT>") + 18 - start);
    auto style = readWith(element);
    auto list = style->WeldList();
    EXPECT_EQ(list->get<std::string>("ActiveList"), "UserDefined");
    EXPECT_EQ(list->get<int16_t>("YTypeWelds"), 3);
    EXPECT_TRUE(list->FixedLayout()->get<bool>("ShowOperationsBox"));
    EXPECT_EQ(list->VariableLayout()->columns().Count(), 0);
    EXPECT_EQ(list->UserDefined()->get<int16_t>("MaxEntries"), 40);
    EXPECT_EQ(list->UserDefined()->columns().Count(), 2);
    EXPECT_EQ(list->SummaryFile()->columns().Count(), 2);
    EXPECT_TRUE(list->SummaryFile()->get<bool>("Enabled"));

    std::string name;
    style->WriteStyle(name);
    EXPECT_NE(readBytes(stylePath("Std")).find(R"(<VARIABLE-LAYOUT HeaderLines=""><COLUMNS/></VARIABLE-LAYOUT>)"),
              std::string::npos);
}

}  // namespace
}  // namespace kestrium
