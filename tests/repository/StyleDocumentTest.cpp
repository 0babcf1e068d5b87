// The style file as a document: what a save writes at the top level, that a read and a save
// change nothing, and that every section not built yet keeps its element exactly as it was read.
#include "kestrium/Style.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/Controls.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Supplementary.h"
#include "kestrium/Traceability.h"
#include "kestrium/Welds.h"
#include "repository/StyleFixture.h"
#include "support/DrawingElements.h"

namespace kestrium {
namespace {

using test::readBytes;
using test::styleFile;

// A style file holding all six sections, with settings, children and attributes that no reader
// knows, written out of the order a save uses; the built sections hold what their writers write.
// The drawing frame as a save writes it: every setting in its fixed order, then its two children.
std::string drawingFrame(const std::string& attributes) {
    // The text is compared byte for byte with a save, so the order of the settings and the form of
    // an empty child both count: without attributes the child must be the self-closing
    // <DRAWING-FRAME-ATTRIBUTES/>, not a start tag followed by an end tag. The tests pass "" for a
    // style that has no frame and one DFATTRIBUTE for a style that has.
    return R"(<DRAWING-FRAME Visible="False" TemplateFile="" CustomHeight="0" CustomWidth="0" TemplateFormat="" )"
           R"(LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0" ReservedAreaDrawing="0" )"
           R"(ReservedAreaDrawingTop="0" ReservedAreaMatList="0" DXFUnits="">)" +
           (attributes.empty() ? std::string("<DRAWING-FRAME-ATTRIBUTES/>")
                               : "<DRAWING-FRAME-ATTRIBUTES>" + attributes + "</DRAWING-FRAME-ATTRIBUTES>") +
           R"(<SYMBOL-TABLE Layout="" TextHeight="0" TextWeight="0" VerticalSpacing="0" HorizontalSpacing="0" )"
           R"(DrawingLayer="0" StartX="0" StartY="0" TextFont="" TextWidthFactor="0" MaxRows="0" MaxColumns="0" )"
           R"(Visible="False" TextOffsetX="0" TextOffsetY="0" SymbolScale="0" SymbolSelect="" SymbolList="" )"
           R"(PipeLength="0"/></DRAWING-FRAME>)";
}
// This serves as both input and expected output, so the DFATTRIBUTE has to spell out the zero and
// empty settings a save adds. XPos and YPos show how numbers come back: 10.5 keeps its fraction,
// and 4 gains no decimal point.
const std::string kDrawingFrame = drawingFrame(
    R"(<DFATTRIBUTE AttributeName="DRAWING-NUMBER" XPos="10.5" YPos="4" CharHeight="0" CharWidth="0" )"
    R"(Justification="" RotationAngle="0" Layer="0" Colour="0" TextWeight="0" Font="" BarCode="0" )"
    R"(TruncationLength="0"/>)");
// The value behind the escapes is: Pipe & "fittings". It stands here in the escaped form a save
// uses, because the same text is fed to the reader and then looked for in the output.
const std::string kAlternativeTexts =
    R"(<ALTERNATIVE-TEXTS><ATEXT VORTANTextID="-201" AlternateText="Pipe &amp; &quot;fittings&quot;"/></ALTERNATIVE-TEXTS>)";
// The drawing controls as a save writes them: every setting, in their fixed order.
std::string controls(const std::string& isoScale, const std::string& outputFormat) {
    // Two settings vary: ("100", "DXF") for the filled drawing and ("0", "") for a drawing the
    // file leaves out. DrawingsPerFile is empty here, which fits a catalogue that lists no choices
    // for it. StyleWithoutControlsTest adds such a list and so expects MULTIPLE or SINGLE in that
    // place.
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
// The weld settings as a save writes them for a drawing that sets none.
std::string initialWelds() {
    // The expected text comes from the Welds writer itself, run on a new object. The comparisons
    // therefore prove that WELDS stands in the right place with its initial values, but a changed
    // setting name or order inside it would pass unnoticed here.
    return test::writtenElement("WELDS", [](xml::Element& e) { Welds().WriteXML(e); });
}
// The layer's colour 3 differs from the default colour 2, so a reader or writer that mixed up the
// two would show in the comparison.
const std::string kLayers =
    R"(<LAYERS DefaultColour="2"><LAYER LayerNumber="1" Name="Pipe" LayerColour="3"/></LAYERS>)";
// This is a function rather than a constant because it is assembled from other pieces when a test
// asks for it. The children stand in the order a save gives them: controls, dimensions and format,
// welds, definitions, layers. The empty DEFINITIONS has to be self-closing.
std::string drawing() {
    return R"(<DRAWING Visible="True">)" + controls("100", "DXF") + test::initialDimensionsFormatContent() +
           initialWelds() + "<DEFINITIONS/>" + kLayers + "</DRAWING>";
}
// The user-defined layout and the cut list as a save writes them when the file gives no values.
const std::string kInitialUserDefinedAndCutList =
    R"(<USER-DEFINED ActiveSection="0" MLType="" ShowRemarks="False" TextHeight="0" TextWeight="0" VerticalSpacing="0" )"
    R"(DrawingLayer="0" DrawingColour="0" DefaultDescriptionWidth="0" StartX="0" StartY="0" GroupHeadingX="0" )"
    R"(ShowGroupHeadings="False" GroupUnderline="False" CategoryHeadingX="0" ShowCategoryHeadings="False" )"
    R"(CategoryUnderline="False" TextFont="" TextWidthFactor="0" ShowAccumulatedPipeData="False" )"
    R"(AccumulatedPipePosition="0" AccumulatedPipeQuantity="0" AccumulatedPipeDesc="0"><COLUMNS/>)"
    R"(<ONE-SECTION Content="" ListDown="False" MaxEntries="0"/><TWO-SECTION Section1Content="" Section1Down="False" )"
    R"(Section1MaxEntries="0" Section2Content="" Section2Down="False" Section2YOffset="0" Section2MaxEntries="0"/>)"
    R"(<THREE-SECTION ListDown="False" Section1Content="" Section1MaxEntries="0" Section2Content="" )"
    R"(Section2YOffset="0" Section2MaxEntries="0" Section3Content="" Section3YOffset="0" Section3MaxEntries="0"/>)"
    R"(<REMARKS StartX="0" StartY="0" VerticalSpacing="0" MaxCharacters="0" TextHeight="0" TextWeight="0" )"
    R"(DrawingLayer="0" MaxEntries="0"/><SPOOL-TABLE Enabled="False" HeaderOffsetX="0" HeaderOffsetY="0" )"
    R"(ColumnOffset="0" NoColumns="0" TableOverflow="False" TextHeight="0" TextWeight="0" DrawingLayer="0" )"
    R"(DataOffsetX="0" DataOffsetY="0" OutputLinesTube="0" TextHeightMultiple="0"/></USER-DEFINED>)"
    R"(<CUT-LIST Visible="False" ActiveList="" IncludeAdditionalMaterial="" CutPieceSequence="" CutPieceID="" )"
    R"(DecimalInchOutput="False" LengthToCL="False" OnShoreAllowance="0" OffShoreAllowance="0" ShopWeldAllowance="0" )"
    R"(UseWeldGapData="False" UseTangentData="False"><FIXED-LAYOUT Content=""/><USER-DEFINED Layout="" TextHeight="0" )"
    R"(TextWeight="0" VerticalSpacing="0" VerticalDirection="" HorizontalSpacing="0" HorizontalDirection="" )"
    R"(DrawingLayer="0" StartX="0" StartY="0" TextFont="" TextWidthFactor="0" AllowOverflowDrawings="False" )"
    R"(MaxRows="0" MaxColumns="0" ShowEnclosure="False"><COLUMNS/></USER-DEFINED><SUMMARY-FILE HeaderLines="" )"
    R"(ShowTitles="False" ShowHeaders="False" TitleText="" UserDefined="False" Append="False" FileFormat="" )"
    R"(Delimiter=""><COLUMNS/></SUMMARY-FILE></CUT-LIST>)";
// A material list as a save writes it: every attribute, all six children.
std::string materialList(const std::string& columns, const std::string& transfers) {
    // Both arguments are whole elements, not just their contents: an empty list is passed as
    // "<COLUMNS/>" or "<TRANSFERS/>". Append="True" in the list's own SUMMARY-FILE is the initial
    // value and no slip, since MissingSectionsAreWrittenEmpty expects it for a style without a
    // MATERIAL-LIST. The cut list's SUMMARY-FILE starts with "False".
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
           "</VARIABLE-LAYOUT>" + kInitialUserDefinedAndCutList +
           R"(<SUMMARY-FILE HeaderLines="" ShowTitles="False" ShowHeaders="False" IncludeBolts="False" )"
           R"(IndividualEntries="False" TitleText="" UserDefined="False" Append="True" MaterialHeadings="" )"
           R"(FileFormat="" Delimiter=""><COLUMNS/></SUMMARY-FILE>)" +
           transfers + "</MATERIAL-LIST>";
}
// This must stay below kInitialUserDefinedAndCutList. Constants of one source file are initialised
// from top to bottom, and materialList() reads that string, so moved above it this call would use
// a string that is not constructed yet.
const std::string kMaterialList =
    materialList(R"(<COLUMNS><TEXT-COLUMN Start="1" MaxChars="10" Justification="Left" AttributeName="DESCRIPTION"/>)"
                 R"(</COLUMNS>)",
                 R"(<TRANSFERS><TRANSFER RecordID="3" NewGroup="PIPE" SKEY="FL01"/></TRANSFERS>)");
// The weld list as a save writes it: every setting and child, in their fixed order.
std::string weldList(const std::string& visible) {
    // The argument goes into the attribute as it stands, so it must be spelled as the writer
    // spells a Boolean: "True" or "False".
    return R"(<WELD-LIST Visible=")" + visible +
           R"(" ActiveList="" SlipOnFlangeWelds="0" ExtraRPadWelds="0" YTypeWelds="0" )"
           R"(TackWeldNumbers="False" ClampWelds="0"><FIXED-LAYOUT ShowOperationsBox="False"/>)"
           R"(<VARIABLE-LAYOUT HeaderLines=""><COLUMNS/></VARIABLE-LAYOUT><USER-DEFINED ListDown="False" )"
           R"(StartX="0" StartY="0" TextHeight="0" TextWeight="0" MaxEntries="0" VerticalSpacing="0" )"
           R"(DrawingLayer="0" DrawingColour="0" TextFont="" TextWidthFactor="0"><COLUMNS/></USER-DEFINED>)"
           R"(<SUMMARY-FILE ShowTitles="False" ShowHeaders="False" Append="False" TitleText="" HeaderLines="" )"
           R"(FileFormat="" Delimiter=""><COLUMNS/></SUMMARY-FILE></WELD-LIST>)";
}
const std::string kWeldList = weldList("True");
// The element a new child of class T writes.
template <class T>
std::string fresh(const char* element) {
    auto child = std::make_shared<T>();
    // The child gets an empty map of its own, so no catalogue entry takes part in the text. The
    // styles in the tests run with the fixture's catalogue, and the comparisons hold as long as
    // its rows do not change the initial values of these children.
    child->SetAttributeMap(std::make_shared<AttributeMap>());
    return test::writtenElement(element, [&](xml::Element& e) { child->WriteXML(e); });
}
// Literal elements carry values that must survive, such as the font file entry, INCLUDE and Plant;
// the children made by fresh() stand for those left at their initial values. The mixed-case names,
// SpoolINformation among them, are the exact spelling in the file and must not be tidied. The
// fresh() calls run during static initialisation, before a fixture exists, so those writers have
// to work without a started object model.
const std::string kSupplementary =
    R"(<SUPPLEMENTARY><DATA-FILES><VORTAN-FILE FileType="FONT-FILE" FilePath="/f/Fontstd.fif" Enabled="True"/>)"
    R"(</DATA-FILES><REPORT-FILES/><CENTRE-OF-GRAVITY Enabled="True" ForWetPipe="SPOOL" ForDryPipe="")"
    R"( ShowInsulationWeight="False" ShowWetWeight="True" PerPipeLine="False"/>)"
    R"(<EQUIPMENT-TRIM DataFile="INCLUDE" MaterialFile="" PartNos=""/><REPEAT-FILE ComponentInfo="" SpoolID="")"
    R"( MatList="False" WeldNos="False" ByPass="False" SplitPoints="False" StartPoint="False" Content=""/>)" +
    fresh<DetailSketches>("DETAIL-SKETCHES") + R"(<INSTRUMENT-SKEYS/><TITLE-TEXTS><TITLE-TEXT TText="Plant"/></TITLE-TEXTS>)"
    R"(<AUXILIARY-PROGRAMS StartProgram="" StartTimeout="0" StopOnError="False" EndProgram=""/>)" +
    fresh<BendingSimulator>("PIPE-BENDING") + "<DFTABLE-ATTRIBUTES/>" + fresh<SiteWeldFile>("SITE-WELD-FILE") +
    fresh<DwgInfoFile>("DWG-INFO-FILE") + R"(<ADDITIONAL-DATA Enabled="False" DDFLines=""/>)" +
    fresh<Traceability>("TRACEABILITY") + fresh<SpoolInformation>("SpoolINformation") +
    R"(<SpoolAttributes ReferenceIDLocation=""><ENCLOSURES/></SpoolAttributes>)"
    R"(<PipelineAtts Text=""/><HeatTreatment Text=""/><BendingReport Append="False" ReportContents=""/>)"
    R"(<ReferencePlanes LocationPtStyle="" CoordStyleAtLocationPts="" CoordStyle=""/><Fonts/></SUPPLEMENTARY>)";

// Gives the tests one way to look at a save: save() writes the style and returns the bytes found
// on disk afterwards. Comparisons thus cover the file another reader would get, not a text held in
// memory.
class StyleDocumentTest : public test::StyleTestBase {
protected:
    std::string save(Style& style) const {
        std::string name;
        style.WriteStyle(name);
        return readBytes(stylePath(style.Name()));
    }
};

TEST_F(StyleDocumentTest, SaveKeepsEverySectionNotBuiltYetAndWritesThemInOrder) {
    // The sections go in exactly reversed, SUPPLEMENTARY first and DRAWING-FRAME last, so a save
    // that merely kept the order of the file would fail.
    auto style = startWithStyle("Std", styleFile(R"(ExportBehaviour="ALWAYS EXPORT" StyleType="SPOOL")",
                                                 kSupplementary + kWeldList + kMaterialList + drawing() +
                                                     kAlternativeTexts + kDrawingFrame));
    style->ReadStyle();
    // The root attributes are reordered too: the input names ExportBehaviour before StyleType, and
    // the save puts StyleState first although the input has none. The blank after the root's start
    // tag belongs to the expected bytes.
    EXPECT_EQ(save(*style), R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"> )" +
                                kDrawingFrame + kAlternativeTexts + drawing() + kMaterialList + kWeldList +
                                kSupplementary + "</STYLE>");
}

// The save writes its text directly; it must be exactly what the parser's own writer gives for
// the same document, texts that need escapes included, or a reader would see other values.
TEST_F(StyleDocumentTest, SavedTextIsWhatTheDocumentOfItWouldSave) {
    auto style = startWithStyle("Std", styleFile(R"(ExportBehaviour="ALWAYS EXPORT" StyleType="SPOOL")",
                                                 kSupplementary + kWeldList + kMaterialList + drawing() +
                                                     kAlternativeTexts + kDrawingFrame));
    style->ReadStyle();
    // One path gathers the characters that matter to an escaper: &, <, >, both quotes, a tab and a
    // two-byte UTF-8 letter. The hex escape \xBC ends by itself before "ller", because l is not a
    // hex digit.
    style->Supplementary()->DataFiles()->Add("EXTRA-FILE", "/a & b/<c> \"d\" 'e'\tf/M\xC3\xBCller.txt");
    const std::string saved = save(*style);
    xml::Document document;
    ASSERT_TRUE(document.loadXml(saved, nullptr, true));
    EXPECT_EQ(document.xml(), saved);
    // In a double-quoted attribute > and ' may stay as they are, while &, < and " may not. The tab
    // has to become &#09; because an XML parser turns a raw tab in an attribute into a space. The
    // UTF-8 letter passes through as its two bytes.
    EXPECT_NE(saved.find("/a &amp; b/&lt;c> &quot;d&quot; 'e'&#09;f/M\xC3\xBCller.txt"), std::string::npos) << saved;
}

TEST_F(StyleDocumentTest, ReadAndSaveWithoutChangeIsByteIdenticalToTheLastSave) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="3")", drawing() + kSupplementary));
    style->ReadStyle();
    // The first save is the baseline, not the input: it fills in the sections and settings the
    // input lacks and so differs from it. From here on the bytes must stand still, and the second
    // round would show a change that takes more than one pass to appear.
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
    // The comparison stops where SUPPLEMENTARY starts. If that tag were absent, find() would give
    // npos, substr() would return the whole text, and the closing part would make the comparison
    // fail.
    EXPECT_EQ(saved.substr(0, saved.find("<SUPPLEMENTARY>")),
              R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="NEVER EXPORT"> )" + drawingFrame("") +
                  R"(<ALTERNATIVE-TEXTS/><DRAWING Visible="False">)" + controls("0", "") +
                  test::initialDimensionsFormatContent() + initialWelds() +
                  R"(<DEFINITIONS/><LAYERS DefaultColour="0"/></DRAWING>)" +
                  materialList("<COLUMNS/>", "<TRANSFERS/>") + weldList("False"));
}

// A style file without CONTROLS reads as one whose CONTROLS element has no attributes: its
// drawings-per-file setting takes the catalogue's first choice, as a missing attribute does. So
// what a save writes reads back unchanged, and a second save writes the same bytes.
class StyleWithoutControlsTest : public StyleDocumentTest {
protected:
    StyleWithoutControlsTest() {
        // The catalogue has to be written before a test starts the object model, hence the
        // constructor. The C++ literal holds a single backslash between the two choices, so
        // MULTIPLE is the first one and becomes the value of a missing setting.
        install.writeCatalogue(catalogueRows() + test::insertSql({.AttributeName = "Drawing.Controls.DrawingsPerFile",
                                                                  .ValidValues = "MULTIPLE\\SINGLE"}));
    }
};

TEST_F(StyleWithoutControlsTest, EverySettingSurvivesSaveReadSave) {
    struct Case {
        const char* name;
        std::string content;
        const char* drawingsPerFile;
    };
    // The first two cases reach the default by different ways: no DRAWING is read at all, or one
    // is read that has no CONTROLS child. In the third, OneFilePerDrawing="True" has to win over
    // the first choice and give SINGLE.
    const Case cases[] = {
        {"no DRAWING at all", kSupplementary, "MULTIPLE"},
        {"DRAWING without CONTROLS", R"(<DRAWING Visible="True"><LAYERS DefaultColour="3"/></DRAWING>)" + kSupplementary,
         "MULTIPLE"},
        {"CONTROLS with the older flag only", R"(<DRAWING><CONTROLS OneFilePerDrawing="True"/></DRAWING>)" + kSupplementary,
         "SINGLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto style = startWithStyle("Std", styleFile(R"(StyleState="0")", c.content));
        style->ReadStyle();
        const std::string first = save(*style);
        // The value is checked in the file after the first save and in the object after reading
        // that file again, so a default that was only written, or only held in memory, would be
        // caught.
        EXPECT_NE(first.find(std::string("DrawingsPerFile=\"") + c.drawingsPerFile + "\""), std::string::npos) << first;
        style->ReadStyle();
        EXPECT_EQ(style->Drawing()->Controls()->get<std::string>("DrawingsPerFile"), c.drawingsPerFile);
        EXPECT_EQ(save(*style), first);
        // Filling in a default while reading must not count as an edit, or opening such a style
        // would already leave a save or an export pending.
        EXPECT_EQ(state(), kUnchanged) << "reading is no change";
    }
}

TEST_F(StyleDocumentTest, OnlyExactSectionNamesAreRead) {
    // One name differs in letter case, the other has the right name as its beginning; neither may
    // be taken for DRAWING. The loose text and the comment between the sections just must not
    // upset the reading.
    auto style = startWithStyle("Std", styleFile("", R"(<drawing Visible="True"/><DRAWINGS A="1"/>text<!--note-->)" +
                                                         std::string(kSupplementary)));
    style->ReadStyle();
    const std::string saved = save(*style);
    // Visible="False" shows that the True of the lower-case element was not taken over.
    EXPECT_NE(saved.find(R"(<DRAWING Visible="False"><CONTROLS )"), std::string::npos);
    // The searches respect letter case and cover the whole file. Settings such as DrawingsPerFile
    // match neither word, but a lower-case "drawing" in a value of the test data would break this
    // check.
    EXPECT_EQ(saved.find("drawing"), std::string::npos);
    EXPECT_EQ(saved.find("DRAWINGS"), std::string::npos);
}

TEST_F(StyleDocumentTest, ASectionThatOccursTwiceIsReadTwice) {
    // The two WELD-LIST elements set different attributes and stand on either side of another
    // section, so they are not even neighbours.
    auto style = startWithStyle("Std", styleFile("", R"(<WELD-LIST ClampWelds="3"/>)" + kSupplementary +
                                                         R"(<WELD-LIST ActiveList="Fixed"/>)"));
    style->ReadStyle();
    const std::string saved = save(*style);
    // The second element's ActiveList arrives, and ClampWelds="3" from the first is still there:
    // reading a section again leaves a setting alone when the later element does not name it.
    // Visible, which neither names, keeps its initial False.
    EXPECT_NE(saved.find(R"(<WELD-LIST Visible="False" ActiveList="Fixed" )"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"( ClampWelds="3">)"), std::string::npos) << saved;
}

}  // namespace
}  // namespace kestrium
