// This program links the static library as any host would, without taking its whole archive, and
// refers to nothing of the importer itself: a style's Import and ImportStyleFragment and its
// drawing frame's template merge reach the importer only through the root object that built the
// style. Were the importer reached through something installed as the library is loaded, the
// linker would leave it out of this program and each case below would fail.
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "repository/StyleFixture.h"

#include <filesystem>
#include <string>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// The legacy style's folder for plot files becomes the style's own Drawings folder.
constexpr const char* kKeywordMap = R"(<IMPORT-SETTINGS><FILES>
  <KEYWORD IDF="DRAWINGS" PCF="DRAWINGS" MAPTO="Drawing.Controls.PlotFilePath" REDIRECT="DRAWINGS"/>
</FILES></IMPORT-SETTINGS>)";

class StaticLinkTest : public test::StyleTestBase {
protected:
    StaticLinkTest() {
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

TEST_F(StaticLinkTest, StyleMergesTheFragmentItsHostAsksFor) {
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Properties DrawingFrame.LeftMargin="5"/></StyleFragment>)");
    ASSERT_TRUE(style->ImportStyleFragment(legacy + "/f.xml", log)) << readBytes(log);
    EXPECT_EQ(leftMargin(), 5);
    EXPECT_NE(readBytes(log).find("[Import Style Fragment started at "), std::string::npos) << readBytes(log);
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

}  // namespace
}  // namespace kestrium
