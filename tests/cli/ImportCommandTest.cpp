// kestrium merge and kestrium import, run as a new user would: a fragment that sets one drawing
// control and replaces a collection is merged and saved; an import that fails exits 1 and says
// where the log is.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

class ImportCommandTest : public ::testing::Test {
protected:
    ImportCommandTest() {
        install.writeCatalogue(test::insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer",
                                                .MinValue = 1, .MaxValue = 1000}));
        std::filesystem::create_directories(iso());
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(iso() + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(iso() + "/ref/Standard/Standard.xml",
                   R"(<STYLE StyleState="0"><DRAWING><CONTROLS IsoScale="100"/><LAYERS><LAYER Name="OLD" LayerNumber="9" )"
                   R"(LayerColour="1"/></LAYERS></DRAWING><SUPPLEMENTARY>)"
                   R"(<DATA-FILES><FILE FileType="OLD" FilePath="/old"/></DATA-FILES><REPORT-FILES/><EQUIPMENT-TRIM/>)"
                   R"(<INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)");
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
    }

    std::string iso() const { return install.dir() / "iso"; }

    test::TestInstall install;
};

TEST_F(ImportCommandTest, MergeSetsAControlReplacesACollectionAndSaves) {
    const std::string fragment = install.dir() / "frag.xml";
    const std::string log = install.dir() / "merge.log";
    writeBytes(fragment, R"(<StyleFragment><Properties Drawing.Controls.IsoScale="50"/><Collections>)"
                         R"(<Collection Object="Supplementary.DataFiles"><Member FileType="FONT-FILE" FilePath="/f.fif"/>)"
                         R"(</Collection></Collections></StyleFragment>)");
    auto run = test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Properties: 1 set, 0 not changed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Log: " + log + "\n"), std::string::npos);
    EXPECT_NE(readBytes(log).find("Object [Drawing.Controls] Property [IsoScale] set to '50'"), std::string::npos);

    run = test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"});
    EXPECT_EQ(run.out, "Drawing.Controls.IsoScale = 50\n");
    run = test::runCommand({"get", "Plant/Refinery/Standard", "Supplementary.DataFiles(1).FileType"});
    EXPECT_EQ(run.out, "Supplementary.DataFiles(1).FileType = \"FONT-FILE\"\n");
}

// A new user's first merge: one drawing control and the layers, as the fragment format describes
// them; the old layer goes, the two new ones stay after the style is saved and read again.
TEST_F(ImportCommandTest, MergeOfOneControlAndTheLayers) {
    const std::string fragment = install.dir() / "layers.xml";
    const std::string log = install.dir() / "layers.log";
    writeBytes(fragment, R"(<?xml version="1.0"?>
<StyleFragment>
  <Properties Drawing.Controls.IsoScale="75"/>
  <Collections>
    <Collection Object="Drawing.Layers">
      <Member Name="PIPES" LayerNumber="1" LayerColour="3"/>
      <Member Name="TEXT" LayerNumber="2" LayerColour="7"/>
    </Collection>
  </Collections>
</StyleFragment>
)");
    auto run = test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readBytes(log);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2),
              "\r\n[Setting Properties]\r\n"
              "Object [Drawing.Controls] Property [IsoScale] set to '75'\r\n"
              "[Property Setting completed]\r\n"
              "\r\n[Importing Collections]\r\n"
              "Importing collection Drawing.Layers\r\n"
              "Existing members removed\r\n"
              "New Layer added with properties Name=PIPES LayerNumber=1 LayerColour=3\r\n"
              "New Layer added with properties Name=TEXT LayerNumber=2 LayerColour=7\r\n"
              "\r\n[Collection Import Completed]\r\n"
              "\r\n[Import Style Fragment complete]\r\n");

    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"}).out,
              "Drawing.Controls.IsoScale = 75\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(1).Name"}).out,
              "Drawing.Layers(1).Name = \"PIPES\"\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(2).LayerColour"}).out,
              "Drawing.Layers(2).LayerColour = 7\n");
    EXPECT_NE(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(3).Name"}).status, 0);
}

TEST_F(ImportCommandTest, FailedImportExitsOneAndPointsAtTheLog) {
    const std::string before = readBytes(iso() + "/ref/Standard/Standard.xml");
    const std::string log = install.dir() / "import.log";
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", install.dir() / "missing.opt", "--log", log});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("did not complete; the log says which step failed: " + log), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(log), "Failed to read xml Settings file\r\n");  // this installation has no keyword map
    EXPECT_EQ(readBytes(iso() + "/ref/Standard/Standard.xml"), before);
}

TEST_F(ImportCommandTest, ImportShowsEachDefinitionStepWithItsCounts) {
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<M><FILES><KEYWORD PCF="OPTION-SWITCHES-LONG"/><KEYWORD PCF="DRAWING-DEFINITION"/></FILES>)"
               R"(<DDF><SECTION-HEADING TEXT="LAYER-NAMES-COLOURS" MAPTO="Drawing.Layers.Collection"/>)"
               R"(<MAP DDF="NUMBER" KS="Layer.LayerNumber"/><MAP DDF="NAME" KS="Layer.Name" VALUEACTIONS="STRIPQUOTES"/></DDF></M>)");
    const std::string legacy = install.dir() / "legacy";
    std::filesystem::create_directories(legacy);
    writeBytes(legacy + "/Std.opl", "1 0\r\n");
    writeBytes(legacy + "/Std.ddf", "LAYER-NAMES-COLOURS\r\n1 'Pipe'\r\n2 'Text'\r\n");
    writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION Std.ddf\r\n");
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy + "/Std.fls", "--log", install.dir() / "i.log"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Drawing definition: reading\nDrawing definition: done (1 sections, 2 lines read; "
                           "4 settings set, 2 members added, 0 errors)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Material list definition: done (0 sections, 0 lines read; 0 settings set, 0 members added, "
                           "0 errors)\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ImportCommandTest, ImportShowsTheTextStepsWithTheirCountsAndSaves) {
    install.writeCatalogue("INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'ERECTION MATERIALS');"
                           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
                           "('DRAWING-NUMBER', -8, 1, 0);");
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/></FILES></IMPORT-SETTINGS>)");
    const std::string legacy = install.dir() / "Old.opt";
    writeBytes(legacy, "OPTION-SWITCHES\r\n1      0\r\n-201  SITE ITEMS\r\n-250  NOT IN THE CATALOGUE\r\n"
                       "-8   745  12      3      5 0 0 0 0 0 0 0 2001 0 0 0 0\r\n");
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy, "--log", install.dir() / "import.log"});
    EXPECT_EQ(run.status, 1) << run.err;  // one text was refused: the style is not saved
    EXPECT_NE(run.out.find("Alternative texts: done with errors (1 added, 1 failed)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Positioned texts: done (1 frame texts and 0 table texts added, 0 failed)\n"), std::string::npos)
        << run.out;

    writeBytes(legacy, "OPTION-SWITCHES\r\n1      0\r\n-201  SITE ITEMS\r\n"
                       "-8   745  12      3      5 0 0 0 0 0 0 0 2001 0 0 0 0\r\n");
    run = test::runCommand({"import", "Plant/Refinery/Standard", legacy, "--log", install.dir() / "import.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "AlternativeTexts(1).AlternateText"}).out,
              "AlternativeTexts(1).AlternateText = \"SITE ITEMS\"\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "DrawingFrame.Attributes(1).Colour"}).out,
              "DrawingFrame.Attributes(1).Colour = 2\n");
}

}  // namespace
}  // namespace kestrium
