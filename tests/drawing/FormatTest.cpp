/*
 * Checks the format settings of a drawing from setter to export: limits on lengths, enclosure
 * styles copied into companion settings, reading of the FORMAT element, option switches and the
 * lines of the drawing-definition file. The tests share one format member, which the helpers
 * always use as it stands, so table tests replace it with a new object for each case. The switch
 * fixture adds a font file and rows that give conditional settings their own switches. Section
 * texts are compared with golden files kept beside this source.
 */
#include "kestrium/Format.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "platform/TextFile.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;
using test::readBytes;
using test::readElement;
using test::TestInstall;
using test::ValidationRow;
using test::writtenElement;

using test::setStyleState;
using test::styleState;

// The helpers look up the format member at the time of the call, so a test may put a new object
// there and go on using them.
class FormatTest : public ::testing::Test {
protected:
    void start(const std::string& rows = {}) { root = install.startObjectModel(rows); }
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { format->ReadXML(element); });
    }
    std::string written() {
        return writtenElement("FORMAT", [&](xml::Element& element) { format->WriteXML(element); });
    }
    std::string text(const char* name) { return format->get<std::string>(name); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Format> format = std::make_shared<Format>();
};

// ---- Setters ----

TEST_F(FormatTest, LengthsAtTheirLimitAreHeldJustBelowIt) {
    start();
    struct Case {
        const char* setting;
        float value;
        float stored;
    };
    // The ranges start at 10 and at 100, and their upper ends depend on float rounding. As a
    // float, 10.1 is slightly above the decimal number and is kept, while 100.1 is slightly below
    // it (about 100.0999985) and still becomes 99.9. SkewHatchCutOff and TextWidth keep 10, so the
    // replacement belongs to particular settings and not to lengths in general.
    const Case cases[] = {
        {"UserTextSize", 10.0f, 9.9f},        {"UserTextSize", 10.05f, 9.9f},     {"UserTextSize", 10.1f, 10.1f},
        {"UserTextSize", 9.95f, 9.95f},       {"UserTextSize", -10.05f, -10.05f}, {"SkewHatchCptGap", 10.0f, 9.9f},
        {"SkewHatchDimText", 10.09f, 9.9f},   {"SkewHatchPipeGap", 10.0f, 9.9f},  {"SkewHatchSpacing", 10.0f, 9.9f},
        {"SkewHatchCutOff", 10.0f, 10.0f},    {"SkewDimStandout", 100.0f, 99.9f}, {"SkewDimStandout", 100.05f, 99.9f},
        {"SkewDimStandout", 100.1f, 99.9f},   {"SkewDimStandout", 100.2f, 100.2f}, {"SkewDimStandout", 10.0f, 10.0f},
        {"TextWidth", 10.0f, 10.0f},
    };
    for (const auto& c : cases) {
        // A new object for each case makes every set a change; with a reused one, the state check
        // could depend on the value left by the case before.
        auto fresh = std::make_shared<Format>();
        setStyleState(kUnchanged);
        fresh->set<float>(c.setting, c.value);
        EXPECT_EQ(fresh->get<float>(c.setting), c.stored) << c.setting << " " << c.value;
        EXPECT_EQ(styleState(), kExportAndSavePending) << c.setting << " " << c.value;
    }
    // The change test compares the value passed: 10 over a held 9.9 is a change again.
    format->set<float>("UserTextSize", 10.0f);
    setStyleState(kUnchanged);
    format->set<float>("UserTextSize", 10.0f);
    EXPECT_EQ(styleState(), kExportAndSavePending);
    setStyleState(kUnchanged);
    // Here the value passed equals the 9.9 that is held, so nothing is marked.
    format->set<float>("UserTextSize", 9.9f);
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(FormatTest, EnclosureStylesCopyTheirStoredValuesIntoTheirCompanions) {
    start();
    // Setting the owner also fills the companion. This happens only when the owner's value
    // changes, so a companion set apart survives until then.
    format->set<std::string>("CutPieceEnclosureStyle", "BOX");
    EXPECT_EQ(text("CutPieceEnclosureLS"), "BOX");
    // The importer sets a companion apart; an unchanged owner value leaves it so.
    format->set<std::string>("CutPieceEnclosureLS", "FLAG");
    format->set<std::string>("CutPieceEnclosureStyle", "BOX");
    EXPECT_EQ(text("CutPieceEnclosureLS"), "FLAG");
    format->set<std::string>("CutPieceEnclosureStyle", "CIRCLE");
    EXPECT_EQ(text("CutPieceEnclosureLS"), "CIRCLE");

    format->set<std::string>("PartNoEnclosureStyle", "ELLIPSE");
    EXPECT_EQ(text("PartNoEnclosureLS"), "ELLIPSE");
    // The spool companion follows the spool identifier's enclosure, not the enclosure-box style.
    format->set<std::string>("SpoolIDEnclosureStyle", "HEXAGON");
    EXPECT_EQ(text("SpoolIDEnclosureLS"), "");
    format->set<std::string>("SpoolIDEnclosure", "DIAMOND");
    EXPECT_EQ(text("SpoolIDEnclosureLS"), "DIAMOND");
}

TEST_F(FormatTest, CompanionsAreReachableByNameButNeverListedNorKept) {
    start();
    for (const char* name : {"CutPieceEnclosureLS", "PartNoEnclosureLS", "SpoolIDEnclosureLS"}) {
        // The companions are found in the class information by name, but carry the internal mark
        // that keeps them apart from the listed settings.
        const Member* member = format->classInfo().find(name);
        ASSERT_TRUE(member) << name;
        EXPECT_TRUE(member->internal) << name;
    }
    // The X is given for a companion itself and is ignored. The other two companions are filled
    // because their owners are read through the setters that copy.
    read(R"(<FORMAT CutPieceEnclosureStyle="BOX" PartNoEnclosureLS="X" SpoolIDEnclosure="CIRCLE"/>)");
    EXPECT_EQ(text("CutPieceEnclosureLS"), "BOX");
    EXPECT_EQ(text("PartNoEnclosureLS"), "") << "never read from the element";
    EXPECT_EQ(text("SpoolIDEnclosureLS"), "CIRCLE");
    // One search covers all three companions, since each of their names ends in LS.
    EXPECT_EQ(written().find("LS="), std::string::npos);
}

TEST_F(FormatTest, CompanionIsValidatedUnderItsOwnAttributeId) {
    // The two lists overlap only in BOX. FLAG is valid for the owner but not for the companion, so
    // the copy would fail if it were checked against the companion's list.
    start(insertSql({.AttributeName = "Drawing.Format.PartNoEnclosureLS", .ValidValues = "BOX\\CIRCLE"}) +
          insertSql({.AttributeName = "Drawing.Format.PartNoEnclosureStyle", .ValidValues = "BOX\\FLAG"}));
    globalCheck()->setValidationEnabled(true);
    format->set<std::string>("PartNoEnclosureStyle", "FLAG");
    EXPECT_EQ(text("PartNoEnclosureLS"), "FLAG") << "the copy is not validated";
    setStyleState(kUnchanged);
    // Set directly, the companion is checked against its own list. The refusal must leave the
    // style unmarked.
    expectMessageError([&] { format->set<std::string>("PartNoEnclosureLS", "FLAG"); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid Drawing.Format.PartNoEnclosureLS: FLAG");
    EXPECT_EQ(styleState(), kUnchanged);
    format->set<std::string>("PartNoEnclosureLS", "CIRCLE");
    EXPECT_EQ(text("PartNoEnclosureLS"), "CIRCLE");
    // Copying goes one way: changing the companion leaves its owner as it was.
    EXPECT_EQ(text("PartNoEnclosureStyle"), "FLAG");
}

// ---- Reading the FORMAT element ----

TEST_F(FormatTest, FloatsAreReadByTheirLeadingNumberAndOtherFailuresKeepTheValue) {
    start();
    // The decimal sign is fixed to a point for this test, so that the result for "2,5" does not
    // depend on the machine's settings.
    test::ScopedLocale locale(".");
    struct Case {
        const char* attributes;
        const char* setting;
        Variant expected;
    };
    // Failures differ by type. A float takes the leading number, or 0 if there is none. An integer
    // is rounded half to even, so 2.5 gives 2 and 3.5 gives 4, but an empty text or 70000, beyond
    // the 16-bit limit of 32767, keeps the 7. An unreadable flag keeps its True. The lower-case
    // textwidth is not recognised, so the 3 stays.
    const Case cases[] = {
        {R"(TextWidth="2,5")", "TextWidth", 2.0f},      {R"(TextWidth="1.5E1")", "TextWidth", 15.0f},
        {R"(TextWidth="abc")", "TextWidth", 0.0f},      {R"(TextWidth="")", "TextWidth", 0.0f},
        {R"(UserTextSize="10")", "UserTextSize", 9.9f}, {R"(TextWeight="")", "TextWeight", int16_t(7)},
        {R"(SkewMinCpts="2.5")", "SkewMinCpts", int16_t(2)}, {R"(SkewMinCpts="3.5")", "SkewMinCpts", int16_t(4)},
        {R"(SkewMinCpts="70000")", "SkewMinCpts", int16_t(7)}, {R"(TestIso="")", "TestIso", true},
        {R"(ShowFlowArrows="-1")", "ShowFlowArrows", true}, {R"(ShowFlowArrows="yes")", "ShowFlowArrows", true},
        {R"(ShowFlowArrows="0")", "ShowFlowArrows", false}, {R"(textwidth="4")", "TextWidth", 3.0f},
    };
    for (const auto& c : cases) {
        // The starting values differ from what a failed reading might leave behind, such as 0 or
        // False, so a kept value can be recognised.
        format = std::make_shared<Format>();
        format->set<float>("TextWidth", 3.0f);
        format->set<int16_t>("TextWeight", 7);
        format->set<int16_t>("SkewMinCpts", 7);
        format->set<bool>("TestIso", true);
        format->set<bool>("ShowFlowArrows", true);
        // AngleStyle comes last in each element and shows that a value that could not be read does
        // not stop the rest.
        read(std::string("<FORMAT ") + c.attributes + " AngleStyle=\"ACUTE\"/>");
        EXPECT_TRUE(format->getProperty(c.setting) == c.expected)
            << c.attributes << ": " << format->getProperty(c.setting).toString();
        EXPECT_EQ(text("AngleStyle"), "ACUTE") << c.attributes;
    }
}

// ---- Option switches ----

// Each conditional setting in a switch of its own; texts coded by small lists.
std::string switchRows() {
    // Values and mapping belong together: the mapping is applied only when a value list is given.
    // Without a list, the row has no codes and leaves the setting to be exported as a number.
    auto row = [](const char* name, int number, const char* values = nullptr, const char* mapping = nullptr,
                  const char* type = "String", std::optional<double> factor = {}) {
        ValidationRow r{.AttributeName = std::string("Drawing.Format.") + name, .DataType = type,
                        .CanValidate = false, .OptionSwitch = number, .Position = "1", .Factor = factor};
        if (values) r.ValidValues = values, r.ValueMapping = mapping;
        return insertSql(r);
    };
    // The part number style and its companion use the same words with different codes, 1 and 2
    // against 3 and 4, so switch 6 shows that the companion's own row was used. The flow arrow
    // scale sits at position 2 and therefore appears in tens: 7 gives 70.
    return row("TextSize", 1, "SMALL\\LARGE\\USER", "1\\2\\3") + row("UserTextSize", 2, nullptr, nullptr, "Single", 10) +
           row("TextFont", 3, nullptr, nullptr, "Integer") +
           row("PartNoVisible", 4, "True\\False", "1\\2", "Boolean") +
           row("PartNoEnclosureStyle", 5, "BOX\\CIRCLE", "1\\2") + row("PartNoEnclosureLS", 6, "BOX\\CIRCLE", "3\\4") +
           row("PartNoEnclSize", 7, "S\\L", "1\\2") + row("SkewHatchSpacing", 8, nullptr, nullptr, "Single", 10) +
           insertSql({.AttributeName = "Drawing.Format.FlowArrowScale", .DataType = "Single", .CanValidate = false,
                      .OptionSwitch = 9, .Position = "2"}) +
           row("SpoolIDEnclosure", 10, "BOX\\ELLIPSE", "1\\2") + row("SpoolIDSize", 11, "S\\L", "1\\2") +
           row("SiteAssemblyIDEnclosure", 12, "BOX\\DOUBLE CIRCLE", "1\\2") +
           row("SiteAssemblyIDEnclSize", 13, "S\\L", "1\\2") + row("AngleStyle", 14, "ACUTE\\OBTUSE", "1\\2");
}

class FormatSwitchTest : public FormatTest {
protected:
    void SetUp() override {
        // Each font number is followed by its name, so Simplex stands for 3 and Duplex for 5. The
        // file is put in place before the model starts, so that it is there whenever the fonts are
        // looked up.
        TextFileWriter::writeAllLines(install.dataFolder() + "/Fontstd.fif",
                                      {"VORTAN-FONT 3", "DESCRIPTION Simplex", "VORTAN-FONT 5", "DESCRIPTION Duplex"});
        start(switchRows());
    }
    // Works on a copy of the array, so a test can preset switches and still compare with what it
    // passed in.
    SwitchArray add(SwitchArray switches = makeSwitchArray()) {
        format->AddOptionSwitches(switches);
        return switches;
    }
};

TEST_F(FormatSwitchTest, TextSizeFontHatchingAndFlowArrowsFollowTheirConditions) {
    struct Case {
        const char* textSize;
        const char* font;
        bool hatching;
        bool arrows;
        std::vector<int32_t> expected;  // switches 1, 2, 3, 8, 9
    };
    // USER in any case puts the user size in switch 2 instead of a code in switch 1: 4.25 times 10
    // is 42.5, rounded to the even 42. With a leading space it is not taken as USER for that
    // choice, yet the list still codes it as 3. An unknown font gives 0. Hatch spacing, 9.5 times
    // 10, is added only with hatching on.
    const Case cases[] = {
        {"LARGE", "", false, false, {2, 0, 0, 0, 10}},
        {"user", "duplex", true, true, {0, 42, 5, 95, 70}},
        {" USER", "Unknown", false, true, {3, 0, 0, 0, 70}},  // the text size itself, coded as the list says
        {"USER", "Simplex", false, false, {0, 42, 3, 0, 10}},
    };
    for (const auto& c : cases) {
        format = std::make_shared<Format>();
        format->set<std::string>("TextSize", c.textSize);
        format->set<float>("UserTextSize", 4.25f);
        format->set<std::string>("TextFont", c.font);
        format->set<bool>("SkewHatching", c.hatching);
        format->set<float>("SkewHatchSpacing", 9.5f);
        format->set<bool>("ShowFlowArrows", c.arrows);
        // The scale is 7 in every case, so the 10 expected without arrows comes from the condition
        // and not from the setting.
        format->set<float>("FlowArrowScale", 7.0f);
        const SwitchArray s = add();
        EXPECT_EQ((std::vector<int32_t>{s[1], s[2], s[3], s[8], s[9]}), c.expected) << c.textSize << "/" << c.font;
    }
}

TEST_F(FormatSwitchTest, PartNumbersAndWeldEnclosureFillTheDigitsOfSwitchSeventyThree) {
    struct Case {
        bool visible;
        const char* enclosure;
        const char* additional;
        int16_t spaces;
        bool weld;
        std::vector<int32_t> expected;  // switches 4, 5, 6, 7, 73 (73 held 9000009 before)
    };
    // Hidden part numbers export only their own flag, but the weld part still applies: 12 spaces
    // add 12 times 100000, so 9000009 becomes 10200009. For TYPE1 with 42 spaces, 9000009 plus 42
    // is 9000051; ROUND adds 10000 and DIAMOND 20000, and DIAMOND wins when both are named. TYPE2
    // puts its 4 in the hundreds. The enclosure size in switch 7 appears for the circle but not
    // for the box.
    const Case cases[] = {
        {false, "BOX", "TYPE1", 5, false, {2, 0, 0, 0, 9000009}},
        {false, "BOX", "TYPE1", 5, true, {2, 0, 0, 0, 10200009}},
        {true, " circle ", "TYPE1", 5, false, {0, 2, 4, 2, 9000009}},
        {true, "BOX", "none", 5, true, {0, 1, 3, 0, 1200000}},
        {true, "BOX", "NONE ", 5, false, {0, 1, 3, 0, 9000009}},
        {true, "BOX", "NONEX", 5, false, {0, 1, 3, 0, 9000009}},
        {true, "BOX", "TYPE1", 0, false, {0, 1, 3, 0, 9000000}},
        {true, "BOX", "TYPE1 ROUND", 42, false, {0, 1, 3, 0, 9010051}},
        {true, "BOX", "type1 diamond round", 42, false, {0, 1, 3, 0, 9020051}},
        {true, "BOX", "TYPE2", 4, false, {0, 1, 3, 0, 9000409}},
        {true, "BOX", "OTHER", 4, false, {0, 1, 3, 0, 9000009}},
    };
    for (const auto& c : cases) {
        format = std::make_shared<Format>();
        format->set<bool>("PartNoVisible", c.visible);
        format->set<std::string>("PartNoEnclosureStyle", c.enclosure);
        format->set<std::string>("PartNoEnclSize", "L");
        format->set<std::string>("AdditionalEnclosureStyle", c.additional);
        format->set<int16_t>("PartNoSpaces", c.spaces);
        format->set<bool>("AdditionalWeldEnclosure", c.weld);
        format->set<int16_t>("AdditionalWeldEnclSpaces", 12);
        SwitchArray before = makeSwitchArray();
        // The value held before is not zero, so the results show which digits are kept, added to
        // or cleared.
        before[73] = 9000009;
        const SwitchArray s = add(before);
        EXPECT_EQ((std::vector<int32_t>{s[4], s[5], s[6], s[7], s[73]}), c.expected)
            << c.visible << " " << c.enclosure << " " << c.additional << " " << c.spaces << " " << c.weld;
    }
}

TEST_F(FormatSwitchTest, OnlyRoundEnclosuresAddTheirSizes) {
    // Both sizes are set to L throughout, so a 0 in a size switch means that the enclosure ruled
    // the size out. An ellipse counts as round and a box does not.
    format->set<std::string>("SpoolIDEnclosure", "ELLIPSE");
    format->set<std::string>("SpoolIDSize", "L");
    format->set<std::string>("SiteAssemblyIDEnclosure", "BOX");
    format->set<std::string>("SiteAssemblyIDEnclSize", "L");
    format->set<std::string>("AngleStyle", "OBTUSE");
    SwitchArray s = add();
    EXPECT_EQ((std::vector<int32_t>{s[10], s[11], s[12], s[13], s[14]}), (std::vector<int32_t>{2, 2, 1, 0, 2}));

    format->set<std::string>("SpoolIDEnclosure", "BOX");
    // The lower-case text still counts as a round enclosure, so its size now appears as 2, while
    // the spool size has gone because of the box.
    format->set<std::string>("SiteAssemblyIDEnclosure", "double circle");
    s = add();
    EXPECT_EQ((std::vector<int32_t>{s[10], s[11], s[13]}), (std::vector<int32_t>{1, 0, 2}));
}

// ---- Drawing-definition sections ----

// Lines c+1 to the cursor on return, each ending CR LF, as the file holds them.
std::string exportedFrom(const Format& format, int16_t cursor) {
    ExportLines lines;
    // The count acts as the cursor: the export writes from the line after it and leaves it on the
    // last line that belongs to the result.
    lines.setCount(cursor);
    format.ExportDDF(lines);
    std::string bytes;
    // The bound is inclusive, so the empty line on which the cursor ends is part of the compared
    // text as well.
    for (int line = cursor + 1; line <= lines.count(); ++line) bytes += lines.line(line) + "\r\n";
    return bytes;
}

std::string golden(const std::string& name) {
    // Golden files are located relative to this source file, not to the working directory of the
    // test run.
    return readBytes((std::filesystem::path(__FILE__).parent_path() / "golden" / name).string());
}

TEST_F(FormatTest, DrawingDefinitionSectionsMatchTheirGoldenFiles) {
    start(insertSql({.AttributeName = "Drawing.Format.BendRadius", .DataType = "Single", .Factor = 2.5}) +
          insertSql({.AttributeName = "Drawing.Format.ElbowRadius", .DataType = "Single", .Factor = 1}));
    // Nothing optional: the two lines, then the cursor on the second empty line.
    EXPECT_EQ(exportedFrom(*format, 0), golden("format-plain.ddf"));

    // The same format is exported three times and its settings pile up. The spool prefix set here,
    // for example, is still present in the last export, so the order of these blocks matters to
    // the golden files.
    format->set<std::string>("BendRepresentation", "SQUARE");
    format->set<float>("BendRadius", 12);
    format->set<std::string>("ElbowRepresentation", "ROUND");
    format->set<float>("ElbowRadius", 38);
    format->set<std::string>("MessageRoundEnclosure", "ROUNDED-BOX");
    format->set<std::string>("SpoolPrefix", "SP-");
    EXPECT_EQ(exportedFrom(*format, 20), golden("format-enclosure-and-prefix.ddf"));

    // The lower-case text with a trailing space and the empty text are compared through the golden
    // file, together with the radii set before or just below.
    format->set<std::string>("BendRepresentation", "square ");
    format->set<std::string>("ElbowRepresentation", "");
    format->set<float>("ElbowRadius", 0.4f);  // rounds to 0 and is still written
    // Each value is built from the name of its setting, so a section that took its text from the
    // wrong one would show in the comparison.
    for (const char* name : {"SpoolIDEnclosureStyle", "MessageSquareEnclosure", "MessagePointedEnclosure",
                             "MessageTriangleEnclosure", "MessageDiamondEnclosure", "MessageCircleEnclosure"})
        format->set<std::string>(name, std::string("E-") + name);
    // The blank replaces the ROUNDED-BOX left over from the export before.
    format->set<std::string>("MessageRoundEnclosure", " ");
    format->set<std::string>("CptAttributesEnclStyle", "OVAL");
    format->set<std::string>("TapBranchSuppression", "ON");
    EXPECT_EQ(exportedFrom(*format, 1), golden("format-all-sections.ddf"));
}

TEST_F(FormatTest, CursorNamesAnEmptyLineOnReturn) {
    start();
    struct Case {
        const char* setting;
        int16_t cursor;
    };
    // From cursor 10, a format with nothing optional ends at 15. An enclosure section moves the
    // end three lines further to 18, and a spool prefix four lines further to 19.
    const Case cases[] = {{nullptr, 15}, {"MessageCircleEnclosure", 18}, {"SpoolPrefix", 19}};
    for (const auto& c : cases) {
        format = std::make_shared<Format>();
        if (c.setting) format->set<std::string>(c.setting, "X");
        ExportLines lines;
        lines.setCount(10);
        format->ExportDDF(lines);
        EXPECT_EQ(lines.count(), c.cursor) << (c.setting ? c.setting : "none");
        // The next part of the export continues from this cursor, so the line it names has to be
        // empty and not the last line of text.
        EXPECT_EQ(lines.line(lines.count()), "");
    }
}

}  // namespace
}  // namespace kestrium
