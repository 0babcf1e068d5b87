/*
 * These tests pin down how a list of definitions takes entries from Add, from AddMemberObject and
 * from XML, and how it writes them back as XML or as export lines. The kind of a listed definition
 * comes from a small catalogue loaded before each test, not from the caller or the XML. The same
 * unlisted class raises error 22081 through Add but is merely left out when read from XML.
 * Validation, style state and the catalogue are reached through global calls, so the tests set the
 * state they depend on before the step they check.
 */
#include "kestrium/Definitions.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/GoldenLines.h"
#include "support/TestInstall.h"

#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::expectGolden;
using test::expectMessageError;
using test::insertSql;
using test::readElement;
using test::TestInstall;
using test::writtenElement;

using test::setStyleState;
using test::styleState;

// The classes of a small catalogue, with the kinds that decide where they are exported.
constexpr const char* kDefinitionList =
    "INSERT INTO DefinitionList VALUES ('PIPELINE', 'VariableBore');"
    "INSERT INTO DefinitionList VALUES ('SPECIAL', 'VariableBore');"
    "INSERT INTO DefinitionList VALUES ('CONTINUATION', 'Dotted');"
    "INSERT INTO DefinitionList VALUES ('SPECIAL-STATUS', 'VariableBore');"
    "INSERT INTO DefinitionList VALUES ('GENERAL FITTINGS', 'Fitting');"
    "INSERT INTO DefinitionList VALUES ('ELBOWS AND FITTINGS', 'Fitting');"
    "INSERT INTO DefinitionList VALUES ('UNDIMENSIONED-BRANCHES', 'VariableBore');"
    "INSERT INTO DefinitionList VALUES ('Valve Spindles', 'Misc');"
    "INSERT INTO DefinitionList VALUES ('ODD-DOTS', 'Dotted');";

// GoogleTest builds a new fixture for each test, so a test starts with an empty list. Members are
// destroyed in reverse order: the list goes first, then the root object, and the installation they
// were started from last.
class DefinitionsTest : public ::testing::Test {
protected:
    // Keeping the returned pointer in the fixture holds the object model for the whole test. The
    // list itself is constructed earlier, as a member, but Add needs the catalogue and so can only
    // be used from here on.
    void SetUp() override { root = install.startObjectModel(kDefinitionList); }
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { definitions->ReadXML(element); });
    }
    // The bores are taken lower first, the reverse of Add, so that a test can give just a lower
    // bore: add("SPECIAL-STATUS", 25) means lower 25 and upper 0.
    std::shared_ptr<Definition> add(const std::string& cls, float lower = 0, float upper = 0) {
        return definitions->Add(0, 0, 0, 0, upper, lower, cls, 0, "");
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Definitions> definitions = std::make_shared<Definitions>();
};

TEST_F(DefinitionsTest, AddTakesTheKindFromTheCatalogueWhateverTheValidationSwitch) {
    expectMessageError([&] { add("NOT-A-CLASS"); }, 22081, "Kestrium.Definitions",
                       "AppliesTo not valid - check list of possible definitions");
    // The refused class must leave nothing behind in the list.
    EXPECT_EQ(definitions->Count(), 0);
    // The catalogue says VariableBore for this class, yet with both bores zero the definition
    // becomes Dotted. A lower bore of 25 alone is enough to bring back the catalogue's kind.
    EXPECT_EQ(add("SPECIAL-STATUS")->DefinitionType(), "Dotted");
    EXPECT_EQ(add("SPECIAL-STATUS", 25)->DefinitionType(), "VariableBore");
    EXPECT_EQ(add("general fittings")->DefinitionType(), "Fitting");
    // Only seven of the nine arguments are passed, so Colour and Category must fall back to 0 and
    // an empty string. The float arguments are all zero, which is why DScale comes out as 100.
    auto omitted = definitions->invoke("Add", {Variant(0.0f), Variant(int16_t(1)), Variant(0.0f), Variant(0.0f),
                                               Variant(0.0f), Variant(0.0f), Variant("PIPELINE")});
    auto& definition = static_cast<Definition&>(*omitted.toObject());
    EXPECT_EQ(definition.Colour(), 0);
    EXPECT_EQ(definition.Category(), "");
    EXPECT_EQ(definition.DScale(), 100);
}

TEST_F(DefinitionsTest, AppliesToIsCheckedOnlyWhileValidationIsOnAndOnlyWhenChanged) {
    auto definition = definitions->GetMemberObject();
    // Validation has not been switched on yet, so a class outside the catalogue is accepted here.
    // Setting the same value again below passes even with validation on, because an unchanged
    // value is not checked.
    definition->set<std::string>("AppliesTo", "ANYTHING");
    globalCheck()->setValidationEnabled(true);
    definition->set<std::string>("AppliesTo", "ANYTHING");
    expectMessageError([&] { definition->set<std::string>("AppliesTo", "NOTHING"); }, 22081, "Kestrium.Definition",
                       "AppliesTo not valid - check list of possible definitions");
    // A rejected assignment keeps the previous value, even though that value is not in the
    // catalogue either.
    EXPECT_EQ(definition->AppliesTo(), "ANYTHING");
    definition->set<std::string>("AppliesTo", "Pipeline");
    // The catalogue is matched without regard to letter case, but the text is kept as the caller
    // wrote it.
    EXPECT_EQ(definition->AppliesTo(), "Pipeline");
}

TEST_F(DefinitionsTest, ScaleOfZeroIsHeldAsOneHundred) {
    auto definition = definitions->GetMemberObject();
    definition->set<float>("DScale", 0);
    EXPECT_EQ(definition->DScale(), 100);
    // Clears whatever the first assignment did to the state. The second zero stands for the 100
    // already held, so it must not count as a change; comparing the raw 0 with 100 would mark the
    // style.
    setStyleState(kUnchanged);
    definition->set<float>("DScale", 0);
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(DefinitionsTest, AddMemberObjectListsACopyBuiltByAdd) {
    auto given = definitions->GetMemberObject();
    given->set<std::string>("AppliesTo", "CONTINUATION");
    given->set<std::string>("DefinitionType", "Misc");
    EXPECT_EQ(definitions->AddMemberObject(given), cmAddOK);
    auto listed = definitions->Item(Variant(int32_t(1)));
    EXPECT_NE(listed, given);
    // The Misc set on the given object is dropped, since the copy gets its kind from the catalogue
    // entry for CONTINUATION.
    EXPECT_EQ(listed->DefinitionType(), "Dotted");
    given->set<int16_t>("Colour", 5);
    EXPECT_EQ(listed->Colour(), 0);
    auto unlisted = definitions->GetMemberObject();
    // The single object takes this class while validation is off. The refusal comes only when it
    // is added to the list, and the error names the list as its source.
    unlisted->set<std::string>("AppliesTo", "NOT-A-CLASS");
    expectMessageError([&] { definitions->AddMemberObject(unlisted); }, 22081, "Kestrium.Definitions",
                       "AppliesTo not valid - check list of possible definitions");
}

TEST_F(DefinitionsTest, RemovingADefinitionMarksTheStyleChanged) {
    add("PIPELINE");
    add("CONTINUATION");
    // Resets the state after the two additions, so that the mark checked below can only come from
    // Remove.
    setStyleState(kUnchanged);
    definitions->Remove(Variant(int32_t(1)));
    EXPECT_EQ(styleState(), kExportAndSavePending);
    // Positions start at 1 and close up after a removal, so the former second entry is now the
    // first.
    EXPECT_EQ(definitions->Item(Variant(int32_t(1)))->AppliesTo(), "CONTINUATION");
}

TEST_F(DefinitionsTest, ABadDefinitionIsLeftOutAndTheOthersAreRead) {
    auto element = [](const std::string& cls, const std::string& layer, const char* category = "Category=\"\"") {
        return R"(<DEFINITION DefinitionType="Dotted" DScale="100" Layer=")" + layer +
               R"(" ThicknessActual="0.5" ThicknessLogical="2" UpperBore="50" LowerBore="15" AppliesTo=")" + cls +
               "\" Colour=\"3\" " + category + "/>";
    };
    // Three of the five elements are bad, each in its own way: an unlisted class, a layer that is
    // not a number, and a missing Category attribute. An empty Category is fine. The first and
    // last survive, and the last moves up to position 2.
    read("<DEFINITIONS>" + element("PIPELINE", "1") + element("NOT-A-CLASS", "2") + element("PIPELINE", "x") +
         element("SPECIAL", "4", "") + element("CONTINUATION", "5") + "</DEFINITIONS>");
    ASSERT_EQ(definitions->Count(), 2);
    auto first = definitions->Item(Variant(int32_t(1)));
    EXPECT_EQ(first->DefinitionType(), "VariableBore");  // the catalogue's kind, not the file's
    EXPECT_EQ(first->LowerBore(), 15);
    EXPECT_EQ(first->ThicknessActual(), 0.5f);
    EXPECT_EQ(definitions->Item(Variant(int32_t(2)))->Layer(), 5);

    // Writing, reading and writing again must give the same text, which shows that the written
    // form is accepted by ReadXML without loss.
    const std::string written = writtenElement("DEFINITIONS", [&](xml::Element& e) { definitions->WriteXML(e); });
    auto again = std::make_shared<Definitions>();
    readElement(written, [&](const xml::Element& e) { again->ReadXML(e); });
    EXPECT_EQ(writtenElement("DEFINITIONS", [&](xml::Element& e) { again->WriteXML(e); }), written);
}

// A list that names the same classes many times: each definition gets its own class's kind (the
// bores decide it for SPECIAL-STATUS), every one of an unlisted class is left out, and a class in
// other letter case is the catalogue's class all the same.
TEST_F(DefinitionsTest, RepeatedClassesEachGetTheirKind) {
    // Each element claims the kind Misc, which no case expects, so a kind copied from the XML
    // would fail the test.
    auto element = [](const std::string& cls, const char* bores) {
        return R"(<DEFINITION DefinitionType="Misc" DScale="100" Layer="1" ThicknessActual="0" ThicknessLogical="0" )" +
               std::string(bores) + R"( AppliesTo=")" + cls + R"(" Colour="3" Category=""/>)";
    };
    const char* none = R"(UpperBore="0" LowerBore="0")";
    const char* some = R"(UpperBore="50" LowerBore="15")";
    struct Case {
        const char* cls;
        const char* bores;
        const char* kind;  // nullptr: left out
    };
    // Repeats are separated by other classes, and SPECIAL-STATUS comes without, with and again
    // without bores. A kind remembered by class name alone would get one of them wrong. Six of the
    // eight entries are expected to remain.
    const Case cases[] = {
        {"SPECIAL-STATUS", none, "Dotted"},     {"NOT-A-CLASS", none, nullptr},
        {"SPECIAL-STATUS", some, "VariableBore"}, {"general fittings", none, "Fitting"},
        {"NOT-A-CLASS", some, nullptr},         {"SPECIAL-STATUS", none, "Dotted"},
        {"GENERAL FITTINGS", some, "Fitting"},  {"CONTINUATION", none, "Dotted"},
    };
    std::string list = "<DEFINITIONS>";
    std::vector<std::string> kinds;
    for (const Case& c : cases) {
        list += element(c.cls, c.bores);
        if (c.kind) kinds.push_back(c.kind);
    }
    read(list + "</DEFINITIONS>");
    ASSERT_EQ(definitions->Count(), static_cast<int32_t>(kinds.size()));
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(definitions->Item(Variant(static_cast<int32_t>(i + 1)))->DefinitionType(), kinds[i]) << i;
    // Outside a reading each Add asks the catalogue again.
    expectMessageError([&] { add("NOT-A-CLASS"); }, 22081, "Kestrium.Definitions",
                       "AppliesTo not valid - check list of possible definitions");
    // This class did not occur in the list just read, so its kind has to come from the catalogue.
    EXPECT_EQ(add("ODD-DOTS")->DefinitionType(), "Dotted");
}

// The entries mix kinds, letter case and zero or filled bores, and SPECIAL-STATUS appears once
// with bores and once without, so both of its kinds reach the export.
TEST_F(DefinitionsTest, IsometricDefinitionBlockIsWrittenByteForByte) {
    definitions->Add(0, 3, 0.7f, 2, 50, 15, "PIPELINE", 0, "");
    definitions->Add(0, 0, 0, 0, 0, 15, "Pipeline", 0, "ALL");
    definitions->Add(0, 0, 0, 0, 100, 5, "PIPELINE", 2, "Fab");
    definitions->Add(0, 0, 0, 0, 80, 25, "SPECIAL-STATUS", 0, "");
    definitions->Add(0, 0, 0, 1, 0, 0, "continuation", 4, "");
    definitions->Add(0, 0, 0, 1, 0, 0, "SPECIAL-STATUS", 0, "");
    definitions->Add(0, 0, 0, 0, 0, 100, "GENERAL FITTINGS", 0, "");
    definitions->Add(50, 2, 0, 0, 0, 0, "ELBOWS AND FITTINGS", 0, "");
    definitions->Add(0, 0, 0, 0, 0, 10, "UNDIMENSIONED-BRANCHES", 6, "");
    definitions->Add(0, 7, 0.25f, 1.5f, 0, 0, "Valve Spindles", 0, "Erection");
    ExportLines lines;
    lines.setCount(1);
    definitions->ExportDDF(lines, "MM");
    // The export leaves the count one higher than the golden comparison needs, so it is lowered
    // first.
    lines.setCount(static_cast<int16_t>(lines.count() - 1));
    expectGolden(lines, "definitions.ddf");
}

TEST_F(DefinitionsTest, EmptyListWritesTheHeaderAndOneEmptyLine) {
    ExportLines lines;
    lines.setCount(1);
    definitions->ExportDDF(lines, "INCH");
    // The count starts at 1 and grows by two, for the header and the empty line.
    EXPECT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.line(1), "ISOMETRIC-DEFINITION");
}

// ODD-DOTS is in the catalogue as Dotted, so Add accepts it, and the mismatch only shows at
// export. Lines written before the error stay in place, while SPECIAL-STATUS, Dotted here because
// its bores are zero, is not written after it.
TEST_F(DefinitionsTest, DottedDefinitionWithoutAKeyEndsTheExport) {
    add("CONTINUATION");
    add("ODD-DOTS");
    add("SPECIAL-STATUS");
    ExportLines lines;
    lines.setCount(1);
    expectMessageError([&] { definitions->ExportDDF(lines, "MM"); }, 22082, "Kestrium.Definitions",
                       "DefinitionType does not match AppliesTo");
    EXPECT_EQ(lines.line(5), "PIPELINE-CONTINUATION");
    EXPECT_EQ(lines.line(6), "");
}

}  // namespace
}  // namespace kestrium
