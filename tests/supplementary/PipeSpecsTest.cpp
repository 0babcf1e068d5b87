// The pipe-specification names: Add's rules, the unique names AddMemberObject makes, bad indexes,
// and the PIPE-SPEC elements.
#include "kestrium/Kestrium.h"
#include "kestrium/PipeSpecs.h"
#include "support/SettingsConformance.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

// An ordered list of names is filled, indexed, written and read back, and the results are compared
// through NewEnum, Item and Count. Add compares names exactly, while AddMemberObject avoids a
// clash in any case, so the two ways in keep different rules. Positions count from 1. The fixture
// starts the object model before it constructs the list, and the last test does its own setup
// because its catalogue rows come from the list itself.
class PipeSpecsTest : public ::testing::Test {
protected:
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel();
    PipeSpecs specs;
};

TEST_F(PipeSpecsTest, AddKeepsOneOfEachExactName) {
    // An empty name is handed back but not stored, as the final list of A and a shows.
    EXPECT_EQ(specs.Add(""), "");
    EXPECT_EQ(specs.Add("A"), "A");
    EXPECT_EQ(specs.Add("A"), "A");
    EXPECT_EQ(specs.Add("a"), "a");
    EXPECT_EQ(specs.NewEnum(), (std::vector<std::string>{"A", "a"}));
}

TEST_F(PipeSpecsTest, AddMemberObjectMakesANameNoOtherMatchesInAnyCase) {
    specs.Add("PipeSpec");
    specs.Add("PIPESPEC_2");
    // An empty argument falls back on PipeSpec. Both results in this test fit a suffix that starts
    // at the list's count: with two names _2 is tried first, PIPESPEC_2 already holds it in
    // another case, and _3 is taken.
    specs.AddMemberObject(Variant(""));
    EXPECT_EQ(specs.Item(Variant(int32_t(3))), "PipeSpec_3");

    PipeSpecs other;
    other.Add("a");
    // Add would keep A beside a, but here the difference in case still counts as a clash, so the
    // name becomes A_1.
    other.AddMemberObject(Variant("A"));
    EXPECT_EQ(other.NewEnum(), (std::vector<std::string>{"a", "A_1"}));
}

TEST_F(PipeSpecsTest, BadIndexesRaiseTheCollectionsMessages) {
    specs.Add("A");
    // With one name in the list, 0 lies below the first position and 2 past the last. Text is
    // refused too, whether it is a stored name or a number written as a string.
    for (const Variant& bad : {Variant(int32_t(0)), Variant(int32_t(2)), Variant("A"), Variant("1")}) {
        test::expectMessageError([&] { specs.Item(bad); }, 22031, "Kestrium.PipeSpecs",
                                 "Invalid index in Item method of collection");
        test::expectMessageError([&] { specs.Remove(bad); }, 22030, "Kestrium.PipeSpecs",
                                 "Invalid index in Remove method of collection");
    }
    // The refused Remove calls must leave the one name in place.
    EXPECT_EQ(specs.Count(), 1);
}

TEST_F(PipeSpecsTest, ElementsReadBackInOrderAndANamelessOneIsPassedOver) {
    // B goes in before A so that a list which sorted its names would fail the comparison.
    specs.Add("B");
    specs.Add("A");
    const std::string written = test::writtenElement("PIPE-SPECS", [&](xml::Element& e) { specs.WriteXML(e); });
    EXPECT_EQ(written, R"(<PIPE-SPECS><PIPE-SPEC Name="B"/><PIPE-SPEC Name="A"/></PIPE-SPECS>)");
    PipeSpecs read;
    test::readElement(R"(<PIPE-SPECS><PIPE-SPEC Name="B"/><PIPE-SPEC/><PIPE-SPEC Name="A"/></PIPE-SPECS>)",
                      [&](const xml::Element& e) { read.ReadXML(e); });
    EXPECT_EQ(read.NewEnum(), specs.NewEnum());
}

// Nothing in the object model creates pipe specifications, so the walk over a style's settings
// never reaches them: they are held to the rules of every settings class here, with names in the
// list.
TEST(PipeSpecsRules, MeetTheRulesOfEverySettingsClass) {
    test::TestInstall install;
    auto specs = std::make_shared<PipeSpecs>();
    const SettingsClass* rows = test::rowsOf(*specs, "PipeSpecs");
    ASSERT_TRUE(rows);
    // The refusing rows must be collected before the start, because startObjectModel takes them as
    // catalogue content.
    std::string refusing;
    for (const auto& row : test::refusingRows(*specs, *rows)) refusing += test::insertSql(row);
    auto root = install.startObjectModel(refusing);
    specs->Add("CS150");
    specs->Add("SS300");
    test::checkEveryRule(*specs, "PipeSpecs");
    // The names must come through the rule checks unchanged and in order.
    EXPECT_EQ(specs->NewEnum(), (std::vector<std::string>{"CS150", "SS300"}));
}

}  // namespace
}  // namespace kestrium
