// The table texts: what a table text adds to the frame text it forwards to (its change-state and
// validation rules, the table layout in its positioned-text line), the list's Add, the reading
// that passes over a bad entry, and the positioned-text file with the table texts after the frame
// texts, byte for byte.
#include "kestrium/DFTableAttributes.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Supplementary.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleExportFixture.h"
#include "support/WrittenAttributes.h"

#include <array>
#include <filesystem>
#include <functional>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;

// Generator attributes with their text numbers: two on the frame, one for user texts, one for
// material lists only; font 3 is "Simplex".
const char* const kAttributeRows =
    "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User, MaterialListStyles) VALUES "
    "('DRAWING-NUMBER', 3, 1, 0, 0), ('REVISION', 12, 1, 0, 0), ('USER-TEXT', -41, 0, 1, 0), "
    "('ITEM-CODE', 7, 0, 0, 1);";
const char* const kFontFile = "VORTAN-FONT 3\r\nDESCRIPTION Simplex\r\n";

class DFTableAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBytes(install.dataFolder() + "/Fontstd.fif", kFontFile);
        root = install.startObjectModel(
            std::string(kAttributeRows) +
            insertSql({.AttributeName = "DrawingFrame.Attributes.DFAttribute.Barcode", .DataType = "Integer",
                       .MinValue = 0, .MaxValue = 1}) +
            insertSql({.AttributeName = "Supplementary.TableAttributes.DFTableAttribute.Direction",
                       .ValidValues = "HORIZONTAL\\VERTICAL"}) +
            unitRows());
        list->SetAttributeMap(std::make_shared<AttributeMap>());
    }
    // Catalogue rows that a fixture adds to those above.
    virtual std::string unitRows() const { return {}; }
    // The member's line, exported on its own.
    static std::string lineOf(const DFTableAttributes& texts) {
        ExportLines lines;
        lines.setCount(1);
        texts.ExportPOS(lines);
        return lines.line(1);
    }
    static int32_t state() { return globalCheck()->StyleState(); }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<DFTableAttributes> list = std::make_shared<DFTableAttributes>();
};

TEST_F(DFTableAttributesTest, LineCarriesTheTableLayoutAndItsFlags) {
    struct Case {
        const char* direction;
        const char* justification;
        int16_t colour;
        int16_t layer;
        const char* line;
    };
    const Case cases[] = {
        {"Vertical", "Right", 2, 5, "-41   100  200      3      5 10 6 2 4 1 1 0 2005 1 3 0 20"},
        {"vERTICAL", "RIGHT", 0, 5, "-41   100  200      3      5 10 6 2 4 1 1 0 5 1 3 0 20"},
        {"HORIZONTAL", "Left", 12, 7, "-41   100  200      3      5 10 6 2 4 0 0 0 12007 1 3 0 20"},
        {"", "right", 0, -5, "-41   100  200      3      5 10 6 2 4 0 1 0 -5 1 3 0 20"},
    };
    for (const auto& c : cases) {
        auto texts = std::make_shared<DFTableAttributes>();
        texts->SetAttributeMap(list->AttributeMap());
        auto text = texts->Add("USER-TEXT", 100, 200, 3, 5, 10, 6, 2, 4, c.direction, c.justification, 0, c.layer, 1,
                               "Simplex", 0, 20);
        text->set<int16_t>("Colour", c.colour);
        EXPECT_EQ(lineOf(*texts), c.line) << c.direction << " " << c.justification;
    }
}

TEST_F(DFTableAttributesTest, AddByNameTakesTheDefaults) {
    auto text = list->invoke("Add", {Variant("REVISION"), Variant(10.0f), Variant(11.0f), Variant(2.0f), Variant(3.0f),
                                     Variant(0.5f), Variant(6.0f), Variant(int16_t(2)), Variant(int16_t(4)),
                                     Variant("VERTICAL")})
                    .toObject();
    EXPECT_EQ(text->getProperty("AttributeName").toString(), "REVISION");
    EXPECT_EQ(text->getProperty("XPos").toLong(), 10);
    EXPECT_EQ(text->getProperty("CharHeight").toLong(), 3);
    EXPECT_EQ(text->getProperty("XSpacing").toSingle(), 0.5f);
    EXPECT_EQ(text->getProperty("Justification").toString(), "Left");
    EXPECT_EQ(text->getProperty("Font").toString(), "");
    EXPECT_EQ(text->getProperty("Colour").toInteger(), 0);
    EXPECT_EQ(text->getProperty("TruncationLength").toInteger(), 0);
    EXPECT_EQ(list->Count(), 1);
}

// Position and character size are whole numbers, halves to the even neighbour, whichever way they
// come in: Add (typed and by name), a host's set (a number or a text), or the style file. The host
// reads 32-bit integers back, the save writes the whole numbers, and the spacings keep their
// fractions.
TEST_F(DFTableAttributesTest, PositionsAndSizesAreWholeNumbersOnEveryWayIn) {
    using Four = std::array<float, 4>;  // XPos, YPos, CharWidth, CharHeight
    struct Values {
        Four given;
        std::array<int32_t, 4> held;
    };
    const Values valueCases[] = {
        {{10.5f, 11.5f, 2.5f, 3.5f}, {10, 12, 2, 4}},
        {{-2.5f, -3.5f, 0.5f, 1.5f}, {-2, -4, 0, 2}},
        {{10.4f, 10.6f, 0.49f, 99999.5f}, {10, 11, 0, 100000}},
    };
    const char* const names[] = {"XPos", "YPos", "CharWidth", "CharHeight"};
    using Way = std::function<std::shared_ptr<DFTableAttribute>(const Four&)>;
    const auto number = [](float value) { return text::formatSingle(value, "."); };
    // A new member whose four settings a host sets, each value given as `asGiven` makes it.
    const auto setEach = [&](auto asGiven) -> Way {
        return [&, asGiven](const Four& v) {
            auto text = list->GetMemberObject();
            for (size_t i = 0; i < 4; ++i) text->setProperty(names[i], asGiven(v[i]));
            text->setProperty("XSpacing", Variant(0.5f));
            return text;
        };
    };
    const std::pair<const char*, Way> ways[] = {
        {"Add", [&](const Four& v) { return list->Add("REVISION", v[0], v[1], v[2], v[3], 0.5f, 1.25f, 1, 1, "V"); }},
        {"Add by name",
         [&](const Four& v) {
             return std::dynamic_pointer_cast<DFTableAttribute>(
                 list->invoke("Add", {Variant("REVISION"), Variant(v[0]), Variant(v[1]), Variant(v[2]), Variant(v[3]),
                                      Variant(0.5f), Variant(1.25f), Variant(int16_t(1)), Variant(int16_t(1)),
                                      Variant("V")})
                     .toObject());
         }},
        {"set as a number", setEach([](float value) { return Variant(double(value)); })},
        {"set as a text", setEach([&](float value) { return Variant(number(value)); })},
        {"style file",
         [&](const Four& v) {
             test::readElement("<DFTABLE-ATTRIBUTES><DFTABLE-ATTRIBUTE AttributeName=\"REVISION\" XPos=\"" + number(v[0]) +
                                   "\" YPos=\"" + number(v[1]) + "\" CharHeight=\"" + number(v[3]) + "\" CharWidth=\"" +
                                   number(v[2]) +
                                   "\" XSpacing=\"0.5\" YSpacing=\"1.25\" ColumnsNumber=\"1\" LinesNumber=\"1\" "
                                   "Direction=\"V\"/></DFTABLE-ATTRIBUTES>",
                               [&](const xml::Element& e) { list->ReadXML(e); });
             return list->Item(Variant(list->Count()));
         }},
    };
    for (const auto& [way, make] : ways) {
        for (const auto& c : valueCases) {
            const auto text = make(c.given);
            const std::string where = std::string(way) + " " + number(c.given[0]);
            for (size_t i = 0; i < 4; ++i) {
                const Variant held = text->getProperty(names[i]);
                EXPECT_EQ(held.type(), Variant::Type::Long) << where << " " << names[i];
                EXPECT_EQ(held.toLong(), c.held[i]) << where << " " << names[i];
            }
            EXPECT_EQ(text->get<float>("XSpacing"), 0.5f) << where;
            const std::string saved = test::writtenAttributes(*text);
            EXPECT_NE(saved.find("XPos=\"" + std::to_string(c.held[0]) + "\" YPos=\"" + std::to_string(c.held[1]) +
                                 "\" CharHeight=\"" + std::to_string(c.held[3]) + "\" CharWidth=\"" +
                                 std::to_string(c.held[2]) + "\""),
                      std::string::npos)
                << where << ": " << saved;
        }
    }
}

// A number beyond a 32-bit integer is refused as the runtime refuses it, and the text keeps its
// position.
TEST_F(DFTableAttributesTest, APositionBeyondAWholeNumberIsRefused) {
    auto text = list->Add("REVISION", 7, 8, 3, 4, 0, 0, 1, 1, "VERTICAL");
    test::expectRuntimeError([&] { text->setProperty("XPos", Variant(3.0e9)); }, RuntimeError::Overflow);
    test::expectRuntimeError([&] { list->Add("REVISION", 1, -3.0e9f, 3, 4, 0, 0, 1, 1, "VERTICAL"); },
                             RuntimeError::Overflow);
    EXPECT_EQ(text->get<int32_t>("XPos"), 7);
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(DFTableAttributesTest, AddIsRefusedWithoutListingAnything) {
    globalCheck()->setValidationEnabled(true);
    expectMessageError([&] { list->Add("ITEM-CODE", 1, 2, 3, 4, 0, 0, 1, 1, "VERTICAL"); }, 22019,
                       "Kestrium.DFTableAttributes",
                       "Host Attribute does not Map to an VORTAN Attribute that is valid in this Domain");
    expectMessageError([&] { list->Add("REVISION", 1, 2, 3, 4, 0, 0, 1, 1, "DIAGONAL"); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid Supplementary.TableAttributes.DFTableAttribute.Direction: "
                       "DIAGONAL");
    EXPECT_EQ(list->Count(), 0);
    globalCheck()->setValidationEnabled(false);
    list->Add("ITEM-CODE", 1, 2, 3, 4, 0, 0, 1, 1, "VERTICAL");
    EXPECT_EQ(list->Count(), 1);
}

// The frame-text settings are checked by the text inside, under its attribute IDs.
TEST_F(DFTableAttributesTest, FrameTextSettingsAreCheckedAsAFrameTextChecksThem) {
    auto text = list->Add("REVISION", 1, 2, 3, 4, 0, 0, 1, 1, "VERTICAL");
    globalCheck()->setValidationEnabled(true);
    globalCheck()->setStyleState(kUnchanged);
    expectMessageError([&] { text->set<int16_t>("Barcode", 5); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Barcode: 5");
    text->set<int16_t>("Layer", -5);
    globalCheck()->setStyleState(kUnchanged);
    expectMessageError([&] { text->set<int16_t>("Colour", 3); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Colour: "
                       "colour 3 with layer -5 (with a colour the layer lies in 0 to 999)");
    expectMessageError([&] { text->set<std::string>("AttributeName", "ITEM-CODE"); }, 22102, "Kestrium.DFAttribute",
                       "Vortan Attribute is not valid for this object");
    EXPECT_EQ(state(), kUnchanged);
    EXPECT_EQ(text->get<int16_t>("Barcode"), 0);
    EXPECT_EQ(text->get<int16_t>("Colour"), 0);
    EXPECT_EQ(text->VORTANAttribute(), "REVISION");
}

// A forwarded setting marks the change state on every call; the table's own only on a change.
TEST_F(DFTableAttributesTest, SettingTheStoredValueAgainMarksOnlyForwardedSettings) {
    auto text = list->Add("REVISION", 1, 2, 3, 4, 5, 6, 1, 1, "VERTICAL", "Left", 0, 2, 0, "", 0, 0);
    struct Case {
        const char* property;
        bool marks;
    };
    for (const Case& c : {Case{"XPos", true}, Case{"Layer", true}, Case{"Justification", true},
                          Case{"AttributeName", true}, Case{"XSpacing", false}, Case{"ColumnsNumber", false},
                          Case{"Direction", false}}) {
        globalCheck()->setStyleState(kUnchanged);
        text->setProperty(c.property, text->getProperty(c.property));
        EXPECT_EQ(state(), c.marks ? kExportAndSavePending : kUnchanged) << c.property;
    }
}

// Each DFTABLE-ATTRIBUTE is read on its own: an entry without one of the table's settings, or
// with one that is no 16-bit number, is passed over; a frame-text setting that cannot be read
// only keeps its default.
TEST_F(DFTableAttributesTest, ABadEntryIsPassedOverAndTheOthersAreKept) {
    const std::string frameText =
        R"(XPos="1" YPos="2" CharHeight="3" CharWidth="4" Justification="Left" RotationAngle="0" Layer="1" )"
        R"(TextWeight="0" Font="" BarCode="0" TruncationLength="0")";
    auto entry = [&](const std::string& name, const std::string& table, const std::string& colour = "Colour=\"2\"") {
        return "<DFTABLE-ATTRIBUTE AttributeName=\"" + name + "\" " + frameText + " " + colour + " " + table + "/>";
    };
    const std::string table = R"(XSpacing="1" YSpacing="2" ColumnsNumber="3" LinesNumber="4")";
    test::readElement("<DFTABLE-ATTRIBUTES>" + entry("FIRST", table + R"( Direction="VERTICAL")") +
                          entry("NO-DIRECTION", table) +
                          entry("NO-SPACING", R"(YSpacing="2" ColumnsNumber="3" LinesNumber="4" Direction="V")") +
                          entry("WORDS", R"(XSpacing="1" YSpacing="2" ColumnsNumber="three" LinesNumber="4" Direction="V")") +
                          entry("EMPTY", R"(XSpacing="1" YSpacing="2" ColumnsNumber="3" LinesNumber="" Direction="V")") +
                          entry("TOO-MANY", R"(XSpacing="1" YSpacing="2" ColumnsNumber="40000" LinesNumber="4" Direction="V")") +
                          entry("ODD-COLOUR", table + R"( Direction="HORIZONTAL")", R"(Colour="red")") +
                          "</DFTABLE-ATTRIBUTES>",
                      [&](const xml::Element& e) { list->ReadXML(e); });
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Item(Variant(int32_t(1)))->VORTANAttribute(), "FIRST");
    EXPECT_EQ(list->Item(Variant(int32_t(1)))->get<int16_t>("Colour"), 2);
    EXPECT_EQ(list->Item(Variant(int32_t(2)))->VORTANAttribute(), "ODD-COLOUR");
    EXPECT_EQ(list->Item(Variant(int32_t(2)))->get<int16_t>("Colour"), 0);
    EXPECT_EQ(list->Item(Variant(int32_t(2)))->get<std::string>("Direction"), "HORIZONTAL");
}

// Positions, sizes and spacings in hundredths, as a site's catalogue gives them.
class TableTextUnitsTest : public DFTableAttributesTest {
protected:
    std::string unitRows() const override {
        std::string rows;
        for (const char* name : {"XPos", "YPos", "CharWidth", "CharHeight", "XSpacing"})
            rows += insertSql({.AttributeName = std::string("Supplementary.TableAttributes.DFTableAttribute.") + name,
                               .DataType = "Single", .CanValidate = false, .Factor = 100});
        return rows;
    }
};

// The file gets the whole number times the factor: 10.5, 11.5, 2.5 and 3.5 are written 1000,
// 1200, 200 and 400 (not 1050, 1150, 250, 350); a spacing keeps its fraction (0.25 gives 25).
TEST_F(TableTextUnitsTest, PositionedTextLineScalesTheWholeNumbers) {
    const char* const expected = "-41   1000  1200      200      400 25 0 2 4 1 0 0 0 0 0 0 0";
    list->Add("USER-TEXT", 10.5f, 11.5f, 2.5f, 3.5f, 0.25f, 0, 2, 4, "VERTICAL");
    EXPECT_EQ(lineOf(*list), expected);

    auto read = std::make_shared<DFTableAttributes>();
    read->SetAttributeMap(list->AttributeMap());
    test::readElement(R"(<DFTABLE-ATTRIBUTES><DFTABLE-ATTRIBUTE AttributeName="USER-TEXT" XPos="10.5" YPos="11.5" )"
                      R"(CharHeight="3.5" CharWidth="2.5" XSpacing="0.25" YSpacing="0" ColumnsNumber="2" )"
                      R"(LinesNumber="4" Direction="VERTICAL"/></DFTABLE-ATTRIBUTES>)",
                      [&](const xml::Element& e) { read->ReadXML(e); });
    EXPECT_EQ(lineOf(*read), expected);
}

// ---- The positioned-text file of a style ----

class TableTextExportTest : public test::StyleExportTestBase {
protected:
    TableTextExportTest() {
        install.writeCatalogue(
            catalogueRows() + exportRows() + kAttributeRows +
            insertSql({.AttributeName = "Supplementary.TableAttributes.DFTableAttribute.XPos", .DataType = "Single",
                       .CanValidate = false, .Factor = 2}));
        test::writeBytes(install.dataFolder() + "/Fontstd.fif", kFontFile);
    }

    // A style whose frame holds one text and whose table texts are those given.
    std::shared_ptr<Style> readWithTableTexts(const std::string& tableTexts) {
        return readStd(
            R"(ExportBehaviour="ALWAYS EXPORT")",
            "<DRAWING-FRAME><DRAWING-FRAME-ATTRIBUTES>"
            R"(<DFATTRIBUTE AttributeName="DRAWING-NUMBER" XPos="745" YPos="12" CharHeight="5" CharWidth="3.5" )"
            R"(Justification="Left" RotationAngle="0" Layer="1" Colour="7" TextWeight="1" Font="Simplex" BarCode="0" )"
            R"(TruncationLength="0"/></DRAWING-FRAME-ATTRIBUTES></DRAWING-FRAME>)"
            "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><DFTABLE-ATTRIBUTES>" +
                tableTexts + "</DFTABLE-ATTRIBUTES></SUPPLEMENTARY>");
    }
    static std::string tableText(const std::string& name, const std::string& settings) {
        return "<DFTABLE-ATTRIBUTE AttributeName=\"" + name + "\" " + settings + "/>";
    }
};

// After the frame's text: a user text, a material-list attribute (an empty line), an entry
// without its direction (passed over when read), a name the catalogue lacks (an empty line, not
// the previous row's text number), and a text whose fractional position is a whole number before
// it goes through the unit factor (10.4 gives 10, × 2 gives 20; not 21).
TEST_F(TableTextExportTest, TableTextsFollowTheFrameTextsByteForByte) {
    const std::string look =
        R"(CharHeight="5" CharWidth="3" Justification="Right" RotationAngle="0" Layer="5" Colour="2" TextWeight="1" )"
        R"(Font="Simplex" BarCode="0" TruncationLength="20")";
    auto style = readWithTableTexts(
        tableText("USER-TEXT", R"(XPos="100" YPos="200" )" + look +
                                   R"( XSpacing="10" YSpacing="6" ColumnsNumber="2" LinesNumber="4" Direction="Vertical")") +
        tableText("ITEM-CODE", R"(XPos="1" YPos="2" )" + look +
                                   R"( XSpacing="1" YSpacing="1" ColumnsNumber="1" LinesNumber="1" Direction="VERTICAL")") +
        tableText("REVISION", R"(XPos="1" YPos="2" )" + look + R"( XSpacing="1" YSpacing="1" ColumnsNumber="1" LinesNumber="1")") +
        tableText("NOT-IN-CATALOGUE", R"(XPos="1" YPos="2" )" + look +
                                          R"( XSpacing="1" YSpacing="1" ColumnsNumber="1" LinesNumber="1" Direction="VERTICAL")") +
        tableText("REVISION",
                  R"(XPos="10.4" YPos="-3.5" CharHeight="3.5" CharWidth="1.5" Justification="left" RotationAngle="90" )"
                  R"(Layer="7" Colour="12" TextWeight="0" Font="Unknown" BarCode="1" TruncationLength="0" XSpacing="0" )"
                  R"(YSpacing="4.5" ColumnsNumber="1" LinesNumber="3" Direction="horizontal")"));
    EXPECT_EQ(style->Supplementary()->TableAttributes()->Count(), 4);
    style->ExportStyle();
    EXPECT_EQ(test::readBytes(stdFile("Std.pos")),
              test::readBytes(std::string(KESTRIUM_GOLDEN_DIR) + "/table-attributes.pos"));
}

// The generator's positioned-text file holds 1000 lines; table texts past them fail the export,
// naming their count and the room left, with the context, instead of going missing from a file
// reported as written.
TEST_F(TableTextExportTest, ATableTextPastTheLastLineFailsTheExport) {
    std::string texts;
    for (int i = 0; i < 995; ++i)
        texts += tableText("REVISION", R"(XPos="1" YPos="2" XSpacing="1" YSpacing="1" ColumnsNumber="1" )"
                                       R"(LinesNumber="1" Direction="VERTICAL")");
    auto style = readWithTableTexts(texts);
    test::expectError([&] { style->ExportStyle(); }, test::objectError(22140), "Kestrium.Style",
                      "Subscript out of range: 995 table attributes; the file holds at most 993 after the lines "
                      "before them\r\nContext : POS Style.DFTableAttributes");
    EXPECT_FALSE(exists("Std.pos"));
}

TEST_F(TableTextExportTest, HostReachesTheTableTextsByTheirPath) {
    auto style = readWithTableTexts(tableText(
        "REVISION", R"(XPos="1.5" YPos="2" XSpacing="1" YSpacing="1" ColumnsNumber="1" LinesNumber="1" Direction="V")"));
    const ObjectRef start = style;
    EXPECT_EQ(ObjectWalker::valueAt(start, "Supplementary.TableAttributes(1).XPos").value.toLong(), 2);
    EXPECT_EQ(ObjectWalker::valueAt(start, "Supplementary.TableAttributes.Count").value.toLong(), 1);
}

}  // namespace
}  // namespace kestrium
