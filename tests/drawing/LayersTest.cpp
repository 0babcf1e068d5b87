/*
 * Runs a Layers collection against a started object model and checks its size limit, change
 * marking, validation, XML form and export lines. The collection is built with the fixture, and
 * SetUp then starts the model whose global check and style state the tests use. Elements go in
 * through ReadXML and come out through WriteXML, while ExportDDF fills an ExportLines buffer from
 * its current count on. A test of change marking has to reset the style state just before the step
 * it measures.
 */
#include "kestrium/Layers.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/GoldenLines.h"
#include "support/TestInstall.h"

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

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override { root = install.startObjectModel(); }
    void read(const std::string& xml) {
        readElement(xml, [&](const xml::Element& element) { layers->ReadXML(element); });
    }
    // ExportDDF takes the count as the next free line and leaves it one past its last line, so the
    // count starts at 1 and is lowered by 1 before usedLines. With nothing to write it goes from 1
    // to 0; two lines take it to 3 and then to 2.
    std::vector<std::string> exported() {
        ExportLines lines;
        lines.setCount(1);
        layers->ExportDDF(lines);
        lines.setCount(static_cast<int16_t>(lines.count() - 1));
        return lines.usedLines();
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Layers> layers = std::make_shared<Layers>();
};

// Add and AddMemberObject (the importer's and a fragment merge's way in) both stop at fifty layers
// with the list's own message, naming the limit; reading a style file keeps every layer it holds.
TEST_F(LayersTest, AddAndAddMemberObjectStopAtFiftyLayersButReadingKeepsAll) {
    for (int16_t i = 1; i <= 50; ++i) layers->Add(i, "L", 0);
    const std::string refusal = "Total number of Layers exceeded\r\n50 layers already; a style holds at most 50";
    expectMessageError([&] { layers->Add(51, "L", 0); }, 22092, "Kestrium.Layers", refusal);
    expectMessageError([&] { layers->AddMemberObject(layers->GetMemberObject()); }, 22092, "Kestrium.Layers", refusal);
    EXPECT_EQ(layers->Count(), 50);

    std::string xml = R"(<LAYERS DefaultColour="0">)";
    for (int i = 1; i <= 60; ++i) xml += "<LAYER LayerNumber=\"" + std::to_string(i) + R"(" Name="L" LayerColour="0"/>)";
    // The element replaces the fifty layers already listed, so the count becomes 60 and not 110.
    read(xml + "</LAYERS>");
    EXPECT_EQ(layers->Count(), 60);
}

TEST_F(LayersTest, AddingAndRemovingALayerMarkTheStyleChanged) {
    setStyleState(kUnchanged);
    layers->invoke("Add", {Variant(int16_t(0)), Variant("")});  // colour omitted
    EXPECT_EQ(styleState(), kExportAndSavePending);
    EXPECT_EQ(layers->Item(Variant(int32_t(1)))->LayerColour(), 0);
    // Without this reset the mark left by Add would hide whether Remove sets one itself.
    setStyleState(kUnchanged);
    layers->Remove(Variant(int32_t(1)));
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(LayersTest, LayerNumberAndNameAreNeverValidatedButColoursAre) {
    // Releases the fixture's hold on the first root before the second start; the assignment alone
    // would keep it until the new root was returned.
    root = nullptr;
    root = install.startObjectModel(
        insertSql({.AttributeName = "Drawing.Layers.Layer.LayerColour", .DataType = "Integer", .MinValue = 1,
                   .MaxValue = 15}) +
        insertSql({.AttributeName = "Drawing.Layers.Layer.LayerNumber", .DataType = "Integer", .MinValue = 1,
                   .MaxValue = 2}) +
        insertSql({.AttributeName = "Drawing.Layers.DefaultColour", .DataType = "Integer", .MinValue = 1,
                   .MaxValue = 15}));
    globalCheck()->setValidationEnabled(true);
    // The number -7 lies outside its row's range of 1 to 2 and is still accepted; colour 3 is
    // within 1 to 15.
    auto layer = layers->Add(-7, "any 'name'", 3);
    EXPECT_EQ(layer->LayerNumber(), -7);
    EXPECT_THROW(layers->Add(1, "x", 99), ComError);
    EXPECT_EQ(layers->Count(), 1);
    EXPECT_THROW(layers->set<int16_t>("DefaultColour", 99), ComError);
}

TEST_F(LayersTest, AListedLayerIsTheObjectTheHostHolds) {
    auto layer = layers->GetMemberObject();
    layers->AddMemberObject(layer);
    // The name is set after the layer was added, so a list holding a copy would not show it.
    layer->set<std::string>("Name", "Pipes");
    EXPECT_EQ(layers->Item(Variant(int32_t(1)))->Name(), "Pipes");
}

TEST_F(LayersTest, ABadLayerIsLeftOutAndTheOthersAreRead) {
    read(R"(<LAYERS DefaultColour="4"><LAYER LayerNumber="1" Name="A" LayerColour="2"/>)"
         R"(<LAYER LayerNumber="2" LayerColour="2"/><LAYER LayerNumber="x" Name="C" LayerColour="2"/>)"
         R"(<LAYER LayerNumber="4" Name="D" LayerColour="0"/></LAYERS>)");
    // The second layer has no Name and the third no numeric LayerNumber. The fourth moves up,
    // which puts D at position 2.
    ASSERT_EQ(layers->Count(), 2);
    EXPECT_EQ(layers->Item(Variant(int32_t(2)))->Name(), "D");
    EXPECT_EQ(layers->get<int16_t>("DefaultColour"), 4);
    // An element without layers empties the list, but a missing DefaultColour leaves the 4 read
    // before.
    read("<LAYERS/>");
    EXPECT_EQ(layers->Count(), 0);
    EXPECT_EQ(layers->get<int16_t>("DefaultColour"), 4);
}

TEST_F(LayersTest, ElementKeepsTheDefaultColourAndTheLayersInOrder) {
    layers->set<int16_t>("DefaultColour", 4);
    layers->Add(12, "Pipes", 3);
    EXPECT_EQ(writtenElement("LAYERS", [&](xml::Element& e) { layers->WriteXML(e); }),
              R"(<LAYERS DefaultColour="4"><LAYER LayerNumber="12" Name="Pipes" LayerColour="3"/></LAYERS>)");
}

TEST_F(LayersTest, SectionIsWrittenAtTheCountByAscendingNumber) {
    EXPECT_TRUE(exported().empty());
    layers->set<int16_t>("DefaultColour", 4);
    EXPECT_EQ(exported(), (std::vector<std::string>{"LAYER-NAMES-COLOURS", "DEFAULT-COLOUR 4"}));
    layers->set<int16_t>("DefaultColour", 0);
    // The numbers are added out of order so that sorting shows in the golden file, and the two
    // layers numbered 7 have different names so that their order can be told apart.
    layers->Add(7, "Seven-a", 3);
    layers->Add(3, "Three", 0);
    layers->Add(7, "Seven-b", 0);
    layers->Add(1, "It's", -2);
    ExportLines lines;
    lines.setCount(1);
    layers->ExportDDF(lines);
    lines.setCount(static_cast<int16_t>(lines.count() - 1));
    expectGolden(lines, "layers.ddf");
}

}  // namespace
}  // namespace kestrium
