// The round-trip helpers: catalogue, filling and listing of a style's settings.
#include "support/RoundTripStyle.h"

#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/CLSummaryFile.h"
#include "kestrium/CLUserDefined.h"
#include "kestrium/Check.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DataFiles.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/MLCutList.h"
#include "kestrium/MLUserDefined.h"
#include "kestrium/MatList.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WLVariableLayout.h"
#include "kestrium/WeldList.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace kestrium::test {
namespace {

// Switches whose digits a section or the export fills itself (weld types, enclosures, layouts,
// the fixed and cleared switches, the support rule, the overflow): no catalogued setting of the
// round trip is put there, so each digit has one owner.
const std::set<int> kOwnedSwitches = {3,  21, 23, 25, 30, 33, 36, 37, 40,  42,  53,
                                      54, 56, 57, 58, 65, 69, 71, 73, 90, 91, 113, 138};

// The drawing's output format and the frame's template format share switch 71, where the
// catalogue service looks for them.
struct FixedPlace {
    // The setting's full dotted path, compared by content with the ids in switchedSettings(). An
    // entry whose id is not in that table is never looked up.
    const char* id;
    // The switch has to be one of kOwnedSwitches. The packing in switchPlaces passes those over,
    // so no other setting is given a digit on top of a fixed one.
    int switchNumber;
    // Digit positions count from the units digit, which is 1. "123" spells out its three lowest
    // digits, whereas the places worked out in switchPlaces name the first and last digit.
    const char* position;
    // Codes separated by backslashes, in the order of the setting's value list. For the output
    // format the list starts PLOT FILE, DXF and the mapping starts 4, 1, so DXF is written as 1,
    // the number the Formats rows below also give it.
    const char* valueMapping;
};
// Switches 71 and 30 each carry two of these settings on separate digits. A new entry needs digits
// that no other entry of the same switch uses, since nothing here checks for an overlap.
constexpr FixedPlace kFixedPlaces[] = {
    {"Drawing.Controls.OutputFormat", 71, "123", "4\\1\\2\\3\\5"},
    {"DrawingFrame.TemplateFormat", 71, "456", "0\\1\\2\\3"},
    // The overflow drawing's identifier is written only when the units digit of switch 30 is 1.
    {"MaterialList.MaterialListOverflow", 30, "1", "2\\1"},
    {"MaterialList.OverflowDrawingID", 30, "2", "0\\1"},
};

// Codes chosen so that a digit a section leaves out reads back as what leaving it out means: the
// flags written only when they are False read True from a 0, a text size of "USER" is written as
// the user size instead, and clamp welds of 2 (the generator's default) are not written at all.
struct Mapping {
    // Looked up by mappingFor. An id that also stands in kFixedPlaces would take its mapping from
    // there, because the fixed places are tried first.
    const char* id;
    // Replaces the value list in the catalogue row. For a Boolean the order differs from the usual
    // "False\True", so this list and the mapping next to it have to be changed together.
    const char* validValues;
    // One code for each entry of validValues, paired by position. Clamp welds have the values 0,
    // 1, 2 and the codes 1, 2, 0, so a digit of 0 stands for the value 2.
    const char* valueMapping;
};
// These settings still get their digit from the packing in switchPlaces; what changes is the
// meaning of the digit. With the usual mapping a PartNoVisible digit of 0 would read back as
// False, with the one here it reads back as True.
constexpr Mapping kMappings[] = {
    {"Drawing.Format.PartNoVisible", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowFabWeldNos", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowErectWeldNos", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowOffshoreWeldNos", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowFabSupportWeldNos", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowErectSupportWeldNos", "True\\False", "0\\1"},
    {"Drawing.Welds.ShowOffshoreSupportWeldNos", "True\\False", "0\\1"},
    {"Supplementary.CentreOfGravity.Enabled", "True\\False", "0\\1"},
    {"MaterialList.CutList.Visible", "True\\False", "0\\1"},
    {"MaterialList.FixedLayout.TitleblockVisible", "True\\False", "0\\1"},
    {"WeldList.Visible", "True\\False", "0\\1"},
    {"Drawing.Format.TextSize", "SMALL\\MEDIUM\\LARGE\\USER", "1\\2\\3\\0"},
    {"MaterialList.FixedLayout.TextSize", "SMALL\\MEDIUM\\LARGE\\USER", "1\\2\\3\\0"},
    {"MaterialList.VariableLayout.TextSize", "SMALL\\MEDIUM\\LARGE\\USER", "1\\2\\3\\0"},
    {"WeldList.ClampWelds", "0\\1\\2", "1\\2\\0"},
};

// Gives the setting's own mapping, or a null pointer when the codes can simply be counted from 0.
// The pointer leads into a constant table, so it stays valid and must not be freed.
const Mapping* mappingFor(const std::string& id) {
    // The id is a std::string, so this compares the characters and not the addresses of the two
    // literals.
    for (const auto& m : kMappings)
        if (id == m.id) return &m;
    return nullptr;
}

// The weld types are told by switches 53 and 54, which the welds fill themselves; the setting
// keeps its list (the importer chooses from it) but no place of its own.
constexpr const char* kWeldTypes = "Drawing.Welds.WeldTypes";

// The file-list keywords of the file-bearing objects, as the generator names them.
constexpr const char* kFileKeywords =
    "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
    "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0, 1, 0),"
    "('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0, 1, 0),"
    "('Style.AlternativeText', 'ALTERNATIVE-TEXT', 0, 1, 0),"
    "('Style.PositionedText', 'POSITIONED-TEXT', 0, 1, 0),"
    "('Style.MaterialListDefinition', 'MATERIAL-LIST-DEFINITION', 0, 1, 0),"
    "('Style.WeldingDefinition', 'WELDING-DEFINITION', 0, 1, 0),"
    "('Style.TitleBlock', 'TITLE-BLOCK', 0, 1, 0),"
    "('Style.SpecialInstruments', 'SPECIAL-INSTRUMENTS', 0, 1, 0),"
    "('Style.OptionSwitchOverride', 'OPTION-SWITCH-OVERRIDE', 0, 1, 0),"
    "('Style.PersonalVortanStart', 'PERSONAL-VORTAN-START', 0, 0, 0),"
    "('Style.PersonalVortanOnError', 'PERSONAL-VORTAN-ON-ERROR', 0, 0, 0),"
    "('Style.PersonalVortanFinish', 'PERSONAL-VORTAN-FINISH', 0, 0, 0),"
    "('Drawing.Controls', 'DRAWINGS', 0, 0, 0),"
    "('DrawingFrame', 'DRAWING-FRAME', 0, 0, 0),"
    "('Supplementary.DetailSketches', 'DETAIL-SKETCHES', 0, 0, 0),"
    "('Supplementary.Fonts', 'FONT-FILE', 0, 1, 0),"
    "('Supplementary.PipeLineAtts', 'PIPELINE-ATTRIBUTE-FILE', 0, 1, 0),"
    "('Supplementary.HeatTreatment', 'HEATTREATMENT/NDE-FILE', 0, 1, 0),"
    "('Supplementary.ReferencePlanes', 'REFERENCE-PLANES-FILE', 0, 1, 0),"
    "('Supplementary.SpoolAttributes', 'SPOOL-ATTRIBUTE-FILE', 0, 1, 0),"
    "('Supplementary.RepeatFile', 'REPEAT-FILE', 0, 0, 1),"
    "('Supplementary.BendingReport', 'BENDING-REPORT', 0, 0, 1),"
    "('Supplementary.BendingReport', 'BENDING-REPORT-APPEND', 1, 0, 1),"
    "('Supplementary.DwgInfoFile', 'DRAWING-CROSS-REF-FILE', 0, 0, 1),"
    "('Supplementary.SpoolInformation', 'SPOOL-INFORMATION-FILE', 0, 0, 1),"
    "('Supplementary.SiteWeldFile', 'SITE-WELD-INFORMATION-FILE', 0, 0, 1),"
    "('Supplementary.Traceability', 'TRACEABILITY-FILE', 0, 0, 1),"
    "('MaterialList.SummaryFile', 'MATERIAL-CONTROL-FILE', 0, 0, 1),"
    "('MaterialList.SummaryFile', 'MATERIAL-CONTROL-FILE-APPEND', 1, 0, 1),"
    "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT', 0, 0, 1),"
    "('MaterialList.CutList.SummaryFile', 'CUT-PIPE-REPORT-APPEND', 1, 0, 1),"
    "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE', 0, 0, 1),"
    "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE-APPEND', 1, 0, 1),"
    "(NULL, 'MESSAGE', 0, 0, 1);"
    // Which output format goes with which frame template.
    "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES "
    "(1, 1, 'dxf'), (2, 2, 'dgn'), (3, 3, 'dwg'), (0, 4, NULL), (0, 5, NULL);";

// Three fonts, numbered as the generator's font file numbers them.
constexpr const char* kFontFile =
    "VORTAN-FONT 1\r\nDESCRIPTION Simplex\r\nVORTAN-FONT 2\r\nDESCRIPTION Duplex\r\n"
    "VORTAN-FONT 3\r\nDESCRIPTION Triplex\r\n";

// The word is looked for inside the list text and without regard to case, which is how "Load
// FontList" is recognised. Ask this before splitting the list, or the phrase itself would be taken
// for a value.
bool isFontList(const SwitchedSetting& s) { return text::icontains(s.validValues, "FONTLIST"); }
// A number is told by its empty value list and not by its data type. WeldList.ClampWelds is an
// Integer but has the list 0, 1, 2, so it is handled as a choice and gets a single digit.
bool isNumber(const SwitchedSetting& s) { return std::string(s.validValues).empty(); }
// The data type has to be spelled exactly so. Booleans also have a value list in the table, so
// isNumber is false for them and callers that treat them apart ask this first.
bool isBoolean(const SwitchedSetting& s) { return std::string(s.dataType) == "Boolean"; }

// The order of the result matters, because mappingOf uses the index of a value as its code.
// Callers rule out numbers beforehand, since their list text is empty.
std::vector<std::string> listOf(const SwitchedSetting& s) {
    // The same names in the same order as in kFontFile, whose fonts are numbered from 1 while the
    // indexes here start at 0. That is why a font gets no mapping from mappingOf.
    if (isFontList(s)) return {"Simplex", "Duplex", "Triplex"};
    // False comes first whatever the table says, so that its index 0 agrees with a digit left at
    // 0. The table writes these lists as "True\False".
    if (isBoolean(s)) return {"False", "True"};
    // A double backslash in the source is one character, the separator. Values may therefore
    // contain spaces and slashes, as "DD/MM/YY" does.
    return text::split(s.validValues, "\\");
}

// Digits the largest code of a number needs (three when it has no range).
int numberWidth(const SwitchedSetting& s) {
    // An upper limit that is not above the lower one means that no range is given, so there is
    // nothing to measure.
    if (s.maxValue <= s.minValue) return 3;
    // The switch holds the value times its factor, so the factor belongs in the size. The end of
    // the range with the larger magnitude decides, whichever end that is.
    const double largest = std::max(std::fabs(s.maxValue), std::fabs(s.minValue)) * s.factor;
    int width = 1;
    // Each power of ten reached adds a digit. A maximum of 10 with factor 10 makes 100, which
    // passes 10 and 100 and needs 3 digits; a maximum of 9 needs 1. The plot file length reaches
    // 10000 and gets 5, where the cap ends the count.
    for (double limit = 10; largest >= limit && width < 5; limit *= 10) ++width;
    return width;
}

// Builds the default codes for a choice: three values give "0\1\2". A choice has one digit in its
// switch, so its list may hold at most ten values; the longest in the table has eight.
std::string mappingOf(const SwitchedSetting& s) {
    std::string mapping;
    const auto values = listOf(s);
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator goes between the codes and not after the last one, so the mapping splits
        // into as many parts as the value list.
        if (i) mapping += '\\';
        // Counting from 0 makes the first value of the list the one that a zero digit stands for.
        mapping += std::to_string(i);
    }
    return mapping;
}

}  // namespace

// The table that both sides of the round trip work from: switchPlaces and roundTripCatalogueRows
// turn it into catalogue places, fillStyle into values. Each row gives id, data type, value list,
// factor and range, with 0 and 0 as the range of a choice. The order counts, as digits are handed
// out from top to bottom: an inserted row moves the places of the rows after it.
const std::vector<SwitchedSetting>& switchedSettings() {
    // Built at the first call and kept until the program ends, so callers may hold references and
    // iterators into it.
    static const std::vector<SwitchedSetting> settings = {
    {"Drawing.Visible", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.PostScriptSize", "String", "A4\\A3\\A2\\A1\\A0", 1, 0, 0},
    {"Drawing.Controls.PlotFileLength", "Single", "", 1, 0, 10000},
    {"Drawing.Controls.DrawingsPerFile", "String", "MULTIPLE\\SINGLE", 1, 0, 0},
    {"Drawing.Controls.OverwritePlotFile", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.IsoScale", "Integer", "", 1, 1, 1000},
    {"Drawing.Controls.PipeLineScale", "Integer", "", 1, 1, 1000},
    {"Drawing.Controls.DateFormat", "String", "DD/MM/YY\\MM/DD/YY\\YY/MM/DD", 1, 0, 0},
    {"Drawing.Controls.DateSource", "String", "SYSTEM\\MODEL", 1, 0, 0},
    {"Drawing.Controls.FourDigitYear", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.DiagnosticLevel", "String", "NONE\\NORMAL\\FULL", 1, 0, 0},
    {"Drawing.Controls.DisconnectionMessage", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.SetPipeLineDisconnected", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.MinAngleOffset", "Single", "", 100, 0, 10},
    {"Drawing.Controls.ShowVORTANVer", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.PrintedOutputPageLen", "Integer", "", 1, 0, 200},
    {"Drawing.Controls.PipeLineSplittingInTube", "String", "ALLOW\\PREVENT", 1, 0, 0},
    {"Drawing.Controls.NorthDirection", "String", "NORTH-EAST\\NORTH-WEST\\SOUTH-EAST\\SOUTH-WEST", 1, 0, 0},
    {"Drawing.Controls.IsometricType", "String", "STANDARD\\SPOOL\\SYSTEM", 1, 0, 0},
    {"Drawing.Controls.PipeLineSplitting", "Integer", "", 1, 0, 99},
    {"Drawing.Controls.IgnoreUserSplitPoints", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.NoOfDrawings", "Integer", "", 1, 0, 99},
    {"Drawing.Controls.AutoDrawingSplit", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.UseI01TypeExts", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.AppendStandardExts", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.OutputFormat", "String", "PLOT FILE\\DXF\\DGN\\DWG\\POSTSCRIPT", 1, 0, 0},
    {"Drawing.Controls.DrawingSize", "String", "A0\\A1\\A2\\A3\\A4\\Custom", 1, 0, 0},
    {"Drawing.Controls.Units", "String", "MM\\MM INCH BORES\\FT-IN INCH BORES", 1, 0, 0},
    {"Drawing.Controls.WeightOutput", "String", "NONE\\KG\\LB", 1, 0, 0},
    {"Drawing.Controls.LinearWeightDenominator", "String", "M\\FT", 1, 0, 0},
    {"Drawing.Controls.PipeNameInContMessages", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.TrueScale", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Controls.SupportAdditionsWeight", "String", "EXCLUDE\\INCLUDE", 1, 0, 0},
    {"Drawing.Content.ShowBIP", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowClosedEnd", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowCoordAtRefItem", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowCoordAtSplitPts", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowCptFlowArrows", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowDrainPosition", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowEquipConn", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowFlangeRotation", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowMiscPosition", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowNozzles", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowOpenEnd", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowPipeLineCont", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowRPads", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowSiteAssemblyTable", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowTapBrnchCoords", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Content.ShowVentPosition", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.AdditionalAllowances", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.AddRoundOff", "String", "NO\\YES", 1, 0, 0},
    {"Drawing.Dimensions.BranchBoreLimit", "Single", "", 1, 0, 2000},
    {"Drawing.Dimensions.BranchCptLimit", "Single", "", 1, 0, 2000},
    {"Drawing.Dimensions.CoordOutputBends", "String", "NONE\\ALL", 1, 0, 0},
    {"Drawing.Dimensions.CoordOutputBranches", "String", "NONE\\ALL", 1, 0, 0},
    {"Drawing.Dimensions.CoordSupports", "String", "NONE\\ALL", 1, 0, 0},
    {"Drawing.Dimensions.CoordType", "String", "ABSOLUTE\\RELATIVE", 1, 0, 0},
    {"Drawing.Dimensions.DoubleUnits", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.Format", "String", "STANDARD\\STRING\\ABSOLUTE", 1, 0, 0},
    {"Drawing.Dimensions.FtInTolerance", "Integer", "", 1, 0, 16},
    {"Drawing.Dimensions.Gaskets", "String", "INCLUDED\\EXCLUDED\\SEPARATE", 1, 0, 0},
    {"Drawing.Dimensions.ImperialFormat", "String", "FEET-INCHES\\INCHES", 1, 0, 0},
    {"Drawing.Dimensions.JacketDimensioning", "String", "CORE\\JACKET", 1, 0, 0},
    {"Drawing.Dimensions.Inches", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.IsometricText", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.MetresCoordinates", "String", "MILLIMETRES\\METRES", 1, 0, 0},
    {"Drawing.Dimensions.MetresDimensions", "String", "MILLIMETRES\\METRES", 1, 0, 0},
    {"Drawing.Dimensions.MinOffset", "Single", "", 10, 0, 10},
    {"Drawing.Dimensions.NominalSize", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.NonLinearValves", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.Overall", "String", "NONE\\ALL", 1, 0, 0},
    {"Drawing.Dimensions.SeparatePulledBend", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.StandOutComposite", "Single", "", 1, 0, 100},
    {"Drawing.Dimensions.StandOutOverall", "Single", "", 1, 0, 100},
    {"Drawing.Dimensions.StandOutVertical", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.SuppDimAsDim", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.SuppFormat", "String", "NONE\\DIMENSION\\TAG", 1, 0, 0},
    {"Drawing.Dimensions.SuppOptions", "String", "ALL\\MAIN ONLY\\NONE", 1, 0, 0},
    {"Drawing.Dimensions.SuppStandOut", "Single", "", 1, 0, 100},
    {"Drawing.Dimensions.TapOnCpt", "String", "NONE\\DIMENSION\\COORDINATE", 1, 0, 0},
    {"Drawing.Dimensions.TapOnPipe", "String", "NONE\\DIMENSION\\COORDINATE", 1, 0, 0},
    {"Drawing.Dimensions.USAStyle", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveBW", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveCP", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveFL", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveLimit", "Single", "", 1, 0, 2000},
    {"Drawing.Dimensions.ValveHY", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValvePL", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveSC", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.ValveSW", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Dimensions.VertOption", "String", "NONE\\ELEVATION\\DIMENSION", 1, 0, 0},
    {"Drawing.Dimensions.TapBranchDimension", "String", "NONE\\DIMENSION\\COORDINATE", 1, 0, 0},
    {"Drawing.Welds.ShowFabWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowFabWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.FabWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.FabWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.ShowErectWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowErectWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ErectWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.ErectWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.ShowOffshoreWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowOffshoreWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.OffshoreWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.OffshoreWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.ShowFabSupportWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowFabSupportWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.FabSupportWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.FabSuppWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.ShowErectSupportWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowErectSupportWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ErectSupportWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.ErectSuppWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.ShowOffshoreSupportWeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.ShowOffshoreSupportWeldPrefix", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.OffshoreSupportWeldEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.OffshoreSuppWeldEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Welds.SpoolMatchesPipe", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.SupportWeldNumbers", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.SupportWeldSeq", "String", "SEPARATE\\CONTINUOUS", 1, 0, 0},
    {"Drawing.Welds.SupportWeldTypeNos", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.TypeSequenceNumbers", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Welds.WeldNumberSequence", "String", "PIPELINE\\SPOOL\\DRAWING", 1, 0, 0},
    {"Drawing.Welds.WeldNumberSize", "String", "1\\2\\3", 1, 0, 0},
    {"Drawing.Welds.WeldNumberLength", "String", "1\\2\\3\\4\\5\\6", 1, 0, 0},
    {"Drawing.Welds.WeldNumberType", "String", "NUMERIC\\ALPHANUMERIC", 1, 0, 0},
    {"Drawing.Welds.WeldTypes", "String", "ALL\\FABRICATION ONLY\\ERECTION ONLY\\OFFSHORE ONLY\\ALL - IMPLIED ERECT AS FAB", 1, 0, 0},
    {"Drawing.Welds.FabWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.ErectWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.OffshoreWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.FabSupportWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.ErectSupportWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Welds.OffshoreSupportWeldEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.ComponentLegLength", "Single", "", 1, 0, 1000},
    {"Drawing.Format.ComputeNozzleAxis", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.CptTagsStyle", "String", "NONE\\TAGS\\TAGS AND DESCRIPTIONS", 1, 0, 0},
    {"Drawing.Format.CutPieceEnclosureStyle", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.FallCutOff", "Single", "", 1, 0, 100},
    {"Drawing.Format.FallRepresentation", "String", "NONE\\ARROW\\SLOPE", 1, 0, 0},
    {"Drawing.Format.FlangeRotationStyle", "String", "ANGLE\\CLOCK", 1, 0, 0},
    {"Drawing.Format.FlowArrowScale", "Single", "", 1, 0, 10},
    {"Drawing.Format.GhostGapDimension", "Single", "", 1, 0, 100},
    {"Drawing.Format.InstIDEnclosureSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Format.InstIDEnclosureStyle", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.InstIdentification", "String", "NONE\\TAG\\SKEY", 1, 0, 0},
    {"Drawing.Format.InsulationStyle", "String", "NONE\\HATCHED\\DASHED", 1, 0, 0},
    {"Drawing.Format.MultiPortConnections", "String", "SEPARATE\\COMBINED", 1, 0, 0},
    {"Drawing.Format.NorthArrowBox", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.OrientationFrom", "String", "NORTH\\EAST\\SOUTH\\WEST", 1, 0, 0},
    {"Drawing.Format.PartNoEnclosureStyle", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.PartNoEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Format.PartNoVisible", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SeparateSpoolUnion", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SiteAssemblyIDEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.SiteAssemblyIDEnclSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Format.SiteAssemblyIDs", "String", "NONE\\NUMERIC\\ALPHABETIC", 1, 0, 0},
    {"Drawing.Format.SiteAssemblyIDsPerDrawing", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SkewDimStandout", "Single", "", 10, 0, 100},
    {"Drawing.Format.SkewDimStyle", "String", "TRIANGLE\\BOX\\NONE", 1, 0, 0},
    {"Drawing.Format.SkewHatchCptGap", "Single", "", 10, 0, 10},
    {"Drawing.Format.SkewHatchCutOff", "Single", "", 1, 0, 100},
    {"Drawing.Format.SkewHatchDimText", "Single", "", 10, 0, 10},
    {"Drawing.Format.SkewHatchPipeGap", "Single", "", 10, 0, 10},
    {"Drawing.Format.SkewHatchSpacing", "Single", "", 10, 0, 10},
    {"Drawing.Format.SkewInVerticalBranch", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SkewMinCpts", "Integer", "", 1, 0, 99},
    {"Drawing.Format.SkewMixed", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SkewOverall", "String", "NONE\\ALL", 1, 0, 0},
    {"Drawing.Format.SkewRepresentation", "String", "HATCHED\\TRIANGLE\\BOX", 1, 0, 0},
    {"Drawing.Format.SkewAngleStyle", "String", "DEGREES\\SLOPE", 1, 0, 0},
    {"Drawing.Format.SpecBrkRepresentation", "String", "NONE\\BREAK\\ZIGZAG", 1, 0, 0},
    {"Drawing.Format.SpoolIDAllocation", "String", "PIPELINE\\DRAWING", 1, 0, 0},
    {"Drawing.Format.SpoolIDContinuation", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.SpoolIDEnclosure", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.SpoolIDSize", "String", "1\\2\\3\\4\\5", 1, 0, 0},
    {"Drawing.Format.SpoolDrawingID", "String", "NONE\\DRAWING NUMBER", 1, 0, 0},
    {"Drawing.Format.SpoolIDType", "String", "NUMERIC\\ALPHABETIC", 1, 0, 0},
    {"Drawing.Format.SupportIdentification", "String", "NONE\\TAG\\SKEY", 1, 0, 0},
    {"Drawing.Format.TapBranchInlineScale", "Single", "", 1, 0, 10},
    {"Drawing.Format.TapBranchPipeScale", "Single", "", 1, 0, 10},
    {"Drawing.Format.TeeCrossNS", "String", "NONE\\BRANCH\\ALL", 1, 0, 0},
    {"Drawing.Format.TestIso", "Boolean", "True\\False", 1, 0, 0},
    {"Drawing.Format.TextFont", "String", "Load FontList", 1, 0, 0},
    {"Drawing.Format.TextSize", "String", "SMALL\\MEDIUM\\LARGE\\USER", 1, 0, 0},
    {"Drawing.Format.UserTextSize", "Single", "", 10, 0, 10},
    {"Drawing.Format.TextWeight", "Integer", "", 1, 0, 9},
    {"Drawing.Format.TextWidth", "Single", "", 1, 0, 10},
    {"Drawing.Format.TracingStyle", "String", "NONE\\HATCHED\\DASHED", 1, 0, 0},
    {"Drawing.Format.AngleStyle", "String", "DEGREES\\DEGREES-MINUTES", 1, 0, 0},
    {"Drawing.Format.CutPieceNoLength", "String", "1\\2\\3\\4\\5\\6\\7\\8", 1, 0, 0},
    {"Drawing.Format.PartNoLength", "String", "1\\2\\3\\4\\5\\6\\7\\8", 1, 0, 0},
    {"Drawing.Format.SpoolIDLength", "String", "1\\2\\3\\4\\5\\6\\7\\8", 1, 0, 0},
    {"Drawing.Format.CutPieceEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.PartNoEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"Drawing.Format.SpoolIDEnclosureLS", "String", "NONE\\CIRCLE\\DOUBLE CIRCLE\\ELLIPSE\\SQUARE\\DIAMOND", 1, 0, 0},
    {"DrawingFrame.BottomMargin", "Single", "", 1, 0, 100},
    {"DrawingFrame.TopMargin", "Single", "", 1, 0, 100},
    {"DrawingFrame.LeftMargin", "Single", "", 1, 0, 100},
    {"DrawingFrame.RightMargin", "Single", "", 1, 0, 100},
    {"DrawingFrame.CustomHeight", "Single", "", 1, 0, 2000},
    {"DrawingFrame.CustomWidth", "Single", "", 1, 0, 2000},
    {"DrawingFrame.DXFUnits", "String", "MM\\INCH", 1, 0, 0},
    {"DrawingFrame.ReservedAreaDrawing", "Single", "", 1, 0, 1000},
    {"DrawingFrame.ReservedAreaMatList", "Single", "", 1, 0, 1000},
    {"DrawingFrame.TemplateFormat", "String", "NONE\\DXF\\DGN\\DWG", 1, 0, 0},
    {"DrawingFrame.Visible", "Boolean", "True\\False", 1, 0, 0},
    {"DrawingFrame.ReservedAreaDrawingTop", "Single", "", 1, 0, 1000},
    {"MaterialList.ActiveList", "String", "Fixed\\Variable\\UserDefined", 1, 0, 0},
    {"MaterialList.BoltAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.ErectAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.FabAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.GasketAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.OffshoreAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.WeldAccumulation", "String", "INDIVIDUAL\\ACCUMULATED", 1, 0, 0},
    {"MaterialList.BoltDiameterUnits", "String", "MM\\INCH", 1, 0, 0},
    {"MaterialList.BoltLengthUnits", "String", "MM\\INCH", 1, 0, 0},
    {"MaterialList.Drg1of1OnSingleIsos", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.ItemCodeLength", "Integer", "", 1, 0, 40},
    {"MaterialList.LinearQuantityStyle", "String", "MM\\M\\FT-IN", 1, 0, 0},
    {"MaterialList.MaterialListOverflow", "String", "TRUNCATE\\OVERFLOW DRAWING", 1, 0, 0},
    {"MaterialList.MaterialListSplitting", "String", "NONE\\BY GROUP", 1, 0, 0},
    {"MaterialList.OverflowDrawingID", "String", "NUMERIC\\ALPHABETIC", 1, 0, 0},
    {"MaterialList.SpoolsMatchFull", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.TextFont", "String", "Load FontList", 1, 0, 0},
    {"MaterialList.Visible", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.WastageArea1", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea2", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea3", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea4", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea5", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea6", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea7", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea8", "Integer", "", 1, 0, 100},
    {"MaterialList.WastageArea9", "Integer", "", 1, 0, 100},
    {"MaterialList.WeightsStyle", "String", "NONE\\UNIT\\TOTAL", 1, 0, 0},
    {"MaterialList.FixedLayout.InsertBlankLines", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.FixedLayout.Layout", "String", "Standard\\Divided", 1, 0, 0},
    {"MaterialList.FixedLayout.LineSpacing", "Integer", "", 1, 0, 10},
    {"MaterialList.FixedLayout.MLType", "String", "STANDARD\\COMPACT", 1, 0, 0},
    {"MaterialList.FixedLayout.RightSide", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.FixedLayout.ShowDividingLines", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.FixedLayout.ShowItemDescriptions", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.FixedLayout.TextSize", "String", "SMALL\\MEDIUM\\LARGE\\USER", 1, 0, 0},
    {"MaterialList.FixedLayout.UserTextSize", "Single", "", 10, 0, 10},
    {"MaterialList.FixedLayout.TextWeight", "Integer", "", 1, 0, 9},
    {"MaterialList.FixedLayout.TextWidth", "Single", "", 1, 0, 10},
    {"MaterialList.FixedLayout.TitleblockPos", "String", "TOP\\BOTTOM", 1, 0, 0},
    {"MaterialList.FixedLayout.TitleblockVisible", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.VariableLayout.InsertBlankLines", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.VariableLayout.Layout", "String", "Standard\\Divided", 1, 0, 0},
    {"MaterialList.VariableLayout.LineSpacing", "Integer", "", 1, 0, 10},
    {"MaterialList.VariableLayout.MLType", "String", "STANDARD\\COMPACT", 1, 0, 0},
    {"MaterialList.VariableLayout.RightSide", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.VariableLayout.ShowDividingLines", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.VariableLayout.TextSize", "String", "SMALL\\MEDIUM\\LARGE\\USER", 1, 0, 0},
    {"MaterialList.VariableLayout.UserTextSize", "Single", "", 10, 0, 10},
    {"MaterialList.VariableLayout.TextWeight", "Integer", "", 1, 0, 9},
    {"MaterialList.VariableLayout.TextWidth", "Single", "", 1, 0, 10},
    {"MaterialList.UserDefined.MLType", "String", "STANDARD\\COMPACT", 1, 0, 0},
    {"MaterialList.SummaryFile.UserDefined", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.CutList.IncludeAdditionalMaterial", "String", "NO\\YES", 1, 0, 0},
    {"MaterialList.CutList.CutPieceID", "String", "NUMERIC\\ALPHABETIC", 1, 0, 0},
    {"MaterialList.CutList.CutPieceSequence", "String", "PIPELINE\\SPOOL\\DRAWING", 1, 0, 0},
    {"MaterialList.CutList.DecimalInchOutput", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.CutList.LengthToCL", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.CutList.OffShoreAllowance", "Single", "", 1, 0, 500},
    {"MaterialList.CutList.OnShoreAllowance", "Single", "", 1, 0, 500},
    {"MaterialList.CutList.ShopWeldAllowance", "Single", "", 1, 0, 500},
    {"MaterialList.CutList.Visible", "Boolean", "True\\False", 1, 0, 0},
    {"MaterialList.CutList.FixedLayout.Content", "String", "STANDARD\\EXTENDED", 1, 0, 0},
    {"WeldList.ActiveList", "String", "Fixed\\Variable\\UserDefined", 1, 0, 0},
    {"WeldList.ExtraRPadWelds", "Integer", "0\\1\\2", 1, 0, 0},
    {"WeldList.SlipOnFlangeWelds", "Integer", "0\\1\\2", 1, 0, 0},
    {"WeldList.Visible", "Boolean", "True\\False", 1, 0, 0},
    {"WeldList.YTypeWelds", "Integer", "0\\1\\2", 1, 0, 0},
    {"WeldList.TackWeldNumbers", "Boolean", "True\\False", 1, 0, 0},
    {"WeldList.ClampWelds", "Integer", "0\\1\\2", 1, 0, 0},
    {"WeldList.FixedLayout.ShowOperationsBox", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.CentreOfGravity.Enabled", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.CentreOfGravity.ForDryPipe", "String", "PIPELINE\\SPOOL\\DRAWING", 1, 0, 0},
    {"Supplementary.CentreOfGravity.ForWetPipe", "String", "PIPELINE\\SPOOL\\DRAWING", 1, 0, 0},
    {"Supplementary.CentreOfGravity.PerPipeLine", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.CentreOfGravity.ShowInsulationWeight", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.CentreOfGravity.ShowWetWeight", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.EquipmentTrim.DataFile", "String", "EXCLUDE\\INCLUDE", 1, 0, 0},
    {"Supplementary.EquipmentTrim.MaterialFile", "String", "EXCLUDE\\INCLUDE", 1, 0, 0},
    {"Supplementary.EquipmentTrim.PartNos", "String", "EXCLUDE\\INCLUDE", 1, 0, 0},
    {"Supplementary.RepeatFile.ByPass", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.RepeatFile.ComponentInfo", "String", "NONE\\BASIC\\FULL", 1, 0, 0},
    {"Supplementary.RepeatFile.Content", "String", "ALL\\SPOOLS\\PIPELINES", 1, 0, 0},
    {"Supplementary.RepeatFile.MatList", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.RepeatFile.SplitPoints", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.RepeatFile.SpoolID", "String", "EXCLUDE\\INCLUDE", 1, 0, 0},
    {"Supplementary.RepeatFile.StartPoint", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.RepeatFile.WeldNos", "Boolean", "True\\False", 1, 0, 0},
    {"Supplementary.BendingReport.ReportContents", "String", "SUMMARY\\DETAILED", 1, 0, 0},
    {"Supplementary.ReferencePlanes.LocationPtStyle", "String", "NONE\\CROSS\\CIRCLE", 1, 0, 0},
    {"Supplementary.ReferencePlanes.CoordStyleAtLocationPts", "String", "NONE\\ABSOLUTE\\RELATIVE", 1, 0, 0},
    {"Supplementary.ReferencePlanes.CoordStyle", "String", "NONE\\ABSOLUTE\\RELATIVE", 1, 0, 0},
    };
    return settings;
}

// Hands out a switch and digit positions to the settings in table order, filling a switch from its
// units digit upwards before going on to the next. The first rows show it: Drawing.Visible takes
// digit 1 of switch 1, the PostScript size digit 2, the plot file length digits 3 to 7, and the
// following two choices digits 8 and 9. The map is built once and then shared; an exception while
// building it is thrown again at the next call, since the static is then still not set.
const std::map<std::string, SwitchPlace>& switchPlaces() {
    static const std::map<std::string, SwitchPlace> places = [] {
        std::map<std::string, SwitchPlace> result;
        // The switch being filled. Together with next it marks the first free digit, and neither
        // ever moves back, so a gap left at the end of a switch is not used by a later setting.
        int number = 1;
        int next = 1;  // the next free digit position of the switch
        for (const auto& s : switchedSettings()) {
            // Leaves this setting out of the map, so code that looks up a place must be ready to
            // find none.
            if (std::string(s.id) == kWeldTypes) continue;
            // A scan is enough for the few fixed entries. The ids are compared as strings, because
            // equal literals need not share an address.
            const auto fixed = std::find_if(std::begin(kFixedPlaces), std::end(kFixedPlaces),
                                            [&](const FixedPlace& f) { return std::string(f.id) == s.id; });
            if (fixed != std::end(kFixedPlaces)) {
                result[s.id] = {fixed->switchNumber, fixed->position, 3};
                // The running digit is not moved on: the fixed places lie on owned switches, which
                // the packing does not use.
                continue;
            }
            // Choices, Booleans and fonts need one digit each. A number needs at most 5, so the
            // loop below always finds room once it reaches an unowned switch that is still empty.
            const int width = isNumber(s) ? numberWidth(s) : 1;
            // Nine digits stay within a 32-bit switch.
            while (kOwnedSwitches.count(number) || next + width - 1 > 9) {
                // Leaving a switch starts again at its units digit. The iso scale shows this: it
                // needs 4 digits when switch 1 is full, so it goes to digits 1 to 4 of switch 2.
                // On an owned switch next is already 1, because the step that led there reset it,
                // so just the number moves on: after switch 2 comes 4, as 3 is owned.
                if (!kOwnedSwitches.count(number)) ++number, next = 1;
                else ++number;
            }
            // One digit is written as itself, "8", and a longer run as its first and last digit,
            // "37" for the five digits 3 to 7. Both ends are at most 9, so each is a single
            // character.
            const std::string position =
                width == 1 ? std::to_string(next) : std::to_string(next) + std::to_string(next + width - 1);
            // The width is kept beside the position because otherValue needs it to choose a number
            // that fits into the digits.
            result[s.id] = {number, position, width};
            next += width;
        }
        // Checked once at the end, which is enough since the number of the switch never goes down.
        // Growing the table or kOwnedSwitches too far therefore fails at the first use of the
        // places and not as a lost setting later on.
        if (number > 140) throw std::logic_error("the round-trip settings do not fit into 140 switches");
        return result;
    }();
    return places;
}

// The file keywords and output formats alone, without a row for any setting.
// roundTripCatalogueRows begins with the same statements, so putting both results into one
// catalogue would insert these rows twice.
std::string fileListCatalogueRows() { return kFileKeywords; }

// Writes the SQL for a catalogue that matches the two tables above: file keywords first, then a
// row for each setting with its list or range and its digits, then the texts, columns and unit
// factors. Because the places come from switchPlaces, the rows follow any change to the settings
// table without further edits.
std::string roundTripCatalogueRows() {
    std::string sql = kFileKeywords;
    // Fields that are not named keep the defaults of the row type. This row and the next set a
    // value list but no switch, so these two settings have no digit in the catalogue.
    sql += insertSql({.AttributeName = "ExportBehaviour", .ValidValues = "EXPORT WHEN CHANGED\\ALWAYS EXPORT\\NEVER EXPORT"});
    sql += insertSql({.AttributeName = "StyleType", .ValidValues = "ISOMETRIC\\SPOOL\\SYSTEM"});
    for (const auto& s : switchedSettings()) {
        // Starts with what all settings have in common. The list or range, the place and the
        // mapping are added below, depending on the kind of setting.
        ValidationRow row{.AttributeName = s.id, .DataType = s.dataType, .CanValidate = false, .Factor = s.factor};
        if (isBoolean(s)) {
            row.ValidValues = "False\\True";  // a digit left at 0 reads back as False
        } else if (!isNumber(s)) {
            // A font setting goes this way too and keeps the text "Load FontList" as its list, not
            // the three font names.
            row.ValidValues = s.validValues;
        } else {
            // A range is given for numbers alone; a choice leaves these fields at the defaults of
            // the row.
            row.MinValue = s.minValue;
            row.MaxValue = s.maxValue;
        }
        // The weld types have no place, so their row ends up with its value list but without
        // switch, position or mapping.
        const auto place = switchPlaces().find(s.id);
        if (place != switchPlaces().end()) {
            row.OptionSwitch = place->second.switchNumber;
            row.Position = place->second.position;
            // The mapping is picked in a fixed order: the one of the fixed place, then the
            // setting's own from kMappings, then plain counting. Numbers and fonts match none of
            // these and get no mapping.
            const auto fixed = std::find_if(std::begin(kFixedPlaces), std::end(kFixedPlaces),
                                            [&](const FixedPlace& f) { return std::string(f.id) == s.id; });
            if (fixed != std::end(kFixedPlaces)) {
                // The value list stays the one from the table, so the codes in kFixedPlaces have
                // to follow its order. A change to the order of the output formats there needs the
                // same change here.
                row.ValueMapping = fixed->valueMapping;
            } else if (const Mapping* own = mappingFor(s.id)) {
                // List and codes are replaced as a pair. For a Boolean the row already held
                // "False\True"; keeping that list with the codes 0 and 1 would make a 0 mean
                // False, the opposite of what these settings need.
                row.ValidValues = own->validValues;
                row.ValueMapping = own->valueMapping;
            } else if (!isNumber(s) && !isFontList(s)) {
                // The three date formats get "0\1\2". For a Boolean the codes "0\1" go with the
                // list "False\True" set above, so listOf and that literal have to keep the same
                // order.
                row.ValueMapping = mappingOf(s);  // a font goes as its number
            }
        }
        sql += insertSql(row);
    }
    // The texts the styles carry: replacement wordings and frame attributes.
    sql += "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'ERECTION MATERIALS'), "
           "(-305, 'CONTINUED ON');"
           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
           "('DRAWING-NUMBER', -8, 1, 0), ('REVISION', -12, 1, 0), ('ATTRIBUTE1', -601, 1, 1);"
           // The weld list's columns.
           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, WeldListStyles) VALUES "
           "('BOX-WELD', 701, 1), ('BOX-CLASS', 702, 1);"
           // The user-defined material list, the cut-list table and the cut pipe report.
           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, MaterialListStyles, CutListStyles, "
           "CutListSummary) VALUES ('LIST-ITEM', 711, 1, 0, 0), ('LIST-TEXT', 712, 1, 0, 0), "
           "('CUT-ID', 713, 0, 1, 1), ('CUT-SIZE', 714, 0, 1, 1);";
    // The names and text numbers in these last rows are the ones that addTexts and fillStyle put
    // into a style. Rename or add one in both places.
    return sql + textUnitRows();
}

// Gives the unit factors for the sizes of frame and table texts, one row for each of the six
// measures under each of the two paths. These measures belong to items of collections and not to
// fixed settings, which is why they are not in the settings table.
std::string textUnitRows() {
    std::string sql;
    // Each path ends in a dot, so the measure's name can be appended directly. Names starting with
    // "Char" get the factor 10 and the other four 100: a character size of 3.5 becomes 35, a
    // position of 745.25 becomes 74525.
    for (const char* path : {"DrawingFrame.Attributes.DFAttribute.", "Supplementary.TableAttributes.DFTableAttribute."})
        for (const char* name : {"XPos", "YPos", "CharWidth", "CharHeight", "XSpacing", "YSpacing"})
            sql += insertSql({.AttributeName = std::string(path) + name, .DataType = "Single", .CanValidate = false,
                              .Factor = std::string(name).starts_with("Char") ? 10 : 100});
    return sql;
}

// Sets up the three files in an install: the catalogue made from the tables above, the font file
// and the keyword map.
void prepareRoundTripInstall(const TestInstall& install) {
    install.writeCatalogue(roundTripCatalogueRows());
    // The descriptions in this font file are the names listOf returns and the fills use. A font
    // that is renamed in one place must be renamed in the others.
    writeBytes(install.dataFolder() + "/Fontstd.fif", kFontFile);
    installShippedKeywordMap(install);
}

// Can be called by itself for an install that has another catalogue but needs the same keyword
// map.
void installShippedKeywordMap(const TestInstall& install) {
    // The bytes are copied as they are, without reading the XML. The source path comes from the
    // KESTRIUM_IMPORT_SETTINGS macro, which has to be defined when this is compiled.
    writeBytes(install.dataFolder() + "/ImportSettings.xml", readBytes(KESTRIUM_IMPORT_SETTINGS));
}

namespace {

// Walks the dotted id down from the style to the object that owns the last name, then sets the
// property there. The id must lead to an existing object, as the owner is used without a test.
void setSetting(const std::shared_ptr<Style>& style, const std::string& id, const Variant& value) {
    const auto found = ObjectWalker::valueAt(style, id);
    found.owner->setProperty(ObjectWalker::PropertyNameOf(id), value);
}

// Uses the same walk as setSetting, so a value read here and one written there belong to the same
// property of the same object.
Variant currentValue(const std::shared_ptr<Style>& style, const std::string& id) {
    return ObjectWalker::valueAt(style, id).value;
}

// A value of the setting away from its default that its digits can carry back.
Variant otherValue(const SwitchedSetting& s, const Variant& current) {
    // With two values the opposite one is the other, whatever the default is.
    if (isBoolean(s)) return Variant(!current.toBoolean());
    if (!isNumber(s)) {
        const auto values = listOf(s);
        // The last value that differs from the current one wins. Starting from the end avoids the
        // first entry, which usually has the code 0 and would look the same as a digit nobody
        // wrote. For NONE and ALL with NONE set, the result is ALL. The comparison ignores case,
        // and the value is handed on as text even if the data type is Integer.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (!text::iequals(*it, current.toString())) return Variant(*it);
        // Reached when no entry differs from the current value, which takes a list whose entries
        // are all the same text, such as a list of one.
        return Variant(values.front());
    }
    // A number without a place is treated as having 3 digits, the same width numberWidth gives to
    // a number without a range.
    const auto place = switchPlaces().find(s.id);
    const int width = place == switchPlaces().end() ? 3 : place->second.width;
    // The first code that no longer fits: 10 for one digit, 1000 for three.
    const double limit = std::pow(10.0, width);
    // Codes are tried, not values, so that value times factor is a whole number and no fraction is
    // lost in the switch. An offset with factor 10 gets 25 / 10 = 2.5, an angle with factor 100
    // gets 0.25. Zero is not among them, since it could not be told from an empty digit.
    for (double code : {25.0, 7.0, 3.0, 2.0, 1.0}) {
        // A text weight has one digit, so 25 is passed over and 7 is taken.
        if (code >= limit) continue;
        const double value = code / s.factor;
        // Fitting into the digits is not enough. A text width from 0 to 10 has two digits, which
        // could hold 25, but the range leads on to 7.
        if (s.maxValue > s.minValue && (value < s.minValue || value > s.maxValue)) continue;
        // The values are floating-point, so closeness is tested instead of equality. An offset
        // already at 2.5 would be passed over here and become 0.7.
        if (std::fabs(value - current.toDouble()) < 1e-9) continue;
        // The Variant gets the number type that goes with the data type. The cast cuts off
        // fractions, which does no harm while the Integer settings have the factor 1; with a
        // factor of 10 the 2.5 would turn into 2.
        if (std::string(s.dataType) == "Integer") return Variant(static_cast<int16_t>(value));
        if (std::string(s.dataType) == "Long") return Variant(static_cast<int32_t>(value));
        return Variant(static_cast<float>(value));
    }
    // No code suited the digits, the range and the current value, so the setting keeps what it has
    // and is not changed by the fill.
    return current;
}

// One line of a fixed fill. The loops in fillStyle go through these lists from top to bottom, so a
// later line with the same id would replace an earlier one.
struct Choice {
    const char* id;
    // Numbers and Booleans are written as text too, "80" or "True". fillStyle passes them on as
    // strings, so the property has to accept its value in that form.
    const char* value;
};

// A site's standard style: metric, DXF drawings on A1 sheets, the variable material list.
constexpr Choice kTypical[] = {
    {"Drawing.Welds.ShowWelds", "True"},
    {"Drawing.Welds.ShowWeldNumbers", "True"},
    {"Drawing.Controls.OutputFormat", "DXF"},
    {"Drawing.Controls.DrawingSize", "A1"},
    {"Drawing.Controls.IsoScale", "80"},
    {"Drawing.Controls.NorthDirection", "NORTH-WEST"},
    {"Drawing.Controls.WeightOutput", "KG"},
    {"Drawing.Controls.DateFormat", "DD/MM/YY"},
    {"Drawing.Dimensions.Format", "STRING"},
    {"Drawing.Format.TextSize", "MEDIUM"},
    {"Drawing.Format.TextFont", "Duplex"},
    {"DrawingFrame.TemplateFormat", "DXF"},
    {"MaterialList.Visible", "True"},
    {"MaterialList.ActiveList", "Variable"},
    {"MaterialList.TextFont", "Simplex"},
};

// A user-defined material list in two sections and a cut-list table with its cut pipe report.
constexpr Choice kUserDefinedLists[] = {
    {"MaterialList.ActiveList", "UserDefined"},
    {"MaterialList.UserDefined.ActiveSection", "2"},
    {"MaterialList.UserDefined.StartX", "620"},
    {"MaterialList.UserDefined.StartY", "280"},
    {"MaterialList.UserDefined.TextHeight", "2.5"},
    {"MaterialList.UserDefined.VerticalSpacing", "4.5"},
    {"MaterialList.UserDefined.TextFont", "Simplex"},
    {"MaterialList.UserDefined.TwoSection.Section1Content", "FABRICATION"},
    {"MaterialList.UserDefined.TwoSection.Section1Down", "True"},
    {"MaterialList.UserDefined.TwoSection.Section1MaxEntries", "25"},
    {"MaterialList.UserDefined.TwoSection.Section2Content", "ERECTION"},
    {"MaterialList.UserDefined.TwoSection.Section2Down", "True"},
    {"MaterialList.UserDefined.TwoSection.Section2YOffset", "120"},
    {"MaterialList.UserDefined.TwoSection.Section2MaxEntries", "12"},
    {"MaterialList.CutList.ActiveList", "UserDefined"},
    {"MaterialList.CutList.Visible", "True"},
    {"MaterialList.CutList.UserDefined.Layout", "VERTICAL MULTIPLE"},
    {"MaterialList.CutList.UserDefined.StartX", "20"},
    {"MaterialList.CutList.UserDefined.StartY", "120"},
    {"MaterialList.CutList.UserDefined.TextHeight", "2"},
    {"MaterialList.CutList.UserDefined.VerticalSpacing", "3.5"},
    {"MaterialList.CutList.UserDefined.VerticalDirection", "DOWN"},
    {"MaterialList.CutList.UserDefined.HorizontalSpacing", "45"},
    {"MaterialList.CutList.UserDefined.MaxRows", "10"},
    {"MaterialList.CutList.SummaryFile.UserDefined", "True"},
    {"MaterialList.CutList.SummaryFile.HeaderLines", "PIECE  LENGTH"},
    {"MaterialList.CutList.SummaryFile.ShowHeaders", "True"},
};

// Files a style names besides its own: data files stay where they are, report files go to the
// style's report folder.
void addFiles(const std::shared_ptr<Style>& style, FillProfile profile) {
    // A frame template of the chosen format lies in the style folder.
    const std::string format = currentValue(style, "DrawingFrame.TemplateFormat").toString();
    // Without a template format there is no frame file to name, and the template setting stays as
    // it was.
    if (!format.empty() && !text::iequals(format, "NONE")) {
        // The format's name in lower case serves as the extension, DXF giving "Frame.dxf", in line
        // with the template extensions in the Formats rows.
        const std::string frame = "Frame." + text::lower(format);
        writeBytes(style->Path() + "/" + frame, "frame\r\n");
        // The file is written to the real folder of the style, but the setting names it through
        // the $STYLE$ prefix and with a backslash.
        setSetting(style, "DrawingFrame.TemplateFile", Variant("$STYLE$\\" + frame));
    }
    setSetting(style, "Drawing.Controls.PlotFilePath", Variant(std::string("$STYLE$\\Drawings\\")));
    // Data files are listed only when they exist, report files when their folder does.
    const std::string dataFolder = fs::parentFolder(style->Path()) + "/data";
    // Has to happen before the style is exported, since the report files below are named but never
    // written here. An existing folder is no error.
    std::filesystem::create_directories(style->Path() + "/Reports");
    // Names a file in the Path property of its owner and switches it on through Enabled. The owner
    // is the dotted path without a final dot.
    const auto name = [&](const char* owner, const std::string& path) {
        // The prefix tells the two kinds apart: rfind with position 0 matches at the very start or
        // not at all. A path with $STYLE$ is a report and is left for others to write; any other
        // path is a data file and is created now.
        if (path.rfind("$STYLE$", 0) != 0) writeBytes(path, "data\r\n");
        setSetting(style, std::string(owner) + ".Path", Variant(path));
        setSetting(style, std::string(owner) + ".Enabled", Variant(true));
    };
    // This data file and the repeat file below are the two that each profile gets, one of either
    // kind.
    name("Supplementary.PipeLineAtts", dataFolder + "/pipeline.att");
    name("Supplementary.RepeatFile", "$STYLE$\\Reports\\Repeat.txt");
    // The remaining files and the programs belong to the full fill alone.
    if (profile != FillProfile::Every) return;
    name("Supplementary.SpoolAttributes", dataFolder + "/spool.att");
    name("Supplementary.ReferencePlanes", dataFolder + "/planes.ref");
    // The bending report has a second keyword in the catalogue rows, BENDING-REPORT-APPEND, for
    // the case that it is appended to. This setting makes the full fill use that case.
    setSetting(style, "Supplementary.BendingReport.Append", Variant(true));
    name("Supplementary.BendingReport", "$STYLE$\\Reports\\Bending.txt");
    name("Supplementary.Traceability", "$STYLE$\\Reports\\Trace.txt");
    // The programs the generator runs: the file list gives the start program's time-out after its
    // path and the stop-on-error choice as a word.
    writeBytes(dataFolder + "/start.sh", "");
    // Other than the files above, a program is a plain setting of its path, with no Path and
    // Enabled pair, so the lambda cannot be used.
    setSetting(style, "Supplementary.AuxiliaryPrograms.StartProgram", Variant(dataFolder + "/start.sh"));
    // The braces make this a 16-bit integer. A bare 360 would be an int and could select another
    // type in the Variant.
    setSetting(style, "Supplementary.AuxiliaryPrograms.StartTimeout", Variant(int16_t{360}));
    setSetting(style, "Supplementary.AuxiliaryPrograms.StopOnError", Variant(true));
    setSetting(style, "Supplementary.AuxiliaryPrograms.EndProgram", Variant(dataFolder + "/end.sh"));
}

// The texts the generator prints: replacement wordings (added highest number first, the order
// the file gives them back in), and frame and table texts whose fractions the unit factors carry.
void addTexts(const std::shared_ptr<Style>& style, FillProfile profile) {
    // The two numbers are those of the AtextDefaults rows, and the wordings differ from the
    // default texts there, so a text that fell back to its default would show up as a difference.
    style->AlternativeTexts()->Add(-201, "SITE MATERIALS");
    style->AlternativeTexts()->Add(-305, "CONT. ON");
    const auto frameTexts = style->DrawingFrame()->Attributes();
    // 745.25 needs the factor 100 to become the whole number 74525; with 10 its last digit would
    // be lost. Add returns the new text, so the colour, which is not among the arguments, can be
    // set on it directly.
    frameTexts->Add("DRAWING-NUMBER", 745.25f, 12.5f, 3.5f, 5, "Left", 0, 1, 1, "Simplex")->set<int16_t>("Colour", 7);
    if (profile != FillProfile::Every) return;
    // Differs from the first text in alignment, rotation and font and has a negative argument.
    // 10.05 tests a fraction with a zero in it, written as 1005 hundredths.
    frameTexts->Add("REVISION", 10.05f, 24, 2.5f, 3.5f, "Right", 90, -5, 0, "Duplex", 1, 30);
    const auto tables = style->Supplementary()->TableAttributes();
    // Takes the attribute whose catalogue row is marked as a user one. The quarter in 0.25 again
    // becomes a whole number only with the factor 100, as 25.
    tables->Add("ATTRIBUTE1", 50.25f, 60.5f, 2.5f, 3.5f, 10.5f, 0.25f, 3, 4, "VERTICAL", "Right", 90, 12, 1, "Triplex", 0, 8)
        ->set<int16_t>("Colour", 3);
    // Whole numbers, with the arguments after the direction left to their defaults, so that a text
    // with the bare minimum is carried too.
    tables->Add("REVISION", 1, 2, 3, 4, 5, 6, 1, 1, "HORIZONTAL");
}

}  // namespace

// Fills a style in one of two ways, then adds files and texts. The full fill moves each setting of
// the table away from its current value; the other profiles start from valid list values and lay
// the typical choices over them, with the user-defined lists on top for Userlist. Later steps
// build on earlier ones, so the order is part of the result.
void fillStyle(const std::shared_ptr<Style>& style, FillProfile profile) {
    // The flag sits in the shared check object and not in this style, so the caller's value is
    // remembered here and put back at the end.
    const bool validation = globalCheck()->ValidationEnabled();
    globalCheck()->setValidationEnabled(false);
    if (profile != FillProfile::Every) {
        // Every listed setting holds a value of its list, as in a style made from a template.
        for (const auto& s : switchedSettings()) {
            // Numbers have no list to compare with, and a Boolean holds one of its two values
            // anyway.
            if (isNumber(s) || isBoolean(s)) continue;
            const auto values = listOf(s);
            const std::string current = currentValue(style, s.id).toString();
            // A value that is in the list, in whatever case, is left alone. Something else, such
            // as an empty text, becomes the first entry: FEET-INCHES for the imperial format,
            // Simplex for a font.
            if (std::none_of(values.begin(), values.end(), [&](const std::string& v) { return text::iequals(v, current); }))
                setSetting(style, s.id, Variant(values.front()));
        }
        // Must follow the loop above, as these choices replace what it set. The drawing's font may
        // have become Simplex there and is now Duplex.
        for (const auto& choice : kTypical) setSetting(style, choice.id, Variant(std::string(choice.value)));
    } else {
        // Each value is read just before it is replaced, so the new one differs from what the
        // style holds at that moment. The settings forced below must come after this loop, or it
        // would change them again.
        for (const auto& s : switchedSettings()) setSetting(style, s.id, otherValue(s, currentValue(style, s.id)));
        // These two are not in the settings table, so the loop above did not touch them.
        for (const char* id : {"Drawing.Welds.ShowWelds", "Drawing.Welds.ShowWeldNumbers"})
            setSetting(style, id, Variant(true));
        // Round enclosures bring their sizes into the switches; the part numbers keep a diamond,
        // which takes the additional enclosure's digits instead.
        for (const char* id : {"Drawing.Welds.FabWeldEnclosure", "Drawing.Welds.ErectWeldEnclosure",
                               "Drawing.Welds.OffshoreWeldEnclosure", "Drawing.Welds.FabSupportWeldEnclosure",
                               "Drawing.Welds.ErectSupportWeldEnclosure", "Drawing.Welds.OffshoreSupportWeldEnclosure",
                               "Drawing.Format.SpoolIDEnclosure", "Drawing.Format.SiteAssemblyIDEnclosure"})
            setSetting(style, id, Variant(std::string("ELLIPSE")));
        // A user-defined list needs sections of its own to be exported; the variable one does not.
        for (const char* id : {"MaterialList.ActiveList", "WeldList.ActiveList"})
            setSetting(style, id, Variant(std::string("Variable")));
    }
    // Userlist has already been through the typical fill. The choices here override part of it,
    // for example the active material list, which goes from Variable to UserDefined.
    if (profile == FillProfile::Userlist) {
        for (const auto& choice : kUserDefinedLists) setSetting(style, choice.id, Variant(std::string(choice.value)));
        const auto list = style->MaterialList()->UserDefined();
        // The names are the ones that the AttMapValidation rows mark for material lists. The
        // cut-list names below are marked for both the table and the report, so they are added to
        // each of them.
        list->Add("LIST-ITEM", 0, 3);
        list->Add("LIST-TEXT", 8, 0);
        const auto cutList = style->MaterialList()->CutList();
        cutList->UserDefined()->Add("CUT-ID", 0, 4);
        cutList->UserDefined()->Add("CUT-SIZE", 25, 8);
        cutList->SummaryFile()->Add("CUT-ID", 1, "Left");
        cutList->SummaryFile()->Add("CUT-SIZE", 8, "Right");
        // addFiles makes the same folder a little later. Whichever call comes second finds it
        // there and changes nothing.
        std::filesystem::create_directories(style->Path() + "/Reports");
        setSetting(style, "MaterialList.CutList.SummaryFile.Path", Variant(std::string("$STYLE$\\Reports\\CutPipe.txt")));
        setSetting(style, "MaterialList.CutList.SummaryFile.Enabled", Variant(true));
    }
    // Has to come after the settings are filled, because it reads the template format to decide on
    // the name and extension of the frame file.
    addFiles(style, profile);
    addTexts(style, profile);
    if (profile == FillProfile::Every) {
        // The variable weld list is drawn with a heading and its columns.
        const auto weldBox = style->WeldList()->VariableLayout();
        // The full fill has set the active weld list to Variable above, so this is the layout in
        // use. The two columns are those the catalogue rows mark for weld lists.
        weldBox->setProperty("HeaderLines", Variant(std::string("WELDS")));
        weldBox->Add("BOX-WELD", 1, 6, "Left");
        weldBox->Add("BOX-CLASS", 8, 10, "Right");
    }
    // Puts back the caller's value rather than simply switching validation on, so a caller that
    // had it off keeps it off.
    globalCheck()->setValidationEnabled(validation);
}

namespace {

// Walks the object tree through the class descriptions and records each value under its dotted
// path. It needs no list of settings, so a property added to a class turns up in the result by
// itself. An object that can be reached in two ways is recorded under the path that is met first.
void collect(const ObjectRef& object, const std::string& prefix, std::map<std::string, std::string>& out,
             std::set<const Dispatch*>& seen, int depth) {
    // The order of the tests matters: a missing object is never entered in the set, and neither is
    // one that lies too deep. The set ends loops, such as a child with a property leading back to
    // its parent, and the depth limit ends chains that go on without repeating.
    if (!object || depth > 10 || !seen.insert(object.get()).second) return;
    for (const auto& member : object->classInfo().members()) {
        // Methods have no value to record, and a property that can only be written cannot be read.
        if (member.isMethod() || !member.get) continue;
        Variant value;
        // A getter that refuses with a ComError leaves its property out of the snapshot and the
        // walk goes on. Other kinds of exception are passed up to the caller.
        try {
            value = member.get(*object);
        } catch (const ComError&) {
            continue;
        }
        if (value.isObject()) {
            const ObjectRef child = value.toObject();
            // An object property that is empty leaves no trace in the map, so an object that is
            // missing on one side shows as settings that are missing there.
            if (!child) continue;
            const std::string path = prefix + member.name;
            // A collection is recognised by having both members, whatever its class is. Its items
            // are numbered from 1 and get paths such as "DrawingFrame.Attributes(1).XPos", which
            // makes the order of the items part of the comparison.
            if (child->hasMember("Count") && child->hasMember("Item")) {
                const int32_t count = child->invoke("Count").toLong();
                for (int32_t n = 1; n <= count; ++n)
                    collect(child->invoke("Item", {Variant(n)}).toObject(), path + "(" + std::to_string(n) + ").", out,
                            seen, depth + 1);
            }
            // Also reached for a collection, after its items, so that properties of the collection
            // itself are recorded under the path without a number.
            collect(child, path + ".", out, seen, depth + 1);
            continue;
        }
        // A read-only value is not a setting and could not be restored by an import, so it is left
        // out. Values are kept as text, which lets settings of all types share one map and one
        // comparison.
        if (member.set) out[prefix + member.name] = value.toString();
    }
}

}  // namespace

// Takes a snapshot of the style that can be kept and compared after the style itself has changed.
// Each call starts with an empty set of visited objects, so two snapshots of an unchanged style
// list the same paths.
std::map<std::string, std::string> settingValues(const std::shared_ptr<Style>& style) {
    std::map<std::string, std::string> values;
    std::set<const Dispatch*> seen;
    collect(style, "", values, seen, 0);
    return values;
}

// Gives the ids that changed, vanished or appeared. With A=1, B=2, C=3 before and A=1, B=5, D=4
// after, the result is B, C, D: first the ids of the earlier map in sorted order, then the new
// ones. An empty result means that the maps are equal.
std::vector<std::string> differingSettings(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::vector<std::string> ids;
    for (const auto& [id, value] : before) {
        const auto other = after.find(id);
        // A missing id is tested first, as the iterator must not be read in that case. The values
        // are compared as exact text, case included.
        if (other == after.end() || other->second != value) ids.push_back(id);
    }
    // Ids found on both sides were settled by the first loop, so this one adds just those that are
    // new and no id is listed twice.
    for (const auto& [id, value] : after)
        if (!before.count(id)) ids.push_back(id);
    return ids;
}

// A star stands for any run of characters, including none and including dots, so it can span
// several levels of a path. Upper and lower case are different. "Drawing.*LS" matches
// "Drawing.Welds.FabWeldEnclosureLS": the text before the star fits at the start, and some later
// position leaves exactly "LS".
bool matchesPattern(const std::string& pattern, const std::string& attributeId) {
    const size_t star = pattern.find('*');
    // This is also where the recursion ends: the part after the last star has to equal all that is
    // left of the id and not just its beginning.
    if (star == std::string::npos) return pattern == attributeId;
    const std::string head = pattern.substr(0, star);
    // An id shorter than the head is unequal here as well, so past this line the head's length
    // lies within the id.
    if (attributeId.compare(0, head.size(), head) != 0) return false;
    const std::string rest = pattern.substr(star + 1);
    // Tries each possible length for the star by matching the rest of the pattern from every later
    // position. The end of the id is included, so a pattern ending in a star also matches when
    // nothing follows: the empty rest equals the empty remainder.
    for (size_t from = head.size(); from <= attributeId.size(); ++from)
        if (matchesPattern(rest, attributeId.substr(from))) return true;
    return false;
}

bool listedAsNotCarried(std::span<const NotCarried> list, const std::string& attributeId) {
    // One matching pattern is enough, and an empty list matches nothing.
    return std::any_of(list.begin(), list.end(),
                       [&](const NotCarried& n) { return matchesPattern(n.pattern, attributeId); });
}

}  // namespace kestrium::test
