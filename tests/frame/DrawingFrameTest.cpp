/*
 * Checks that a drawing frame's template file, its template format and the output format of the
 * drawing controls stay in step, whichever of them is changed. The fixture builds styles A and B
 * and reads B last, so a test can tell whether a change reached the style that owns the object or
 * merely the current one. Tests that look at the change state reset it to kUnchanged right before
 * the step in question. The remaining tests cover margin validation, the file list entry, saving
 * and reading back, and the symbol key section.
 */
#include "kestrium/DrawingFrame.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "repository/StyleFixture.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;
using test::writeBytes;

// Two styles of one project; the formats DXF (template .dxf) and DGN (template .dgn) go with the
// output formats of the same names, NONE with plotting.
class DrawingFrameTest : public test::StyleTestBase {
protected:
    DrawingFrameTest() {
        // ValueMapping pairs with ValidValues by position: output format DXF is 1 and DGN is 2,
        // template format DXF is 11 and DGN is 12. The Formats rows join 11 to 1 and 12 to 2 and
        // add the file extension. PLOT (4) and NONE (0) have no row there.
        install.writeCatalogue(
            catalogueRows() +
            "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES ('DrawingFrame', 'FRAME', 0);" +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF\\DGN",
                       .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1\\2"}) +
            insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF\\DGN",
                       .OptionSwitch = 71, .Position = "456", .ValueMapping = "0\\11\\12"}) +
            insertSql({.AttributeName = "DrawingFrame.LeftMargin", .DataType = "Single", .MinValue = 0,
                       .MaxValue = 50}) +
            "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf'), "
            "(12, 2, 'dgn');");
        writePlant(R"(<STYLE Name="A"/><STYLE Name="B"/>)");
        writeStyle("A", test::styleFile(""));
        writeStyle("B", test::styleFile(""));
        auto styles = startStyles();
        a = styles->Item(Variant("A"));
        b = styles->Item(Variant("B"));
        a->ReadStyle();
        b->ReadStyle();  // B is the current style from here on
    }

    std::shared_ptr<Style> a;
    std::shared_ptr<Style> b;
};

TEST_F(DrawingFrameTest, TemplateAndOutputFormatsFollowEachOtherOnTheOwningStyle) {
    auto frame = a->DrawingFrame();
    writeBytes(styleFolder("A") + "/A1.dxf", "frame");
    setState(kUnchanged);
    // The extension decides the template format, and that in turn sets the output format of the
    // same style. B is the current style here, so its empty output format shows that the owner was
    // used.
    frame->set<std::string>("TemplateFile", "$STYLE$\\A1.dxf");
    EXPECT_EQ(frame->TemplateFormat(), "DXF");
    EXPECT_EQ(a->Drawing()->Controls()->OutputFormat(), "DXF");
    EXPECT_EQ(b->Drawing()->Controls()->OutputFormat(), "");
    EXPECT_EQ(state(), kExportAndSavePending);

    // A format whose sibling template exists keeps the stored form of the path, macro included.
    writeBytes(styleFolder("A") + "/A1.dgn", "frame");
    // Changing the format swaps the extension of the stored path, A1.dxf to A1.dgn, because a file
    // of that name now exists beside it.
    frame->set<std::string>("TemplateFormat", "DGN");
    EXPECT_EQ(frame->TemplateFile(), "$STYLE$\\A1.dgn");
    EXPECT_EQ(a->Drawing()->Controls()->OutputFormat(), "DGN");

    // And from the controls' side: no sibling .dxf now, so the template goes.
    std::filesystem::remove(styleFolder("A") + "/A1.dxf");
    a->Drawing()->Controls()->set<std::string>("OutputFormat", "DXF");
    EXPECT_EQ(frame->TemplateFormat(), "DXF");
    EXPECT_EQ(frame->TemplateFile(), "");
    EXPECT_EQ(b->DrawingFrame()->TemplateFormat(), "");

    // PLOT has no template format of its own in the catalogue, so the frame falls back to NONE.
    a->Drawing()->Controls()->set<std::string>("OutputFormat", "PLOT");
    EXPECT_EQ(frame->TemplateFormat(), "NONE");
}

// A frame or controls that no style holds keep the style read last in step, and only that one.
TEST_F(DrawingFrameTest, FrameAndControlsOutsideAStyleFollowTheCurrentStyle) {
    auto frame = std::make_shared<DrawingFrame>();
    writeBytes(styleFolder("B") + "/B1.dxf", "frame");
    frame->set<std::string>("TemplateFile", "$STYLE$\\B1.dxf");
    EXPECT_EQ(frame->TemplateFormat(), "DXF");
    EXPECT_EQ(b->Drawing()->Controls()->OutputFormat(), "DXF");
    EXPECT_EQ(a->Drawing()->Controls()->OutputFormat(), "");

    auto controls = std::make_shared<Controls>();
    // The opposite direction for controls without a style: the new output format reaches the frame
    // of B, and A stays untouched.
    controls->set<std::string>("OutputFormat", "DGN");
    EXPECT_EQ(b->DrawingFrame()->TemplateFormat(), "DGN");
    EXPECT_EQ(a->DrawingFrame()->TemplateFormat(), "");
}

TEST_F(DrawingFrameTest, SameTemplateFileRunsNoCoupling) {
    auto frame = a->DrawingFrame();
    frame->set<std::string>("TemplateFile", "$STYLE$\\A1.dgn");
    // "kept" is no valid format and serves as a marker. Had the coupling run again, the .dgn
    // extension would have replaced it with DGN.
    frame->SetTemplateFormat("kept");
    setState(kUnchanged);
    frame->set<std::string>("TemplateFile", "$STYLE$\\A1.dgn");
    EXPECT_EQ(frame->TemplateFormat(), "kept");
    EXPECT_EQ(state(), kUnchanged);
}

TEST_F(DrawingFrameTest, AMarginEqualToTheStoredOneIsNotValidated) {
    auto frame = a->DrawingFrame();
    // The catalogue allows 0 to 50. Storing 80 first makes it possible to see that an equal value
    // is neither checked nor marked as a change, while 90, a different value, is refused.
    frame->set<float>("LeftMargin", 80.0f);  // outside the range, while validation is off
    globalCheck()->setValidationEnabled(true);
    setState(kUnchanged);
    frame->set<float>("LeftMargin", 80.0f);
    EXPECT_EQ(state(), kUnchanged);
    const ComError error = test::expectComError([&] { frame->set<float>("LeftMargin", 90.0f); });
    EXPECT_EQ(error.number(), messageErrorNumber(22000));
}

TEST_F(DrawingFrameTest, FileListNamesAnExistingTemplateAndRefusesAMissingOne) {
    auto frame = a->DrawingFrame();
    EXPECT_EQ(frame->ExportFLS(*a), "");
    writeBytes(styleFolder("A") + "/A1.dxf", "frame");
    frame->set<std::string>("TemplateFile", "$STYLE$\\A1.dxf");
    // The entry starts with its own line break, takes the keyword FRAME from the catalogue and
    // holds the real path: the macro is replaced by the style's folder and the backslash becomes a
    // slash.
    EXPECT_EQ(frame->ExportFLS(*a), "\r\nFRAME " + styleFolder("A") + "/A1.dxf");
    std::filesystem::remove(styleFolder("A") + "/A1.dxf");
    // The frame still names the template after the file is deleted; the export must fail then, not
    // leave the entry out as it does for a frame without a template.
    expectMessageError([&] { frame->ExportFLS(*a); }, 22110, "Kestrium.DrawingFrame",
                       "TemplateFile specified in DrawingFrame does not exist");
}

TEST_F(DrawingFrameTest, ASavedFrameReadsBackUnchanged) {
    auto frame = a->DrawingFrame();
    writeBytes(styleFolder("A") + "/A1.dxf", "frame");
    frame->set<std::string>("TemplateFile", "$STYLE$\\A1.dxf");
    frame->set<float>("CustomHeight", 297.5f);
    frame->Attributes()->Add("DRAWING-NUMBER", 10.5f, 4, 3, 3);
    frame->SymbolTable()->set<std::string>("SymbolList", "K1 First key\r\nK2  Second key");
    std::string name;
    a->WriteStyle(name);
    const std::string saved = test::readBytes(stylePath("A"));
    a->ReadStyle();
    a->WriteStyle(name);
    // Equal bytes alone would also result if both saves lost the same data, so the properties are
    // checked as well.
    EXPECT_EQ(test::readBytes(stylePath("A")), saved);
    EXPECT_EQ(a->DrawingFrame()->TemplateFile(), "$STYLE$\\A1.dxf");
    EXPECT_EQ(a->Drawing()->Controls()->OutputFormat(), "DXF");
    EXPECT_EQ(a->DrawingFrame()->Attributes()->Count(), 1);
}

TEST_F(DrawingFrameTest, SymbolKeysSectionFollowsTheLayout) {
    auto table = a->DrawingFrame()->SymbolTable();
    table->set<bool>("Visible", true);
    table->set<std::string>("Layout", "VERTICAL");
    // Entries may end in CR LF or LF, and blanks around the key and the text are dropped. NOBLANK
    // has no blank to part a key from its text, so no line is written for it.
    table->set<std::string>("SymbolList", "K1 First key\r\n  K2  Second key  \nNOBLANK\n");
    table->set<float>("StartX", 10);
    table->set<float>("StartY", 20);
    table->set<float>("TextHeight", 2.5f);
    table->set<float>("VerticalSpacing", 8);
    table->set<int16_t>("MaxRows", 10);
    ExportLines lines;
    table->ExportDDF(lines);
    const std::vector<std::string> expected = {
        "SYMBOL-KEYS", "SYMBOL-INFORMATION SKEY K1 TEXT 'First key'", "SYMBOL-INFORMATION SKEY K2 TEXT 'Second key'",
        "TABLE-LAYOUT  VERTICAL", "START-POSITION  10  20", "TEXT-HEIGHT  2.5", "SYMBOL-SCALE  100", "SYMBOL-SELECT ",
        "VERTICAL-SPACING   8", "MAXIMUM-ROWS  10", ""};
    EXPECT_EQ(lines.usedLines(), expected);

    // The layout is accepted in lower case. This one writes both spacings and both limits, where
    // VERTICAL wrote the vertical spacing and the rows alone.
    table->set<std::string>("Layout", "horizontal multiple");
    table->set<float>("HorizontalSpacing", 1.25f);
    table->set<int16_t>("MaxColumns", 3);
    ExportLines horizontal;
    table->ExportDDF(horizontal);
    const auto used = horizontal.usedLines();
    // The last five entries are the four layout lines and the empty cursor line; the lines before
    // them are not compared again.
    const std::vector<std::string> tail(used.end() - 5, used.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"HORIZONTAL-SPACING   1.25", "VERTICAL-SPACING   8", "MAXIMUM-COLUMNS  3",
                                              "MAXIMUM-ROWS  10", ""}));
}

}  // namespace
}  // namespace kestrium
