// The style file as a document: what a save writes at the top level, that a read and a save
// change nothing, and that every section not built yet keeps its element exactly as it was read.
#include "kestrium/Style.h"

#include "repository/StyleFixture.h"
#include "support/DrawingElements.h"

namespace kestrium {
namespace {

using test::readBytes;
using test::styleFile;

// A style file holding all six sections, with settings, children and attributes that no reader
// knows, written out of the order a save uses; the built sections hold what their writers write.
const std::string kDrawingFrame =
    R"(<DRAWING-FRAME TemplateFile="$STYLE$\Frame.dxf" TemplateFormat="DXF" Unknown="kept">)"
    R"(<DRAWING-FRAME-ATTRIBUTES><DFATTRIBUTE AttributeName="DRAWING-NUMBER" XPos="10.5" YPos="4"/>)"
    R"(</DRAWING-FRAME-ATTRIBUTES><SYMBOL-TABLE/></DRAWING-FRAME>)";
const std::string kAlternativeTexts =
    R"(<ALTERNATIVE-TEXTS><ATEXT VORTANTextID="-201" Text="Pipe &amp; &quot;fittings&quot;"/></ALTERNATIVE-TEXTS>)";
// The drawing controls as a save writes them: every setting, in their fixed order.
std::string controls(const std::string& isoScale, const std::string& outputFormat) {
    return R"(<CONTROLS PostScriptSize="" PlotFileLength="0" DrawingsPerFile="" OverwritePlotFile="False" )"
           R"(IsoScale=")" + isoScale + R"(" PipeLineScale="0" DateFormat="" DateSource="" FourDigitYear="False" )"
           R"(DiagnosticLevel="" DisconnectionMessage="False" SetPipeLineDisconnected="False" MinAngleOffset="0" )"
           R"(ShowVORTANVer="False" PrintedOutputPageLen="0" PipeLineSplittingInTube="" NorthDirection="" )"
           R"(IsometricType="" PipeLineSplitting="0" IgnoreUserSplitPoints="False" NoOfDrawings="0" )"
           R"(AutoDrawingSplit="False" UseI01TypeExts="False" AppendStandardExts="False" OutputFormat=")" +
           outputFormat +
           R"(" DrawingSize="" Units="" WeightOutput="" LinearWeightDenominator="" PlotFilePath="" )"
           R"(PipeNameInContMessages="False" TrueScale="False" SupportAdditionsWeight=""/>)";
}
const std::string kDrawing =
    R"(<DRAWING Visible="True">)" + controls("100", "DXF") + test::initialDimensionsFormatContent() +
    R"(<WELDS/><DEFINITIONS/><LAYERS><LAYER Name="Pipe" Colour="3"/></LAYERS></DRAWING>)";
// A material list as a save writes it: every attribute, all six children.
std::string materialList(const std::string& columns, const std::string& transfers, const std::string& userDefined) {
    return R"(<MATERIAL-LIST Visible="False" ActiveList="" FabAccumulation="" ErectAccumulation="" )"
           R"(OffshoreAccumulation="" GasketAccumulation="" BoltAccumulation="" WeldAccumulation="" )"
           R"(MaterialListSplitting="" MaterialListOverflow="" OverflowDrawingID="" Drg1of1OnSingleIsos="False" )"
           R"(SpoolsMatchFull="False" LinearQuantityStyle="" TextFont="" WastageArea1="0" WastageArea2="0" )"
           R"(WastageArea3="0" WastageArea4="0" WastageArea5="0" WastageArea6="0" WastageArea7="0" WastageArea8="0" )"
           R"(WastageArea9="0" ItemCodeLength="0" WeightsStyle="" BoltDiameterUnits="" BoltLengthUnits="">)"
           R"(<FIXED-LAYOUT MLType="" RightSide="False" LineSpacing="0" TextSize="" UserTextSize="0" TextWidth="0" )"
           R"(TextWeight="0" ShowItemDescriptions="False" InsertBlankLines="False" Layout="" ShowDividingLines="False" )"
           R"(TitleblockVisible="False" TitleblockPos=""/>)"
           R"(<VARIABLE-LAYOUT MLType="" RightSide="False" LineSpacing="0" TextSize="" UserTextSize="0" TextWidth="0" )"
           R"(TextWeight="0" InsertBlankLines="False" Layout="" ShowDividingLines="False" HeaderLines="" )"
           R"(DefaultDescriptionWidth="0">)" +
           columns +
           "</VARIABLE-LAYOUT>" + userDefined + "<CUT-LIST/>"
           R"(<SUMMARY-FILE HeaderLines="" ShowTitles="False" ShowHeaders="False" IncludeBolts="False" )"
           R"(IndividualEntries="False" TitleText="" UserDefined="False" Append="True" MaterialHeadings="" )"
           R"(FileFormat="" Delimiter=""><COLUMNS/></SUMMARY-FILE>)" +
           transfers + "</MATERIAL-LIST>";
}
const std::string kMaterialList =
    materialList(R"(<COLUMNS><TEXT-COLUMN Start="1" MaxChars="10" Justification="Left" AttributeName="DESCRIPTION"/>)"
                 R"(</COLUMNS>)",
                 R"(<TRANSFERS><TRANSFER RecordID="3" NewGroup="PIPE" SKEY="FL01"/></TRANSFERS>)",
                 R"(<USER-DEFINED Kept="1"/>)");
const std::string kWeldList =
    R"(<WELD-LIST Visible="True"><FIXED-LAYOUT/><VARIABLE-LAYOUT/><USER-DEFINED/><SUMMARY-FILE/></WELD-LIST>)";
const std::string kSupplementary =
    R"(<SUPPLEMENTARY><DATA-FILES><VORTAN-FILE FileType="FONT-FILE" FilePath="/f/Fontstd.fif" Enabled="True"/>)"
    R"(</DATA-FILES><REPORT-FILES/><CENTRE-OF-GRAVITY Output="True" Extra="1"/><EQUIPMENT-TRIM A="1"/>)"
    R"(<REPEAT-FILE/><DETAIL-SKETCHES/><INSTRUMENT-SKEYS/><TITLE-TEXTS><TITLE-TEXT Line="1" Text="Plant"/>)"
    R"(</TITLE-TEXTS><AUXILIARY-PROGRAMS/><PIPE-BENDING/><DFTABLE-ATTRIBUTES/><SITE-WELD-FILE/><DWG-INFO-FILE/>)"
    R"(<ADDITIONAL-DATA/><TRACEABILITY/><SpoolINformation/><SpoolAttributes/><PipelineAtts/><HeatTreatment/>)"
    R"(<BendingReport/><ReferencePlanes/><Fonts/></SUPPLEMENTARY>)";

class StyleDocumentTest : public test::StyleTestBase {
protected:
    std::string save(Style& style) const {
        std::string name;
        style.WriteStyle(name);
        return readBytes(stylePath(style.Name()));
    }
};

TEST_F(StyleDocumentTest, SaveKeepsEverySectionNotBuiltYetAndWritesThemInOrder) {
    auto style = startWithStyle("Std", styleFile(R"(ExportBehaviour="ALWAYS EXPORT" StyleType="SPOOL")",
                                                 kSupplementary + kWeldList + kMaterialList + kDrawing +
                                                     kAlternativeTexts + kDrawingFrame));
    style->ReadStyle();
    EXPECT_EQ(save(*style), R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"> )" +
                                kDrawingFrame + kAlternativeTexts + kDrawing + kMaterialList + kWeldList +
                                kSupplementary + "</STYLE>");
}

TEST_F(StyleDocumentTest, ReadAndSaveWithoutChangeIsByteIdenticalToTheLastSave) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="3")", kDrawing + kSupplementary));
    style->ReadStyle();
    const std::string first = save(*style);
    style->ReadStyle();
    EXPECT_EQ(save(*style), first);
    style->ReadStyle();
    EXPECT_EQ(save(*style), first);
}

TEST_F(StyleDocumentTest, MissingSectionsAreWrittenEmpty) {
    auto style = startWithStyle("Std", styleFile(R"(StyleType="SPOOL" ExportBehaviour="NEVER EXPORT")"));
    style->ReadStyle();
    const std::string saved = save(*style);
    EXPECT_EQ(saved.substr(0, saved.find("<SUPPLEMENTARY>")),
              R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="NEVER EXPORT"> <DRAWING-FRAME/>)"
              R"(<ALTERNATIVE-TEXTS/><DRAWING Visible="False">)" + controls("0", "") +
                  test::initialDimensionsFormatContent() + R"(<WELDS/><DEFINITIONS/><LAYERS/></DRAWING>)" +
                  materialList("<COLUMNS/>", "<TRANSFERS/>", "<USER-DEFINED/>") + "<WELD-LIST/>");
}

TEST_F(StyleDocumentTest, OnlyExactSectionNamesAreRead) {
    auto style = startWithStyle("Std", styleFile("", R"(<drawing Visible="True"/><DRAWINGS A="1"/>text<!--note-->)" +
                                                         std::string(kSupplementary)));
    style->ReadStyle();
    const std::string saved = save(*style);
    EXPECT_NE(saved.find(R"(<DRAWING Visible="False"><CONTROLS )"), std::string::npos);
    EXPECT_EQ(saved.find("drawing"), std::string::npos);
    EXPECT_EQ(saved.find("DRAWINGS"), std::string::npos);
}

TEST_F(StyleDocumentTest, ASectionThatOccursTwiceIsReadTwice) {
    auto style = startWithStyle("Std", styleFile("", R"(<WELD-LIST First="1"/>)" + kSupplementary +
                                                         R"(<WELD-LIST Second="2"/>)"));
    style->ReadStyle();
    EXPECT_NE(save(*style).find(R"(<WELD-LIST Second="2"/>)"), std::string::npos);
}

}  // namespace
}  // namespace kestrium
