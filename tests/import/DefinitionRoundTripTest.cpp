// A style whose definition-file settings are all filled is exported; its drawing, material-list
// and welding definitions (with its option switches) are imported into a fresh style through the
// shipped keyword map, and the fresh style exports the same three files, byte for byte.
//
// Settings these files do not carry, and so are left out of the filling: the weld list's
// visibility (the option switches carry it), the symbol table's symbol list (one symbol per line
// would need its key and its text joined from two values of a line), and the sections whose
// keywords the map does not set yet (weld attribute enclosures, spool attribute enclosures,
// detail sketches, information notes, standard bend lengths, the summary, cut-pipe, traceability,
// spool and site-weld files, user-defined material, cut and weld lists).
#include "import/clsImport.h"

#include "catalogue/ObjectWalker.h"
#include "import/DefinitionDerivation.h"
#include "kestrium/Check.h"
#include "kestrium/Definitions.h"
#include "kestrium/Layers.h"
#include "kestrium/MLTransfers.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/MatList.h"
#include "kestrium/Style.h"
#include "kestrium/WLVariableLayout.h"
#include "kestrium/WeldList.h"
#include "repository/StyleExportFixture.h"

#include <cctype>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

class DefinitionRoundTripTest : public test::StyleExportTestBase {
protected:
    DefinitionRoundTripTest() {
        install.writeCatalogue(catalogueRows() + exportRows() +
                               "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPELINE', 'VariableBore'), "
                               "('CONTINUATION', 'Dotted'), ('GENERAL FITTINGS', 'VariableBore'), ('VALVES', 'Fitting'), "
                               "('DIMENSION-LINES', 'Misc');"
                               "INSERT INTO AttMapValidation (VortanAttributeName, TextID, MaterialListStyles, WeldListStyles) "
                               "VALUES ('PART-NUMBER', 301, 1, 0), ('DESCRIPTION', 302, 1, 0), ('QUANTITY', 303, 1, 0), "
                               "('WELD-NUMBER', 401, 0, 1), ('WELD-TYPE', 402, 0, 1);");
        writeBytes(install.dataFolder() + "/ImportSettings.xml", readBytes(KESTRIUM_KEYWORD_MAP));
        writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 3\r\nDESCRIPTION Block\r\n");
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

    void set(const std::string& attributeId, const Variant& value) {
        ObjectWalker::objectAt(filled, ObjectWalker::ObjectPathOf(attributeId))
            .object->setProperty(ObjectWalker::PropertyNameOf(attributeId), value);
    }

    void fill() {
        const std::pair<const char*, Variant> settings[] = {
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
            {"DrawingFrame.SymbolTable.TextFont", "Block"},
            {"DrawingFrame.SymbolTable.TextWidthFactor", int16_t{20}},
            {"DrawingFrame.SymbolTable.TextOffsetX", 5.0f},
            {"DrawingFrame.SymbolTable.TextOffsetY", 4.0f},
            {"DrawingFrame.SymbolTable.PipeLength", 6.0f},
            {"DrawingFrame.SymbolTable.SymbolScale", 50.0f},
            {"DrawingFrame.SymbolTable.SymbolSelect", "ALL"},
            {"DrawingFrame.SymbolTable.VerticalSpacing", 25.0f},
            {"DrawingFrame.SymbolTable.MaxRows", int16_t{9}},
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
            {"WeldList.Visible", true},
            {"WeldList.ActiveList", "Variable"},
            {"WeldList.VariableLayout.HeaderLines", "Welds of the unit\\\\NUMBER  TYPE"},
            {"MaterialList.Visible", true},
            {"MaterialList.ActiveList", "Variable"},
            {"MaterialList.VariableLayout.HeaderLines", "PT\\\\DESCRIPTION\\QTY"},
        };
        for (const auto& [id, value] : settings) set(id, value);
        auto layers = std::dynamic_pointer_cast<Layers>(ObjectWalker::objectAt(filled, "Drawing.Layers").object);
        layers->Add(1, "Pipe", 7);
        layers->Add(2, "Fittings and valves", 0);
        auto definitions =
            std::dynamic_pointer_cast<Definitions>(ObjectWalker::objectAt(filled, "Drawing.Definitions").object);
        definitions->Add(100, 1, 0.35f, 2, 50, 0, "PIPELINE", 7, "All");
        definitions->Add(100, 1, 0.7f, 3, 0, 65, "PIPELINE", 0, "FABRICATION");
        definitions->Add(100, 1, 0.25f, 1, 0, 0, "CONTINUATION", 3, "All");
        definitions->Add(100, 2, 0.35f, 2, 0, 0, "GENERAL FITTINGS", 0, "All");
        definitions->Add(75, 2, 0.35f, 2, 0, 0, "VALVES", 5, "ERECTION");
        definitions->Add(100, 3, 0.18f, 1, 0, 0, "DIMENSION-LINES", 3, "All");
        filled->WeldList()->VariableLayout()->Add("WELD-NUMBER", 1, 6, "Left");
        filled->WeldList()->VariableLayout()->Add("WELD-TYPE", 8, 10, "Right");
        filled->MaterialList()->VariableLayout()->Add("PART-NUMBER", 1, 4, "Right");
        filled->MaterialList()->VariableLayout()->Add("DESCRIPTION", 6, 40, "Left");
        filled->MaterialList()->Transfers()->Add(110, "BOLTS")->set<std::string>("SKEY", "BOLT");
        filled->MaterialList()->Transfers()->Add(120, "GASKETS")->set<std::string>("SKEY", "GASK");
    }

    std::string folder(const std::string& name) const { return styleFolder(name) + "/"; }

    std::shared_ptr<Style> filled;
    std::shared_ptr<Style> fresh;
};

TEST_F(DefinitionRoundTripTest, ExportedDefinitionsImportBackEqual) {
    globalCheck()->setValidationEnabled(false);
    fill();
    filled->ExportStyle();
    const std::string std = folder("Std");
    const std::string legacy = install.dir() / "legacy.fls";
    writeBytes(legacy, "OPTION-SWITCHES-LONG " + std + "Std.opl\r\nDRAWING-DEFINITION " + std + "Std.ddf\r\n"
                       "MATERIAL-LIST-DEFINITION " + std + "Std.mld\r\nWELDING-DEFINITION " + std + "Std.wdf\r\n");

    fresh->WeldList()->set<bool>("Visible", true);  // carried by the option switches, not by these files
    clsImport importer;
    importer.setTargetStyle(fresh);
    importer.setLogFile(install.dir() / "import.log");
    importer.setStyleFile(legacy);
    importer.Import();
    const std::string log = readBytes(install.dir() / "import.log");
    EXPECT_EQ(log.find("*** Error"), std::string::npos) << log;
    fresh->ExportStyle();

    // Legacy numbers skip blanks inside them ("1 2.5" reads 12.5); the files this system writes
    // never hold a number with a blank, so that rule never decides what comes back.
    EXPECT_EQ(derivation::number("1 2.5"), 12.5);
    for (const char* kind : {"DDF", "MLD", "WDF"})
        for (const auto& section : importer.workingDocument().root().child(kind).children())
            for (const auto& data : section.children("DATA"))
                for (const auto& [name, value] : data.attributes()) {
                    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) continue;
                    EXPECT_EQ(value.find_first_of(" \t"), std::string::npos) << name << "=" << value;
                }

    // Something of every filled part reached the files.
    const std::pair<const char*, const char*> written[] = {
        {".ddf", "N.S.RANGE 65 * THICKNESS 3 0.7 LAYER 1  FABRICATION\r\n"}, {".ddf", "2   'Fittings and valves'\r\n"},
        {".ddf", "BEND ROUND  RADIUS  75"}, {".ddf", "TEXT-FONT  3\r\n"}, {".ddf", "SPOOL-PREFIX\r\nSP-\r\n"},
        {".mld", "120 GASKETS GASK"}, {".mld", "'Blank'\r\nDESCRIPTION\r\n"}, {".wdf", "OFFSHORE            O\r\n"},
        {".wdf", "'WELD-TYPE'  8  R  10"}, {".wdf", "WELD-TYPE-IDENTIFIERS\r\nF E O\r\n"}};
    for (const auto& [extension, line] : written)
        EXPECT_NE(readBytes(std + "Std" + extension).find(line), std::string::npos) << extension << " " << line;

    for (const char* extension : {".ddf", ".mld", ".wdf"}) {
        const std::string exported = readBytes(std + "Std" + extension);
        EXPECT_EQ(readBytes(folder("Fresh") + "Fresh" + extension), exported) << extension;
    }
}

}  // namespace
}  // namespace kestrium
