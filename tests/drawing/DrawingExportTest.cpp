// The drawing's format, dimensions and content within a whole style: kept through saves, and
// exported to the option-switch and drawing-definition files.
#include "repository/StyleExportFixture.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::insertSql;
using test::readBytes;

// MinOffset and UserTextSize are given inside the ranges that the setters replace, so both are
// held as 9.9. The other values differ from the defaults where a lost setting should show up in
// the saved text.
const std::string kDrawing =
    R"(<DRAWING Visible="True"><CONTROLS IsoScale="100"/>)"
    R"(<DIMENSIONS SuppFormat="TAG" MinOffset="10" Inches="True" FtInTolerance="4" ValveLimit="2.5"/>)"
    R"(<FORMAT PartNoVisible="True" PartNoEnclosureStyle="SQUARE" AdditionalEnclosureStyle="TYPE1 DIAMOND" )"
    R"(PartNoSpaces="7" AdditionalWeldEnclosure="True" AdditionalWeldEnclSpaces="3" BendRepresentation="ROUND" )"
    R"(BendRadius="25" ElbowRepresentation="Square" MessageTriangleEnclosure="VARIABLE" SpoolPrefix="SP-" )"
    R"(UserTextSize="10.05" TextSize="USER" CutPieceEnclosureStyle="CIRCLE"/>)"
    R"(<CONTENT ShowSupports="False" ShowNozzles="True"/></DRAWING>)";

class DrawingExportTest : public test::StyleExportTestBase {
protected:
    // The path is fixed to Std, so this helper fits only the style that readStd gives.
    std::string save(Style& style) {
        std::string name;
        style.WriteStyle(name);
        return readBytes(stylePath("Std"));
    }
};

TEST_F(DrawingExportTest, NonDefaultSettingsSurviveReadSaveReadByteForByte) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", kDrawing + std::string(test::kMinimalSupplementary));
    const std::string first = save(*style);
    EXPECT_NE(first.find(R"( MinOffset="9.9" )"), std::string::npos) << first;
    EXPECT_NE(first.find(R"( UserTextSize="9.9" )"), std::string::npos) << first;
    EXPECT_NE(first.find(R"( ShowNozzles="True" )"), std::string::npos) << first;
    style->ReadStyle();
    // The comparison is with the first save and not with the source text, because the first
    // reading already turns 10 and 10.05 into 9.9. A held 9.9 lies below the limit, so further
    // rounds leave it alone.
    EXPECT_EQ(save(*style), first);
}

TEST_F(DrawingExportTest, OptionSwitchesAndDrawingDefinitionAreWrittenByteForByte) {
    // The rows have to be in the catalogue before the style is read and exported. TAG has code 2
    // at position 2, which alone would make switch 40 hold 20.
    install.writeCatalogue(
        catalogueRows() + exportRows() +
        insertSql({.AttributeName = "Drawing.Dimensions.SuppFormat", .ValidValues = "NONE\\DIMENSION\\TAG",
                   .OptionSwitch = 40, .Position = "2", .ValueMapping = "0\\1\\2"}) +
        insertSql({.AttributeName = "Drawing.Format.BendRadius", .DataType = "Single", .Factor = 2}) +
        insertSql({.AttributeName = "Drawing.Format.UserTextSize", .DataType = "Single", .OptionSwitch = 48,
                   .Position = "1", .Factor = 10}));
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", kDrawing + std::string(test::kMinimalSupplementary));
    style->ExportStyle();
    const auto lines = linesOf("Std.opl");
    // Four lines precede the switches, so switch n is at index 4 + n - 1. The assertion stops the
    // test before a shorter file could be indexed past its end.
    ASSERT_EQ(lines.size(), 144u);
    // Support format read back before the content hides supports, which then sets the switch to 2.
    EXPECT_EQ(lines[4 + 39], "40         2          ");
    // The held text size 9.9 times the factor 10 gives 99.
    EXPECT_EQ(lines[4 + 47], "48         99         ");
    // 7 spaces in digits 1-2, a diamond in digit 5, 3 weld spaces in digits 6-7.
    EXPECT_EQ(lines[4 + 72], "73         320007     ");
    // The golden file is found beside this source through __FILE__, so the source tree must still
    // be at its compile-time path when the test runs.
    EXPECT_EQ(readBytes(stdFile("Std.ddf")),
              readBytes((std::filesystem::path(__FILE__).parent_path() / "golden" / "drawing-style.ddf").string()));
}

}  // namespace
}  // namespace kestrium
