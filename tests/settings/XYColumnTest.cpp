/*
 * Checks the XML form and the name validation of a column that has a fractional offset beside its
 * MaxChars and attribute name. The fixture gives it a map without entries, so a name such as
 * QUANTITY passes through unchanged, and a domain in which only QUANTITY is listed. Offsets are
 * read under a comma locale to show that the file format does not depend on it.
 */
#include "kestrium/XYColumn.h"

#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

class XYColumnTest : public ::testing::Test {
protected:
    XYColumnTest() {
        column->setObjectPath("MatList.MLUserDefined");
        column->SetAttributeMap(map, "MaterialListStyles");
    }

    std::string written() {
        return test::writtenElement("XY-COLUMN", [&](xml::Element& e) { column->WriteXML(e); });
    }
    void read(std::string_view xml) {
        test::readElement(xml, [&](const xml::Element& e) { column->ReadXML(e); });
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO AttMapValidation (VortanAttributeName, MaterialListStyles) VALUES ('QUANTITY', 1);");
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
    std::shared_ptr<XYColumn> column = std::make_shared<XYColumn>();
};

TEST_F(XYColumnTest, WritesOffsetWidthAndGeneratorName) {
    EXPECT_EQ(column->ObjectPath(), "MatList.MLUserDefined.XYColumn");
    column->set<float>("Offset", 12.5f);
    column->set<int16_t>("MaxChars", 8);
    column->setAttributeName("QUANTITY");
    EXPECT_EQ(written(), R"(<XY-COLUMN Offset="12.5" MaxChars="8" AttributeName="QUANTITY"/>)");
}

TEST_F(XYColumnTest, OffsetIsReadWithAFullStopWhateverTheLocale) {
    // Makes the comma the decimal sign for this test only. A reader that followed the locale would
    // stop at the full stop and take 12.5 as 12.
    test::ScopedLocale comma(",");
    struct Case {
        const char* xml;
        float offset;
        int16_t maxChars;
    };
    // The current names win over the legacy ones when both are present: Start 12.5 with Offset
    // 3.25 gives 3.25, and Width 6 with MaxChars 9 gives 9.
    const Case cases[] = {
        {R"(<XY-COLUMN Start="12.5" Width="6"/>)", 12.5f, 6},  // legacy names
        {R"(<XY-COLUMN Start="12.5" Offset="3.25" Width="6" MaxChars="9"/>)", 3.25f, 9},
        {R"(<XY-COLUMN Offset="7.5mm"/>)", 7.5f, 0},  // the leading number
        {R"(<XY-COLUMN Offset="none"/>)", 0.0f, 0},   // no number reads as 0, and is stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new column for each case keeps MaxChars at its initial 0; otherwise the 9 of the
        // second case would show up in the third.
        column = std::make_shared<XYColumn>();
        // Starting from 99 tells a stored 0 apart from an untouched value. Offset differs here
        // from the text column's Start, which keeps its old value when the text is no number.
        column->set<float>("Offset", 99.0f);
        read(c.xml);
        EXPECT_FLOAT_EQ(column->Offset(), c.offset);
        EXPECT_EQ(column->MaxChars(), c.maxChars);
    }
}

TEST_F(XYColumnTest, GeneratorNameNotValidInTheDomainIsRefusedUnderItsOwnSource) {
    globalCheck()->setValidateDBOnRead(true);
    auto error = test::expectComError([&] { column->setAttributeName("DESCRIPTION"); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040000u + 22102));
    EXPECT_EQ(error.source(), "Kestrium.XYColumn");
    // Validation is still on, so this shows that the refusal above depends on the name: QUANTITY
    // has a row with 1 in this domain, DESCRIPTION has none.
    column->setAttributeName("QUANTITY");
    EXPECT_EQ(column->AttributeName(), "QUANTITY");
}

}  // namespace
}  // namespace kestrium
