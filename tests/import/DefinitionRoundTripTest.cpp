// The round trip through the definition files: a style whose every definition-file section is
// filled is exported; its file list (with the drawing, material-list and welding definitions, the
// option switches and the report files) is imported into a fresh style through the shipped
// keyword map; every setting the definition files carry comes back equal, and the fresh style
// exports the same three files, byte for byte. Each list layout is taken in turn: the material
// list variable and user-defined with one, two and three sections (with a spool table and with a
// remarks box), the cut list fixed and user-defined in each table layout, the weld list fixed,
// variable and user-defined.
//
// The settings the option switches carry are compared by the option-switch round trip, not here.
// What the definition files do not carry is listed below with the reason. Values the files write in
// another form are filled here in the form they come back in: no blank heading or title line
// first, no leading blanks in a heading, a sketch format other than CEL (written as DGN).
#include "import/clsImport.h"

#include "kestrium/settings/ObjectWalker.h"
#include "import/DefinitionDerivation.h"
#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/FileSystem.h"
#include "repository/StyleFixture.h"
#include "support/RoundTripStyle.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

using test::NotCarried;

// Not carried whatever the layouts.
constexpr NotCarried kNotCarried[] = {
    {"MaterialList.FixedLayout.*", "the fixed material list is told by the option switches alone"},
    {"WeldList.FixedLayout.*", "the fixed weld list is told by the option switches alone"},
    {"MaterialList.CutList.FixedLayout.*", "the fixed cut list is told by the option switches alone"},
    {"Drawing.Welds.ShowWelds", "kept in the style file only"},
    {"Drawing.Welds.ShowWeldNumbers", "kept in the style file only"},
    {"Supplementary.ReportFiles(*",
     "the report files come back through the settings that own them (compared there), in the file list's order and "
     "with the message file that the file list always names"},
    {"MaterialList.SummaryFile.IncludeBolts", "told by the option switches"},
    {"Drawing.Definitions(*).Category",
     "a definition for every category is written without a category word and reads back with none, which is "
     "written the same way"},
    {"MaterialList.VariableLayout(*).MaxChars", "a variable list's column is written with its start and justification"},
    {"DrawingFrame.SymbolTable.HorizontalSpacing", "written only for a table of several columns"},
    {"DrawingFrame.SymbolTable.MaxColumns", "written only for a table of several columns"},
    {"*TextColumn*MaxChars", "a report column is written with its start and justification only"},
    {"Supplementary.DwgInfoFile(*).MaxChars", "a report column is written with its start and justification only"},
    {"Supplementary.SpoolInformation(*).MaxChars", "a report column is written with its start and justification only"},
    {"Supplementary.SiteWeldFile(*).MaxChars", "a report column is written with its start and justification only"},
    {"Supplementary.Traceability(*).MaxChars", "a report column is written with its start and justification only"},
    {"MaterialList.SummaryFile(*).MaxChars", "a report column is written with its start and justification only"},
    {"MaterialList.CutList.SummaryFile(*).MaxChars", "a report column is written with its start and justification only"},
    {"WeldList.SummaryFile(*).MaxChars", "a report column is written with its start and justification only"},
    {"MaterialList.CutList.UserDefined(*).MaxChars", "a cut-list column is written with its position only"},
    {"MaterialList.UserDefined.DefaultDescriptionWidth",
     "written as the description column's width, which that column then holds as its own"},
    {"MaterialList.CutList.StandardBendLengths*", "bend lengths come from the project's data, not from the style"},
    {"Supplementary.AdditionalData.*", "free definition text, written as it stands and not read back into the setting"},
};

// How one round trip lays out its lists.
struct Layouts {
    // Becomes the last part of the test's name through the generator at the end of the file, so it
    // must be unique among the rows and made of letters and digits only, as GoogleTest requires
    // for a parameter name.
    const char* name;
    const char* materialList;  // "Variable" or "UserDefined"
    // Read only when materialList is "UserDefined"; the rows with a variable list hold 1 here
    // merely to fill the field. The number is written to ActiveSection and also decides which two
    // arrangements notCarriedFor() leaves out.
    int sections;              // the user-defined list's section arrangement (1, 2, 3)
    // Also decides the remarks: fillMaterialList() sets ShowRemarks to the opposite of this flag,
    // so a user-defined list is taken either with its spool table or with its remarks box.
    bool spoolTable;           // the user-defined list's spool table (written with STYLE4 sections)
    // Apart from "Fixed", the text is itself the value given to the Layout setting.
    // notCarriedFor() and fillCutList() also search it for the words HORIZONTAL and MULTIPLE, so a
    // new layout's spelling decides which settings are expected back.
    const char* cutList;       // "Fixed", or the user-defined table's layout
    const char* weldList;      // "Fixed", "Variable" or "UserDefined"
};

// The three lists are filled independently, so one row tests a material list, a cut list and a
// weld list together. The six rows are not every combination: each cut-list layout appears once
// and each kind of weld list twice. A new kind of list needs a row here, a branch in the matching
// fill method, and an entry in notCarriedFor() for what it leaves unwritten.
constexpr Layouts kLayouts[] = {
    {"VariableLists", "Variable", 1, false, "Fixed", "Variable"},
    {"OneSectionVerticalCutListUserWelds", "UserDefined", 1, false, "VERTICAL", "UserDefined"},
    {"TwoSectionsSpoolTableAcrossDownCutListFixedWelds", "UserDefined", 2, true, "VERTICAL MULTIPLE ACROSS/DOWN", "Fixed"},
    {"ThreeSectionsHorizontalCutListVariableWelds", "UserDefined", 3, false, "HORIZONTAL", "Variable"},
    {"OneSectionMultipleCutLists", "UserDefined", 1, true, "VERTICAL MULTIPLE", "UserDefined"},
    {"HorizontalMultipleCutList", "Variable", 1, false, "HORIZONTAL MULTIPLE", "Fixed"},
};

// What a layout leaves out of the files, besides kNotCarried.
std::vector<NotCarried> notCarriedFor(const Layouts& layouts) {
    // Builds the exclusions from the same row that fill() uses, so the two must be changed
    // together: an entry missing here shows up as a failed comparison, and one too many hides a
    // lost setting. For the row with two sections, a spool table, an ACROSS/DOWN cut list and
    // fixed welds it returns six patterns: the variable material list, OneSection, ThreeSection,
    // RemarksBox, and the variable and user-defined weld lists.
    std::vector<NotCarried> out;
    // Copied into a std::string so that the comparisons below look at the text; comparing the
    // const char* members with literals would compare addresses.
    const std::string ml = layouts.materialList;
    if (ml != "Variable") out.push_back({"MaterialList.VariableLayout*", "not the active material list"});
    if (ml != "UserDefined") {
        out.push_back({"MaterialList.UserDefined*", "not the active material list"});
    } else {
        // Three separate tests instead of a choice, because two of them hold for any valid number:
        // with sections = 2 the patterns for OneSection and ThreeSection are added and TwoSection
        // stays under comparison.
        if (layouts.sections != 1) out.push_back({"MaterialList.UserDefined.OneSection.*", "not the active arrangement"});
        if (layouts.sections != 2) out.push_back({"MaterialList.UserDefined.TwoSection.*", "not the active arrangement"});
        if (layouts.sections != 3) out.push_back({"MaterialList.UserDefined.ThreeSection.*", "not the active arrangement"});
        // Exactly one of this pair is added. It mirrors ShowRemarks being set to !spoolTable, so
        // whichever of the two tables is switched on is compared and the other is left out.
        if (!layouts.spoolTable) out.push_back({"MaterialList.UserDefined.SpoolTable.*", "written only when enabled"});
        if (layouts.spoolTable) out.push_back({"MaterialList.UserDefined.RemarksBox.*", "written only when shown"});
    }
    const std::string cl = layouts.cutList;
    if (cl == "Fixed") out.push_back({"MaterialList.CutList.UserDefined*", "not the active cut list"});
    // Substring tests, since one layout text can hold both words: "HORIZONTAL MULTIPLE" sets both
    // flags, "VERTICAL MULTIPLE ACROSS/DOWN" only the second, and "Fixed" neither, which also
    // keeps the horizontal rule further down from applying to a fixed list.
    const bool horizontal = cl.find("HORIZONTAL") != std::string::npos;
    const bool multiple = cl.find("MULTIPLE") != std::string::npos;
    if (cl != "Fixed" && !multiple) {
        out.push_back({"MaterialList.CutList.UserDefined.MaxColumns", "written only for a table of several columns"});
        // A single table grows in one direction, and the spacing and direction across it are what
        // drop out. For "HORIZONTAL" those are VerticalSpacing and VerticalDirection, for
        // "VERTICAL" the two horizontal ones; the remaining pair is still compared.
        out.push_back({horizontal ? "MaterialList.CutList.UserDefined.VerticalSpacing"
                                  : "MaterialList.CutList.UserDefined.HorizontalSpacing",
                       "written only for a table of several columns"});
        out.push_back({horizontal ? "MaterialList.CutList.UserDefined.VerticalDirection"
                                  : "MaterialList.CutList.UserDefined.HorizontalDirection",
                       "written only for a table of several columns"});
    }
    // Outside the block above on purpose: the offsets are left out for "HORIZONTAL" and
    // "HORIZONTAL MULTIPLE" alike, whereas spacing and direction depend on the table being a
    // single one.
    if (horizontal)
        out.push_back({"MaterialList.CutList.UserDefined(*).Offset",
                       "a horizontal table writes its columns' distance down from the start, which reads back as "
                       "a distance across"});
    const std::string wl = layouts.weldList;
    // With "Fixed" both this test and the next one hold, so neither of the other weld lists is
    // compared.
    if (wl != "Variable") out.push_back({"WeldList.VariableLayout*", "not the active weld list"});
    if (wl != "UserDefined") out.push_back({"WeldList.UserDefined*", "not the active weld list"});
    return out;
}

// Filled settings left at a fresh style's value on purpose: most show the form the file gives a
// refused option or the other direction (the value that differs is filled beside it).
constexpr const char* kLeftAtDefault[] = {
    "Supplementary.BendingSimulator.AllowAdditionalMaterialAtEnds", "Supplementary.BendingSimulator.AllowBenderChange",
    "Supplementary.BendingSimulator.IncludeBendSpringback",        "Supplementary.BendingSimulator.UseBenderPriority",
    "Supplementary.BendingSimulator.RejectInvalidManufacturer",    "MaterialList.UserDefined.CategoryUnderline",
    "MaterialList.UserDefined.TwoSection.Section2Down",             "MaterialList.UserDefined.ThreeSection.ListDown",
    "MaterialList.UserDefined.ShowRemarks",                         "MaterialList.CutList.UserDefined.AllowOverflowDrawings",
    // Appending is the material summary's default; the file list carries it.
    "MaterialList.SummaryFile.Append",
};

// The settings whose every value the definition files are meant to carry: none may be left at a
// fresh style's value, or its coming back proves nothing.
constexpr const char* kFilledSections[] = {
    "DrawingFrame.SymbolTable.*",        "Drawing.Welds.WeldEnclosures(*",   "Supplementary.DetailSketches.*",
    "Supplementary.SpoolAttributes(*",   "Supplementary.BendingSimulator.*", "Supplementary.DwgInfoFile*",
    "Supplementary.SpoolInformation*",   "Supplementary.SiteWeldFile*",      "Supplementary.Traceability*",
    "MaterialList.UserDefined*",         "MaterialList.CutList.UserDefined*", "MaterialList.SummaryFile*",
    "MaterialList.CutList.SummaryFile*", "WeldList.UserDefined*",            "WeldList.SummaryFile*",
};

// Holds two styles that start from the same text: one is filled and exported, the other receives
// the import. GoogleTest constructs a new fixture for each row of kLayouts, so a row does not
// inherit the styles another row has changed. The helper methods write to the filled style alone;
// the fresh one changes only through the import, which is what makes its values evidence.
class DefinitionRoundTripTest : public test::StyleTestBase, public ::testing::WithParamInterface<Layouts> {
protected:
    // Writes the catalogue, the font file, the keyword map and both style files before
    // startStyles(), then takes the two styles by name and reads them. Keep new input files above
    // startStyles(), so that they are in place when the styles are started and read.
    DefinitionRoundTripTest() {
        // Adds the names that fill() uses to the shared rows. Each object a drawing definition
        // applies to has a DefinitionList row, and each attribute has a 1 in the columns of the
        // lists and files it is put in: WELD-NUMBER, for example, is marked for weld lists, weld
        // summaries, weld enclosures and the site weld file, ITEM-CODE for traceability alone. An
        // attribute added to another list in fill() needs its flag set here as well.
        install.writeCatalogue(
            test::roundTripCatalogueRows() +
            "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPELINE', 'VariableBore'), "
            "('CONTINUATION', 'Dotted'), ('GENERAL FITTINGS', 'VariableBore'), ('VALVES', 'Fitting'), "
            "('DIMENSION-LINES', 'Misc');"
            "INSERT INTO AttMapValidation (VortanAttributeName, TextID, MaterialListStyles, MaterialListSummary, "
            "CutListStyles, CutListSummary, WeldListStyles, WeldListSummary, WeldEnclosures, SiteWeldFile, "
            "TraceabilityFile, SpoolInformationFile, DwgInfoFile, SpoolAttEnclosure) VALUES "
            "('PART-NUMBER', 301, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), ('DESCRIPTION', 302, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
            "('QUANTITY', 303, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), ('LENGTH', 304, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), "
            "('CUT-PIECE', 305, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), ('WELD-NUMBER', 401, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0), "
            "('WELD-TYPE', 402, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0), ('PIPELINE-REFERENCE', 501, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0), "
            "('SPOOL-IDENTIFIER', 502, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1), ('ITEM-CODE', 503, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0);");
        // Pairs font numbers with names. The three names are the ones the fill methods choose for
        // TextFont; a further font used there needs an entry here too.
        writeBytes(install.dataFolder() + "/Fontstd.fif",
                   "VORTAN-FONT 1\r\nDESCRIPTION Simplex\r\nVORTAN-FONT 2\r\nDESCRIPTION Duplex\r\n"
                   "VORTAN-FONT 3\r\nDESCRIPTION Triplex\r\n");
        test::installShippedKeywordMap(install);
        // One text serves both styles, so a difference between them later comes from fill() or
        // from the import and not from where they started.
        const std::string style = test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")");
        writePlant(R"(<STYLE Name="Std"/><STYLE Name="Fresh"/>)");
        writeStyle("Std", style);
        writeStyle("Fresh", style);
        auto styles = startStyles();
        filled = styles->Item(Variant("Std"));
        fresh = styles->Item(Variant("Fresh"));
        filled->ReadStyle();
        fresh->ReadStyle();
    }

    // Looks the path up in the filled style, whichever method calls it. set(), add() and fileOf()
    // all go through here, so none of them can reach the fresh style by mistake.
    ObjectRef objectAt(const std::string& path) const { return ObjectWalker::objectAt(filled, path).object; }
    // Splits the dotted id into the owning object and the property: "Drawing.Format.BendRadius"
    // sets BendRadius on the object at Drawing.Format. The ids have the same form as those in the
    // lists of exclusions above, so one can be searched for in both places.
    void set(const std::string& id, const Variant& value) const {
        objectAt(ObjectWalker::ObjectPathOf(id))->setProperty(ObjectWalker::PropertyNameOf(id), value);
    }
    // Calls Add on the collection at the path with positional arguments, whose number and order
    // differ from one collection to the next. The vector is taken by value, so the constant rows
    // of a table can be passed as they are.
    void add(const std::string& path, std::vector<Variant> arguments) const { objectAt(path)->invoke("Add", arguments); }
    // A report or data file named in the file list, as the user switches it on.
    void fileOf(const std::string& owner, const std::string& path) const {
        set(owner + ".Path", Variant(path));
        set(owner + ".Enabled", Variant(true));
    }

    // Lays the general profile down first and then overwrites it with the values of this test, so
    // the tables below win where both touch a setting. The order matters further on as well: plain
    // settings, append modes, file names, collection items, and last the three lists that depend
    // on the layout. A value given to a setting in kFilledSections must differ from a fresh
    // style's, or the setting must be entered in kLeftAtDefault.
    void fill(const Layouts& layouts) {
        test::fillStyle(filled, test::FillProfile::Typical);
        std::filesystem::create_directories(filled->Path() + "/Reports");
        // A folder beside the style's own, for the input data the style refers to; the report
        // files are named under the style's Reports folder instead. Both kinds of path therefore
        // pass through the file list.
        const std::string data = std::filesystem::path(filled->Path()).parent_path() / "data";
        writeBytes(data + "/spool.att", "data\r\n");
        // The literals are typed to suit the properties: int16_t{7} and 75.0f, where a bare 7 or
        // 75.0 would put an int or a double into the Variant. Neighbouring settings get different
        // values where they can, such as the five selection factors 2 to 6 or the weld start
        // numbers 1, 10, 500 and so on, because two settings swapped on the way back would go
        // unnoticed if they were equal. The title texts hold a blank line in the middle, so that
        // losing it would show.
        const std::pair<const char*, Variant> settings[] = {
            // Drawing definition: drawing format, symbol table, sketches, bending.
            {"Drawing.Format.BendRepresentation", "ROUND"},
            {"Drawing.Format.BendRadius", 75.0f},
            {"Drawing.Format.ElbowRepresentation", "SQUARE"},
            {"Drawing.Format.SpoolIDEnclosureStyle", "FIXED"},
            {"Drawing.Format.MessageSquareEnclosure", "VARIABLE"},
            {"Drawing.Format.MessagePointedEnclosure", "FIXED"},
            {"Drawing.Format.MessageRoundEnclosure", "VARIABLE"},
            {"Drawing.Format.MessageTriangleEnclosure", "FIXED"},
            {"Drawing.Format.MessageDiamondEnclosure", "VARIABLE"},
            {"Drawing.Format.MessageCircleEnclosure", "FIXED"},
            {"Drawing.Format.CptAttributesEnclStyle", "CIRCLE"},
            {"Drawing.Format.TapBranchSuppression", "OFF"},
            {"Drawing.Format.SpoolPrefix", "SP-"},
            {"Drawing.Layers.DefaultColour", int16_t{7}},
            {"DrawingFrame.SymbolTable.Visible", true},
            {"DrawingFrame.SymbolTable.Layout", "VERTICAL"},
            {"DrawingFrame.SymbolTable.StartX", 100.0f},
            {"DrawingFrame.SymbolTable.StartY", 120.5f},
            {"DrawingFrame.SymbolTable.TextHeight", 2.5f},
            {"DrawingFrame.SymbolTable.DrawingLayer", int16_t{4}},
            {"DrawingFrame.SymbolTable.TextWeight", int16_t{2}},
            {"DrawingFrame.SymbolTable.TextFont", "Triplex"},
            {"DrawingFrame.SymbolTable.TextWidthFactor", int16_t{20}},
            {"DrawingFrame.SymbolTable.TextOffsetX", 5.0f},
            {"DrawingFrame.SymbolTable.TextOffsetY", 4.0f},
            {"DrawingFrame.SymbolTable.PipeLength", 6.0f},
            {"DrawingFrame.SymbolTable.SymbolScale", 50.0f},
            {"DrawingFrame.SymbolTable.SymbolSelect", "ALL"},
            {"DrawingFrame.SymbolTable.VerticalSpacing", 25.0f},
            {"DrawingFrame.SymbolTable.MaxRows", int16_t{9}},
            {"DrawingFrame.SymbolTable.SymbolList", "FLBL Blind flange\r\nGASK Gasket of the spool"},
            {"Supplementary.DetailSketches.FileFormat", "DGN"},
            {"Supplementary.DetailSketches.NoteFormat", "DWG"},
            {"Supplementary.DetailSketches.SketchHeight", 100.0f},
            {"Supplementary.DetailSketches.SketchWidth", 60.0f},
            {"Supplementary.DetailSketches.LabelX", 5.0f},
            {"Supplementary.DetailSketches.LabelY", 6.5f},
            {"Supplementary.DetailSketches.LabelType", "SQUARE"},
            {"Supplementary.DetailSketches.TextHeight", 2.5f},
            {"Supplementary.DetailSketches.TextWeight", int16_t{2}},
            {"Supplementary.DetailSketches.TextFont", "Duplex"},
            {"Supplementary.DetailSketches.LabelLayer", int16_t{7}},
            {"Supplementary.DetailSketches.Colour", int16_t{3}},
            {"Supplementary.DetailSketches.SketchPosition", "LOCAL"},
            {"Supplementary.DetailSketches.NotePosition", "OVERFLOW"},
            {"Supplementary.DetailSketches.NoteHeight", 50.0f},
            {"Supplementary.DetailSketches.NoteWidth", 30.0f},
            {"Supplementary.SpoolAttributes.ReferenceIDLocation", "SPOOL-REF"},
            {"Supplementary.BendingSimulator.Enabled", true},
            {"Supplementary.BendingSimulator.AllowAdditionalAdjacentMaterial", true},
            {"Supplementary.BendingSimulator.AllowAdditionalMaterialAtEnds", false},
            {"Supplementary.BendingSimulator.AllowMachineChange", true},
            {"Supplementary.BendingSimulator.AllowBenderChange", false},
            {"Supplementary.BendingSimulator.AllowHandChange", true},
            {"Supplementary.BendingSimulator.AdjacentMaterialSelectionFactor", int16_t{2}},
            {"Supplementary.BendingSimulator.MaterialAtEndsSelectionFactor", int16_t{3}},
            {"Supplementary.BendingSimulator.MachineSelectionFactor", int16_t{4}},
            {"Supplementary.BendingSimulator.BenderSelectionFactor", int16_t{5}},
            {"Supplementary.BendingSimulator.HandSelectionFactor", int16_t{6}},
            {"Supplementary.BendingSimulator.IncludeBendStretching", true},
            {"Supplementary.BendingSimulator.IncludeBendSpringback", false},
            {"Supplementary.BendingSimulator.IncludeWeldShrinkage", true},
            {"Supplementary.BendingSimulator.NominatedMachine", "M2"},
            {"Supplementary.BendingSimulator.NominatedBender", "B1"},
            {"Supplementary.BendingSimulator.UseMachinePriority", true},
            {"Supplementary.BendingSimulator.UseBenderPriority", false},
            {"Supplementary.BendingSimulator.MachineOverBenderPriority", true},
            {"Supplementary.BendingSimulator.CutAndWeldCutPiece", true},
            {"Supplementary.BendingSimulator.RejectInvalidManufacturer", false},
            {"Supplementary.BendingSimulator.DoClashChecking", true},
            {"Supplementary.BendingSimulator.TemplateLength", int16_t{300}},
            {"Supplementary.BendingSimulator.BendingProgramTotal", int16_t{4}},
            {"Supplementary.DwgInfoFile.HeaderLines", "DRAWING   SHEET"},
            {"Supplementary.SpoolInformation.HeaderLines", "SPOOL\r\n-----"},
            {"Supplementary.SpoolInformation.FileFormat", "DELIMITED"},
            {"Supplementary.SpoolInformation.Delimiter", ";"},
            {"Supplementary.SiteWeldFile.HeaderLines", "WELD  TYPE"},
            {"Supplementary.SiteWeldFile.FileFormat", "DELIMITED"},
            {"Supplementary.SiteWeldFile.Delimiter", ","},
            {"Supplementary.Traceability.UniquePartNumber", "SERIAL"},
            {"Supplementary.Traceability.IdentifierSuffix", "A"},
            {"Supplementary.Traceability.PlotUniquePtNoTable", true},
            {"Supplementary.Traceability.ContinuousDown", true},
            {"Supplementary.Traceability.StartX", 10.0f},
            {"Supplementary.Traceability.StartY", 20.5f},
            {"Supplementary.Traceability.VerticalSpacing", 4.0f},
            {"Supplementary.Traceability.TextHeight", 2.5f},
            {"Supplementary.Traceability.MaxEntries", int16_t{30}},
            {"Supplementary.Traceability.TableOverflow", true},
            {"Supplementary.Traceability.DrawingLayer", int16_t{7}},
            // Welding definition: prefixes, numbers and the weld summary.
            {"Drawing.Welds.GeneralPrefix", "W"},
            {"Drawing.Welds.FabPrefix", "F"},
            {"Drawing.Welds.ErectPrefix", "E"},
            {"Drawing.Welds.OffShorePrefix", "O"},
            {"Drawing.Welds.FabSupportPrefix", "FS"},
            {"Drawing.Welds.ErectSupportPrefix", "ES"},
            {"Drawing.Welds.OffShoreSupportPrefix", "OS"},
            {"Drawing.Welds.GeneralWeldStartNo", int16_t{1}},
            {"Drawing.Welds.FabWeldStartNo", int16_t{10}},
            {"Drawing.Welds.ErectWeldStartNo", int16_t{500}},
            {"Drawing.Welds.OffShoreWeldStartNo", int16_t{700}},
            {"Drawing.Welds.FabSupportWeldStartNo", int16_t{900}},
            {"Drawing.Welds.ErectSupportWeldStartNo", int16_t{950}},
            {"Drawing.Welds.OffShoreSupportWeldStartNo", int16_t{980}},
            {"Drawing.Welds.WeldTypeIdentifiers", "F E O"},
            {"WeldList.SummaryFile.ShowTitles", true},
            {"WeldList.SummaryFile.TitleText", "WELD SUMMARY\r\n\r\nUNIT 100"},
            {"WeldList.SummaryFile.ShowHeaders", true},
            {"WeldList.SummaryFile.HeaderLines", "NO.   TYPE"},
            {"WeldList.SummaryFile.FileFormat", "DELIMITED"},
            {"WeldList.SummaryFile.Delimiter", ";"},
            // Material list definition: the summary and cut pipe report files.
            {"MaterialList.SummaryFile.UserDefined", true},
            {"MaterialList.SummaryFile.MaterialHeadings", "GROUPED"},
            {"MaterialList.SummaryFile.ShowTitles", true},
            {"MaterialList.SummaryFile.TitleText", "PIPING MATERIAL\r\n\r\nUNIT 100"},
            {"MaterialList.SummaryFile.ShowHeaders", true},
            {"MaterialList.SummaryFile.HeaderLines", "PART   QTY"},
            {"MaterialList.SummaryFile.IndividualEntries", true},
            {"MaterialList.SummaryFile.FileFormat", "DELIMITED"},
            {"MaterialList.SummaryFile.Delimiter", "|"},
            {"MaterialList.CutList.SummaryFile.UserDefined", true},
            {"MaterialList.CutList.SummaryFile.ShowTitles", true},
            {"MaterialList.CutList.SummaryFile.TitleText", "CUT PIPE\r\n\r\nREPORT"},
            {"MaterialList.CutList.SummaryFile.ShowHeaders", true},
            {"MaterialList.CutList.SummaryFile.HeaderLines", "PIECE  LENGTH"},
            {"MaterialList.CutList.SummaryFile.FileFormat", "DELIMITED"},
            {"MaterialList.CutList.SummaryFile.Delimiter", ","},
        };
        // Applied from top to bottom, so a row whose setter relies on another setting has to stay
        // below it.
        for (const auto& [id, value] : settings) set(id, value);
        // Chosen before the files are named: the append mode picks the file's entry.
        set("MaterialList.SummaryFile.Append", true);
        set("MaterialList.CutList.SummaryFile.Append", true);
        set("WeldList.SummaryFile.Append", true);
        // The one file given by its full path, since it is data that already exists; the seven
        // after it are reports named relative to the style through $STYLE$. fileOf() sets the path
        // before it switches the file on, so no file is enabled while its name is still missing.
        fileOf("Supplementary.SpoolAttributes", data + "/spool.att");
        fileOf("Supplementary.DwgInfoFile", "$STYLE$\\Reports\\Drawings.txt");
        fileOf("Supplementary.SpoolInformation", "$STYLE$\\Reports\\Spools.txt");
        fileOf("Supplementary.SiteWeldFile", "$STYLE$\\Reports\\SiteWelds.txt");
        fileOf("Supplementary.Traceability", "$STYLE$\\Reports\\Trace.txt");
        fileOf("MaterialList.SummaryFile", "$STYLE$\\Reports\\Material.txt");
        fileOf("MaterialList.CutList.SummaryFile", "$STYLE$\\Reports\\CutPipe.txt");
        fileOf("WeldList.SummaryFile", "$STYLE$\\Reports\\Welds.txt");
        // Made before the setting names it, so that the path points at a real folder.
        std::filesystem::create_directories(data + "/sketches");
        set("Supplementary.DetailSketches.Path", data + "/sketches/");

        add("Drawing.Layers", {Variant(int16_t{1}), Variant("Pipe"), Variant(int16_t{7})});
        // A layer name with blanks next to the one-word name above: the name must come back whole
        // and not be split into several values at its blanks.
        add("Drawing.Layers", {Variant(int16_t{2}), Variant("Fittings and valves"), Variant(int16_t{0})});
        // The last value is the category. The first two rows are both for PIPELINE and differ in
        // it ("All" and "FABRICATION"), so the definitions must not be merged by name. Category is
        // excluded from the comparison of settings for every definition, so a lost FABRICATION or
        // ERECTION shows only when the exported files are compared byte by byte. The fifth and
        // sixth values are never both filled in one row, which lets a mix-up of the two be seen.
        const std::vector<Variant> definitions[] = {
            {int16_t{100}, int16_t{1}, 0.35f, int16_t{2}, 50.0f, 0.0f, "PIPELINE", int16_t{7}, "All"},
            {int16_t{100}, int16_t{1}, 0.7f, int16_t{3}, 0.0f, 65.0f, "PIPELINE", int16_t{0}, "FABRICATION"},
            {int16_t{100}, int16_t{1}, 0.25f, int16_t{1}, 0.0f, 0.0f, "CONTINUATION", int16_t{3}, "All"},
            {int16_t{100}, int16_t{2}, 0.35f, int16_t{2}, 0.0f, 0.0f, "GENERAL FITTINGS", int16_t{0}, "All"},
            {int16_t{75}, int16_t{2}, 0.35f, int16_t{2}, 0.0f, 0.0f, "VALVES", int16_t{5}, "ERECTION"},
            {int16_t{100}, int16_t{3}, 0.18f, int16_t{1}, 0.0f, 0.0f, "DIMENSION-LINES", int16_t{3}, "All"}};
        // The rows are added in table order, which is also the order of the items that are
        // compared by index afterwards.
        for (const auto& definition : definitions) add("Drawing.Definitions", definition);
        // Two enclosures for the same attribute, differing in shape, position, both numbers,
        // category and the final flag. Both must survive as separate items, so the attribute name
        // alone cannot identify one.
        add("Drawing.Welds.WeldEnclosures", {Variant("WELD-NUMBER"), Variant("Square"), Variant(""), Variant(int16_t{2}),
                                             Variant(int16_t{5}), Variant("Fabrication"), Variant(false)});
        add("Drawing.Welds.WeldEnclosures", {Variant("WELD-NUMBER"), Variant("SpecialCircle"), Variant("BottomLeft"),
                                             Variant(int16_t{0}), Variant(int16_t{6}), Variant("All"), Variant(true)});
        add("Supplementary.SpoolAttributes", {Variant("SPOOL-IDENTIFIER"), Variant("DIAMOND")});
        // Four arguments here and for the site weld file, with an extra number before the
        // justification; the other report files take the attribute, its start and the
        // justification. Passing the wrong form would move the justification into another
        // argument.
        add("Supplementary.DwgInfoFile", {Variant("PIPELINE-REFERENCE"), Variant(int16_t{1}), Variant(int16_t{0}), Variant("Left")});
        add("Supplementary.SpoolInformation", {Variant("SPOOL-IDENTIFIER"), Variant(int16_t{3}), Variant("Right")});
        add("Supplementary.SiteWeldFile", {Variant("WELD-NUMBER"), Variant(int16_t{1}), Variant(int16_t{0}), Variant("Left")});
        // The second column starts at 12, clear of the first at 1, and is justified the other way,
        // so that the order of the columns and each one's own start and justification can be told
        // apart.
        add("Supplementary.SiteWeldFile", {Variant("WELD-TYPE"), Variant(int16_t{12}), Variant(int16_t{0}), Variant("Right")});
        add("Supplementary.Traceability", {Variant("ITEM-CODE"), Variant(int16_t{2}), Variant("Left")});
        add("MaterialList.SummaryFile", {Variant("PART-NUMBER"), Variant(int16_t{1}), Variant("Right")});
        add("MaterialList.CutList.SummaryFile", {Variant("CUT-PIECE"), Variant(int16_t{1}), Variant("Left")});
        add("MaterialList.CutList.SummaryFile", {Variant("LENGTH"), Variant(int16_t{9}), Variant("Right")});
        add("WeldList.SummaryFile", {Variant("WELD-NUMBER"), Variant(int16_t{1}), Variant("Left")});
        add("MaterialList.Transfers", {Variant(int16_t{110}), Variant("BOLTS")});

        // Last, because these methods choose the active lists and fill the layouts that
        // notCarriedFor() expects for the same row.
        fillMaterialList(layouts);
        fillCutList(layouts.cutList);
        fillWeldList(layouts.weldList);
    }

    // Makes the material list visible, selects it, and fills either the variable layout or the
    // user-defined one. The layout that is not selected keeps what the general profile gave it and
    // is excluded from the comparison.
    void fillMaterialList(const Layouts& layouts) {
        set("MaterialList.Visible", true);
        set("MaterialList.ActiveList", layouts.materialList);
        // Wrapped in a std::string to compare the text and not the pointers.
        if (std::string(layouts.materialList) == "Variable") {
            set("MaterialList.VariableLayout.HeaderLines", "PT\\\\DESCRIPTION\\QTY");
            // Attribute, start, width and justification. The columns do not overlap: one takes 1
            // to 4, the next begins at 6. The width is not compared afterwards, since it is not
            // written for this list.
            add("MaterialList.VariableLayout", {Variant("PART-NUMBER"), Variant(int16_t{1}), Variant(int16_t{4}), Variant("Right")});
            add("MaterialList.VariableLayout", {Variant("DESCRIPTION"), Variant(int16_t{6}), Variant(int16_t{40}), Variant("Left")});
            // Leaves before the user-defined settings, matching the MaterialList.UserDefined*
            // pattern that notCarriedFor() adds for this case.
            return;
        }
        // Property names without their common prefix, which the loop below puts in front.
        // CategoryUnderline is false on purpose, and ShowRemarks becomes false in rows with a
        // spool table; both are therefore entered in kLeftAtDefault, or the check for unfilled
        // settings would fail.
        const std::pair<const char*, Variant> controls[] = {
            {"ActiveSection", int16_t(layouts.sections)},
            {"StartX", 300.0f},
            {"StartY", 250.5f},
            {"VerticalSpacing", 5.0f},
            {"TextHeight", 3.0f},
            {"TextWeight", int16_t{2}},
            {"TextFont", "Duplex"},
            {"TextWidthFactor", int16_t{80}},
            {"DrawingLayer", int16_t{6}},
            {"DrawingColour", int16_t{4}},
            {"ShowGroupHeadings", true},
            {"GroupHeadingX", 5.5f},
            {"GroupUnderline", true},
            {"ShowCategoryHeadings", true},
            {"CategoryHeadingX", 8.0f},
            {"CategoryUnderline", false},
            {"ShowAccumulatedPipeData", true},
            {"AccumulatedPipePosition", int16_t{2}},
            {"AccumulatedPipeQuantity", int16_t{40}},
            {"AccumulatedPipeDesc", int16_t{12}},
            {"ShowRemarks", !layouts.spoolTable},
        };
        for (const auto& [name, value] : controls) set(std::string("MaterialList.UserDefined.") + name, value);
        // Fills all three section arrangements and both tables whichever of them is active, so the
        // table needs no branches; notCarriedFor() drops the inactive ones. The content, entry
        // counts and offsets differ between the sections, so that values landing in the wrong
        // section are seen. The two negative offsets of the spool table check that a sign is kept.
        const std::pair<const char*, Variant> sections[] = {
            {"OneSection.Content", "FABRICATION"},
            {"OneSection.ListDown", true},
            {"OneSection.MaxEntries", int16_t{25}},
            {"TwoSection.Section1Content", "FABRICATION"},
            {"TwoSection.Section1Down", true},
            {"TwoSection.Section1MaxEntries", int16_t{20}},
            {"TwoSection.Section2Content", "ERECTION"},
            {"TwoSection.Section2Down", false},
            {"TwoSection.Section2MaxEntries", int16_t{8}},
            {"TwoSection.Section2YOffset", 120.5f},
            {"ThreeSection.ListDown", false},
            {"ThreeSection.Section1Content", "FABRICATION"},
            {"ThreeSection.Section1MaxEntries", int16_t{15}},
            {"ThreeSection.Section2Content", "ERECTION"},
            {"ThreeSection.Section2MaxEntries", int16_t{6}},
            {"ThreeSection.Section2YOffset", 90.0f},
            {"ThreeSection.Section3Content", "OFFSHORE"},
            {"ThreeSection.Section3MaxEntries", int16_t{4}},
            {"ThreeSection.Section3YOffset", 140.0f},
            {"RemarksBox.StartX", 20.0f},
            {"RemarksBox.StartY", 40.0f},
            {"RemarksBox.VerticalSpacing", 4.0f},
            {"RemarksBox.MaxCharacters", int16_t{60}},
            {"RemarksBox.TextHeight", 2.5f},
            {"RemarksBox.MaxEntries", int16_t{5}},
            {"RemarksBox.DrawingLayer", int16_t{3}},
            {"RemarksBox.TextWeight", int16_t{1}},
            {"SpoolTable.Enabled", layouts.spoolTable},
            {"SpoolTable.HeaderOffsetX", 12.0f},
            {"SpoolTable.HeaderOffsetY", -30.5f},
            {"SpoolTable.ColumnOffset", 15.0f},
            {"SpoolTable.NoColumns", int16_t{4}},
            {"SpoolTable.TableOverflow", true},
            {"SpoolTable.TextHeight", 2.0f},
            {"SpoolTable.TextWeight", int16_t{2}},
            {"SpoolTable.DrawingLayer", int16_t{5}},
            {"SpoolTable.DataOffsetX", 12.0f},
            {"SpoolTable.DataOffsetY", -60.0f},
            {"SpoolTable.OutputLinesTube", int16_t{2}},
            {"SpoolTable.TextHeightMultiple", 1.5f},
        };
        for (const auto& [name, value] : sections) set(std::string("MaterialList.UserDefined.") + name, value);
        // Attribute, position and width. The three columns cover 0 to 6, 10 to 40 and 45 to 50, so
        // they follow one another without overlapping.
        add("MaterialList.UserDefined", {Variant("PART-NUMBER"), Variant(int16_t{0}), Variant(int16_t{6})});
        add("MaterialList.UserDefined", {Variant("DESCRIPTION"), Variant(int16_t{10}), Variant(int16_t{30})});
        add("MaterialList.UserDefined", {Variant("QUANTITY"), Variant(int16_t{45}), Variant(int16_t{5})});
    }

    // Selects the fixed cut list, or fills the user-defined table with the layout text passed in.
    void fillCutList(const std::string& layout) {
        // A fixed list needs no more than being selected: its own settings are excluded in
        // kNotCarried and the user-defined ones in notCarriedFor().
        if (layout == "Fixed") {
            set("MaterialList.CutList.ActiveList", "Fixed");
            return;
        }
        set("MaterialList.CutList.Visible", true);
        set("MaterialList.CutList.ActiveList", "UserDefined");
        // AllowOverflowDrawings follows the layout: true for a text with MULTIPLE, otherwise false
        // like a fresh style's, which is why it is in kLeftAtDefault. The spacings, directions and
        // MaxColumns are set even for a single table, where some are not written; the exclusions
        // cover those and the rest must come back.
        const std::pair<const char*, Variant> settings[] = {
            {"Layout", layout},
            {"StartX", 200.0f},
            {"StartY", 150.0f},
            {"TextHeight", 2.5f},
            {"DrawingLayer", int16_t{4}},
            {"TextWeight", int16_t{2}},
            {"TextFont", "Simplex"},
            {"TextWidthFactor", int16_t{90}},
            {"AllowOverflowDrawings", layout.find("MULTIPLE") != std::string::npos},
            {"ShowEnclosure", true},
            {"VerticalDirection", "UP"},
            {"HorizontalDirection", "RIGHT"},
            {"VerticalSpacing", 4.5f},
            {"HorizontalSpacing", 30.0f},
            {"MaxColumns", int16_t{3}},
            {"MaxRows", int16_t{12}},
        };
        for (const auto& [name, value] : settings) set(std::string("MaterialList.CutList.UserDefined.") + name, value);
        // The last number stays 0 because the file holds only a cut-list column's position. The
        // positions 0 and 8 are compared for vertical tables and left out for horizontal ones.
        add("MaterialList.CutList.UserDefined", {Variant("CUT-PIECE"), Variant(int16_t{0}), Variant(int16_t{0})});
        add("MaterialList.CutList.UserDefined", {Variant("LENGTH"), Variant(int16_t{8}), Variant(int16_t{0})});
    }

    // Makes the weld list visible and selects it for every layout, the fixed one included, and
    // then fills the columns of the layout that has any.
    void fillWeldList(const std::string& layout) {
        set("WeldList.Visible", true);
        set("WeldList.ActiveList", layout);
        if (layout == "Variable") {
            set("WeldList.VariableLayout.HeaderLines", "Welds of the unit\\\\NUMBER  TYPE");
            // Start and width are separate numbers: this column covers 1 to 6 and the next starts
            // at 8, with the opposite justification.
            add("WeldList.VariableLayout", {Variant("WELD-NUMBER"), Variant(int16_t{1}), Variant(int16_t{6}), Variant("Left")});
            add("WeldList.VariableLayout", {Variant("WELD-TYPE"), Variant(int16_t{8}), Variant(int16_t{10}), Variant("Right")});
        }
        // Reached by the fixed and the variable layout as well, the latter after its columns were
        // added; both end here so that the table below is filled only when it is the active one.
        if (layout != "UserDefined") return;
        // Sizes such as 304.8f, 6.35f and 2.54f have no exact binary form, unlike the halves and
        // whole numbers used for most sizes above, so they show whether a decimal is written and
        // read back as the same float.
        const std::pair<const char*, Variant> settings[] = {
            {"ListDown", true},        {"StartX", 304.8f},         {"StartY", 266.7f},
            {"VerticalSpacing", 6.35f}, {"TextHeight", 2.54f},      {"MaxEntries", int16_t{40}},
            {"TextWeight", int16_t{2}}, {"TextFont", "Triplex"},    {"TextWidthFactor", int16_t{80}},
            {"DrawingLayer", int16_t{3}}, {"DrawingColour", int16_t{4}},
        };
        for (const auto& [name, value] : settings) set(std::string("WeldList.UserDefined.") + name, value);
        add("WeldList.UserDefined", {Variant("WELD-NUMBER"), Variant(int16_t{0}), Variant(int16_t{8})});
        add("WeldList.UserDefined", {Variant("WELD-TYPE"), Variant(int16_t{38}), Variant(int16_t{6})});
    }

    // The source of the round trip: filled by fill() and then exported.
    std::shared_ptr<Style> filled;
    // The target: read from the same text as the source and left alone until the import.
    std::shared_ptr<Style> fresh;
};

// Fills and exports one style, imports its file list into the other, and compares in three ways:
// setting by setting, against the fresh values to prove that something was really filled, and by
// exporting the second style and comparing the files. The snapshots must be taken where they
// stand, since both styles change along the way.
TEST_P(DefinitionRoundTripTest, ExportedDefinitionsImportBackEqual) {
    const Layouts& layouts = GetParam();
    // Switched off before fill() so that its setters run without validation. The switch belongs to
    // the global check object and not to a single style, so it applies to the import as well.
    globalCheck()->setValidationEnabled(false);
    fill(layouts);
    filled->ExportStyle();
    // Taken after the export, so that the comparison uses the values as they stand once the files
    // have been written.
    const auto exported = test::settingValues(filled);
    // Must come before the import: it is the record of a fresh style's values, against which the
    // check for unfilled settings works.
    const auto before = test::settingValues(fresh);

    clsImport importer;
    importer.setTargetStyle(fresh);
    importer.setLogFile(install.dir() / "import.log");
    importer.setStyleFile(styleFolder("Std") + "/vortan.fls");
    // An EXPECT and not an ASSERT, so that after a failed import the test goes on to print the
    // log, which tells why.
    EXPECT_TRUE(importer.Import());
    const std::string log = readBytes(install.dir() / "import.log");
    // The import can succeed and still have put a marked line in its log, so the marker is
    // searched for separately. The whole log is printed on failure.
    EXPECT_EQ(log.find("*** "), std::string::npos) << log;
    const auto after = test::settingValues(fresh);

    // Joins the exclusions valid for every layout with those of this row, so that both loops below
    // consult a single list.
    std::vector<NotCarried> notCarried(std::begin(kNotCarried), std::end(kNotCarried));
    for (const NotCarried& n : notCarriedFor(layouts)) notCarried.push_back(n);
    const auto& switched = test::switchPlaces();
    // Shows a value in quotes and a missing one as (none) without them. An empty value thus reads
    // '' and cannot be taken for a setting that does not exist, nor can a setting whose text
    // happens to be (none).
    const auto quoted = [](const std::map<std::string, std::string>& values, const std::string& id) {
        const auto found = values.find(id);
        return found == values.end() ? std::string("(none)") : "'" + found->second + "'";
    };
    // Goes on after a difference, so one run lists every setting that came back changed instead of
    // stopping at the first.
    for (const std::string& id : test::differingSettings(exported, after)) {
        if (switched.count(id) || test::listedAsNotCarried(notCarried, id)) continue;
        ADD_FAILURE() << id << ": exported " << quoted(exported, id) << ", imported " << quoted(after, id);
    }
    // Every setting of the sections the files carry was away from a fresh style's value.
    for (const auto& entry : exported) {
        const std::string& id = entry.first;  // named, not bound: clang 14 cannot capture a binding
        const std::string& value = entry.second;
        // The same exclusions as in the loop above: a setting that is not compared needs no proof
        // that it was filled.
        if (switched.count(id) || test::listedAsNotCarried(notCarried, id)) continue;
        const bool section = std::any_of(std::begin(kFilledSections), std::end(kFilledSections),
                                         [&](const char* pattern) { return test::matchesPattern(pattern, id); });
        // The exceptions are compared as whole ids, not as patterns like the sections, so an entry
        // of kLeftAtDefault must be spelled out in full. The std::string on one side makes
        // std::count compare text and not pointers.
        if (!section || std::count(std::begin(kLeftAtDefault), std::end(kLeftAtDefault), id)) continue;
        // The quotes are added to match what quoted() returns; without them the two sides would
        // differ even for equal values and the check would prove nothing. A setting the fresh
        // style did not have, such as a column of an empty list, gives (none) and counts as
        // filled.
        EXPECT_NE(quoted(before, id), "'" + value + "'") << id << " was not filled";
    }

    // Legacy numbers skip blanks inside them ("1 2.5" reads 12.5); the files this system writes
    // never hold a number with a blank, so that rule never decides what comes back.
    EXPECT_EQ(derivation::number("1 2.5"), 12.5);
    // The working document as the import saved it: the definitions' sections are made as it is
    // written, not held.
    xml::Document saved;
    // Stops the test if the document cannot be loaded, since everything below walks through it.
    ASSERT_TRUE(saved.load(fs::join(clsImport::PrivateFolder(), "Style.xml")));
    // Guards the loops below against passing on an empty document: with no sections they would
    // examine nothing and still succeed.
    ASSERT_TRUE(saved.root().child("MLD").child("MATERIAL-LIST"));
    for (const char* kind : {"DDF", "MLD", "WDF"})
        for (const auto& section : saved.root().child(kind).children())
            for (const auto& data : section.children("DATA"))
                for (const auto& [name, value] : data.attributes()) {
                    // The test for empty must come first, as front() on an empty string is
                    // undefined, and the cast keeps bytes beyond ASCII within the range isdigit
                    // accepts. Quoted names, words and numbers with a leading minus sign do not
                    // start with a digit and are passed over.
                    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) continue;
                    EXPECT_EQ(value.find_first_of(" \t"), std::string::npos) << name << "=" << value;
                }

    // Exports the imported style for the last comparison. The bytes also cover what the settings
    // comparison leaves out but the files do hold, such as the categories of the definitions. As
    // the two styles have different names, the contents can be equal only if the style's name is
    // not written into them.
    fresh->ExportStyle();
    for (const char* extension : {".ddf", ".mld", ".wdf"})
        EXPECT_EQ(readBytes(styleFolder("Fresh") + "/Fresh" + extension), readBytes(styleFolder("Std") + "/Std" + extension))
            << extension;
}

// Runs the test once for each row and names the run after it, so a failure shows its layout, for
// example ExportedDefinitionsImportBackEqual/VariableLists, where the default would be an index.
INSTANTIATE_TEST_SUITE_P(EachListLayout, DefinitionRoundTripTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layouts>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrium
