// The spool attributes: the enclosures' attribute names through the map, the source of a refused
// name, reading each enclosure on its own, and the drawing-definition lines.
#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Kestrium.h"
#include "kestrium/SpoolAttributes.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

// A list of enclosures, each an attribute name with a shape, is filled by calls or from XML and
// then exported as drawing-definition lines. The reference location and the enclosures form two
// separate sections, and the object's enabled state governs only the first. Refusals and changes
// of style state go through the global check object, so the tests set its state just before the
// step they examine.
class SpoolAttributesTest : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so the object model is started and both
    // lists exist. The file list has to be attached before a test calls SetEnabled, and the map
    // supports the checking of attribute names.
    SpoolAttributesTest() {
        list->AttachFileList(dataFiles);
        list->SetAttributeMap(std::make_shared<AttributeMap>());
    }
    std::vector<std::string> exported(int16_t start) const {
        ExportLines lines;
        // The array is given start lines beforehand and the same number is dropped from the
        // result, so only lines the export appended are returned.
        lines.setCount(start);
        list->ExportDDF(lines);
        std::vector<std::string> used = lines.usedLines();
        return {used.begin() + start, used.end()};
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
        "('Supplementary.SpoolAttributes', 'SPOOL-ATTRIBUTE-FILE', 0);");
    std::shared_ptr<DataFiles> dataFiles = std::make_shared<DataFiles>();
    std::shared_ptr<SpoolAttributes> list = std::make_shared<SpoolAttributes>();
};

TEST_F(SpoolAttributesTest, DrawingDefinitionLines) {
    list->set<std::string>("ReferenceIDLocation", "START");
    // The location is set but the object is still disabled, so nothing is written.
    EXPECT_TRUE(exported(20).empty());

    list->SetEnabled(true);
    // With no enclosures yet, their heading and the empty line before it are left out as well.
    EXPECT_EQ(exported(20), (std::vector<std::string>{"SPOOL-REFERENCE-LOCATION-DEFINITION", "    RECORD-ID START"}));

    // The shapes are given in lower and mixed case and come out in capitals. The empty name still
    // gets its line, which ends in the space after MESSAGE-CIRCLE.
    list->Add("SPOOL-ID", "box");
    list->Add("", "Circle");
    EXPECT_EQ(exported(20), (std::vector<std::string>{"SPOOL-REFERENCE-LOCATION-DEFINITION", "    RECORD-ID START", "",
                                                      "SPOOL-ATTRIBUTE-ENCLOSURES", "MESSAGE-BOX SPOOL-ID",
                                                      "MESSAGE-CIRCLE "}));
    // Disabling takes away the reference location only. The enclosures are still exported, and
    // their section still opens with an empty line although nothing comes before it.
    list->SetEnabled(false);
    EXPECT_EQ(exported(3), (std::vector<std::string>{"", "SPOOL-ATTRIBUTE-ENCLOSURES", "MESSAGE-BOX SPOOL-ID",
                                                     "MESSAGE-CIRCLE "}));
}

TEST_F(SpoolAttributesTest, ARefusedAttributeNamesTheObjectPathAsItsSourceAndAddsNothing) {
    // Validation is switched on first because the refusal of an unknown name depends on it.
    globalCheck()->setValidationEnabled(true);
    test::expectMessageError([&] { list->Add("NO-SUCH-ATTRIBUTE", "BOX"); }, 22102,
                             "Supplementary.SpoolAttributes.SpoolAttEnclosure",
                             "Vortan Attribute is not valid for this object");
    // The name is refused before an enclosure joins the list, so no half-made entry remains.
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(SpoolAttributesTest, EachEnclosureIsReadOnItsOwnAndRemovingOneMarksTheStyleChanged) {
    test::readElement(R"(<SpoolAttributes ReferenceIDLocation="END"><ENCLOSURES><ENCLOSURE EnclosureType="BOX"/>)"
                      R"(<ENCLOSURE AttributeName="SPOOL-ID" EnclosureType="DIAMOND"/></ENCLOSURES></SpoolAttributes>)",
                      [&](const xml::Element& e) { list->ReadXML(e); });
    ASSERT_EQ(list->Count(), 2);
    // The first enclosure has no name and the second has one. The first must read as empty, with
    // nothing carried over from its neighbour.
    EXPECT_EQ(list->Item(Variant(int32_t(1)))->VORTANAttribute(), "");
    EXPECT_EQ(list->Item(Variant(int32_t(2)))->EnclosureType(), "DIAMOND");
    EXPECT_EQ(list->get<std::string>("ReferenceIDLocation"), "END");

    // The state is set back to unchanged after the reading, so the pending export and save seen
    // below can only come from Remove.
    globalCheck()->setStyleState(kUnchanged);
    list->Remove(Variant(int32_t(1)));
    EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
}

}  // namespace
}  // namespace kestrium
