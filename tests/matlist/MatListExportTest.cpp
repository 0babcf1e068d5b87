// The material list of a style end to end: read from the style file, saved and read back
// unchanged, and exported to the material-list definition file byte for byte.
#include "kestrium/MLFixedLayout.h"
#include "kestrium/MLSummaryFile.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/MatList.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "repository/StyleExportFixture.h"

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// A visible variable list ("variable": the letter case does not matter) of two columns under four
// heading lines, two transfers and an enabled user-defined summary file.
const std::string kMaterialList =
    R"(<MATERIAL-LIST Visible="True" ActiveList="variable" TextFont="">)"
    R"(<VARIABLE-LAYOUT MLType="STANDARD" TextSize="USER" UserTextSize="2.5" HeaderLines="A\\B\" DefaultDescriptionWidth="30">)"
    R"(<COLUMNS><TEXT-COLUMN Start="40" MaxChars="8" Justification="Right" AttributeName="QUANTITY"/>)"
    R"(<TEXT-COLUMN Start="1" MaxChars="30" Justification="Left" AttributeName="DESCRIPTION"/></COLUMNS>)"
    R"(</VARIABLE-LAYOUT><CUT-LIST><FIXED-LAYOUT MLType="CUT" Content="STANDARD"/></CUT-LIST>)"
    R"(<SUMMARY-FILE ShowTitles="True" ShowHeaders="False" IncludeBolts="True" IndividualEntries="True" )"
    R"(TitleText="Material&#13;&#10;&#13;&#10;Plant" UserDefined="True" Append="True" MaterialHeadings="standard" )"
    R"(FileFormat="delimited" Delimiter=","><COLUMNS><TEXT-COLUMN Start="1" Justification="Left" )"
    R"(AttributeName="ITEM-CODE"/></COLUMNS></SUMMARY-FILE>)"
    R"(<TRANSFERS><TRANSFER RecordID="3" NewGroup="PIPE" SKEY="FL01"/><TRANSFER RecordID="12" SKEY="VA02"/>)"
    R"(</TRANSFERS></MATERIAL-LIST>)";

class MatListExportTest : public test::StyleExportTestBase {
protected:
    // The added row ties the summary file of the material list to the supplementary file type
    // MATERIAL-CONTROL. The tests supply a file entry of that type to give the summary its path
    // and its enabled state.
    MatListExportTest() {
        install.writeCatalogue(catalogueRows() + exportRows() +
                               "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('MaterialList.SummaryFile', 'MATERIAL-CONTROL', 1);");
    }

    // Whether the summary is exported is decided by the file entry, not by the SUMMARY-FILE
    // element, so a test can switch it off without touching the list's own XML.
    std::shared_ptr<Style> readWith(const std::string& materialList, bool summaryEnabled = true) {
        return readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                       materialList + supplementaryWith({}, fileEntry("MATERIAL-CONTROL", "$STYLE$/Reports/mc.txt",
                                                                      summaryEnabled)));
    }
};

// The backslashes split HeaderLines into A, an empty line, B and another empty one, and the empty
// line between A and B is written as 'Blank'. Columns come out by their start, so DESCRIPTION at 1
// precedes QUANTITY at 40 although the XML has them the other way round. The empty title line
// becomes 'BLANK', and a transfer without a new group keeps both separating spaces, as in "12
// VA02".
TEST_F(MatListExportTest, MaterialListDefinitionIsWrittenByteForByte) {
    auto style = readWith(kMaterialList);
    style->ExportStyle();
    EXPECT_EQ(readBytes(stdFile("Std.mld")),
              "STYLE2-COLUMN-HEADINGS\r\n"
              "A\r\n"
              "'Blank'\r\n"
              "B\r\n"
              "\r\n"
              "\r\n"
              "STYLE2-DATA-ITEMS\r\n"
              "\r\n"
              "'DESCRIPTION'  1  L\r\n"
              "'QUANTITY'  40  R\r\n"
              "\r\n"
              "TRANSFER\r\n"
              "3 PIPE FL01\r\n"
              "TRANSFER\r\n"
              "12  VA02\r\n"
              "\r\n"
              "MATERIAL-CONTROL-FILE\r\n"
              "MATERIAL-HEADINGS    STANDARD\r\n"
              "PRINTED-M/C-TITLES\r\n"
              "Material\r\n"
              "'BLANK'\r\n"
              "Plant\r\n"
              "\r\n"
              "PRINTED-M/C-DATA-ITEMS\r\n"
              "'INDIVIDUAL-ENTRIES'\r\n"
              "'DELIMITER-CHARACTER' ,\r\n"
              "'ITEM-CODE'  1  L\r\n"
              "\r\n");
    EXPECT_TRUE(style->writtenFiles().materialList);
}

// Either condition alone suppresses the heading and data-item blocks: a variable list that is
// hidden, or a visible list whose active kind is fixed. The file entry is disabled too, which
// leaves just the transfers and their closing blank line.
TEST_F(MatListExportTest, HiddenOrFixedListWritesOnlyTheTransfersAndTheSummary) {
    for (const char* list : {R"(Visible="False" ActiveList="Variable")", R"(Visible="True" ActiveList="Fixed")"}) {
        std::string content = kMaterialList;
        // 36 is the length of the text being searched for, so the two must change together.
        content.replace(content.find(R"(Visible="True" ActiveList="variable")"), 36, list);
        auto style = readWith(content, false);
        style->ExportStyle();
        EXPECT_EQ(readBytes(stdFile("Std.mld")), "TRANSFER\r\n3 PIPE FL01\r\nTRANSFER\r\n12  VA02\r\n\r\n") << list;
    }
}

TEST_F(MatListExportTest, SummaryFileWithoutColumnsFailsTheExportWithItsContext) {
    std::string content = kMaterialList;
    // The search text includes Start="1" directly followed by Justification, which matches the
    // summary's columns; those of the variable layout begin with Start="40" and are left intact.
    const size_t columns = content.find(R"(<COLUMNS><TEXT-COLUMN Start="1" Justification)");
    // The 10 added is the length of the closing COLUMNS tag, so the cut ends right before the
    // closing SUMMARY-FILE tag and the XML stays well formed.
    content.replace(columns, content.find("</COLUMNS></SUMMARY-FILE>") + 10 - columns, "<COLUMNS/>");
    auto style = readWith(content);
    const ComError error = test::expectComError([&] { style->ExportStyle(); });
    // The number and the text come from different messages: the error carries 22140, while its
    // description opens with message 22130 and then names the path of objects down to the summary
    // file.
    EXPECT_EQ(error.number(), messageErrorNumber(22140));
    EXPECT_TRUE(error.description().starts_with(std::string(messageText(22130)) + "\r\nContext : MLD Style.MatList."))
        << error.description();
    EXPECT_TRUE(error.description().ends_with(".MLSummaryFile")) << error.description();
}

// The second save is compared with the first, not with the XML written above, because saving may
// add or rearrange elements. Equal bytes show that a saved file survives another read and save
// unchanged.
TEST_F(MatListExportTest, ReadSaveReadKeepsEverySetting) {
    auto style = readWith(kMaterialList);
    std::string name;
    style->WriteStyle(name);
    const std::string first = readBytes(stylePath("Std"));
    style->ReadStyle();
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(stylePath("Std")), first);
    auto list = style->MaterialList();
    EXPECT_EQ(list->VariableLayout()->Count(), 2);
    // In C++ escapes this is A, two backslashes, B and one backslash, exactly as in the XML.
    EXPECT_EQ(list->VariableLayout()->get<std::string>("HeaderLines"), "A\\\\B\\");
    EXPECT_EQ(list->SummaryFile()->Count(), 1);
    EXPECT_TRUE(list->SummaryFile()->Enabled());
    // The material list's own fixed layout is saved directly before the user-defined one, although
    // the source XML held a fixed layout only inside the cut list.
    EXPECT_NE(first.find(R"(<FIXED-LAYOUT Content="STANDARD"/><USER-DEFINED )"), std::string::npos);
    // The fixed layout under the cut list is the cut list's, not the material list's.
    EXPECT_EQ(list->FixedLayout()->get<std::string>("MLType"), "");
}

// Enabled and Path stay with the style that owns the list when the host reads another style.
TEST_F(MatListExportTest, SummaryFileEntryBelongsToTheOwningStyle) {
    writePlant(R"(<STYLE Name="Std"/><STYLE Name="Other"/>)");
    writeStyle("Std", test::styleFile("", kMaterialList + supplementaryWith({}, fileEntry("MATERIAL-CONTROL", "a.txt"))));
    writeStyle("Other", test::styleFile("", supplementaryWith({})));
    auto styles = startStyles();
    auto owner = styles->Item(Variant("Std"));
    owner->ReadStyle();
    // The summary is fetched before the other style is read and used afterwards, so it has to find
    // its entry through its own style and not through whichever was read last.
    auto summary = owner->MaterialList()->SummaryFile();
    auto other = styles->Item(Variant("Other"));
    other->ReadStyle();
    EXPECT_EQ(summary->Path(), "a.txt");
    summary->SetPath("b.txt");
    // Setting the path changes the existing entry of the owner, whose first item has index 1; the
    // count of 0 on the other style shows that nothing was added there.
    EXPECT_EQ(owner->Supplementary()->ReportFiles()->Item(Variant(int32_t(1)))->FilePath(), "b.txt");
    EXPECT_EQ(other->Supplementary()->ReportFiles()->Count(), 0);
    // An empty path removes the entry altogether, which also turns Enabled off.
    summary->SetPath("");
    EXPECT_FALSE(summary->Enabled());
    EXPECT_EQ(owner->Supplementary()->ReportFiles()->Count(), 0);
    // Enabling again does not bring the earlier path back: the summary is enabled with an empty
    // path.
    summary->SetEnabled(true);
    EXPECT_EQ(summary->Path(), "");
    EXPECT_TRUE(summary->Enabled());
}

}  // namespace
}  // namespace kestrium
