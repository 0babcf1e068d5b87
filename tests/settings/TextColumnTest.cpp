/*
 * Exercises a text column inside a running object model, following one attribute name through the
 * column's map, its XML form and the change state kept by the global check. The fixture loads a
 * small map from a file and hands it to the column together with a domain name. Tests then set
 * names or read XML, and compare the generator's name held by the column with the host's name it
 * shows. A column needs its map before a name can be set or asked for.
 */
#include "kestrium/TextColumn.h"

#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectComError;

class TextColumnTest : public ::testing::Test {
protected:
    // The map is built so that DESCRIPTION plays two parts: the generator's name behind the host's
    // Desc, and itself a host name that leads to ITEM-CODE. Several tests below depend on that
    // overlap.
    TextColumnTest() {
        test::writeBytes(mapFile, R"xml(<ATTRIBUTE-MAPS><Site>
            <EXTERNAL-MAP Name="DESCRIPTION" ExternalName="Desc"/>
            <EXTERNAL-MAP Name="ITEM-CODE" ExternalName="DESCRIPTION"/>
            </Site></ATTRIBUTE-MAPS>)xml");
        map->Initialise(mapFile, "Site");
        column->setObjectPath("MatList.MLSummaryFile");
        // The domain has the name of an AttMapValidation column filled below, where DESCRIPTION
        // has 1 and ITEM-CODE has 0. That difference decides which names are refused once
        // validation is on.
        column->SetAttributeMap(map, "MaterialListSummary");
    }

    int32_t state() const { return globalCheck()->StyleState(); }

    std::string written() {
        return test::writtenElement("TEXT-COLUMN", [&](xml::Element& e) { column->WriteXML(e); });
    }
    void read(std::string_view xml) {
        test::readElement(xml, [&](const xml::Element& e) { column->ReadXML(e); });
    }

    // Members are initialised in the order they are declared, so the installation comes first: the
    // object model is started from it and the map file lies in its folder. The constructor body
    // runs after all of them.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO AttMapValidation (VortanAttributeName, MaterialListSummary) "
        "VALUES ('DESCRIPTION', 1), ('ITEM-CODE', 0);");
    std::string mapFile = install.dir() / "map.xml";
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
    std::shared_ptr<TextColumn> column = std::make_shared<TextColumn>();
};

TEST_F(TextColumnTest, ObjectPathFollowsTheOwnersPath) {
    EXPECT_EQ(column->ObjectPath(), "MatList.MLSummaryFile.TextColumn");
    EXPECT_EQ(column->attributeId("Start"), "MatList.MLSummaryFile.TextColumn.Start");
}

// Translation works in both directions: Desc is stored as DESCRIPTION and turned back into Desc
// when asked for. The XML carries the stored name, not the host's.
TEST_F(TextColumnTest, HostNameIsStoredAsTheGeneratorsAndShownAsTheHosts) {
    column->setAttributeName("Desc");
    EXPECT_EQ(column->vortanAttribute(), "DESCRIPTION");
    EXPECT_EQ(column->AttributeName(), "Desc");
    EXPECT_EQ(state(), kExportAndSavePending);

    column->set<int16_t>("Start", 3);
    column->set<int16_t>("MaxChars", 20);
    column->set<std::string>("Justification", "Left");
    EXPECT_EQ(written(), R"(<TEXT-COLUMN Start="3" MaxChars="20" Justification="Left" AttributeName="DESCRIPTION"/>)");
}

TEST_F(TextColumnTest, NameWithoutMapEntryIsTakenAsTheGeneratorsName) {
    column->setAttributeName("QUANTITY");
    EXPECT_EQ(column->vortanAttribute(), "QUANTITY");
    EXPECT_EQ(column->AttributeName(), "QUANTITY");
}

TEST_F(TextColumnTest, SettingTheSameGeneratorNameAgainChangesNothing) {
    column->setAttributeName("Desc");
    // The first assignment has already marked the style, so the state is reset here; otherwise the
    // second assignment could not be shown to leave it alone.
    globalCheck()->setStyleState(kUnchanged);
    column->setAttributeName("Desc");
    EXPECT_EQ(state(), kUnchanged);
    column->set<int16_t>("Start", 0);  // equal to the initial value
    EXPECT_EQ(state(), kUnchanged);
}

TEST_F(TextColumnTest, ReadingPassesTheStoredNameThroughTheMapAgain) {
    // DESCRIPTION is the generator's name in the file but also a host name of another entry.
    read(R"(<TEXT-COLUMN Start="4" MaxChars="12" Justification="Right" AttributeName="DESCRIPTION"/>)");
    // A saved name is looked up as a host name when read, so writing and reading are not exact
    // opposites under this map: Desc is written as DESCRIPTION, which comes back as ITEM-CODE.
    EXPECT_EQ(column->vortanAttribute(), "ITEM-CODE");
    EXPECT_EQ(column->Start(), 4);
    EXPECT_EQ(column->MaxChars(), 12);
    EXPECT_EQ(column->Justification(), "Right");
}

TEST_F(TextColumnTest, MaxCharsWinsOverTheLegacyWidth) {
    read(R"(<TEXT-COLUMN Width="20" MaxChars="30"/>)");
    EXPECT_EQ(column->MaxChars(), 30);
    // The column still holds 30 from the first reading, so the 25 shows that Width does replace a
    // held value when MaxChars is absent.
    read(R"(<TEXT-COLUMN Width="25"/>)");
    EXPECT_EQ(column->MaxChars(), 25);
}

TEST_F(TextColumnTest, ReadingSkipsAttributesThatDoNotConvert) {
    column->set<int16_t>("Start", 9);
    // Each attribute is converted on its own: abc leaves Start at the 9 set before, 70000 exceeds
    // the 16-bit limit of 32767 and leaves MaxChars at 0, and Justification is still taken.
    read(R"(<TEXT-COLUMN Start="abc" MaxChars="70000" Justification="Centre"/>)");
    EXPECT_EQ(column->Start(), 9);
    EXPECT_EQ(column->MaxChars(), 0);
    EXPECT_EQ(column->Justification(), "Centre");
}

TEST_F(TextColumnTest, GeneratorNameNotValidInTheDomainIsRefusedWhileValidating) {
    globalCheck()->setValidateDBOnRead(true);
    // Gives the column a valid name while validation is on, so that the refusals below have a
    // value and a clean state to preserve.
    column->setAttributeName("Desc");
    globalCheck()->setStyleState(kUnchanged);
    // The two names fail by different routes: DESCRIPTION is mapped to ITEM-CODE, whose domain
    // value is 0, while UNLISTED has no map entry and no catalogue row.
    for (const char* name : {"DESCRIPTION", "UNLISTED"}) {  // ITEM-CODE is not valid in the domain
        SCOPED_TRACE(name);
        auto error = expectComError([&] { column->setAttributeName(name); });
        EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040000u + 22102));
        EXPECT_EQ(error.source(), "Kestrium.TextColumn");
        EXPECT_EQ(error.description(), "Vortan Attribute is not valid for this object");
    }
    EXPECT_EQ(column->vortanAttribute(), "DESCRIPTION");
    EXPECT_EQ(state(), kUnchanged);

    // Reading skips the refused name and keeps the one held.
    read(R"(<TEXT-COLUMN AttributeName="UNLISTED"/>)");
    EXPECT_EQ(column->vortanAttribute(), "DESCRIPTION");
}

// The getter needs the map as much as the setter does, even on a column that holds no name yet.
TEST_F(TextColumnTest, NameNeedsTheMapFirst) {
    TextColumn bare;
    test::expectRuntimeError([&] { bare.setAttributeName("Desc"); }, RuntimeError::ObjectNotSet, "AttributeMap");
    test::expectRuntimeError([&] { bare.AttributeName(); }, RuntimeError::ObjectNotSet, "AttributeMap");
}

// Property names are matched without regard to case, and a value is converted to the property's
// type: the text 12 becomes the number 12.
TEST_F(TextColumnTest, PropertiesAreReachableByName) {
    column->setProperty("attributename", Variant("Desc"));
    column->setProperty("Start", Variant("12"));
    EXPECT_EQ(column->getProperty("AttributeName").toString(), "Desc");
    EXPECT_EQ(column->getProperty("start").toInteger(), 12);
    EXPECT_EQ(column->TypeName(), "TextColumn");
}

}  // namespace
}  // namespace kestrium
