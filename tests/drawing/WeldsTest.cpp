/*
 * Checks how the Welds settings are stored, read and written as XML, turned into numeric option
 * switches and exported as welding definition lines. A test first calls start, which loads its
 * catalogue rows, and then sets values by name on the shared Welds or on a new one for each table
 * row. AddOptionSwitches changes an array that may already hold values, and ExportWDF adds lines
 * to a buffer. Setting an enclosure also writes its LS companion, so a test that wants the two to
 * differ has to set the companion second.
 */
#include "kestrium/Welds.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/GoldenLines.h"
#include "support/TestInstall.h"

#include <map>
#include <set>

namespace kestrium {
namespace {

using test::expectGolden;
using test::insertSql;
using test::readElement;
using test::TestInstall;
using test::ValidationRow;
using test::writtenElement;

using test::setStyleState;
using test::styleState;

// There is no SetUp here: a test calls start itself because the catalogue rows differ from test to
// test. The Welds object already exists by then and gets its attribute map in start.
class WeldsTest : public ::testing::Test {
protected:
    void start(const std::string& rows = {}) {
        root = install.startObjectModel(rows);
        welds->SetAttributeMap(std::make_shared<AttributeMap>());
    }
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { welds->ReadXML(element); });
    }
    std::string text(const char* name) { return welds->get<std::string>(name); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Welds> welds = std::make_shared<Welds>();
};

// ---- Enclosure companions ----

TEST_F(WeldsTest, EnclosureSetterCopiesAStoredValueIntoItsCompanion) {
    start();
    const char* enclosures[] = {"FabWeldEnclosure",        "ErectWeldEnclosure",        "OffshoreWeldEnclosure",
                                "FabSupportWeldEnclosure", "ErectSupportWeldEnclosure", "OffshoreSupportWeldEnclosure"};
    for (const char* name : enclosures) {
        const std::string companion = std::string(name) + "LS";
        welds->set<std::string>(name, "Circle");
        EXPECT_EQ(text(companion.c_str()), "Circle") << name;
        // The importer sets the companion apart; the same enclosure value again is no change.
        welds->set<std::string>(companion, "Ellipse");
        // Setting the companion may itself mark the style, so the state is reset here to measure
        // the repeated enclosure value alone.
        setStyleState(kUnchanged);
        welds->set<std::string>(name, "Circle");
        EXPECT_EQ(text(companion.c_str()), "Ellipse") << name;
        EXPECT_EQ(styleState(), kUnchanged) << name;
        // A difference in case alone counts as a new value: the companion goes from Ellipse to
        // circle and the style is marked.
        welds->set<std::string>(name, "circle");
        EXPECT_EQ(text(companion.c_str()), "circle") << name;
        EXPECT_EQ(styleState(), kExportAndSavePending) << name;
    }
}

TEST_F(WeldsTest, RefusedEnclosureChangesNeitherTheEnclosureNorItsCompanion) {
    // The valid values form one string separated by backslashes, here Circle and Square, so
    // Hexagon is refused once validation is on.
    start(insertSql({.AttributeName = "Drawing.Welds.FabWeldEnclosure", .ValidValues = "Circle\\Square"}));
    welds->set<std::string>("FabWeldEnclosure", "Square");
    globalCheck()->setValidationEnabled(true);
    setStyleState(kUnchanged);
    EXPECT_THROW(welds->set<std::string>("FabWeldEnclosure", "Hexagon"), ComError);
    // The refusal has to come before anything is stored: both settings keep Square, and the style
    // is not marked as changed.
    EXPECT_EQ(text("FabWeldEnclosure"), "Square");
    EXPECT_EQ(text("FabWeldEnclosureLS"), "Square");
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(WeldsTest, CompanionsAreInternalAndNeverInTheStyleFile) {
    start();
    for (const auto& member : welds->classInfo().members()) {
        if (member.name.size() > 2 && member.name.substr(member.name.size() - 2) == "LS") {
            EXPECT_TRUE(member.internal) << member.name;
        }
    }
    read(R"(<WELDS FabWeldEnclosure="Circle" FabWeldEnclosureLS="Ellipse"/>)");
    // The companion's own attribute, Ellipse, is passed over; the value comes from the enclosure's
    // setter, which copies Circle.
    EXPECT_EQ(text("FabWeldEnclosureLS"), "Circle");
    const std::string written = writtenElement("WELDS", [&](xml::Element& e) { welds->WriteXML(e); });
    EXPECT_EQ(written.find("EnclosureLS"), std::string::npos);
}

// ---- Style file ----

TEST_F(WeldsTest, ElementCarriesEveryAttributeInItsOrderAndTheEnclosureList) {
    start();
    const std::string written = writtenElement("WELDS", [&](xml::Element& e) { welds->WriteXML(e); });
    // A find position of 0 means that the text begins with this attribute. The checks below pin
    // two neighbouring attributes and the end of the element, where the enclosure list is written
    // even when it is empty.
    EXPECT_EQ(written.rfind("<WELDS ShowOffshoreSupportWeldPrefix=", 0), 0u) << written;
    EXPECT_NE(written.find("ShowOffshoreWeldNos=\"False\" OffShoreWeldStartNo=\"0\""), std::string::npos) << written;
    EXPECT_NE(written.find("ErectSupportPrefix=\"\" OffShoreSupportPrefix=\"\"><WELD-ATTRIBUTE-ENCLOSURES/></WELDS>"),
              std::string::npos)
        << written;
}

// A value that does not convert keeps the setting as it was and does not stop the others.
TEST_F(WeldsTest, EachAttributeIsReadOnItsOwn) {
    start();
    struct Case {
        const char* attribute;
        const char* text;
        Variant expected;
    };
    // ShowWelds starts as true and FabWeldStartNo as 12. The empty text and Yes do not convert, so
    // true stays; 40000 is above the 16-bit maximum of 32767, so 12 stays, as it does for the word
    // many.
    const Case cases[] = {
        {"ShowWelds", "1", Variant(true)},       {"ShowWelds", "-1", Variant(true)},
        {"ShowWelds", "TRUE", Variant(true)},    {"ShowWelds", "0", Variant(false)},
        {"ShowWelds", "", Variant(true)},        {"ShowWelds", "Yes", Variant(true)},
        {"FabWeldStartNo", "40000", Variant(int16_t(12))}, {"FabWeldStartNo", "many", Variant(int16_t(12))},
        {"FabWeldStartNo", "7", Variant(int16_t(7))},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps a value read in one case from passing for the result of
        // the next.
        welds = std::make_shared<Welds>();
        welds->set<bool>("ShowWelds", true);
        welds->set<int16_t>("FabWeldStartNo", 12);
        // WeldTypes follows the tested attribute, so finding ALL afterwards shows that reading
        // went on past a bad value.
        read(std::string("<WELDS ") + c.attribute + "=\"" + c.text + "\" WeldTypes=\"ALL\"/>");
        EXPECT_EQ(welds->getProperty(c.attribute), c.expected) << c.attribute << "=" << c.text;
        EXPECT_EQ(text("WeldTypes"), "ALL");
    }
}

// The enclosure list holds what the element read last holds: none where the WELDS element has
// no enclosure element, as a new style has none.
TEST_F(WeldsTest, EnclosuresAreThoseOfTheElementReadAndNoneWithoutIt) {
    start();
    const std::string enclosure = R"(<WELD-ENCLOSURE ForceAllWeldsAsSpecial="False" Category="All" )"
                                  R"(NonSpecialPosition="1" Width="0" SpecialPosition="Top" )"
                                  R"(EnclosureType="Circle" AttributeName="WELD-NUMBER"/>)";
    struct Case {
        std::string element;
        int32_t count;
    };
    const Case cases[] = {
        {"<WELDS ShowWelds=\"True\"/>", 0},
        {"<WELDS ShowWelds=\"True\"><WELD-ATTRIBUTE-ENCLOSURES/></WELDS>", 0},
        {"<WELDS ShowWelds=\"True\"><WELD-ATTRIBUTE-ENCLOSURES>" + enclosure + "</WELD-ATTRIBUTE-ENCLOSURES></WELDS>", 1},
    };
    for (const Case& c : cases) {
        // Two enclosures are put in before each case, so a count of 0 or 1 afterwards shows that
        // the list was replaced and not added to.
        read("<WELDS><WELD-ATTRIBUTE-ENCLOSURES>" + enclosure + enclosure + "</WELD-ATTRIBUTE-ENCLOSURES></WELDS>");
        ASSERT_EQ(welds->WeldEnclosures()->Count(), 2);
        // Set to false so that the True in the case's element proves that its attributes were read
        // along with the list.
        welds->set<bool>("ShowWelds", false);
        read(c.element);
        EXPECT_EQ(welds->WeldEnclosures()->Count(), c.count) << c.element;
        EXPECT_TRUE(welds->get<bool>("ShowWelds")) << c.element;
    }
}

// ---- Option switches ----

// Every setting that can be offered at a switch of its own (60 onwards), with a mapping that adds
// a code whatever the value, so that the array shows which settings were offered.
std::vector<std::string> offerable() {
    // The position in this list fixes the switch: WeldTypes is 60, FabWeldEnclosure 71 and
    // ShowErectWeldPrefix 79. The catalogue rows and the check of the array both count through it
    // from 60, so a name added in the middle moves the later ones in both.
    return {"WeldTypes",          "WeldNumberSize",     "WeldNumberType",        "WeldNumberLength",
            "WeldNumberSequence", "SpoolMatchesPipe",   "TypeSequenceNumbers",   "SupportWeldNumbers",
            "SupportWeldSeq",     "SupportWeldTypeNos", "ShowFabWeldNos",        "FabWeldEnclosure",
            "FabWeldEnclosureLS", "FabWeldEnclSize",    "ShowFabWeldPrefix",     "ShowErectWeldNos",
            "ErectWeldEnclosure", "ErectWeldEnclosureLS", "ErectWeldEnclSize",   "ShowErectWeldPrefix"};
}

// Builds one catalogue row for each offerable setting, with switch numbers rising from 60.
// CanValidate is false because the rows list True and False as values even for settings that hold
// text or numbers.
std::string weldPlacementRows() {
    std::string rows;
    int number = 60;
    for (const auto& name : offerable())
        rows += insertSql({.AttributeName = "Drawing.Welds." + name, .ValidValues = "True\\False", .CanValidate = false,
                           .OptionSwitch = number++, .Position = "1", .ValueMapping = "1\\2"});
    return rows;
}

class WeldSwitchTest : public WeldsTest {
protected:
    // Turns the array back into setting names by counting from 60 in the same order as
    // weldPlacementRows. A switch that is still 0 means that its setting was not offered.
    std::set<std::string> offered(const SwitchArray& switches) {
        std::set<std::string> names;
        int number = 60;
        for (const auto& name : offerable())
            if (switches[number++] != 0) names.insert(name);
        return names;
    }
};

TEST_F(WeldSwitchTest, WeldsAndWeldTypesSetSwitchesFiftyThreeAndFiftyFour) {
    start();
    struct Case {
        bool showWelds;
        bool showNumbers;
        const char* types;
        int32_t in53, in54, out53, out54;
    };
    // Switch 53 is adjusted and switch 54 replaced. With numbers shown, Fabrication Only takes 53
    // from 5 to 2005 and sets 54 to 3, while offshore adds 1000 and sets 2. Hidden welds set 54 to
    // 1. Types match in either case but are not trimmed, so a leading space before ALL leaves 54
    // at its earlier 7, as an empty text does.
    const Case cases[] = {
        {false, false, "ALL", 12345, 7, 12345, 1},
        {false, true, "ALL", 12345, 7, 14340, 1},
        {true, false, "ALL", 12345, 7, 12345, 7},
        {true, true, "ALL", 5, 7, 5, 0},
        {true, true, "Fabrication Only", 5, 7, 2005, 3},
        {true, true, "erection only", 5, 7, 2005, 2},
        {true, true, "OFFSHORE ONLY", 5, 7, 1005, 2},
        {true, true, "All - Implied Erect As Fab", 5, 7, 5, 4},
        {true, true, " ALL", 5, 7, 5, 7},
        {true, true, "", 5, 7, 5, 7},
        // A value above 16 bits that an earlier contributor placed is kept, not an overflow.
        {false, false, "ALL", 40000, 0, 40000, 1},
        {true, true, "ERECTION ONLY", 40000, 0, 42000, 2},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<Welds>();
        fresh->set<bool>("ShowWelds", c.showWelds);
        fresh->set<bool>("ShowWeldNumbers", c.showNumbers);
        fresh->set<std::string>("WeldTypes", c.types);
        SwitchArray switches = makeSwitchArray();
        // Both switches are filled beforehand, as if an earlier contributor had placed values, so
        // the table can show what is kept and what is overwritten.
        switches[53] = c.in53;
        switches[54] = c.in54;
        fresh->AddOptionSwitches(switches);
        EXPECT_EQ(switches[53], c.out53) << c.showWelds << c.showNumbers << c.types << c.in53;
        EXPECT_EQ(switches[54], c.out54) << c.showWelds << c.showNumbers << c.types << c.in53;
    }
}

TEST_F(WeldSwitchTest, SettingsAreOfferedOnlyWhereTheyCount) {
    start(weldPlacementRows());
    struct Case {
        const char* name;
        std::function<void(Welds&)> set;
        std::set<std::string> expected;
    };
    // These eight are offered by a new Welds with nothing set. The cases below are written as
    // differences from this set.
    const std::set<std::string> always = {"WeldNumberSequence", "SpoolMatchesPipe", "TypeSequenceNumbers",
                                          "SupportWeldNumbers", "ShowFabWeldNos",   "ShowFabWeldPrefix",
                                          "ShowErectWeldNos",   "ShowErectWeldPrefix"};
    // Gives the expected set for a case: the eight, plus the extra names, minus those no longer
    // offered.
    auto with = [&](std::initializer_list<std::string> extra, std::initializer_list<std::string> without = {}) {
        std::set<std::string> names = always;
        names.insert(extra.begin(), extra.end());
        for (const auto& name : without) names.erase(name);
        return names;
    };
    // The number settings need both ShowWelds and ShowWeldNumbers; numbers alone add nothing. Once
    // an area's numbers are shown with an enclosure, the enclosure and its companion are offered
    // in place of the Show setting, and a round enclosure brings its size as well.
    const Case cases[] = {
        {"nothing shown", [](Welds&) {}, always},
        {"weld numbers", [](Welds& w) { w.set<bool>("ShowWelds", true), w.set<bool>("ShowWeldNumbers", true); },
         with({"WeldTypes", "WeldNumberSize", "WeldNumberType", "WeldNumberLength"})},
        {"numbers without welds", [](Welds& w) { w.set<bool>("ShowWeldNumbers", true); }, always},
        {"support numbers", [](Welds& w) { w.set<bool>("SupportWeldNumbers", true); },
         with({"SupportWeldSeq", "SupportWeldTypeNos"})},
        {"round enclosure",
         [](Welds& w) {
             w.set<bool>("ShowFabWeldNos", true);
             // The spaces and small letters are deliberate: the value must still count as a round
             // enclosure and so bring in FabWeldEnclSize.
             w.set<std::string>("FabWeldEnclosure", " double circle ");
         },
         with({"FabWeldEnclosure", "FabWeldEnclosureLS", "FabWeldEnclSize"}, {"ShowFabWeldNos"})},
        {"square enclosure",
         [](Welds& w) {
             w.set<bool>("ShowErectWeldNos", true);
             w.set<std::string>("ErectWeldEnclosure", "Square");
         },
         with({"ErectWeldEnclosure", "ErectWeldEnclosureLS"}, {"ShowErectWeldNos"})},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<Welds>();
        c.set(*fresh);
        SwitchArray switches = makeSwitchArray();
        fresh->AddOptionSwitches(switches);
        EXPECT_EQ(offered(switches), c.expected) << c.name;
    }
}

TEST_F(WeldSwitchTest, CompanionIsOfferedWithItsOwnValue) {
    start(insertSql({.AttributeName = "Drawing.Welds.FabWeldEnclosureLS", .ValidValues = "Circle\\Ellipse",
                     .CanValidate = false, .OptionSwitch = 70, .Position = "2", .ValueMapping = "1\\2"}));
    welds->set<bool>("ShowFabWeldNos", true);
    welds->set<std::string>("FabWeldEnclosure", "Circle");
    // This has to follow the enclosure, whose setter would otherwise overwrite Ellipse with
    // Circle.
    welds->set<std::string>("FabWeldEnclosureLS", "Ellipse");
    SwitchArray switches = makeSwitchArray();
    welds->AddOptionSwitches(switches);
    // Ellipse is the second valid value and maps to code 2, which at position 2 counts as tens and
    // gives 20. Had the enclosure's Circle been used, the result would be 10.
    EXPECT_EQ(switches[70], 20);
}

// ---- Welding definition file ----

TEST_F(WeldsTest, NothingToWriteLeavesTheCountAlone) {
    start();
    ExportLines lines;
    lines.setCount(4);
    // A negative start number gives no line, and no section heading appears for it either.
    welds->set<int16_t>("GeneralWeldStartNo", -5);
    welds->ExportWDF(lines);
    EXPECT_EQ(lines.count(), 4);
}

TEST_F(WeldsTest, WeldingDefinitionSectionsAreWrittenByteForByte) {
    start();
    welds->set<std::string>("GeneralPrefix", "G");
    welds->set<std::string>("FabPrefix", "W");
    // A prefix of a single space is an edge case between an empty prefix and one with text, next
    // to the negative start number below.
    welds->set<std::string>("FabSupportPrefix", " ");
    welds->set<std::string>("OffShoreSupportPrefix", "OS-");
    welds->set<int16_t>("ErectWeldStartNo", 100);
    welds->set<int16_t>("GeneralWeldStartNo", -5);
    welds->set<int16_t>("OffShoreSupportWeldStartNo", 7);
    welds->set<std::string>("WeldTypeIdentifiers", "S F E");
    ExportLines lines;
    welds->ExportWDF(lines);
    expectGolden(lines, "welds.wdf");
}

TEST_F(WeldsTest, SupportNumbersAloneAreFollowedDirectlyByTheNextSection) {
    start();
    welds->set<int16_t>("OffShoreSupportWeldStartNo", 7);
    ExportLines lines;
    welds->ExportWDF(lines);
    // Appending straight after the export shows that the count already stands at the last used
    // line, with no blank line left behind. ExportDDF of the layers differs: it leaves the count
    // one further on.
    lines.append("NEXT");
    EXPECT_EQ(lines.usedLines(), (std::vector<std::string>{"SUPPORT-WELD-NUMBERS-START", "OFFSHORE 7", "NEXT"}));
}

}  // namespace
}  // namespace kestrium
