// A small legacy style with a drawing, material-list and welding definition, imported with its
// working-document elements and log compared to golden files; and the failures of the readers.
#include "import/clsImport.h"

#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/Style.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/TestSupport.h"

#include <filesystem>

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
    std::string element(const char* kind) const { return importer->workingDocument().root().child(kind).xml(); }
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

// A generator's file may begin with a title line; whatever stands before the first section
// belongs to none and is passed over with its line number, not refused: the import completes
// without refused lines, and the sections after it are applied.
TEST_F(DefinitionImportTest, LinesBeforeTheFirstSectionAreSkippedNotRefused) {
    struct Case {
        const char* what;
        bool drawing;  // the lines stand in the drawing definition, else in the material list's
        std::string before;
        std::vector<std::string> shown;  // the lines logged as skipped, from line 1 on ("": not logged)
    };
    const Case cases[] = {
        {"a title line", true, "PLANT 7 DRAWING DEFINITION\r\n", {"PLANT 7 DRAWING DEFINITION"}},
        {"a title with known words", true, "DEFAULT-COLOUR 5 FOR UNIT 7\r\n", {"DEFAULT-COLOUR 5 FOR UNIT 7"}},
        {"a title and a number line, a comment between", true, "PLANT 7\r\n! drawing definition\r\n7 'PLANT'\r\n",
         {"PLANT 7", "", "7 'PLANT'"}},
        {"a title of the material list", false, "\tMATERIAL LIST DEFINITION\r\n", {"MATERIAL LIST DEFINITION"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kind = c.drawing ? "DDF" : "MLD";
        const std::string file = c.drawing ? "legacy.ddf" : "legacy.mld";
        writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\n" +
                                            std::string(c.drawing ? "DRAWING-DEFINITION " : "MATERIAL-LIST-DEFINITION ") +
                                            file + "\r\n");
        writeBytes(legacy + "/" + file,
                   c.before + (c.drawing ? "LAYER-NAMES-COLOURS\r\nDEFAULT-COLOUR 4\r\n" : "PRINTED-M/C-TITLES\r\nPIPING\r\n"));
        ASSERT_TRUE(import()) << readBytes(logPath);
        const std::string log = readBytes(logPath);
        EXPECT_EQ(importer->refusedLines(), 0) << log;
        EXPECT_EQ(importer->definitionCounts(kind).errors, 0);
        for (size_t n = 0; n < c.shown.size(); ++n) {
            if (c.shown[n].empty()) continue;
            EXPECT_NE(log.find("\tLine " + std::to_string(n + 1) + " of " + kind +
                               " skipped : it stands before the first section [" + c.shown[n] + "]\r\n"),
                      std::string::npos)
                << log;
        }
        EXPECT_NE(log.find("\r\n[Import completed]\r\n"), std::string::npos) << log;
        if (c.drawing) {
            EXPECT_EQ(setting("Drawing.Layers.DefaultColour").toLong(), 4);
        } else {
            EXPECT_EQ(setting("MaterialList.SummaryFile.TitleText").toString(), "PIPING");
        }
    }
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

}  // namespace
}  // namespace kestrium
