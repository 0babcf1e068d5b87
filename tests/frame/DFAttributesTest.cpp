/*
 * Checks how the texts placed on a drawing frame are added, validated and written to the position
 * export. The fixture starts an object model over a small catalogue and gives a free-standing list
 * an attribute map; the tests then add texts to it and read back either properties or exported
 * lines. Name validation stays off until a test switches it on, so unknown names can enter the
 * list and show up in the export. The limits on layer and colour are tested with that switch left
 * off.
 */
#include "kestrium/DFAttributes.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectMessageError;

// Generator attributes with their text numbers: two on the frame, one for user texts, one for
// material lists only; font 2 is "Simplex".
class DFAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 2\r\nDESCRIPTION Simplex\r\n");
        // The TextID is what the export prints at the start of a line, so DRAWING-NUMBER appears
        // there as 3. ITEM-CODE has a number too, but neither the DrawingFrame nor the User flag,
        // so its line stays empty.
        root = install.startObjectModel(
            "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User, MaterialListStyles) VALUES "
            "('DRAWING-NUMBER', 3, 1, 0, 0), ('REVISION', 12, 1, 0, 0), ('USER-TEXT', -41, 0, 1, 0), "
            "('ITEM-CODE', 7, 0, 0, 1);");
        list->SetAttributeMap(std::make_shared<AttributeMap>());
    }
    std::vector<std::string> exported(int16_t capacity = ExportLines::kCapacity) {
        ExportLines lines(capacity);
        lines.setCount(1);
        list->ExportPOS(lines);
        return lines.usedLines();
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<DFAttributes> list = std::make_shared<DFAttributes>();
};

TEST_F(DFAttributesTest, OneLinePerMemberAndAnEmptyOneForATextOffTheFrame) {
    // Coordinates and sizes become whole numbers, with halves going to the even neighbour: 12.6
    // gives 13, 3.5 gives 4, and further down 2.5 gives 2 and -3.5 gives -4.
    auto first = list->Add("DRAWING-NUMBER", 250.4f, 12.6f, 3, 3.5f, "Left", 0, 5, 1, "Simplex");
    list->Add("ITEM-CODE", 1, 2, 3, 4);
    auto second = list->Add("REVISION", 120, 35, 2, 3, "right", 90, 7, 0, "Unknown font", 1, 20);
    // Colour and layer share one field, colour * 1000 + layer, so colour 2 on layer 7 is exported
    // as 2007. The unknown font gives 0 where Simplex gives 2.
    second->set<int16_t>("Colour", 2);
    list->Add("NOT-IN-CATALOGUE", 1, 2, 3, 4);  // set while validation is off
    list->Add("USER-TEXT", 2.5f, -3.5f, 1, 1);
    const std::vector<std::string> expected = {
        "3   250  13      3      4 0 0 0 0 0 0 0 5 1 2 0 0",
        "",
        "12   120  35      2      3 0 0 0 0 0 1 90 2007 0 0 1 20",
        "",
        "-41   2  -4      1      1 0 0 0 0 0 0 0 0 0 0 0 0",
        "",  // the cursor: the line after the last one used
    };
    EXPECT_EQ(exported(), expected);
}

TEST_F(DFAttributesTest, ALineBeyondTheBufferFailsTheExport) {
    list->Add("DRAWING-NUMBER", 1, 2, 3, 4);
    list->Add("REVISION", 1, 2, 3, 4);
    ExportLines lines(2);
    // With the cursor already on 2 in a buffer of two lines, two texts cannot fit. The export must
    // raise the subscript error instead of dropping the second text silently.
    lines.setCount(2);
    const ComError error = test::expectComError([&] { list->ExportPOS(lines); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::SubscriptOutOfRange));
}

TEST_F(DFAttributesTest, AColourCannotGoWithALayerOfMoreThanThreeDigits) {
    // A negative layer is accepted as long as there is no colour. Adding colour 3 to layer -5
    // would make the shared field 2995, which reads as colour 2 with layer 995.
    auto text = list->Add("DRAWING-NUMBER", 1, 2, 3, 4, "Left", 0, -5);
    const std::string refused = "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Colour: "
                                "colour 3 with layer -5 (with a colour the layer lies in 0 to 999)";
    expectMessageError([&] { text->set<int16_t>("Colour", 3); }, 22000, "Kestrium.Check", refused);
    EXPECT_EQ(text->get<int16_t>("Colour"), 0);
    // The layer has to move into range before the colour is set. From then on the colour guards
    // the layer: 3 with 999 gives 3999, while 3 with 1000 would give 4000 and read as colour 4.
    text->set<int16_t>("Layer", 999);
    text->set<int16_t>("Colour", 3);
    expectMessageError([&] { text->set<int16_t>("Layer", 1000); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Layer: "
                       "colour 3 with layer 1000 (with a colour the layer lies in 0 to 999)");
    EXPECT_EQ(text->get<int16_t>("Layer"), 999);
}

// Without a colour the field is the layer alone; a fourth digit would be read back as a colour.
TEST_F(DFAttributesTest, ALayerWithoutAColourHasAtMostThreeDigits) {
    auto text = list->Add("DRAWING-NUMBER", 1, 2, 3, 4, "Left", 0, -999);
    expectMessageError([&] { text->set<int16_t>("Layer", 1234); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Layer: "
                       "colour 0 with layer 1234 (without a colour the layer lies in -999 to 999)");
    // The same limit holds for a layer passed to Add, and the refused text must not remain in the
    // list: the count below is still 1.
    expectMessageError([&] { list->Add("DRAWING-NUMBER", 1, 2, 3, 4, "Left", 0, -1000); }, 22000, "Kestrium.Check",
                       "Option or attribute value Invalid DrawingFrame.Attributes.DFAttribute.Layer: "
                       "colour 0 with layer -1000 (without a colour the layer lies in -999 to 999)");
    EXPECT_EQ(text->get<int16_t>("Layer"), -999);
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(DFAttributesTest, NamesAreCheckedAgainstTheFrameDomainWhileValidationIsOn) {
    globalCheck()->setValidationEnabled(true);
    // ITEM-CODE is in the catalogue, but not for the frame. Add reports this as 22019 from the
    // list, while renaming an existing text reports 22102 from the text itself and keeps the old
    // name.
    expectMessageError([&] { list->Add("ITEM-CODE", 1, 2, 3, 4); }, 22019, "Kestrium.DFAttributes",
                       "Host Attribute does not Map to an VORTAN Attribute that is valid in this Domain");
    auto text = list->Add("DRAWING-NUMBER", 1, 2, 3, 4);
    expectMessageError([&] { text->set<std::string>("AttributeName", "ITEM-CODE"); }, 22102, "Kestrium.DFAttribute",
                       "Vortan Attribute is not valid for this object");
    EXPECT_EQ(text->VORTANAttribute(), "DRAWING-NUMBER");
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(DFAttributesTest, AddByNameTakesTheOptionalArgumentsDefaults) {
    // Call by name with just the five required arguments; the missing ones must be filled in as
    // for a direct call.
    auto text = list->invoke("Add", {Variant("REVISION"), Variant(1.0f), Variant(2.0f), Variant(3.0f), Variant(4.0f)})
                    .toObject();
    EXPECT_EQ(text->getProperty("Justification").toString(), "Left");
    EXPECT_EQ(text->getProperty("Font").toString(), "");
    EXPECT_EQ(text->getProperty("Colour").toInteger(), 0);
}

}  // namespace
}  // namespace kestrium
