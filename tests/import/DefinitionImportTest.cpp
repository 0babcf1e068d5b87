// A small legacy style with a drawing, material-list and welding definition, imported with its
// working-document elements and log compared to golden files; and the failures of the readers.
#include "import/clsImport.h"

#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/Style.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/RoundTripStyle.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <map>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

const std::string kFixtures = std::string(KESTRIUM_GOLDEN_DIR) + "/../fixtures/";

class DefinitionImportTest : public test::StyleTestBase {
protected:
    explicit DefinitionImportTest(const std::string& extraRows = {}) {
        install.writeCatalogue(catalogueRows() + attributeRows() + extraRows);
        writeBytes(install.dataFolder() + "/ImportSettings.xml", readBytes(kFixtures + "ImportSettings.xml"));
        writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 3\r\nDESCRIPTION Block\r\n");
        style = startWithStyle("Std", test::styleFile(""));
        style->ReadStyle();
        legacy = install.dir() / "legacy";
        std::filesystem::create_directories(legacy);
        for (const char* name : {"legacy.ddf", "legacy.mld", "legacy.wdf"})
            writeBytes(legacy + "/" + name, readBytes(kFixtures + name));
        writeBytes(legacy + "/Std.opl", "1 0\r\n");
        writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION legacy.ddf\r\n"
                                        "MATERIAL-LIST-DEFINITION legacy.mld\r\nWELDING-DEFINITION legacy.wdf\r\n");
    }

    static std::string attributeRows() {
        return "INSERT INTO AttMapValidation (VortanAttributeName, TextID, MaterialListStyles, CutListStyles, "
               "WeldListStyles) VALUES ('DESCRIPTION', 302, 1, 0, 0), ('LENGTH', 501, 0, 1, 0), "
               "('WELD-NUMBER', 401, 0, 0, 1);";
    }

    bool import() {
        importer = std::make_unique<clsImport>();
        importer->setTargetStyle(style);
        importer->setLogFile(logPath);
        importer->setStyleFile(legacy + "/Std.fls");
        return importer->Import();
    }

    // The log from the drawing definition's heading on, the legacy folder written "LEGACY".
    std::string definitionLog() const {
        const std::string log = readBytes(logPath);
        return text::replaceAll(log.substr(log.find(" +++ Reading Drawing Definition File +++")), legacy, "LEGACY");
    }
    // The kind's element as the import saved the working document: its sections and lines are
    // made as it is written, not held.
    static std::string element(const char* kind) {
        xml::Document saved;
        if (!saved.load(fs::join(clsImport::PrivateFolder(), "Style.xml"))) return "no working document was saved";
        return saved.root().child(kind).xml();
    }
    Variant setting(const std::string& id) const {
        return ObjectWalker::objectAt(style, ObjectWalker::ObjectPathOf(id)).object->getProperty(ObjectWalker::PropertyNameOf(id));
    }

    std::shared_ptr<Style> style;
    std::string legacy;
    std::string logPath = install.dir() / "import.log";
    std::unique_ptr<clsImport> importer;
};

TEST_F(DefinitionImportTest, LegacyDefinitionsImportWithTheirGoldenElementsAndLog) {
    const bool result = import();
    const std::string golden = std::string(KESTRIUM_GOLDEN_DIR) + "/";
    EXPECT_EQ(element("DDF") + "\n" + element("MLD") + "\n" + element("WDF") + "\n",
              readBytes(golden + "legacy-definitions.xml"));
    EXPECT_EQ(definitionLog(), readBytes(golden + "legacy-definitions.log"));
    // A refused line and a section left out are logged where they happened; the readers and
    // their apply steps ran, so the import completes.
    EXPECT_TRUE(result);

    EXPECT_EQ(setting("Drawing.Layers.DefaultColour").toLong(), 7);
    EXPECT_EQ(setting("Drawing.Format.BendRadius").toDouble(), 75);
    EXPECT_EQ(setting("MaterialList.UserDefined.OneSection.Content").toString(), "BOLT-NUT");
    EXPECT_TRUE(setting("MaterialList.UserDefined.OneSection.ListDown").toBoolean());
    // Each title block starts its text afresh; the lines of one block are joined by CR LF.
    EXPECT_EQ(setting("MaterialList.SummaryFile.TitleText").toString(), "SECOND TITLE");
    EXPECT_EQ(setting("WeldList.SummaryFile.TitleText").toString(), "WELD SUMMARY");
    EXPECT_EQ(ObjectWalker::valueAt(style, "WeldList.UserDefined(1).Offset").value.toDouble(), 45.25);
}

TEST_F(DefinitionImportTest, AppendedLinesStandOnLinesOfTheirOwn) {
    writeBytes(legacy + "/legacy.mld", "PRINTED-M/C-TITLES\r\nPIPING\r\n'BLANK'\r\nUNIT 100\r\n");
    import();
    EXPECT_EQ(setting("MaterialList.SummaryFile.TitleText").toString(), "PIPING\r\n\r\nUNIT 100");
}

// A generator's file may begin with a title line, which belongs to no section and is passed over
// with its line number. A line of keywords there is data with no section to take it: refused,
// counted and not applied, so the user learns of it, also when the heading above it is misspelt.
// A heading behind a UTF-8 byte-order mark is still a heading. The sections after the lines are
// applied in every case.
TEST_F(DefinitionImportTest, LinesBeforeTheFirstSectionArePassedOverOrRefused) {
    struct Case {
        const char* what;
        const char* kind;  // "DDF", "MLD" or "WDF"
        std::string before;
        std::vector<std::string> skipped;  // the lines logged as passed over, "number [line]"
        std::vector<std::string> refused;  // the lines logged as refused, "number : line"
        std::map<std::string, std::string> settings;  // set by the lines; "" stays as it was
    };
    const Case cases[] = {
        {"a title line", "DDF", "PLANT 7 DRAWING DEFINITION\r\n", {"1 [PLANT 7 DRAWING DEFINITION]"}, {}, {}},
        {"a keyword line", "DDF", "DEFAULT-COLOUR 5\r\n", {}, {"1 : DEFAULT-COLOUR 5"},
         {{"Drawing.Layers.DefaultColour", ""}}},
        {"a title with known words", "DDF", "DEFAULT-COLOUR 5 FOR UNIT 7\r\n", {}, {"1 : DEFAULT-COLOUR 5 FOR UNIT 7"},
         {{"Drawing.Layers.DefaultColour", ""}}},
        {"a misspelt first heading", "DDF", "LAYER-NAMES-COLORS\r\nDEFAULT-COLOUR 5\r\n", {"1 [LAYER-NAMES-COLORS]"},
         {"2 : DEFAULT-COLOUR 5"}, {{"Drawing.Layers.DefaultColour", ""}}},
        {"a title and a number line, a comment between", "DDF", "PLANT 7\r\n! drawing definition\r\n7 'PLANT'\r\n",
         {"1 [PLANT 7]"}, {"3 : 7 'PLANT'"}, {}},
        {"a first heading behind a UTF-8 byte-order mark", "DDF", "\xEF\xBB\xBFLAYER-NAMES-COLOURS\r\nDEFAULT-COLOUR 6\r\n",
         {}, {}, {{"Drawing.Layers.DefaultColour", "6"}}},
        {"a title of the material list", "MLD", "\tMATERIAL LIST DEFINITION\r\n", {"1 [MATERIAL LIST DEFINITION]"}, {}, {}},
        {"a keyword line of the material list", "MLD", "TEXT-FONT 3\r\n", {}, {"1 : TEXT-FONT 3"}, {}},
        {"a material list whose first heading is behind a mark", "MLD", "\xEF\xBB\xBF", {}, {}, {}},
        {"a keyword line of the welding definition", "WDF", "START-POSITION 20.5 300\r\n", {},
         {"1 : START-POSITION 20.5 300"}, {}},
        {"a title of the welding definition", "WDF", "WELDING DEFINITION\r\n", {"1 [WELDING DEFINITION]"}, {}, {}},
    };
    struct Body {
        const char* keyword;
        const char* file;
        const char* lines;  // a section of the kind, applied whatever stands before it
        const char* id;
        const char* value;
    };
    const std::map<std::string, Body> bodies = {
        {"DDF", {"DRAWING-DEFINITION", "legacy.ddf", "SPOOL-PREFIX\r\nSP-\r\n", "Drawing.Format.SpoolPrefix", "SP-"}},
        {"MLD", {"MATERIAL-LIST-DEFINITION", "legacy.mld", "PRINTED-M/C-TITLES\r\nPIPING\r\n",
                 "MaterialList.SummaryFile.TitleText", "PIPING"}},
        {"WDF", {"WELDING-DEFINITION", "legacy.wdf", "WELD-SUMMARY-TITLES\r\nWELD SUMMARY\r\n",
                 "WeldList.SummaryFile.TitleText", "WELD SUMMARY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Body& body = bodies.at(c.kind);
        writeBytes(legacy + "/Std.fls", std::string("OPTION-SWITCHES-LONG Std.opl\r\n") + body.keyword + " " + body.file + "\r\n");
        writeBytes(legacy + "/" + body.file, c.before + body.lines);
        std::map<std::string, std::string> before;
        for (const auto& [id, value] : c.settings) before[id] = setting(id).toString();
        ASSERT_TRUE(import()) << readBytes(logPath);
        const std::string log = readBytes(logPath);
        EXPECT_EQ(importer->refusedLines(), static_cast<int32_t>(c.refused.size())) << log;
        EXPECT_EQ(importer->definitionCounts(c.kind).errors, static_cast<int32_t>(c.refused.size()));
        for (const std::string& line : c.skipped)
            EXPECT_NE(log.find("\tLine " + line.substr(0, line.find(' ')) + " of " + c.kind +
                               " skipped : it stands before the first section " + line.substr(line.find(' ') + 1) + "\r\n"),
                      std::string::npos)
                << log;
        for (const std::string& line : c.refused)
            EXPECT_NE(log.find(std::string("\r\n*** Error reading ") + c.kind + " [Line " + line + "]\r\n"), std::string::npos)
                << log;
        EXPECT_EQ(log.find(" skipped : it stands before") != std::string::npos, !c.skipped.empty()) << log;
        const std::string last = c.refused.empty() ? "[Import completed]"
                                                   : "[Import completed with " + std::to_string(c.refused.size()) +
                                                         " refused line" + (c.refused.size() > 1 ? "s]" : "]");
        EXPECT_TRUE(log.ends_with("\r\n" + last + "\r\n")) << log;
        EXPECT_EQ(setting(body.id).toString(), body.value);
        for (const auto& [id, value] : c.settings)
            EXPECT_EQ(setting(id).toString(), value.empty() ? before[id] : value) << id;
    }
}

// The generator's old syntax marks a name in the legacy style's folder with a leading "/": the
// definition file beside the file list is read, not lost as an absolute path that is not there.
// An absolute path that exists is read from where it is.
TEST_F(DefinitionImportTest, ALeadingSlashNamesAFileOfTheLegacyFolder) {
    const std::string elsewhere = install.dir() / "elsewhere";
    writeBytes(legacy + "/defs/y.ddf", "SPOOL-PREFIX\r\nDEFS-\r\n");
    writeBytes(elsewhere + "/z.ddf", "SPOOL-PREFIX\r\nELSEWHERE-\r\n");
    struct Case {
        std::string value;
        std::string read;    // the file the log says is missing, "": none, the prefix is set
        const char* prefix;  // the spool prefix after the import
    };
    const Case cases[] = {
        {"/defs/y.ddf", "", "DEFS-"},
        {"/DEFS/Y.DDF", "", "DEFS-"},  // found without regard to case, as every legacy name
        {elsewhere + "/z.ddf", "", "ELSEWHERE-"},
        {"/defs/none.ddf", "LEGACY/defs/none.ddf", "ELSEWHERE-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION " + c.value + "\r\n");
        ASSERT_TRUE(import()) << readBytes(logPath);
        const std::string log = definitionLog();
        if (c.read.empty()) {
            EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("DDF (" + c.read + ") specified in LEGACY/Std.fls does not exist\r\n"), std::string::npos) << log;
        }
        EXPECT_EQ(setting("Drawing.Format.SpoolPrefix").toString(), c.prefix);
    }
}

// A definition file that holds no section keeps its element in the saved working document, empty,
// as the document writes an element without children; the others keep theirs beside it.
TEST_F(DefinitionImportTest, ADefinitionWithoutSectionsIsSavedAsAnEmptyElement) {
    writeBytes(legacy + "/legacy.ddf", "SMALL PLANT 7\r\n! nothing else\r\n");
    EXPECT_TRUE(import());
    EXPECT_EQ(element("DDF"), "<DDF/>");
    EXPECT_EQ(element("WDF").substr(0, 45), R"(<WDF><WELD-INFO-CONTROLS MAPTO="WeldList.User)");
}

TEST_F(DefinitionImportTest, MissingFilesAreLoggedAndTheImportGoesOn) {
    std::filesystem::remove(legacy + "/legacy.mld");
    writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nMATERIAL-LIST-DEFINITION legacy.mld\r\n");
    EXPECT_TRUE(import());
    const std::string log = definitionLog();
    EXPECT_NE(log.find("No DDF specified in LEGACY/Std.fls\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("MLD (LEGACY/legacy.mld) specified in LEGACY/Std.fls does not exist\r\n"), std::string::npos) << log;
    EXPECT_FALSE(importer->workingDocument().root().child("MLD"));
}

// A catalogue whose attribute domains lack a column of the material list's: that map cannot be
// built, which fails the material-list reader alone.
class BrokenMapImportTest : public DefinitionImportTest {
protected:
    BrokenMapImportTest() : DefinitionImportTest("ALTER TABLE AttMapValidation DROP COLUMN TraceabilityFile;") {}
};

TEST_F(BrokenMapImportTest, MapThatCannotBeBuiltFailsItsReaderOnly) {
    EXPECT_FALSE(import());
    const std::string log = definitionLog();
    EXPECT_NE(log.find(" +++ Reading Material List Definition File +++\r\nError reading MLD :"), std::string::npos) << log;
    EXPECT_NE(log.find("TraceabilityFile"), std::string::npos) << log;
    EXPECT_NE(log.find(" *** Error : ReadMLD failed : Skipped Import of MLD data\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Object = MLOneSection"), std::string::npos) << log;
    EXPECT_NE(log.find("Object = WLUserDefined"), std::string::npos) << log;
    EXPECT_EQ(setting("Drawing.Layers.DefaultColour").toLong(), 7);
}

// The shipped keyword map reads a drawing definition's bore unit (N.S.) into the style's units: the
// catalogue lists them with millimetre and inch bores, and the line tells only which of these the
// bores are in. The line adds no definition; the unit of the bend lengths, which is the project's,
// sets nothing; a word that is no unit is refused and the line's section goes on.
class BoreUnitsImportTest : public DefinitionImportTest {
protected:
    BoreUnitsImportTest()
        : DefinitionImportTest(test::insertSql({.AttributeName = "Drawing.Controls.Units",
                                                .ValidValues = "MM\\MM INCH BORES\\FT-IN INCH BORES"}) +
                               "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPELINE', 'VariableBore');") {
        test::installShippedKeywordMap(install);
        writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION legacy.ddf\r\n");
    }
};

TEST_F(BoreUnitsImportTest, BoreUnitSetsTheBoresOfTheUnits) {
    const auto pipelines = [](const std::string& unit) {
        return "PIPELINE-ATTRIBUTES\r\nN.S. " + unit + "\r\nN.S.RANGE 0.5 2 THICKNESS 2 0.35\r\n";
    };
    struct Case {
        const char* what;
        const char* units;   // the style's before the import
        std::string ddf;
        const char* expected;
        const char* logged;  // a line of the log ("" for none)
        int32_t refused = 0;
    };
    const Case cases[] = {
        {"inch bores for no units", "", pipelines("INCH"), "MM INCH BORES",
         "\t\tDrawing.Controls.Units set to MM INCH BORES for bores in INCH\r\n"},
        {"inch bores keep millimetre lengths", "MM", pipelines("INCH"), "MM INCH BORES", ""},
        {"units that agree are kept", "FT-IN INCH BORES", pipelines("inch"), "FT-IN INCH BORES", ""},
        {"millimetre bores: the one such value", "FT-IN INCH BORES", pipelines("MM"), "MM", ""},
        {"the bend lengths' unit is the project's", "MM",
         "STANDARD-BEND-LENGTHS\r\nN.S. INCH\r\nLENGTHS MM\r\nN.S.RANGE 15 50 TANGENT 50 ADJACENT 100 SINGLE-ADD-ON 25\r\n",
         "MM", ""},
        {"no unit", "MM", pipelines("CM"), "MM",
         "\t\t*** Error setting Definitions.BoreUnits to CM ( bores are in MM or INCH, not CM )\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool validation = globalCheck()->ValidationEnabled();
        globalCheck()->setValidationEnabled(false);
        style->Drawing()->Controls()->setProperty("Units", Variant(std::string(c.units)));
        globalCheck()->setValidationEnabled(validation);
        const auto definitions = [&] { return setting("Drawing.Definitions.Count").toLong(); };
        const int32_t before = definitions();
        writeBytes(legacy + "/legacy.ddf", c.ddf);
        EXPECT_TRUE(import());
        EXPECT_EQ(setting("Drawing.Controls.Units").toString(), c.expected);
        const bool ranges = c.ddf.starts_with("PIPELINE");
        EXPECT_EQ(definitions() - before, ranges ? 1 : 0);
        const std::string log = definitionLog();
        if (*c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        EXPECT_EQ(importer->refusedLines(), c.refused) << log;
    }
}

}  // namespace
}  // namespace kestrium
