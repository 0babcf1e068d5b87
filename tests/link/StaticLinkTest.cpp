// This program links the static library as any host would, without taking its whole archive. It
// reads a Jet catalogue with the reading program built beside it, which the library finds from this
// program's file (the archive's code is the program's), whatever its working folder. It
// refers to nothing of the importer itself: a style's Import and ImportStyleFragment and its
// drawing frame's template merge reach the importer only through the root object that built the
// style. Were the importer reached through something installed as the library is loaded, the
// linker would leave it out of this program and each case below would fail.
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <string>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// The legacy style's folder for plot files becomes the style's own Drawings folder.
// A legacy style's DRAWING-FRAME line names the frame's template, which the import copies.
constexpr const char* kKeywordMap = R"(<IMPORT-SETTINGS><FILES>
  <KEYWORD IDF="DRAWINGS" PCF="DRAWINGS" MAPTO="Drawing.Controls.PlotFilePath" REDIRECT="DRAWINGS"/>
  <KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="DrawingFrame.TemplateFile"/>
</FILES></IMPORT-SETTINGS>)";

class StaticLinkTest : public test::StyleTestBase {
protected:
    StaticLinkTest() {
        install.writeCatalogue(
            catalogueRows() +
            test::insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF",
                             .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1"}) +
            test::insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF", .OptionSwitch = 71,
                             .Position = "456", .ValueMapping = "0\\11"}) +
            "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf');");
        writeBytes(install.dataFolder() + "/ImportSettings.xml", kKeywordMap);
        style = startWithStyle("Std", test::styleFile(""));
        style->ReadStyle();
        std::filesystem::create_directories(legacy);
    }

    double leftMargin() const { return style->DrawingFrame()->getProperty("LeftMargin").toDouble(); }

    std::shared_ptr<Style> style;
    const std::string legacy = install.dir() / "legacy";
    const std::string log = install.dir() / "import.log";
};

TEST_F(StaticLinkTest, StyleImportsALegacyStyle) {
    writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\nDRAWINGS  output/plots/\r\n");
    ASSERT_TRUE(style->Import(legacy + "/Std.opt", log)) << readBytes(log);
    EXPECT_EQ(style->Drawing()->Controls()->getProperty("PlotFilePath").toString(), "$STYLE$\\Drawings\\");
    EXPECT_EQ(state(), kExportAndSavePending);
}

// The template the import takes waits for the save, the log's last line says the import
// completed, and the saved style names a template that is there.
TEST_F(StaticLinkTest, StyleImportKeepsItsTemplateCopyAndEndsItsLog) {
    writeBytes(legacy + "/Legacy.dxf", "legacy frame");
    writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\n71 011001\r\n-128 Legacy.dxf\r\n");
    ASSERT_TRUE(style->Import(legacy + "/Std.opt", log)) << readBytes(log);
    EXPECT_TRUE(readBytes(log).ends_with("\r\n[Import completed]\r\n")) << readBytes(log);
    EXPECT_EQ(style->DrawingFrame()->TemplateFile(), "$STYLE$\\Legacy.dxf") << readBytes(log);
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Std") + "/Legacy.dxf")) << "it lands with the save";
    std::string name;
    style->WriteStyle(name);
    EXPECT_NE(readBytes(stylePath("Std")).find(R"(TemplateFile="$STYLE$\Legacy.dxf")"), std::string::npos);
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Legacy.dxf"), "legacy frame");
}

TEST_F(StaticLinkTest, StyleMergesTheFragmentItsHostAsksFor) {
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Properties DrawingFrame.LeftMargin="5"/></StyleFragment>)");
    ASSERT_TRUE(style->ImportStyleFragment(legacy + "/f.xml", log)) << readBytes(log);
    EXPECT_EQ(leftMargin(), 5);
    EXPECT_NE(readBytes(log).find("[Import Style Fragment started at "), std::string::npos) << readBytes(log);
    EXPECT_TRUE(readBytes(log).ends_with("\r\n[Import Style Fragment complete]\r\n")) << readBytes(log);
}

// The merge no host asked for: the frame finds the fragment beside its new template and hands it
// to the style, which hands it to the importer.
TEST_F(StaticLinkTest, DrawingFrameMergesTheFragmentBesideItsTemplate) {
    writeBytes(styleFolder("Std") + "/T.dxf", "frame");
    writeBytes(styleFolder("Std") + "/T.xml", R"(<StyleFragment><Properties DrawingFrame.LeftMargin="7"/></StyleFragment>)");
    style->DrawingFrame()->set<std::string>("TemplateFile", "$STYLE$\\T.dxf");
    EXPECT_EQ(style->DrawingFrame()->TemplateFile(), "$STYLE$\\T.dxf");
    EXPECT_EQ(leftMargin(), 7);
}

// A Jet file of another application as the catalogue, read from a working folder that holds
// nothing of the library's: the start-up reads it whole and names the table it lacks.
TEST(StaticLinkJetTest, ReadsAJetCatalogueFromAnyWorkingFolder) {
    test::TestInstall install;
    test::copyJetFixture("nwind.mdb", install.catalogueFile());
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string elsewhere = install.dir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::current_path(elsewhere);
    const ComError error = test::expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    std::filesystem::current_path(before);
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nError initialising Kestrium from sysconfig.mdb\r\n"
                                   "no such table: Validation (Select * from Validation)");
}

}  // namespace
}  // namespace kestrium
