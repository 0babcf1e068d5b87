// The supplementary report files of a whole style: a style with every one of them enabled and
// laid out survives a save and a second reading, its export writes their sections of the drawing,
// welding and material-list definition files byte for byte and names their files in the file
// list, and the report-file entries and sketch sizes follow the style that owns the section.
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Supplementary.h"
#include "kestrium/Traceability.h"
#include "kestrium/platform/ComError.h"
#include "repository/StyleExportFixture.h"
#include "support/GoldenLines.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;

// A DXF drawing in inches: the sketch and note sizes, entered in millimetres, go out in inches.
const std::string kInchDrawing =
    R"(<DRAWING><CONTROLS OutputFormat="DXF"/></DRAWING><DRAWING-FRAME DXFUnits="INCH"/>)";

const std::string kReportEntries =
    R"(<VORTAN-FILE FileType="DRAWING-CROSS-REF-FILE" FilePath="$STYLE$/Reports/xref.txt" Enabled="True"/>)"
    R"(<VORTAN-FILE FileType="SPOOL-INFORMATION-FILE" FilePath="$STYLE$/Reports/spools.txt" Enabled="True"/>)"
    R"(<VORTAN-FILE FileType="SITE-WELD-INFORMATION-FILE" FilePath="$STYLE$/Reports/welds.csv" Enabled="True"/>)"
    R"(<VORTAN-FILE FileType="TRACEABILITY-FILE" FilePath="$STYLE$/Reports/trace.txt" Enabled="True"/>)";

// Every report file of the section enabled and laid out, columns out of start order, header lines
// with an empty line, and the elements out of the order a save writes them.
const std::string kSupplementary =
    "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES>" + kReportEntries + "</REPORT-FILES><EQUIPMENT-TRIM/>"
    R"(<INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/>)"
    R"(<SpoolINformation HeaderLines="SPOOLS" FileFormat=" delimited " Delimiter=";"><COLUMNS>)"
    R"(<TEXT-COLUMN Start="40" Justification="Right" AttributeName="SPOOL-WEIGHT"/>)"
    R"(<TEXT-COLUMN Start="1" Justification="Left" AttributeName="SPOOL-IDENTIFIER"/></COLUMNS></SpoolINformation>)"
    R"(<TRACEABILITY UniquePartNumber=" upn " IdentifierSuffix="-a" PlotUniquePtNoTable="True" ContinuousDown="True" )"
    R"(StartX="10" StartY="270" VerticalSpacing="5" TextHeight="2.5" TableOverflow="False" DrawingLayer="4" )"
    R"(MaxEntries="20"><COLUMNS><TEXT-COLUMN Start="40" Justification="Left" AttributeName="HEAT-NUMBER"/>)"
    R"(<TEXT-COLUMN Start="1" Justification="Left" AttributeName="UNIQUE-PART-NUMBER"/></COLUMNS></TRACEABILITY>)"
    R"(<DWG-INFO-FILE HeaderLines="XREF&#13;&#10;&#13;&#10;LINE  DRAWING"><COLUMNS>)"
    R"(<TEXT-COLUMN Start="32" MaxChars="20" Justification="Left" AttributeName="DRAWING-NUMBER"/>)"
    R"(<TEXT-COLUMN Start="1" MaxChars="30" Justification="Left" AttributeName="PIPELINE-REFERENCE"/>)"
    R"(</COLUMNS></DWG-INFO-FILE>)"
    R"(<SITE-WELD-FILE HeaderLines="WELDS&#13;&#10;WELD;TYPE" FileFormat="DELIMITED" Delimiter=";"><COLUMNS>)"
    R"(<TEXT-COLUMN Start="10" MaxChars="4" Justification="Left" AttributeName="WELD-TYPE"/>)"
    R"(<TEXT-COLUMN Start="1" MaxChars="8" Justification="Left" AttributeName="WELD-NUMBER"/>)"
    R"(</COLUMNS></SITE-WELD-FILE>)"
    R"(<PIPE-BENDING Enabled="True" AllowAdditionalAdjacentMaterial="True" AllowAdditionalMaterialAtEnds="True" )"
    R"(AllowMachineChange="True" AllowBenderChange="False" AllowHandChange="True" )"
    R"(AdjacentMaterialSelectionFactor="10" MaterialAtEndsSelectionFactor="20" MachineSelectionFactor="30" )"
    R"(BenderSelectionFactor="40" HandSelectionFactor="50" IncludeBendStretching="True" )"
    R"(IncludeBendSpringback="False" IncludeWeldShrinkage="True" NominatedMachine="BM-2" NominatedBender="" )"
    R"(UseMachinePriority="True" UseBenderPriority="True" MachineOverBenderPriority="True" )"
    R"(CutAndWeldCutPiece="True" RejectInvalidManufacturer="False" DoClashChecking="True" TemplateLength="1000" )"
    R"(BendingProgramTotal="9"/>)"
    R"(<DETAIL-SKETCHES Path="$STYLE$/Sketches" FileFormat="DXF" SketchHeight="254" SketchWidth="127" LabelX="10" )"
    R"(LabelY="5.5" LabelType="CIRCLE" TextHeight="3.5" TextWeight="1" TextFont="" LabelLayer="4" Colour="-3" )"
    R"(SketchPosition="local" NotePosition="Overflow" NoteFormat="DXF" NoteHeight="50.8" NoteWidth="101.6"/>)"
    "</SUPPLEMENTARY>";

class SupplementaryExportTest : public test::StyleExportTestBase {
protected:
    SupplementaryExportTest() {
        // The sketch folder's keyword is told apart from its object path on purpose.
        install.writeCatalogue(catalogueRows() + exportRows() +
                               "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('Supplementary.DwgInfoFile', 'DRAWING-CROSS-REF-FILE', 0), "
                               "('Supplementary.SpoolInformation', 'SPOOL-INFORMATION-FILE', 0), "
                               "('Supplementary.SiteWeldFile', 'SITE-WELD-INFORMATION-FILE', 0), "
                               "('Supplementary.Traceability', 'TRACEABILITY-FILE', 0), "
                               "('Supplementary.DetailSketches', 'SKETCHES', 0);");
    }

    // The bytes of a generator file from its first line that is `first` to its end: in this style
    // the supplementary sections close each file (the project has no weld gaps to follow them).
    std::string tailFrom(const std::string& file, const std::string& first) const {
        const std::string bytes = "\r\n" + readBytes(stdFile(file));
        const size_t start = bytes.find("\r\n" + first + "\r\n");
        if (start == std::string::npos) return "(no line " + first + " in " + file + ")";
        return bytes.substr(start + 2);
    }
    static std::string golden(const std::string& name) { return test::goldenBytes(name); }
};

TEST_F(SupplementaryExportTest, EveryReportFileSurvivesASaveAndExportsItsSectionsByteForByte) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", kInchDrawing + kSupplementary);
    std::string name;
    style->WriteStyle(name);
    const std::string saved = readBytes(stylePath("Std"));
    style->ReadStyle();
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(stylePath("Std")), saved);

    // Exported from the style as read back, so a setting the save dropped would show here. The
    // file list names a report file only when its folder is there.
    std::filesystem::create_directories(stdFile("Reports"));
    style->ExportStyle();
    EXPECT_EQ(tailFrom("Std.ddf", "DETAIL-SKETCH"), golden("style-reports.ddf"));
    EXPECT_EQ(tailFrom("Std.wdf", "SITE-WELD-INFORMATION-FILE"), golden("style-reports.wdf"));
    EXPECT_EQ(tailFrom("Std.mld", "UNIQUE-PART-IDENTIFICATION"), golden("style-reports.mld"));

    const std::string folder = styleFolder("Std");
    std::string listed;
    for (const std::string& line : linesOf("vortan.fls"))
        for (const char* keyword : {"SKETCHES ", "DRAWING-CROSS-REF-FILE ", "SPOOL-INFORMATION-FILE ",
                                    "SITE-WELD-INFORMATION-FILE ", "TRACEABILITY-FILE "})
            if (line.starts_with(keyword)) listed += line + "\n";
    EXPECT_EQ(listed, "SKETCHES                        " + folder + "/Sketches/\n"
                      "DRAWING-CROSS-REF-FILE          " + folder + "/Reports/xref.txt\n"
                      "SPOOL-INFORMATION-FILE          " + folder + "/Reports/spools.txt\n"
                      "SITE-WELD-INFORMATION-FILE      " + folder + "/Reports/welds.csv\n"
                      "TRACEABILITY-FILE               " + folder + "/Reports/trace.txt\n");
}

// An enabled file without columns would silently produce no report; the export says so instead,
// naming the object, and the welding definition's context names the section that holds it.
TEST_F(SupplementaryExportTest, EnabledFileWithoutColumnsFailsTheExportWithItsContext) {
    struct Case {
        const char* keyword;
        const char* element;
        const char* context;
    };
    const Case cases[] = {
        {"DRAWING-CROSS-REF-FILE", R"(<DWG-INFO-FILE HeaderLines="XREF"/>)",
         "DDF Style.Supplementary.DetailSketches.BendingSimulator.AdditionalData.DwgInfoFile"},
        {"SITE-WELD-INFORMATION-FILE", R"(<SITE-WELD-FILE HeaderLines="WELDS"><COLUMNS/></SITE-WELD-FILE>)",
         "WDF Style.Supplementary"},
    };
    for (const Case& c : cases) {
        std::string content = supplementaryWith({}, fileEntry(c.keyword, "$STYLE$/report.txt"));
        content.insert(content.find("</SUPPLEMENTARY>"), c.element);
        auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", content);
        const ComError error = test::expectComError([&] { style->ExportStyle(); });
        EXPECT_EQ(error.number(), messageErrorNumber(22140)) << c.element;
        EXPECT_EQ(error.description(), std::string(messageText(22120)) + "\r\nContext : " + c.context);
    }
}

// A host that keeps a section's objects and then reads another style still works on the first
// style: its report-file entries and the units of its own drawing.
TEST_F(SupplementaryExportTest, ObjectsFollowTheStyleThatOwnsThemAfterAnotherStyleIsRead) {
    writePlant(R"(<STYLE Name="Std"/><STYLE Name="Other"/>)");
    writeStyle("Std", test::styleFile("", kInchDrawing + kSupplementary));
    writeStyle("Other", test::styleFile("", supplementaryWith({})));
    auto styles = startStyles();
    auto owner = styles->Item(Variant("Std"));
    owner->ReadStyle();
    auto spools = owner->Supplementary()->SpoolInformation();
    auto sketches = owner->Supplementary()->DetailSketches();
    auto other = styles->Item(Variant("Other"));
    other->ReadStyle();

    EXPECT_EQ(spools->Path(), "$STYLE$/Reports/spools.txt");
    spools->SetPath("");
    EXPECT_FALSE(spools->Enabled());
    EXPECT_EQ(owner->Supplementary()->ReportFiles()->Count(), 3);
    spools->SetEnabled(true);
    EXPECT_EQ(owner->Supplementary()->ReportFiles()->Count(), 4);
    EXPECT_EQ(other->Supplementary()->ReportFiles()->Count(), 0);

    ExportLines lines;
    sketches->ExportDDF(lines);
    EXPECT_EQ(lines.line(3), "SKETCH-SIZE   10  5");
    EXPECT_EQ(lines.line(13), "NOTE-SIZE   2  4");
}

}  // namespace
}  // namespace kestrium
