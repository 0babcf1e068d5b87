/*
 * Checks the settings of the CONTROLS element through their setters, through XML, as option
 * switches, and inside a style, where they give a file-list line and steer the drawing frame. A
 * test usually starts an object model on catalogue rows, puts values in, and looks at the stored
 * value, the written text, a switch or the style state. That state lies outside the Controls
 * object, so tests set it just before the step they judge. Setting the output format as a property
 * needs a current style; the round-trip and switch tests have none and store it with
 * SetOutputFormat.
 */
#include "kestrium/Controls.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Kestrium.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <map>
#include <optional>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::expectRuntimeError;
using test::insertSql;
using test::readElement;
using test::ScopedLocale;
using test::TestInstall;
using test::ValidationRow;
using test::writtenElement;

// Catalogue rows and refusal messages name a setting by this prefix and its property name, as in
// Drawing.Controls.IsoScale.
constexpr const char* kPath = "Drawing.Controls.";

using test::setStyleState;
using test::styleState;

// A started object model on the given catalogue rows, and a fresh Controls.
class ControlsTest : public ::testing::Test {
protected:
    // The model is kept in root so that it lives as long as the test. The rows have to be complete
    // at this call, because they make up the catalogue the model starts on.
    void start(const std::string& rows = {}) { root = install.startObjectModel(rows); }

    // Reads into the current object, so a setting the element does not name can keep its earlier
    // value. Tests that need a clean start replace controls first.
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { controls->ReadXML(element); });
    }
    std::string written() {
        return writtenElement("CONTROLS", [&](xml::Element& element) { controls->WriteXML(element); });
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Controls> controls = std::make_shared<Controls>();
};

// ---- Setters ----

TEST_F(ControlsTest, PropertiesAreDeclaredInInterfaceOrder) {
    const std::vector<std::string> expected = {
        "AppendStandardExts", "AutoDrawingSplit",   "DateFormat",          "DateSource",
        "DiagnosticLevel",    "DisconnectionMessage", "DrawingSize",       "FourDigitYear",
        "IgnoreUserSplitPoints", "IsometricType",   "IsoScale",            "MinAngleOffset",
        "NoOfDrawings",       "NorthDirection",     "DrawingsPerFile",     "OutputFormat",
        "OverwritePlotFile",  "PipeLineScale",      "PipeLineSplitting",   "PipeLineSplittingInTube",
        "PipeNameInContMessages", "PlotFileLength", "PlotFilePath",        "PostScriptSize",
        "PrintedOutputPageLen", "SetPipeLineDisconnected", "ShowVORTANVer", "TrueScale",
        "Units",              "UseI01TypeExts",     "WeightOutput",        "LinearWeightDenominator",
        "SupportAdditionsWeight"};
    std::vector<std::string> names;
    for (const auto& member : controls->classInfo().members()) {
        names.push_back(member.name);
        // Each setting must be both readable and writable by name, since the round-trip test goes
        // through getProperty and setProperty.
        EXPECT_TRUE(member.get && member.set) << member.name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(controls->TypeName(), "Controls");
    EXPECT_EQ(controls->ObjectPath(), "Drawing.Controls");
}

TEST_F(ControlsTest, MinAngleOffsetFromTenUpToTenPointOneIsHeldAsNinePointNineNine) {
    start();
    struct Case {
        float value;
        float stored;
    };
    // Values from 10 up to but not including 10.1 become 9.99. Both neighbours, 9.999 and 10.1,
    // stay as they are, and so does -10.05, so the rule goes by the signed value and not by its
    // size.
    const Case cases[] = {{10.0f, 9.99f},   {10.05f, 9.99f}, {10.099f, 9.99f}, {10.1f, 10.1f},
                          {9.999f, 9.999f}, {-10.05f, -10.05f}, {11.0f, 11.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        // A fresh object holds none of these values, so each case counts as a change and must mark
        // the style. Reusing one object would make the second and third results depend on the case
        // before.
        auto fresh = std::make_shared<Controls>();
        setStyleState(kUnchanged);
        fresh->set<float>("MinAngleOffset", c.value);
        EXPECT_EQ(fresh->get<float>("MinAngleOffset"), c.stored) << c.value;
        EXPECT_EQ(styleState(), kExportAndSavePending) << c.value;
    }
}

TEST_F(ControlsTest, ClampedOffsetOverTheClampedValueIsStillAChange) {
    start();
    controls->set<float>("MinAngleOffset", 9.99f);
    setStyleState(kUnchanged);
    // The incoming 10 is compared with the stored 9.99 before it is clamped. It therefore counts
    // as a change and marks the style, even though 9.99 is stored again.
    controls->set<float>("MinAngleOffset", 10.0f);
    EXPECT_EQ(controls->get<float>("MinAngleOffset"), 9.99f);
    EXPECT_EQ(styleState(), kExportAndSavePending);

    setStyleState(kUnchanged);
    // Here the incoming value equals the stored one before any clamping, so nothing is marked.
    controls->set<float>("MinAngleOffset", 9.99f);
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(ControlsTest, OnlyAChangedValueMarksTheStyleAndLetterCaseIsAChange) {
    start();
    controls->set<std::string>("Units", "MM");
    controls->set<int16_t>("IsoScale", 50);
    setStyleState(kUnchanged);
    controls->set<std::string>("Units", "MM");
    controls->set<int16_t>("IsoScale", 50);
    EXPECT_EQ(styleState(), kUnchanged);
    // Text is compared exactly, so "mm" over "MM" is stored and marks the style, although
    // catalogue words such as NONE are matched elsewhere without regard to case.
    controls->set<std::string>("Units", "mm");
    EXPECT_EQ(controls->Units(), "mm");
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(ControlsTest, RefusedValueIsNotStoredWhileValidationIsOn) {
    start(insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1,
                     .MaxValue = 1000}) +
          insertSql({.AttributeName = "Drawing.Controls.MinAngleOffset", .DataType = "Single", .MinValue = 0,
                     .MaxValue = 20}));
    controls->set<int16_t>("IsoScale", 100);
    controls->set<float>("MinAngleOffset", 5);
    setStyleState(kUnchanged);
    // Turned on only after both good values are stored, so that the checks below can tell a kept
    // old value from one never set.
    globalCheck()->setValidationEnabled(true);
    const std::string text = "Option or attribute value Invalid ";
    expectMessageError([&] { controls->set<int16_t>("IsoScale", 0); }, 22000, "Kestrium.Check", text + kPath + "IsoScale: 0");
    // The second refusal goes through setProperty, to show that the typed and the by-name route
    // run the same check. The message gives the full path and the refused value.
    expectMessageError([&] { controls->setProperty("MinAngleOffset", Variant(-1.0f)); }, 22000, "Kestrium.Check",
                       text + kPath + "MinAngleOffset: -1");
    EXPECT_EQ(controls->get<int16_t>("IsoScale"), 100);
    EXPECT_EQ(controls->get<float>("MinAngleOffset"), 5.0f);
    // The check comes before both the store and the mark, so a refused value leaves no trace in
    // the style state.
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(ControlsTest, HostTextIsConvertedToThePropertyType) {
    start();
    // The property is found although its name is in small letters, and the text "250" becomes a
    // 16-bit number.
    controls->setProperty("isoscale", Variant("250"));
    controls->setProperty("TrueScale", Variant("true"));
    controls->setProperty("PlotFileLength", Variant("12.5"));
    EXPECT_EQ(controls->get<int16_t>("IsoScale"), 250);
    EXPECT_TRUE(controls->get<bool>("TrueScale"));
    EXPECT_EQ(controls->get<float>("PlotFileLength"), 12.5f);
    // Text that is no number raises a type mismatch before anything is stored, so the 250 from
    // above is still there afterwards.
    expectRuntimeError([&] { controls->setProperty("IsoScale", Variant("large")); }, RuntimeError::TypeMismatch);
    EXPECT_EQ(controls->getProperty("IsoScale").toString(), "250");
}

// ---- Reading and writing the CONTROLS element ----

TEST_F(ControlsTest, MissingAttributeIsSkippedAndLaterOnesAreStillRead) {
    start();
    // In the order of writing, PostScriptSize comes first and Units much later, with everything
    // between them absent here. A reader that gave up at the first gap would never reach Units or
    // the three settings after it. The text "-1" reads as true.
    read(R"(<CONTROLS PostScriptSize="A3" Units="MM" PipeNameInContMessages="True" TrueScale="-1" )"
         R"(SupportAdditionsWeight="INCLUDE"/>)");
    EXPECT_EQ(controls->get<std::string>("PlotFilePath"), "");
    EXPECT_EQ(controls->get<std::string>("PostScriptSize"), "A3");
    EXPECT_EQ(controls->Units(), "MM");
    EXPECT_TRUE(controls->get<bool>("PipeNameInContMessages"));
    EXPECT_TRUE(controls->get<bool>("TrueScale"));
    EXPECT_EQ(controls->get<std::string>("SupportAdditionsWeight"), "INCLUDE");
}

TEST_F(ControlsTest, MinAngleOffsetIsReadAsTheLeadingNumberWithAFullStop) {
    start();
    // The decimal comma must have no effect here: "1,5" stops at the comma and gives 1, while
    // "1.5" is read in full.
    ScopedLocale locale(",");
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {{"word", 0.0f}, {"1,5", 1.0f}, {"1.5", 1.5f}, {" 2.25deg", 2.25f}, {"10", 9.99f}};
    for (const auto& c : cases) {
        // Set to 7 each time so that the 0 for "word" is seen to come from reading and is not left
        // over. The "10" gives 9.99 because reading applies the same clamp as the setter.
        controls->set<float>("MinAngleOffset", 7.0f);
        read(std::string(R"(<CONTROLS MinAngleOffset=")") + c.text + R"("/>)");
        EXPECT_EQ(controls->get<float>("MinAngleOffset"), c.value) << c.text;
    }
}

TEST_F(ControlsTest, UnreadableNumberOrBooleanLeavesTheSettingAndReadingGoesOn) {
    start();
    // The first two texts lie just outside the 16-bit range of -32768 to 32767; the others are no
    // numbers. All four leave 50 in place.
    for (const char* text : {"32768", "-32769", "large", ""}) {
        controls->set<int16_t>("IsoScale", 50);
        // Starts at 1 so that the 75 proves reading went on past the unreadable IsoScale.
        controls->set<int16_t>("PipeLineScale", 1);
        controls->set<bool>("TrueScale", true);
        read(std::string(R"(<CONTROLS IsoScale=")") + text + R"(" PipeLineScale="75" TrueScale="yes"/>)");
        EXPECT_EQ(controls->get<int16_t>("IsoScale"), 50) << text;
        EXPECT_EQ(controls->get<int16_t>("PipeLineScale"), 75) << text;
        // "yes" is not accepted as a Boolean, so the value set before the read remains. It has to
        // be true beforehand, or a reading as false would go unnoticed.
        EXPECT_TRUE(controls->get<bool>("TrueScale")) << text;
    }
    read(R"(<CONTROLS IsoScale="32767" PipeLineScale="2.5" FourDigitYear="FALSE" ShowVORTANVer="-1"/>)");
    EXPECT_EQ(controls->get<int16_t>("IsoScale"), 32767);
    EXPECT_EQ(controls->get<int16_t>("PipeLineScale"), 2);  // halves to even
    EXPECT_FALSE(controls->get<bool>("FourDigitYear"));
    EXPECT_TRUE(controls->get<bool>("ShowVORTANVer"));
}

TEST_F(ControlsTest, PlotFileLengthFollowsTheLocaleBothWays) {
    start();
    // PlotFileLength is read and written with the locale's decimal sign, MinAngleOffset with a
    // full stop whatever the locale. A file written under a comma locale thus holds both "12,25"
    // and "2.5".
    ScopedLocale locale(",");
    read(R"(<CONTROLS PlotFileLength="1,5"/>)");
    EXPECT_EQ(controls->get<float>("PlotFileLength"), 1.5f);
    read(R"(<CONTROLS PlotFileLength="2.5"/>)");  // not a number in this locale: skipped
    EXPECT_EQ(controls->get<float>("PlotFileLength"), 1.5f);

    controls->set<float>("PlotFileLength", 12.25f);
    controls->set<float>("MinAngleOffset", 2.5f);
    const std::string xml = written();
    EXPECT_NE(xml.find(R"(PlotFileLength="12,25")"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(MinAngleOffset="2.5")"), std::string::npos) << xml;
    auto copy = std::make_shared<Controls>();
    // Read back under the same locale. Under one with a full stop, "12,25" would be no proper
    // number for PlotFileLength.
    readElement(xml, [&](const xml::Element& element) { copy->ReadXML(element); });
    EXPECT_EQ(copy->get<float>("PlotFileLength"), 12.25f);
    EXPECT_EQ(copy->get<float>("MinAngleOffset"), 2.5f);
}

class ControlsLegacyTest : public ControlsTest {
protected:
    void SetUp() override {
        // The older flag gets its two words from this list: True gives SINGLE, the second entry,
        // and False gives MULTIPLE, the first. The order of the entries therefore matters.
        start(insertSql({.AttributeName = "Drawing.Controls.DrawingsPerFile", .ValidValues = "MULTIPLE\\SINGLE"}));
    }
};

TEST_F(ControlsLegacyTest, OlderOneFilePerDrawingFlagChoosesFromTheCatalogueList) {
    struct Case {
        const char* attributes;
        const char* expected;
    };
    // An unreadable or absent flag counts as False. DrawingsPerFile wins over the flag when it
    // holds text, even "Custom", which is not in the list; when it is empty the flag decides.
    const Case cases[] = {
        {R"(OneFilePerDrawing="True")", "SINGLE"},
        {R"(OneFilePerDrawing="-1")", "SINGLE"},
        {R"(OneFilePerDrawing="False")", "MULTIPLE"},
        {R"(OneFilePerDrawing="maybe")", "MULTIPLE"},
        {"", "MULTIPLE"},
        {R"(DrawingsPerFile="" OneFilePerDrawing="True")", "SINGLE"},
        {R"(DrawingsPerFile="Custom" OneFilePerDrawing="True")", "Custom"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so a word chosen by the case before cannot pass for this
        // one's result.
        controls = std::make_shared<Controls>();
        read(std::string("<CONTROLS ") + c.attributes + "/>");
        EXPECT_EQ(controls->get<std::string>("DrawingsPerFile"), c.expected) << c.attributes;
    }
}

TEST_F(ControlsTest, OlderFlagWithoutACatalogueListLeavesDrawingsPerFileEmpty) {
    // This row has a range but no list of words, so the flag has nothing to choose from. The
    // setting stays empty, and reading still goes on to Units.
    start(insertSql({.AttributeName = "Drawing.Controls.DrawingsPerFile", .MinValue = 1, .MaxValue = 9}));
    read(R"(<CONTROLS OneFilePerDrawing="True" Units="MM"/>)");
    EXPECT_EQ(controls->get<std::string>("DrawingsPerFile"), "");
    EXPECT_EQ(controls->Units(), "MM");
}

TEST_F(ControlsLegacyTest, WritesTheThirtyThreeSettingsInTheirOrderAndNeverTheOlderFlag) {
    // The older flag comes back only as DrawingsPerFile="SINGLE", and the unknown Extra is
    // dropped. Settings not given are written too, as empty text, 0 or False, in an order that
    // differs from the interface order tested above.
    read(R"(<CONTROLS OneFilePerDrawing="True" IsoScale="100" NorthDirection="NORTH-EAST" Extra="1"/>)");
    EXPECT_EQ(written(),
              R"(<CONTROLS PostScriptSize="" PlotFileLength="0" DrawingsPerFile="SINGLE" OverwritePlotFile="False" )"
              R"(IsoScale="100" PipeLineScale="0" DateFormat="" DateSource="" FourDigitYear="False" )"
              R"(DiagnosticLevel="" DisconnectionMessage="False" SetPipeLineDisconnected="False" MinAngleOffset="0" )"
              R"(ShowVORTANVer="False" PrintedOutputPageLen="0" PipeLineSplittingInTube="" )"
              R"(NorthDirection="NORTH-EAST" IsometricType="" PipeLineSplitting="0" IgnoreUserSplitPoints="False" )"
              R"(NoOfDrawings="0" AutoDrawingSplit="False" UseI01TypeExts="False" AppendStandardExts="False" )"
              R"(OutputFormat="" DrawingSize="" Units="" WeightOutput="" LinearWeightDenominator="" PlotFilePath="" )"
              R"(PipeNameInContMessages="False" TrueScale="False" SupportAdditionsWeight=""/>)");
}

TEST_F(ControlsTest, EverySettingSurvivesAWriteAndARead) {
    start();
    // Each value differs from what a fresh object holds, so a setting lost on the way shows up.
    // The fractions 2.75 and 0.125 are exact in binary, which lets them be compared for equality.
    // The plot path carries an ampersand, quotes and a closing backslash to test the escaping.
    const std::map<std::string, Variant> values = {
        {"AppendStandardExts", true},       {"AutoDrawingSplit", true},
        {"DateFormat", "DD/MM/YY"},         {"DateSource", "MODEL"},
        {"DiagnosticLevel", "FULL"},        {"DisconnectionMessage", true},
        {"DrawingSize", "A1"},              {"FourDigitYear", true},
        {"IgnoreUserSplitPoints", true},    {"IsometricType", "SPOOL"},
        {"IsoScale", int16_t(120)},         {"MinAngleOffset", 2.75f},
        {"NoOfDrawings", int16_t(3)},       {"NorthDirection", "SOUTH-WEST"},
        {"DrawingsPerFile", "SINGLE"},      {"OverwritePlotFile", true},
        {"PipeLineScale", int16_t(-4)},     {"PipeLineSplitting", int16_t(9)},
        {"PipeLineSplittingInTube", "ALLOW"}, {"PipeNameInContMessages", true},
        {"PlotFileLength", 0.125f},         {"PlotFilePath", "$STYLE$\\Plots & \"more\"\\"},
        {"PostScriptSize", "A0"},           {"PrintedOutputPageLen", int16_t(66)},
        {"SetPipeLineDisconnected", true},  {"ShowVORTANVer", true},
        {"TrueScale", true},                {"Units", "FT-IN INCH BORES"},
        {"UseI01TypeExts", true},           {"WeightOutput", "KG"},
        {"LinearWeightDenominator", "M"},   {"SupportAdditionsWeight", "EXCLUDE"}};
    for (const auto& [name, value] : values) controls->setProperty(name, value);
    // Stored apart from the map because setProperty would look for the current style's drawing
    // frame and fail, as there is no current style in this test.
    controls->SetOutputFormat("DXF");
    const std::string xml = written();

    auto copy = std::make_shared<Controls>();
    // Reading couples the frame of the current style; there is none here, so only the frame's
    // part fails and the format itself is still read.
    readElement(xml, [&](const xml::Element& element) { copy->ReadXML(element); });
    for (const auto& [name, value] : values)
        EXPECT_TRUE(copy->getProperty(name) == value) << name << ": " << copy->getProperty(name).toString();
    EXPECT_EQ(copy->OutputFormat(), "DXF");
}

// ---- Option switches ----

// Every setting in a switch of its own (100 + its place in the interface), texts listed as A\B
// (codes 1, 2), Booleans coded True 1 and False 2, numbers as they stand; the offset has the
// factor 100. `overrides` places some settings elsewhere.
struct Placement {
    int number;
    // Digit places of the switch, counted from the right: a code 1 in place "1" adds 1, in place
    // "2" 10 and in place "3" 100. A plain number starting at place "1" may be longer than one
    // digit, as the offset's 999 shows.
    std::string position;
    // Words parted by backslashes; the code of a word stands at the same place in mapping, so both
    // lists need the same length and order.
    std::string validValues;
    std::string mapping;
};

enum class Kind { Text, Boolean, Integer, Single };

// The order fixes the switch numbers, because placementRows and switchOf both count from 100 along
// this list. An entry put in the middle moves the later ones in both alike.
const std::vector<std::pair<std::string, Kind>>& settings() {
    static const std::vector<std::pair<std::string, Kind>> list = {
        {"AppendStandardExts", Kind::Boolean},  {"AutoDrawingSplit", Kind::Boolean},
        {"DateFormat", Kind::Text},             {"DateSource", Kind::Text},
        {"DiagnosticLevel", Kind::Text},        {"DisconnectionMessage", Kind::Boolean},
        {"DrawingSize", Kind::Text},            {"FourDigitYear", Kind::Boolean},
        {"IgnoreUserSplitPoints", Kind::Boolean}, {"IsometricType", Kind::Text},
        {"IsoScale", Kind::Integer},            {"MinAngleOffset", Kind::Single},
        {"NoOfDrawings", Kind::Integer},        {"NorthDirection", Kind::Text},
        {"DrawingsPerFile", Kind::Text},        {"OutputFormat", Kind::Text},
        {"OverwritePlotFile", Kind::Boolean},   {"PipeLineScale", Kind::Integer},
        {"PipeLineSplitting", Kind::Integer},   {"PipeLineSplittingInTube", Kind::Text},
        {"PipeNameInContMessages", Kind::Boolean}, {"PlotFileLength", Kind::Single},
        {"PlotFilePath", Kind::Text},           {"PostScriptSize", Kind::Text},
        {"PrintedOutputPageLen", Kind::Integer}, {"SetPipeLineDisconnected", Kind::Boolean},
        {"ShowVORTANVer", Kind::Boolean},       {"TrueScale", Kind::Boolean},
        {"Units", Kind::Text},                  {"UseI01TypeExts", Kind::Boolean},
        {"WeightOutput", Kind::Text},           {"LinearWeightDenominator", Kind::Text},
        {"SupportAdditionsWeight", Kind::Text}};
    return list;
}

std::string placementRows(const std::map<std::string, Placement>& overrides = {}) {
    std::string rows;
    int number = 100;
    for (const auto& [name, kind] : settings()) {
        // The number advances for overridden settings too, so the settings after them keep the
        // switch that switchOf works out.
        ValidationRow row{.AttributeName = kPath + name, .CanValidate = false, .OptionSwitch = number++,
                          .Position = "1"};
        switch (kind) {
        case Kind::Text: row.ValidValues = "A\\B", row.ValueMapping = "1\\2"; break;
        case Kind::Boolean:
            row.DataType = "Boolean", row.ValidValues = "True\\False", row.ValueMapping = "1\\2";
            break;
        case Kind::Integer: row.DataType = "Integer"; break;
        case Kind::Single: row.DataType = "Single"; break;
        }
        // The switch holds whole numbers, so the offset is multiplied before it is stored: 9.99
        // becomes 999.
        if (name == "MinAngleOffset") row.Factor = 100;
        // An override replaces the switch, place, words and codes together, while the data type
        // set above stays.
        if (auto found = overrides.find(name); found != overrides.end()) {
            row.OptionSwitch = found->second.number;
            row.Position = found->second.position;
            row.ValidValues = found->second.validValues;
            row.ValueMapping = found->second.mapping;
        }
        rows += insertSql(row);
    }
    return rows;
}

// Gives the place from settings(), for example 109 for IsometricType, the tenth entry. It knows
// nothing of overrides, and a name not in the list gives 0.
int switchOf(const std::string& name) {
    int number = 100;
    for (const auto& setting : settings()) {
        if (setting.first == name) return number;
        ++number;
    }
    return 0;
}

class ControlsSwitchTest : public ControlsTest {
protected:
    // Takes the array by value and hands back the filled copy, so a caller's own array is
    // unchanged. Without an argument each call starts from a new array.
    SwitchArray add(SwitchArray switches = makeSwitchArray()) {
        controls->AddOptionSwitches(switches);
        return switches;
    }
};

TEST_F(ControlsSwitchTest, EverySettingReachesItsOwnSwitch) {
    start(placementRows());
    for (const auto& [name, kind] : settings()) {
        // Left out of the loop because setting it as a property needs a current style;
        // SetOutputFormat below stores it without one.
        if (name == "OutputFormat") continue;
        switch (kind) {
        case Kind::Text: controls->setProperty(name, Variant("B")); break;
        case Kind::Boolean: controls->setProperty(name, Variant(true)); break;
        case Kind::Integer: controls->setProperty(name, Variant(int16_t(7))); break;
        case Kind::Single: controls->setProperty(name, Variant(12.0f)); break;
        }
    }
    controls->SetOutputFormat("B");
    // Replaces the 12 from the loop, so that the factor and the rounding to 999 are tested as
    // well.
    controls->set<float>("MinAngleOffset", 9.99f);
    // The loop's values also meet the conditions of the dependent settings: numbered extensions
    // are on, the weight output is not NONE, and switch 21 starts at 0. AutoDrawingSplit is on
    // too, which is why NoOfDrawings gives 0.
    const SwitchArray switches = add();

    for (const auto& [name, kind] : settings()) {
        int32_t expected = kind == Kind::Text ? 2 : kind == Kind::Boolean ? 1 : kind == Kind::Integer ? 7 : 12;
        if (name == "MinAngleOffset") expected = 999;   // 9.99 times the factor, rounded
        if (name == "NoOfDrawings") expected = 0;       // the generator splits by itself
        if (name == "PlotFilePath") expected = 0;       // never a switch
        EXPECT_EQ(switches[switchOf(name)], expected) << name;
    }
    // None of these rows places a setting in switch 42, yet it ends as 3, because a zero there is
    // replaced.
    EXPECT_EQ(switches[42], 3);
}

TEST_F(ControlsSwitchTest, SwitchFortyTwoIsNeverLeftAtZero) {
    // North direction in digit 1 (NORTH codes 0, WEST 5), the version flag in digit 3 before the
    // rule, the split-point flag in digit 2 after it; both flags code False as 0.
    start(placementRows({{"NorthDirection", {42, "1", "NORTH\\EAST\\SOUTH\\WEST", "0\\1\\2\\5"}},
                         {"ShowVORTANVer", {42, "3", "True\\False", "1\\0"}},
                         {"IgnoreUserSplitPoints", {42, "2", "True\\False", "1\\0"}}}));
    struct Case {
        int32_t before;
        const char* north;
        bool version;
        bool ignoreSplits;
        int32_t expected;
    };
    // The rule looks at the switch after north direction and version flag are in, and turns 0 into
    // 3. WEST gives 5 and the version flag 100, so neither is touched. With only the split flag
    // on, 0 becomes 3 first and then gains 10, giving 13. An earlier 5 is not zero and stays.
    const Case cases[] = {
        {0, "NORTH", false, false, 3}, {0, "WEST", false, false, 5},  {0, "NORTH", true, false, 100},
        {0, "NORTH", false, true, 13}, {5, "NORTH", false, false, 5}, {0, "", false, false, 3},
    };
    for (const auto& c : cases) {
        controls = std::make_shared<Controls>();
        controls->set<std::string>("NorthDirection", c.north);
        controls->set<bool>("ShowVORTANVer", c.version);
        controls->set<bool>("IgnoreUserSplitPoints", c.ignoreSplits);
        SwitchArray switches = makeSwitchArray();
        switches[42] = c.before;
        EXPECT_EQ(add(switches)[42], c.expected) << c.north << c.version << c.ignoreSplits << c.before;
    }
}

TEST_F(ControlsSwitchTest, SettingsThatOnlyCountInSomeCombinations) {
    start(placementRows());
    // Standard extensions only with numbered extensions.
    for (auto [numbered, standard, expected] :
         {std::tuple{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}}) {
        controls = std::make_shared<Controls>();
        controls->set<bool>("UseI01TypeExts", numbered);
        controls->set<bool>("AppendStandardExts", standard);
        // True is coded 1 and False 2, so an expected 0 means the setting was skipped altogether
        // and not encoded as False.
        EXPECT_EQ(add()[switchOf("AppendStandardExts")], expected) << numbered << standard;
    }
    // The isometric type only when the lowest three bits of switch 21 are clear.
    for (auto [before, expected] : {std::pair{0, 2}, {8, 2}, {9, 0}, {12, 0}, {7, 0}}) {
        controls = std::make_shared<Controls>();
        controls->set<std::string>("IsometricType", "B");
        SwitchArray switches = makeSwitchArray();
        // In binary 8 is 1000, with the low three bits clear, so the type is encoded. 9 is 1001,
        // 12 is 1100 and 7 is 111; each has one of those bits set and blocks it.
        switches[21] = before;
        EXPECT_EQ(add(switches)[switchOf("IsometricType")], expected) << before;
    }
    // Either automatic splitting or a number of drawings, never both.
    for (bool automatic : {true, false}) {
        controls = std::make_shared<Controls>();
        controls->set<bool>("AutoDrawingSplit", automatic);
        controls->set<int16_t>("NoOfDrawings", 4);
        const SwitchArray switches = add();
        EXPECT_EQ(switches[switchOf("AutoDrawingSplit")], automatic ? 1 : 0);
        // With automatic splitting the 4 is held back; without it AutoDrawingSplit itself stays 0
        // instead of taking the code 2 for False.
        EXPECT_EQ(switches[switchOf("NoOfDrawings")], automatic ? 0 : 4);
    }
    // No weight denominator when no weights are output.
    for (auto [weights, expected] : {std::pair{"NONE", 0}, {"none", 0}, {"None", 0}, {"", 1}, {"KG", 1}, {" NONE", 1}}) {
        controls = std::make_shared<Controls>();
        controls->set<std::string>("WeightOutput", weights);
        controls->set<std::string>("LinearWeightDenominator", "A");
        // NONE is matched in any letter case but must be the whole text: " NONE" with its leading
        // space does not count, and neither does an empty text, so both let the denominator
        // through.
        EXPECT_EQ(add()[switchOf("LinearWeightDenominator")], expected) << '"' << weights << '"';
    }
}

// ---- Bore units ----

TEST_F(ControlsTest, BoreUnitsAreInchOnlyForUnitsEndingInInchBores) {
    start();
    struct Case {
        const char* units;
        const char* expected;
    };
    // The text must end in "INCH BORES", in any letter case. One trailing space or a word after it
    // gives MM, and so does "BORES", which is shorter than the ending looked for.
    const Case cases[] = {{"MM INCH BORES", "INCH"}, {"ft-in inch bores", "INCH"}, {"INCH BORES", "INCH"},
                          {"MM INCH BORES ", "MM"},  {"", "MM"},                    {"BORES", "MM"},
                          {"MM", "MM"},              {"INCH BORES MM", "MM"}};
    for (const auto& c : cases) {
        controls->set<std::string>("Units", c.units);
        EXPECT_EQ(controls->GetBoreUnits(), c.expected) << '"' << c.units << '"';
    }
}

// ---- Within a style: the file-list line and the drawing-frame coupling ----

class ControlsStyleTest : public test::StyleTestBase {
protected:
    ControlsStyleTest() {
        // The two formats share switch 71, in places 1 to 3 and 4 to 6, and the Formats table
        // pairs their codes. DGN has output code 2, which goes with template code 12, again DGN.
        // PLOT has code 4 and no pair, so the template becomes NONE.
        install.writeCatalogue(
            catalogueRows() +
            "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES ('Drawing.Controls', 'DRAWINGS', 0);" +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF\\DGN",
                       .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1\\2"}) +
            insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF\\DGN",
                       .OptionSwitch = 71, .Position = "456", .ValueMapping = "0\\11\\12"}) +
            "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf'), "
            "(12, 2, 'dgn');");
    }

    // Starts with the style "Std" read from the given content.
    std::shared_ptr<Style> readStd(const std::string& content = test::kMinimalSupplementary) {
        auto style = startWithStyle("Std", test::styleFile("", content));
        // Starting the model only provides the style; this call reads its file, and the tests need
        // that before they use the drawing section or the frame.
        style->ReadStyle();
        return style;
    }
    std::string exportLine(const std::shared_ptr<Style>& style, const std::string& plotFilePath) {
        auto controls = style->Drawing()->Controls();
        controls->set<std::string>("PlotFilePath", plotFilePath);
        return controls->ExportFLS(*style);
    }
};

TEST_F(ControlsStyleTest, FileListLineNamesThePlotFolder) {
    auto style = readStd();
    const std::string folder = styleFolder("Std");
    // Only PLOTS is created, so the case with MISSING names a folder that is not there.
    std::filesystem::create_directories(folder + "/PLOTS");
    const std::string kDefault = "\r\nDRAWINGS $STYLE$/Drawings/";
    struct Case {
        std::string path;
        std::string expected;
    };
    // The line keeps a path whose folder exists, with its backslashes turned into slashes. A path
    // that ends in a separator comes out with $STYLE$ replaced by the real folder. An empty path,
    // a bare name or a folder that is not there gives the default.
    const Case cases[] = {
        {"", kDefault},
        {"$STYLE$\\PLOTS\\ISO", "\r\nDRAWINGS $STYLE$/PLOTS/ISO"},
        {"$STYLE$/PLOTS/ISO", "\r\nDRAWINGS $STYLE$/PLOTS/ISO"},
        {"$STYLE$\\PLOTS\\", "\r\nDRAWINGS " + folder + "/PLOTS/"},
        {"$STYLE$\\MISSING\\ISO", kDefault},
        {"ISO", kDefault},
        {folder + "/PLOTS/ISO", "\r\nDRAWINGS " + folder + "/PLOTS/ISO"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportLine(style, c.path), c.expected) << c.path;
}

TEST_F(ControlsStyleTest, FileListLineExtendsTheExportContext) {
    auto style = readStd();
    apartment().setContext("FLS Style");
    style->Drawing()->Controls()->ExportFLS(*style);
    // The call adds ".Controls" to the context it finds and leaves it there on return.
    EXPECT_EQ(apartment().context(), "FLS Style.Controls");
}

TEST_F(ControlsStyleTest, FileListLineWithoutACatalogueKeyword) {
    // Replaces the constructor's catalogue with one that has no DRAWINGS row, and has to come
    // before the model starts. The keyword is then empty, but the space after it is still written.
    install.writeCatalogue(catalogueRows());
    auto style = readStd();
    EXPECT_EQ(exportLine(style, ""), "\r\n $STYLE$/Drawings/");
}

TEST_F(ControlsStyleTest, NewOutputFormatSetsTheTemplateFormatOfTheCurrentStyle) {
    auto style = readStd();
    auto controls = style->Drawing()->Controls();
    setStyleState(kUnchanged);
    controls->set<std::string>("OutputFormat", "DGN");
    EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), "DGN");
    EXPECT_EQ(styleState(), kExportAndSavePending);

    // This overwrites the DGN set above, so the NONE is seen to come from the coupling and not
    // from a frame that was never touched.
    controls->set<std::string>("OutputFormat", "PLOT");  // no template goes with it
    EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), "NONE");
}

TEST_F(ControlsStyleTest, SameOutputFormatRunsNoCoupling) {
    auto style = readStd();
    auto controls = style->Drawing()->Controls();
    controls->set<std::string>("OutputFormat", "DXF");
    // "kept" is no format of the catalogue, so it survives only if the coupling does not run; a
    // second coupling with DXF would replace it.
    style->DrawingFrame()->SetTemplateFormat("kept");
    setStyleState(kUnchanged);
    controls->set<std::string>("OutputFormat", "DXF");
    EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), "kept");
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(ControlsStyleTest, OutputFormatFromTheFrameNeitherCouplesNorMarksTheStyle) {
    auto style = readStd();
    auto controls = style->Drawing()->Controls();
    style->DrawingFrame()->SetTemplateFormat("kept");
    setStyleState(kUnchanged);
    // Unlike the property setter, this method only stores the value: the frame's format and the
    // style state both stay.
    controls->SetOutputFormat("DGN");
    EXPECT_EQ(controls->OutputFormat(), "DGN");
    EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), "kept");
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(ControlsStyleTest, ReadingAStyleCouplesItsOwnFrame) {
    auto style = readStd(R"(<DRAWING><CONTROLS OutputFormat="DXF"/></DRAWING>)" +
                         std::string(test::kMinimalSupplementary));
    EXPECT_EQ(style->Drawing()->Controls()->OutputFormat(), "DXF");
    // The file gives only an output format, so the frame's DXF has come through the coupling
    // during the read.
    EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), "DXF");
    EXPECT_EQ(styleState(), kUnchanged);  // the style file's own state
}

TEST_F(ControlsTest, OutputFormatWithoutACurrentStyleFailsButStaysStored) {
    start();
    setStyleState(kSavePending);
    // The value is stored first and the frame looked up next, where the error arises. The style is
    // marked only after that, so the state stays as set while the new format remains.
    expectRuntimeError([&] { controls->set<std::string>("OutputFormat", "DXF"); }, RuntimeError::ObjectNotSet);
    EXPECT_EQ(controls->OutputFormat(), "DXF");
    EXPECT_EQ(styleState(), kSavePending);
}

}  // namespace
}  // namespace kestrium
