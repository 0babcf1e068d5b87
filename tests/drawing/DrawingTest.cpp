/*
 * Checks the drawing as the parent of its seven settings objects: how it creates them, reads and
 * writes them as one element, and passes exports on to them. The first fixture uses a drawing on
 * its own, with elements parsed from text and written back to text. The second puts the drawing
 * inside a style file and follows it through reading, saving and reading again. Tests that depend
 * on validation rows or on the style's change state start the object model first, since both are
 * shared state outside the drawing.
 */
#include "kestrium/Drawing.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Content.h"
#include "kestrium/Controls.h"
#include "kestrium/Format.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Welds.h"
#include "repository/StyleFixture.h"
#include "support/DrawingElements.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;
using test::readBytes;
using test::readElement;
using test::TestInstall;
using test::writtenElement;

using test::setStyleState;
using test::styleState;

// The controls as a fresh object writes them.
const std::string kInitialControls =
    R"(<CONTROLS PostScriptSize="" PlotFileLength="0" DrawingsPerFile="" OverwritePlotFile="False" IsoScale="0" )"
    R"(PipeLineScale="0" DateFormat="" DateSource="" FourDigitYear="False" DiagnosticLevel="" )"
    R"(DisconnectionMessage="False" SetPipeLineDisconnected="False" MinAngleOffset="0" ShowVORTANVer="False" )"
    R"(PrintedOutputPageLen="0" PipeLineSplittingInTube="" NorthDirection="" IsometricType="" )"
    R"(PipeLineSplitting="0" IgnoreUserSplitPoints="False" NoOfDrawings="0" AutoDrawingSplit="False" )"
    R"(UseI01TypeExts="False" AppendStandardExts="False" OutputFormat="" DrawingSize="" Units="" WeightOutput="" )"
    R"(LinearWeightDenominator="" PlotFilePath="" PipeNameInContMessages="False" TrueScale="False" )"
    R"(SupportAdditionsWeight=""/>)";

// The read and written helpers work on the same drawing, so a test can read an element, change
// settings and then look at the text that a save would hold. The install is declared first and is
// therefore destroyed last, after the drawing and the root.
class DrawingTest : public ::testing::Test {
protected:
    void start(const std::string& rows = {}) { root = install.startObjectModel(rows); }

    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { drawing->ReadXML(element); });
    }
    std::string written() {
        return writtenElement("DRAWING", [&](xml::Element& element) { drawing->WriteXML(element); });
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Drawing> drawing = std::make_shared<Drawing>();
};

// No object model is started here: the children, their type names and their paths are there as
// soon as the drawing is constructed.
TEST_F(DrawingTest, NewDrawingHasItsSevenChildrenWithTheirPaths) {
    EXPECT_FALSE(drawing->get<bool>("Visible"));
    EXPECT_EQ(drawing->TypeName(), "Drawing");
    EXPECT_EQ(drawing->ObjectPath(), "Drawing");
    struct Case {
        const char* property;
        const char* className;
        const char* path;
    };
    const Case cases[] = {
        {"Controls", "Controls", "Drawing.Controls"},         {"Dimensions", "Dimensions", "Drawing.Dimensions"},
        {"Format", "Format", "Drawing.Format"},               {"Content", "Content", "Drawing.Content"},
        {"Welds", "Welds", "Drawing.Welds"},                  {"Definitions", "Definitions", "Drawing.Definitions"},
        {"Layers", "Layers", "Drawing.Layers"},
    };
    for (const auto& c : cases) {
        auto child = drawing->getProperty(c.property).as<SettingsObject>();
        ASSERT_TRUE(child) << c.property;
        EXPECT_EQ(child->TypeName(), c.className);
        EXPECT_EQ(child->ObjectPath(), c.path);
        // A child made anew on each access would lose the settings written through an earlier
        // pointer, so the identity matters and not just the type.
        EXPECT_EQ(drawing->getProperty(c.property).toObject(), child) << "the same object every time";
    }
    // Property names are found whatever their case, unlike the element names in the file, which
    // must match exactly.
    EXPECT_EQ(drawing->Controls(), drawing->getProperty("controls").toObject());
}

// The elements of the welds, definitions and layers of a new drawing.
std::string initialWeldsDefinitionsLayers() {
    // The welds are written by a fresh object, so this text follows that class when its attributes
    // change. The definitions and layers are spelt out, as an empty element and one with a single
    // default attribute.
    return writtenElement("WELDS", [](xml::Element& e) { Welds().WriteXML(e); }) +
           R"(<DEFINITIONS/><LAYERS DefaultColour="0"/>)";
}

TEST_F(DrawingTest, InitialDrawingWritesVisibleAndAllSevenChildrenInOrder) {
    start();
    EXPECT_EQ(written(), R"(<DRAWING Visible="False">)" + kInitialControls + test::initialDimensionsFormatContent() +
                             initialWeldsDefinitionsLayers() + "</DRAWING>");
}

TEST_F(DrawingTest, VisibleMarksTheStyleOnlyWhenItChanges) {
    // False is left out of the valid values on purpose. It can still be set while validation is
    // off, and is refused once validation is turned on below.
    start(insertSql({.AttributeName = "Drawing.Visible", .ValidValues = "True\\Yes"}));
    setStyleState(kUnchanged);
    // A new drawing already holds False, so this set changes nothing and must not mark the style
    // for saving.
    drawing->set<bool>("Visible", false);
    EXPECT_EQ(styleState(), kUnchanged);
    drawing->set<bool>("Visible", true);
    EXPECT_TRUE(drawing->get<bool>("Visible"));
    EXPECT_EQ(styleState(), kExportAndSavePending);

    drawing->set<bool>("Visible", false);
    setStyleState(kUnchanged);
    globalCheck()->setValidationEnabled(true);
    // The value is checked even though it equals the one held, so validation comes before the
    // change test. The refusal leaves the style state alone.
    expectMessageError([&] { drawing->set<bool>("Visible", false); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid Drawing.Visible: False");
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(DrawingTest, VisibleIsReadByTheBooleanRule) {
    start();
    struct Case {
        const char* element;
        bool before;
        bool expected;
    };
    // The value held before tells a kept value from one that was read: "yes" leaves False as False
    // and True as True, so it is ignored and not taken as either. The words True and False, in the
    // cases tried here, and the numbers -1 and 0 are understood.
    const Case cases[] = {
        {"<DRAWING/>", false, false},
        {R"(<DRAWING Visible="yes"/>)", false, false},
        {R"(<DRAWING Visible="yes"/>)", true, true},
        {R"(<DRAWING Visible="True"/>)", false, true},
        {R"(<DRAWING Visible="true"/>)", false, true},
        {R"(<DRAWING Visible="-1"/>)", false, true},
        {R"(<DRAWING Visible="False"/>)", true, false},
        {R"(<DRAWING Visible="0"/>)", true, false},
    };
    for (const auto& c : cases) {
        drawing->set<bool>("Visible", c.before);
        read(c.element);
        EXPECT_EQ(drawing->get<bool>("Visible"), c.expected) << c.element << " over " << c.before;
    }
}

TEST_F(DrawingTest, ChildrenAreReadInAnyOrderByTheirExactNames) {
    start();
    // Text, comments and elements with other names are passed over. If <Format> were taken for
    // <FORMAT>, the text size would end as 9 instead of 3, because it comes later.
    read(R"(<DRAWING Visible="True"><LAYERS><LAYER Name="Pipe"/></LAYERS>text<!--note-->)"
         R"(<FORMAT TextSize="3"/><CONTROLS IsoScale="80"/><Format TextSize="9"/><format/><DIMENSION A="1"/>)"
         R"(<CONTENT ShowNozzles="True"/></DRAWING>)");
    EXPECT_TRUE(drawing->get<bool>("Visible"));
    EXPECT_EQ(drawing->Controls()->get<int16_t>("IsoScale"), 80);
    auto format = drawing->getProperty("Format").as<Format>();
    EXPECT_EQ(format->get<std::string>("TextSize"), "3");
    EXPECT_TRUE(drawing->getProperty("Content").as<Content>()->get<bool>("ShowNozzles"));
    const std::string xml = written();
    EXPECT_NE(xml.find(R"(IsoScale="80")"), std::string::npos);
    // The layer lacks its number and colour, so it is not read.
    EXPECT_NE(xml.find(initialWeldsDefinitionsLayers() + "</DRAWING>"), std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<DIMENSION "), std::string::npos);
    EXPECT_EQ(xml.find("<Format"), std::string::npos);
    EXPECT_EQ(xml.find("<format"), std::string::npos);
    EXPECT_EQ(xml.find("note"), std::string::npos);
}

TEST_F(DrawingTest, ChildThatOccursTwiceIsReadTwiceIntoTheSameObject) {
    start();
    // Both pointers are taken before the reading, so that the comparisons below show whether the
    // children were filled in place or replaced.
    auto controls = drawing->Controls();
    auto format = drawing->getProperty("Format").as<Format>();
    read(R"(<DRAWING><CONTROLS IsoScale="10" Units="MM"/><FORMAT TextSize="1" TextFont="Simplex"/>)"
         R"(<CONTROLS IsoScale="20"/><FORMAT TextSize="2"/></DRAWING>)");
    EXPECT_EQ(drawing->Controls(), controls);
    // The second CONTROLS says nothing about Units, so MM from the first stays while IsoScale goes
    // from 10 to 20.
    EXPECT_EQ(controls->get<int16_t>("IsoScale"), 20);
    EXPECT_EQ(controls->Units(), "MM");
    // Both FORMAT elements went into the one format: the second wins where both say something.
    EXPECT_EQ(drawing->getProperty("Format").as<Format>(), format);
    EXPECT_EQ(format->get<std::string>("TextSize"), "2");
    EXPECT_EQ(format->get<std::string>("TextFont"), "Simplex");
    const std::string xml = written();
    EXPECT_NE(xml.find(R"( TextSize="2" )"), std::string::npos) << xml;
    // The inner search finds the first FORMAT and the outer one starts a character after it, so
    // finding nothing means that there is just one.
    EXPECT_EQ(xml.find("<FORMAT", xml.find("<FORMAT") + 1), std::string::npos) << "written once";
}

// A content flag that is missing or unreadable keeps its value; the flags after it are still read
// (a save would otherwise write False over them), and so are the children after the content.
TEST_F(DrawingTest, ContentElementWithABadFlagLosesNoneOfTheOthers) {
    start();
    auto content = drawing->getProperty("Content").as<Content>();
    // Set to True first, because a new content holds False and a kept value could then not be told
    // from one read as False.
    content->set<bool>("ShowBIP", true);
    read(R"(<DRAWING><CONTENT ShowRPads="True" ShowFlangeRotation="-1" ShowBIP="yes" ShowMiscPosition="TRUE" )"
         R"(ShowNozzles="1" ShowSiteAssemblyTable="True"/><LAYERS DefaultColour="4"/></DRAWING>)");
    EXPECT_TRUE(content->get<bool>("ShowRPads"));
    EXPECT_TRUE(content->get<bool>("ShowFlangeRotation"));
    EXPECT_FALSE(content->get<bool>("ShowSupports")) << "missing: kept";
    EXPECT_TRUE(content->get<bool>("ShowBIP")) << "unreadable: kept";
    EXPECT_TRUE(content->get<bool>("ShowMiscPosition"));
    EXPECT_TRUE(content->get<bool>("ShowNozzles"));
    EXPECT_TRUE(content->get<bool>("ShowSiteAssemblyTable"));
    const std::string xml = written();
    EXPECT_NE(xml.find(R"( ShowBIP="True" ShowMiscPosition="True" )"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"( ShowNozzles="True" ShowSiteAssemblyTable="True"/>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<LAYERS DefaultColour="4"/>)"), std::string::npos) << xml;
}

TEST_F(DrawingTest, OptionSwitchesAddVisibleThenTheControls) {
    // Position 2 puts the code in the tens digit. False is the second value with code 2 and gives
    // 20; True has code 1 and gives 10.
    start(insertSql({.AttributeName = "Drawing.Visible", .DataType = "Boolean", .ValidValues = "True\\False",
                     .OptionSwitch = 5, .Position = "2", .ValueMapping = "1\\2"}));
    // The export extends the context that the caller has set, so it needs a known start. On return
    // it is not set back but still names the Drawing.Format part.
    apartment().setContext("OPL Style");
    SwitchArray switches = makeSwitchArray();
    drawing->AddOptionSwitches(switches);
    EXPECT_EQ(switches[5], 20);  // False has its own code
    EXPECT_EQ(switches[42], 3);  // the controls ran after it
    EXPECT_EQ(apartment().context(), "OPL Style.Drawing.Format");

    drawing->set<bool>("Visible", true);
    // The second run needs a fresh array so that nothing from the first run's 20 can affect the
    // result.
    switches = makeSwitchArray();
    drawing->AddOptionSwitches(switches);
    EXPECT_EQ(switches[5], 10);
}

TEST_F(DrawingTest, DrawingDefinitionFileStartsAgainOnLineOne) {
    start();
    apartment().setContext("DDF Style");
    ExportLines lines;
    lines.setCount(57);
    drawing->ExportDDF(lines);
    EXPECT_EQ(lines.line(1), "ISOMETRIC-DEFINITION");
    bool bends = false;
    // Lines are numbered from 1 and the count itself is a valid line, hence the inclusive bound.
    // The heading is searched for because its line depends on how much the earlier parts write.
    for (int i = 1; i <= lines.count(); ++i) bends = bends || lines.line(i) == "BEND/ELBOW-REPRESENTATION";
    EXPECT_TRUE(bends);
    EXPECT_EQ(apartment().context(), "DDF Style.Drawing");
}

// ---- Within a style ----

class DrawingStyleTest : public test::StyleTestBase {
protected:
    // The file is found by the style's own name, so the helper works for whichever style the test
    // started.
    std::string save(Style& style) {
        std::string name;
        style.WriteStyle(name);
        return readBytes(stylePath(style.Name()));
    }
};

TEST_F(DrawingStyleTest, ReadAndSaveOfEveryChildIsStable) {
    const std::string children =
        test::initialDimensionsFormatContent();
    // The children are given in another order than a save writes them, with the layers and
    // controls last. Welds and definitions are missing and have to be written from their initial
    // values.
    auto style = startWithStyle("Std", test::styleFile("", R"(<DRAWING Visible="True">)" + children +
                                                               R"(<LAYERS DefaultColour="4"/>)"
                                                               R"(<CONTROLS IsoScale="100"/></DRAWING>)" +
                                                               test::kMinimalSupplementary));
    style->ReadStyle();
    const std::string saved = save(*style);
    // Builds the expected controls by cutting the initial text around IsoScale. The second cut
    // starts at the space before PipeLineScale, so the spacing stays as a save writes it.
    const std::string controls = kInitialControls.substr(0, kInitialControls.find("IsoScale=")) +
                                 R"(IsoScale="100")" +
                                 kInitialControls.substr(kInitialControls.find(" PipeLineScale="));
    // The text runs unbroken from the opening tag to the welds, so it also proves that the
    // controls have moved in front of the dimensions, format and content.
    EXPECT_NE(saved.find(R"(<DRAWING Visible="True">)" + controls + children + "<WELDS "), std::string::npos)
        << saved;

    style->ReadStyle();
    // Reading a saved file and saving it again must give the same bytes; otherwise a style would
    // change each time it is opened and stored.
    EXPECT_EQ(save(*style), saved);
}

TEST_F(DrawingStyleTest, SettingsAreReachedByNameAlongTheirAttributeId) {
    auto style = startWithStyle("Std", test::styleFile("", test::kMinimalSupplementary));
    style->ReadStyle();
    auto controls = style->getProperty("Drawing").as<Dispatch>()->getProperty("Controls").as<Dispatch>();
    // The value is passed as text and is held as a number, which the typed getter on the next line
    // confirms through the other route to the same controls.
    controls->setProperty("IsoScale", Variant("125"));
    EXPECT_EQ(style->Drawing()->Controls()->get<int16_t>("IsoScale"), 125);
    EXPECT_EQ(style->getProperty("Drawing").as<Dispatch>()->getProperty("Format").as<Dispatch>()->TypeName(),
              "Format");
    std::string name;
    style->WriteStyle(name);
    style->ReadStyle();
    // The drawing is fetched from the style again, because each reading gives the style a new one
    // and the earlier pointer would show the old settings.
    EXPECT_EQ(style->Drawing()->Controls()->get<int16_t>("IsoScale"), 125);
}

TEST_F(DrawingStyleTest, EachReadingGivesTheStyleANewDrawing) {
    auto style = startWithStyle("Std", test::styleFile("", R"(<DRAWING Visible="True"/>)" +
                                                               std::string(test::kMinimalSupplementary)));
    style->ReadStyle();
    auto first = style->Drawing();
    // This change is not saved, so the next reading has to bring True back from the file. Holding
    // the first drawing also keeps its address in use, so the new one cannot compare equal by
    // chance.
    first->set<bool>("Visible", false);
    style->ReadStyle();
    EXPECT_NE(style->Drawing(), first);
    EXPECT_TRUE(style->Drawing()->get<bool>("Visible"));
}

}  // namespace
}  // namespace kestrium
