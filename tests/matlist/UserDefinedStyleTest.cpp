// A style whose material list is user-defined and whose cut list draws its own table, end to end:
// read, saved and read back unchanged whichever section arrangement is active, exported to the
// material-list definition and option-switch files byte for byte, and the cut pipe report's entry
// kept in the style that owns it.
#include "kestrium/catalogue/Messages.h"
#include "kestrium/CLSummaryFile.h"
#include "kestrium/MLCutList.h"
#include "kestrium/MatList.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "platform/TextFile.h"
#include "repository/StyleExportFixture.h"
#include "support/RoundTripStyle.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::readBytes;

// A list in two sections (each arrangement holds values of its own), a remarks box, a spool
// table, three columns, and a shown cut list with a vertical multiple table and a cut pipe report.
const std::string kUserDefinedList =
    R"(<MATERIAL-LIST Visible="True" ActiveList="UserDefined" TextFont="Simplex">)"
    R"(<USER-DEFINED ActiveSection="2" MLType="COMPACT" ShowRemarks="True" TextHeight="2.5" TextWeight="1" )"
    R"(VerticalSpacing="4.5" DrawingLayer="3" DrawingColour="0" DefaultDescriptionWidth="36" StartX="620" )"
    R"(StartY="280" GroupHeadingX="2" ShowGroupHeadings="True" GroupUnderline="False" CategoryHeadingX="4.5" )"
    R"(ShowCategoryHeadings="True" CategoryUnderline="True" TextFont="" TextWidthFactor="90" )"
    R"(ShowAccumulatedPipeData="True" AccumulatedPipePosition="1" AccumulatedPipeQuantity="60" AccumulatedPipeDesc="12">)"
    R"(<COLUMNS><XY-COLUMN Offset="120.5" MaxChars="6" AttributeName="QUANTITY"/>)"
    R"(<XY-COLUMN Offset="8" MaxChars="0" AttributeName="DESCRIPTION"/>)"
    R"(<XY-COLUMN Offset="0" MaxChars="3" AttributeName="PART-NUMBER"/></COLUMNS>)"
    R"(<ONE-SECTION Content="ALL" ListDown="True" MaxEntries="40"/>)"
    R"(<TWO-SECTION Section1Content="FABRICATION" Section1Down="True" Section1MaxEntries="25" )"
    R"(Section2Content="ERECTION" Section2Down="False" Section2YOffset="120.25" Section2MaxEntries="12"/>)"
    R"(<THREE-SECTION ListDown="False" Section1Content="FABRICATION" Section1MaxEntries="15" Section2Content="ERECTION" )"
    R"(Section2YOffset="80" Section2MaxEntries="10" Section3Content="OFFSHORE" Section3YOffset="160" Section3MaxEntries="8"/>)"
    R"(<REMARKS StartX="620" StartY="60.5" VerticalSpacing="4" MaxCharacters="48" TextHeight="2.5" TextWeight="1" )"
    R"(DrawingLayer="3" MaxEntries="6"/>)"
    R"(<SPOOL-TABLE Enabled="True" HeaderOffsetX="0" HeaderOffsetY="-150" ColumnOffset="25" NoColumns="4" )"
    R"(TableOverflow="False" TextHeight="0" TextWeight="1" DrawingLayer="0" DataOffsetX="0" DataOffsetY="-160" )"
    R"(OutputLinesTube="2" TextHeightMultiple="1.5"/></USER-DEFINED>)"
    R"(<CUT-LIST Visible="True" ActiveList="UserDefined" IncludeAdditionalMaterial="YES" CutPieceSequence="SPOOL" )"
    R"(CutPieceID="ALPHABETIC" DecimalInchOutput="False" LengthToCL="True" OnShoreAllowance="50" )"
    R"(OffShoreAllowance="100" ShopWeldAllowance="2.5" UseWeldGapData="False" UseTangentData="False">)"
    R"(<FIXED-LAYOUT Content="EXTENDED"/>)"
    R"(<USER-DEFINED Layout="VERTICAL MULTIPLE" TextHeight="2" TextWeight="0" VerticalSpacing="3.5" )"
    R"(VerticalDirection="DOWN" HorizontalSpacing="45" HorizontalDirection="RIGHT" DrawingLayer="4" StartX="20" )"
    R"(StartY="120" TextFont="Simplex" TextWidthFactor="0" AllowOverflowDrawings="False" MaxRows="10" MaxColumns="2" )"
    R"(ShowEnclosure="True"><COLUMNS><XY-COLUMN Offset="25" MaxChars="8" AttributeName="CUT-LENGTH"/>)"
    R"(<XY-COLUMN Offset="0" MaxChars="4" AttributeName="PIECE-NUMBER"/>)"
    R"(<XY-COLUMN Offset="10" MaxChars="6" AttributeName="NOMINAL-SIZE"/></COLUMNS></USER-DEFINED>)"
    R"(<SUMMARY-FILE HeaderLines="PIECE  SIZE  LENGTH&#13;&#10;" ShowTitles="True" ShowHeaders="True" )"
    R"(TitleText="Cut pipe" UserDefined="True" Append="False" FileFormat="DELIMITED" Delimiter=";">)"
    R"(<COLUMNS><TEXT-COLUMN Start="1" MaxChars="6" Justification="Left" AttributeName="PIECE-NUMBER"/>)"
    R"(<TEXT-COLUMN Start="20" MaxChars="10" Justification="Right" AttributeName="CUT-LENGTH"/>)"
    R"(<TEXT-COLUMN Start="8" MaxChars="8" Justification="Right" AttributeName="NOMINAL-SIZE"/></COLUMNS>)"
    R"(</SUMMARY-FILE></CUT-LIST><TRANSFERS/></MATERIAL-LIST>)";

// The constructor prepares the catalogue and the font file before any style is read; the helpers
// below then vary one base list, so each test changes only the part it is about. Reading, saving
// and exporting come from the base fixture, which keeps the files under the style name "Std".
class UserDefinedStyleTest : public test::StyleExportTestBase {
protected:
    UserDefinedStyleTest() {
        // Lengths in the style's own unit; the option-switch rows give every value a place of
        // its own, so the file shows which setting put what where.
        std::string rows;
        // A Factor of 1 leaves these lengths as the style gives them, so an offset of 120.5 can be
        // recognised in the exported lines. A new length setting in the list needs its row here
        // for the same reason.
        for (const char* id : {"UserDefined.StartX", "UserDefined.StartY", "UserDefined.TextHeight",
                               "UserDefined.VerticalSpacing", "UserDefined.XYColumn.Offset",
                               "UserDefined.TwoSection.Section2YOffset", "UserDefined.ThreeSection.Section2YOffset",
                               "UserDefined.ThreeSection.Section3YOffset", "UserDefined.SpoolTable.ColumnOffset",
                               "UserDefined.RemarksBox.StartX", "UserDefined.RemarksBox.StartY",
                               "UserDefined.RemarksBox.TextHeight", "UserDefined.RemarksBox.VerticalSpacing",
                               "CutList.UserDefined.StartX", "CutList.UserDefined.StartY",
                               "CutList.UserDefined.TextHeight", "CutList.UserDefined.VerticalSpacing",
                               "CutList.UserDefined.HorizontalSpacing", "CutList.UserDefined.XYColumn.Offset"})
            rows += insertSql({.AttributeName = std::string("MaterialList.") + id, .DataType = "Single", .Factor = 1});
        // The valid values and their codes are matched by position, and the digit says which
        // decimal place of the switch the code goes to. This lets several settings share one
        // switch without overwriting each other.
        auto choice = [](const char* id, const char* values, int number, const char* digit, const char* codes) {
            return insertSql({.AttributeName = std::string("MaterialList.") + id, .ValidValues = values,
                              .OptionSwitch = number, .Position = digit, .ValueMapping = codes});
        };
        // A length has no codes: the number itself goes to a switch, so each allowance gets a
        // switch of its own instead of a digit in a shared one.
        auto length = [](const char* id, int number) {
            return insertSql({.AttributeName = std::string("MaterialList.CutList.") + id, .DataType = "Single",
                              .OptionSwitch = number, .Position = "1", .Factor = 1});
        };
        // The six choices on switch 44 each take a different digit. The list's SPOOL, for example,
        // is the second value and so has code 2 for digit 1, while ALPHABETIC has code 2 for digit
        // 3. When adding a choice, take a free digit, or two settings would run together in the
        // golden option-switch file.
        rows += choice("UserDefined.MLType", "STANDARD\\COMPACT", 24, "1", "0\\1") +
                choice("CutList.CutPieceSequence", "PIPELINE\\SPOOL\\DRAWING", 44, "1", "1\\2\\3") +
                choice("CutList.FixedLayout.Content", "STANDARD\\EXTENDED", 44, "2", "0\\1") +
                choice("CutList.CutPieceID", "NUMERIC\\ALPHABETIC", 44, "3", "1\\2") +
                choice("CutList.DecimalInchOutput", "True\\False", 44, "4", "1\\2") +
                choice("CutList.LengthToCL", "True\\False", 44, "5", "1\\2") +
                choice("CutList.IncludeAdditionalMaterial", "NO\\YES", 44, "6", "1\\2") + length("OnShoreAllowance", 45) +
                length("OffShoreAllowance", 46) + length("ShopWeldAllowance", 47);
        // The summary file has two entry names, and AppendFile tells them apart: 0 for the report
        // that is replaced, 1 for the one that is appended to. Changing the report's Append
        // setting therefore means going from one name to the other, which the tests below rely on.
        install.writeCatalogue(catalogueRows() + exportRows() + rows +
                               "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT', 0), "
                               "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT-APPEND', 1);");
        // The list and its cut list both name the font Simplex, so the font file has to declare
        // it.
        TextFileWriter::writeAllLines(install.dataFolder() + "/Fontstd.fif", {"VORTAN-FONT 3", "DESCRIPTION Simplex"});
    }

    // The report's path and its enabled state are not in the material list but in the
    // supplementary entry added here, so a style needs both parts for a complete cut pipe report.
    static std::string content(const std::string& materialList, bool reportEnabled = true) {
        return materialList + supplementaryWith({}, fileEntry("CUT-PIPE-REPORT", "$STYLE$/Reports/cut.txt", reportEnabled));
    }
    static std::string withActiveSection(int section) {
        std::string list = kUserDefinedList;
        // 17 is the length of ActiveSection="2" with its quotes. Should the base list stop
        // containing that exact text, find() gives npos and replace() throws, so the tests cannot
        // go on with an unchanged list. The edit is made on a copy, and the shared constant stays
        // as it is.
        list.replace(list.find(R"(ActiveSection="2")"), 17, "ActiveSection=\"" + std::to_string(section) + "\"");
        return list;
    }
    std::shared_ptr<Style> readWith(const std::string& materialList) {
        return readStd(R"(ExportBehaviour="ALWAYS EXPORT")", content(materialList));
    }
};

TEST_F(UserDefinedStyleTest, GeneratorFilesMatchTheirGoldenFiles) {
    auto style = readWith(kUserDefinedList);
    style->ExportStyle();
    // Whole files are compared as bytes, so line endings, spacing and the order of the lines count
    // as well as the values. Any intended change of the export or of the rows above needs new
    // golden files.
    EXPECT_EQ(readBytes(stdFile("Std.mld")), readBytes(std::string(KESTRIUM_GOLDEN_DIR) + "/user-defined-style.mld"));
    EXPECT_EQ(readBytes(stdFile("Std.opl")), readBytes(std::string(KESTRIUM_GOLDEN_DIR) + "/user-defined-style.opl"));
}

// Whichever arrangement is active, the saved style reads back to the same settings: a second save
// gives the same bytes and the export the same lines. The report is appended to, so reading its
// mode moves an entry in the report files that the style's own list then replaces.
TEST_F(UserDefinedStyleTest, ReadSaveReadKeepsEverySetting) {
    // All three arrangements keep their values in the file, whichever is active, so each pass must
    // carry the two inactive ones through the save as well.
    for (int section : {1, 2, 3}) {
        std::string list = withActiveSection(section);
        // 14 is the length of Append="False" with its quotes. The entry supplied below has to be
        // the appending one, to agree with this mode.
        list.replace(list.find(R"(Append="False")"), 14, R"(Append="True")");
        auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                             list + supplementaryWith({}, fileEntry("CUT-PIPE-REPORT-APPEND", "$STYLE$/Reports/cut.txt")));
        // The settings are listed before the export and the save, so a value that either of them
        // changed would show as a difference after the reading. Collection members are numbered
        // from 1 in the order of the file: UserDefined(3) is PART-NUMBER, the third column,
        // although its offset of 0 is the smallest.
        const auto settings = test::settingValues(style);
        style->ExportStyle();
        // The first export and the first save are kept as bytes here, because the second round
        // writes over the same files.
        const std::string exported = readBytes(stdFile("Std.mld"));
        std::string name;
        style->WriteStyle(name);
        const std::string saved = readBytes(stylePath("Std"));
        // The saved file is read back into the same style object, so this also shows that reading
        // replaces the columns and entries already held instead of adding to them.
        style->ReadStyle();
        // Comparing with an empty list, not just a count, makes a failure name the settings that
        // differ.
        EXPECT_EQ(test::differingSettings(settings, test::settingValues(style)), std::vector<std::string>{}) << section;
        style->WriteStyle(name);
        EXPECT_EQ(readBytes(stylePath("Std")), saved) << section;
        style->ExportStyle();
        EXPECT_EQ(readBytes(stdFile("Std.mld")), exported) << section;

        // The listing holds what the file gave, in every arrangement, the table and the report.
        for (const auto& [id, value] :
             {std::pair{"MaterialList.UserDefined.ActiveSection", std::to_string(section)},
              {"MaterialList.UserDefined(3).AttributeName", "PART-NUMBER"},
              {"MaterialList.UserDefined.OneSection.MaxEntries", "40"},
              {"MaterialList.UserDefined.TwoSection.Section2YOffset", "120.25"},
              {"MaterialList.UserDefined.ThreeSection.Section3Content", "OFFSHORE"},
              {"MaterialList.UserDefined.RemarksBox.StartY", "60.5"},
              {"MaterialList.UserDefined.SpoolTable.Enabled", "True"},
              {"MaterialList.CutList.UserDefined.ShowEnclosure", "True"},
              {"MaterialList.CutList.UserDefined(2).AttributeName", "PIECE-NUMBER"},
              {"MaterialList.CutList.SummaryFile(3).Start", "8"},
              {"MaterialList.CutList.SummaryFile.Append", "True"},
              {"MaterialList.CutList.SummaryFile.Enabled", "True"},
              {"MaterialList.CutList.SummaryFile.Path", "$STYLE$/Reports/cut.txt"}})
            EXPECT_EQ(settings.at(id), value) << id;
        // Reading the appending mode moves the report's entry; a second entry left behind under
        // the other name would make this 2.
        EXPECT_EQ(style->Supplementary()->ReportFiles()->Count(), 1);
    }
}

// The arrangement is chosen by number; one that no export accepts fails the export after the
// control lines, and the message says where.
TEST_F(UserDefinedStyleTest, ActiveSectionNoExportAcceptsFailsWithItsContext) {
    // The numbers just outside 1 to 3 are tried, one on each side. Reading accepts both, and the
    // refusal comes only from the export.
    for (int section : {0, 4}) {
        auto style = readWith(withActiveSection(section));
        const ComError error = test::expectComError([&] { style->ExportStyle(); });
        // The error draws on two messages: its number comes from 22140, while its text comes from
        // 22131, followed by the context that leads down to the user-defined list.
        EXPECT_EQ(error.number(), messageErrorNumber(22140));
        EXPECT_EQ(error.description(),
                  std::string(messageText(22131)) + "\r\nContext : MLD Style.MatList.MLUserDefined")
            << section;
    }
}

// Enabled, Path and the entry that Append moves stay with the style that owns the cut list when
// the host reads another style.
TEST_F(UserDefinedStyleTest, CutPipeReportEntryBelongsToTheOwningStyle) {
    writePlant(R"(<STYLE Name="Std"/><STYLE Name="Other"/>)");
    // The report starts switched off, so that a change of mode that lost the state and fell back
    // to enabled would be noticed below.
    writeStyle("Std", test::styleFile("", content(kUserDefinedList, false)));
    writeStyle("Other", test::styleFile("", supplementaryWith({})));
    auto styles = startStyles();
    auto owner = styles->Item(Variant("Std"));
    owner->ReadStyle();
    // The report is taken from its owner before the other style is read, and is used only
    // afterwards. A report that looked for its entry in the style read last would then find
    // nothing, since Other has no report entries.
    auto report = owner->MaterialList()->CutList()->SummaryFile();
    auto other = styles->Item(Variant("Other"));
    other->ReadStyle();

    EXPECT_FALSE(report->Enabled());
    EXPECT_EQ(report->Path(), "$STYLE$/Reports/cut.txt");
    // The order matters: the change of mode first moves the entry to the appending name, and the
    // path set next must reach the entry under its new name.
    report->set<bool>("Append", true);
    report->SetPath("$STYLE$/Reports/all-cuts.txt");
    auto ownerFiles = owner->Supplementary()->ReportFiles();
    // The entry was moved, not copied. Stopping here on failure also protects the Item(1) calls
    // below, which need that one entry.
    ASSERT_EQ(ownerFiles->Count(), 1);
    EXPECT_EQ(ownerFiles->Item(Variant(int32_t(1)))->FileType(), "CUT-PIPE-REPORT-APPEND");
    EXPECT_EQ(ownerFiles->Item(Variant(int32_t(1)))->FilePath(), "$STYLE$/Reports/all-cuts.txt");
    EXPECT_FALSE(report->Enabled()) << "a report switched off stays off when its mode changes";
    report->SetEnabled(true);
    // Switching the report on goes through to the entry in the owner's collection, and not just to
    // a value held by the report.
    EXPECT_TRUE(ownerFiles->Item(Variant(int32_t(1)))->Enabled());
    // None of the three changes, to the mode, the path or the enabled state, left an entry in the
    // style that was read last.
    EXPECT_EQ(other->Supplementary()->ReportFiles()->Count(), 0);
}

}  // namespace
}  // namespace kestrium
