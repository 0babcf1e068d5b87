/*
 * Tests ObjectWalker, which follows a dotted id through a tree of style objects. objectAt ends at
 * an object, valueAt at a value together with its owner and member; both step by property name,
 * and a step such as DataFiles(2) goes on to an item. A walk that cannot go on raises error 438
 * and says where it stopped, while a position that the collection itself refuses keeps that
 * collection's error. The fixture starts the object model, and its tests walk a StyleData tree
 * made afresh for each.
 */
#include "kestrium/settings/ObjectWalker.h"

#include "kestrium/Controls.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "repository/StyleData.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

// Without a full stop the path is empty and the whole id is the property, as with StyleType.
TEST(ObjectWalker, SplitsAnAttributeIdAtItsLastFullStop) {
    struct Case {
        const char* id;
        const char* path;
        const char* property;
    };
    const Case cases[] = {{"Drawing.Controls.OutputFormat", "Drawing.Controls", "OutputFormat"},
                          {"Drawing.Layers.Layer", "Drawing.Layers", "Layer"},
                          {"StyleType", "", "StyleType"},
                          {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ObjectWalker::ObjectPathOf(c.id), c.path) << c.id;
        EXPECT_EQ(ObjectWalker::PropertyNameOf(c.id), c.property) << c.id;
    }
}

class ObjectWalkerTest : public ::testing::Test {
protected:
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel();
    std::shared_ptr<StyleData> tree = std::make_shared<StyleData>();
};

TEST_F(ObjectWalkerTest, WalksPropertiesWithoutRegardToCaseAndSaysWhereItWent) {
    // An empty path is the tree itself. The path that comes back is in the members' own spelling,
    // so drawing.CONTROLS returns as Drawing.Controls.
    auto found = ObjectWalker::objectAt(tree, "");
    EXPECT_EQ(found.object, tree);
    EXPECT_FALSE(found.collection);

    found = ObjectWalker::objectAt(tree, "drawing.CONTROLS");
    EXPECT_EQ(found.object, tree->Drawing()->Controls());
    EXPECT_EQ(found.path, "Drawing.Controls");
    EXPECT_FALSE(found.collection);
}

TEST_F(ObjectWalkerTest, ACollectionPartKeepsTheObjectAndRaisesTheFlag) {
    auto found = ObjectWalker::objectAt(tree, "Supplementary.DataFiles.Collection");
    EXPECT_EQ(found.object, tree->Supplementary()->DataFiles());
    EXPECT_TRUE(found.collection);
    // In the middle of a path the word does not stop the walk, which goes on to DataFiles.
    found = ObjectWalker::objectAt(tree, "Supplementary.collection.DataFiles");
    EXPECT_FALSE(found.collection);  // only the last part counts
}

TEST_F(ObjectWalkerTest, AnItemStepReachesAMemberByPosition) {
    auto files = tree->Supplementary()->DataFiles();
    files->Add("FONT-FILE", "/a");
    files->Add("REPEAT-FILE", "/b");
    // Positions start at 1, so (2) is the REPEAT-FILE entry. The owner is the item that holds the
    // setting, and member describes the setting itself.
    auto value = ObjectWalker::valueAt(tree, "Supplementary.DataFiles(2).FilePath");
    EXPECT_EQ(value.value.toString(), "/b");
    EXPECT_EQ(value.id, "Supplementary.DataFiles(2).FilePath");
    EXPECT_EQ(value.owner, files->Item(Variant(int32_t(2))));
    ASSERT_TRUE(value.member);
    EXPECT_EQ(value.member->name, "FilePath");

    // The id ends on an item, not on a setting, so the value is the object and there is no member
    // to name.
    value = ObjectWalker::valueAt(tree, "Supplementary.DataFiles(1)");
    EXPECT_EQ(value.value.toObject(), files->Item(Variant(int32_t(1))));
    EXPECT_EQ(value.member, nullptr);
}

TEST_F(ObjectWalkerTest, AWalkThatCannotGoOnSaysWhere) {
    const std::string noMember = "Object doesn't support this property or method: ";
    struct Case {
        const char* path;
        std::string text;
    };
    // The message names the last place reached, and calls the root, which has no path, "The
    // style". DataFiles(3) differs: the empty collection yields nothing for that position instead
    // of raising, so the stop comes from the walker, with the index and the count in its text.
    const Case cases[] = {
        {"Drawing.Nothing", noMember + "Drawing has no setting or part named \"Nothing\""},
        {"Drawings", noMember + "The style has no setting or part named \"Drawings\""},
        {"Drawing.Visible.Colour", noMember + "Drawing.Visible is a setting, not a part of the style with settings of its own"},
        {"Supplementary.DataFiles(3)",
         noMember + "Supplementary.DataFiles(3) is nothing, not a part of the style with settings of its own; index 3 is "
                    "out of range: Supplementary.DataFiles has 0 members"},
    };
    for (const auto& c : cases) {
        auto error = test::expectComError([&] { ObjectWalker::objectAt(tree, c.path); });
        EXPECT_EQ(error.number(), 438) << c.path;
        EXPECT_EQ(error.description(), c.text) << c.path;
    }
    // A missing tree gives a different kind of error, ObjectNotSet, not a stop within a walk.
    test::expectRuntimeError([] { ObjectWalker::objectAt(nullptr, "Drawing"); }, RuntimeError::ObjectNotSet);
}

// A position that the collection refuses keeps the collection's own error, with how many members
// there are; a key it refuses is left to the collection's words.
TEST_F(ObjectWalkerTest, APositionOutOfRangeSaysHowManyMembersThereAre) {
    const int32_t layers = ObjectWalker::valueAt(tree, "Drawing.Layers.Count").value.toLong();
    // Positions run from 1 to the count, so these are the nearest wrong ones at either end.
    for (const int32_t position : {0, layers + 1}) {
        const std::string id = "Drawing.Layers(" + std::to_string(position) + ").LayerColour";
        const ComError error = test::expectComError([&] { ObjectWalker::valueAt(tree, id); });
        // Asks the collection directly for the same position, so that the test compares with its
        // actual error and need not repeat the text.
        const ComError refused = test::expectComError([&] {
            ObjectWalker::valueAt(tree, "Drawing.Layers").value.toObject()->invoke("Item", {Variant(position)});
        });
        EXPECT_EQ(error.number(), refused.number());
        EXPECT_EQ(error.source(), refused.source());
        // The walker adds a second line to the collection's words. With 5 layers and position 6 it
        // would read: Index 6 is out of range: Drawing.Layers has 5 members.
        EXPECT_EQ(error.description(), refused.description() + "\r\nIndex " + std::to_string(position) +
                                           " is out of range: Drawing.Layers has " + std::to_string(layers) +
                                           (layers == 1 ? " member." : " members."));
    }
    const ComError byKey = test::expectComError([&] { ObjectWalker::valueAt(tree, "Drawing.Layers(\"x\").LayerColour"); });
    EXPECT_EQ(byKey.description().find("out of range"), std::string::npos) << byKey.description();
}

// A host points at the place a walk stopped from the error's parts, never from its text.
TEST_F(ObjectWalkerTest, AStopSaysWhyAndWhereApartFromItsText) {
    using Reason = ObjectWalker::StopReason;
    // The where field is the last place reached, in the members' own spelling, and is empty at the
    // root: drawing.controls.IsoScal stops at Drawing.Controls. The detail is the part of the
    // description after its fixed opening.
    struct Case {
        const char* id;
        Reason reason;
        const char* where;
        const char* detail;
    };
    const Case cases[] = {
        {"Drawings.Controls", Reason::UnknownName, "", "The style has no setting or part named \"Drawings\""},
        {"drawing.controls.IsoScal", Reason::UnknownName, "Drawing.Controls",
         "Drawing.Controls has no setting or part named \"IsoScal\""},
        {"Drawing.Visible.Colour", Reason::NotAnObject, "Drawing.Visible",
         "Drawing.Visible is a setting, not a part of the style with settings of its own"},
        {"Supplementary.DataFiles(3).FilePath", Reason::NotAnObject, "Supplementary.DataFiles(3)",
         "Supplementary.DataFiles(3) is nothing, not a part of the style with settings of its own; index 3 is out of "
         "range: Supplementary.DataFiles has 0 members"},
        {"Drawing.Visible(1)", Reason::NotACollection, "Drawing.Visible",
         "Drawing.Visible is a setting, not a collection"},
        // An object without members by position or key says so as its own Item call would.
        {"Drawing.Controls(1).IsoScale", Reason::NotACollection, "Drawing.Controls", "Controls.Item"},
    };
    for (const auto& c : cases) {
        try {
            // Each id here must stop, so getting past this call is a failure. An exception of
            // another type is not caught below and fails the test as well.
            ObjectWalker::valueAt(tree, c.id);
            ADD_FAILURE() << c.id << " walked";
        } catch (const ObjectWalker::Stopped& stop) {
            EXPECT_EQ(stop.reason(), c.reason) << c.id;
            EXPECT_EQ(stop.where(), c.where) << c.id;
            EXPECT_EQ(stop.detail(), c.detail) << c.id;
            EXPECT_EQ(stop.number(), 438) << c.id;
            EXPECT_EQ(stop.source(), "Kestrium") << c.id;
            EXPECT_EQ(stop.description(), std::string("Object doesn't support this property or method: ") + c.detail)
                << c.id;
        }
    }
}

// An optional minus sign and digits that fit 32 bits make a position: 12345678901 is above
// 2147483647 and stays a text, as does a lone minus. Quotes force a text and are dropped, so a key
// that looks like a number can still be passed.
TEST(ObjectWalkerArguments, WholeNumbersArePositionsAndQuotedTextsStayTexts) {
    EXPECT_EQ(ObjectWalker::argument("12"), Variant(int32_t(12)));
    EXPECT_EQ(ObjectWalker::argument("-3"), Variant(int32_t(-3)));
    EXPECT_EQ(ObjectWalker::argument("\"12\""), Variant("12"));
    EXPECT_EQ(ObjectWalker::argument("FONT-FILE"), Variant("FONT-FILE"));
    EXPECT_EQ(ObjectWalker::argument("1.5"), Variant("1.5"));
    EXPECT_EQ(ObjectWalker::argument("12345678901"), Variant("12345678901"));
    EXPECT_EQ(ObjectWalker::argument("-"), Variant("-"));
    EXPECT_EQ(ObjectWalker::argument(""), Variant(""));
}

}  // namespace
}  // namespace kestrium
