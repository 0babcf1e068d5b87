/*
 * Tests ColumnList, the list of columns that an owner object holds, with text columns and XY
 * columns side by side. The owner's names go in at construction and its attribute map through
 * setMap; the list passes them on to the columns it makes, whether by GetMemberObject, columnFor,
 * add or read. Changes to a list show in the change state of globalCheck, which is set to
 * kUnchanged before the step being measured. The last test writes both lists as XML and reads one
 * back.
 */
#include "kestrium/settings/ColumnList.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/XYColumn.h"
#include "support/TestInstall.h"

#include <optional>

namespace kestrium {
namespace {

constexpr const char* kOwnerPath = "MaterialList.SummaryFile";
constexpr const char* kNoMapping = "Host Attribute does not Map to an VORTAN Attribute that is valid in this Domain";

class ColumnListTest : public ::testing::Test {
protected:
    // Runs after the members below are built, so both lists exist and share one loaded map. The
    // change state is reset last, so that set-up cannot be taken for a change made by a test.
    ColumnListTest() {
        test::writeBytes(mapFile, R"xml(<ATTRIBUTE-MAPS><Site>
            <EXTERNAL-MAP Name="DESCRIPTION" ExternalName="Desc"/>
            </Site></ATTRIBUTE-MAPS>)xml");
        map->Initialise(mapFile, "Site");
        texts.setMap(map);
        xys.setMap(map);
        globalCheck()->setStyleState(kUnchanged);
    }

    int32_t state() const { return globalCheck()->StyleState(); }

    // The generator names of the list's columns, in list order.
    template <class Column>
    static std::vector<std::string> names(const ColumnList<Column>& list) {
        std::vector<std::string> result;
        for (const auto& column : list.NewEnum()) result.push_back(column->vortanAttribute());
        return result;
    }

    test::TestInstall install;
    // DESCRIPTION and QUANTITY are valid in both domains used here, while ITEM-CODE has a row but
    // is valid in neither. UNLISTED, tried below, is not among these rows.
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO AttMapValidation (VortanAttributeName, MaterialListSummary, MaterialListStyles) "
        "VALUES ('DESCRIPTION', 1, 1), ('QUANTITY', 1, 1), ('ITEM-CODE', 0, 0);");
    std::string mapFile = install.dir() / "map.xml";
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
    // The first text ends the source of the list's errors (Kestrium.MLSummaryFile), the second
    // starts the object path of its columns, and the third is the column of AttMapValidation that
    // decides which names are valid.
    ColumnList<TextColumn> texts{"MLSummaryFile", kOwnerPath, "MaterialListSummary"};
    ColumnList<XYColumn> xys{"MLUserDefined", "MaterialList.UserDefined", "MaterialListStyles"};
};

TEST_F(ColumnListTest, EveryNewColumnIsSetUpAsTheOwners) {
    auto fromHost = texts.GetMemberObject();
    EXPECT_EQ(fromHost->ObjectPath(), "MaterialList.SummaryFile.TextColumn");
    fromHost->setAttributeName("Desc");  // the map reaches the column
    EXPECT_EQ(fromHost->vortanAttribute(), "DESCRIPTION");
    EXPECT_EQ(texts.Count(), 0);  // not listed

    auto added = texts.add("Desc", 4, std::nullopt, "Left");
    EXPECT_EQ(added->ObjectPath(), "MaterialList.SummaryFile.TextColumn");
    EXPECT_EQ(xys.GetMemberObject()->ObjectPath(), "MaterialList.UserDefined.XYColumn");
}

TEST_F(ColumnListTest, AddSetsTheColumnAndAppendsIt) {
    auto narrow = texts.add("Desc", 4, int16_t(12), "Right");
    auto open = texts.add("QUANTITY", 20, std::nullopt, "Left");
    EXPECT_EQ(state(), kExportAndSavePending);
    EXPECT_EQ(names(texts), (std::vector<std::string>{"DESCRIPTION", "QUANTITY"}));
    EXPECT_EQ(narrow->Start(), 4);
    EXPECT_EQ(narrow->MaxChars(), 12);
    EXPECT_EQ(narrow->Justification(), "Right");
    EXPECT_EQ(open->MaxChars(), 0);  // no width given: the column keeps its own
    EXPECT_EQ(texts.codeOf(*narrow), "DESCRIPTION");
}

// A row with 0 and a name that is not listed lead to the same error, and its source tells which
// list refused. The refused column is not left in the list and the change state does not move.
TEST_F(ColumnListTest, AddRefusesANameOutsideTheDomainUnderTheOwnersSource) {
    globalCheck()->setValidateDBOnRead(true);
    for (const char* name : {"ITEM-CODE", "UNLISTED"}) {
        SCOPED_TRACE(name);
        test::expectMessageError([&] { texts.add(name, 1, std::nullopt, "Left"); }, 22019,
                                 "Kestrium.MLSummaryFile", kNoMapping);
        test::expectMessageError([&] { xys.columnFor(name); }, 22019, "Kestrium.MLUserDefined", kNoMapping);
    }
    EXPECT_EQ(texts.Count(), 0);
    EXPECT_EQ(state(), kUnchanged);

    // Without setMap there is no map to look the name up in, so add raises ObjectNotSet instead of
    // the domain error.
    ColumnList<TextColumn> withoutMap{"MLSummaryFile", kOwnerPath, "MaterialListSummary"};
    test::expectRuntimeError([&] { withoutMap.add("Desc", 1, std::nullopt, "Left"); }, RuntimeError::ObjectNotSet,
                             "AttributeMap");
}

TEST_F(ColumnListTest, ReadingReplacesTheColumnsWithThoseOfTheFirstColumnsElement) {
    texts.add("QUANTITY", 1, std::nullopt, "Left");
    // Clears the state that add just raised, so the check at the end measures the read alone.
    globalCheck()->setStyleState(kUnchanged);
    test::readElement(R"(<SUMMARY-FILE>
        <COLUMNS>
          <TEXT-COLUMN Start="9" AttributeName="QUANTITY"/>
          <XY-COLUMN Offset="3" AttributeName="ITEM-CODE"/>
          <TEXT-COLUMN Start="2" AttributeName="DESCRIPTION"/>
        </COLUMNS>
        <COLUMNS><TEXT-COLUMN AttributeName="ITEM-CODE"/></COLUMNS>
        </SUMMARY-FILE>)",
                      [&](const xml::Element& e) { texts.read(e); });
    // Document order, not Start order; the other kind of column and the second COLUMNS are not read.
    EXPECT_EQ(names(texts), (std::vector<std::string>{"QUANTITY", "DESCRIPTION"}));
    // Positions start at 1, so this is the first TEXT-COLUMN of the document.
    EXPECT_EQ(texts.at(1)->Start(), 9);
    EXPECT_EQ(texts.at(2)->ObjectPath(), "MaterialList.SummaryFile.TextColumn");
    EXPECT_EQ(texts.at(2)->AttributeName(), "Desc");  // read through the owner's map
    EXPECT_EQ(state(), kExportAndSavePending);        // the held column was removed
}

// The counterpart of the test above: with nothing removed and nothing added, the state must stay
// as it was.
TEST_F(ColumnListTest, ReadingAnEmptyListIntoAnEmptyOneIsNoChange) {
    test::readElement("<SUMMARY-FILE><COLUMNS/></SUMMARY-FILE>", [&](const xml::Element& e) { texts.read(e); });
    EXPECT_EQ(texts.Count(), 0);
    EXPECT_EQ(state(), kUnchanged);
}

// The one rule in which the lists differ: what an element without COLUMNS, or no element, does.
TEST_F(ColumnListTest, ElementWithoutColumnsEmptiesTheListAndRaisesOnlyWhereTheOwnerSaysSo) {
    struct Case {
        WithoutColumns rule;
        const char* xml;  // nullptr: no element at all
    };
    for (const Case& c : {Case{WithoutColumns::Empty, "<SUMMARY-FILE/>"}, Case{WithoutColumns::Empty, nullptr},
                          Case{WithoutColumns::Raise, "<SUMMARY-FILE/>"}, Case{WithoutColumns::Raise, nullptr}}) {
        SCOPED_TRACE(std::string(c.rule == WithoutColumns::Raise ? "Raise " : "Empty ") + (c.xml ? c.xml : "none"));
        ColumnList<TextColumn> list{"MLSummaryFile", kOwnerPath, "MaterialListSummary", c.rule};
        list.setMap(map);
        // One column is held beforehand, so that an emptied list can be told from one that was
        // empty all along.
        list.add("Desc", 1, std::nullopt, "Left");
        globalCheck()->setStyleState(kUnchanged);
        auto read = [&] {
            if (c.xml)
                test::readElement(c.xml, [&](const xml::Element& e) { list.read(e); });
            else
                list.read(xml::Element());
        };
        if (c.rule == WithoutColumns::Raise)
            test::expectRuntimeError(read, RuntimeError::ObjectNotSet, "COLUMNS");
        else
            read();
        // Holds for the raising rule too: a caller that catches ObjectNotSet is left with an empty
        // list and a pending change, not with the old columns.
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(state(), kExportAndSavePending);
    }
}

TEST_F(ColumnListTest, WritingGivesEachKindOfColumnItsElementAndAnEmptyListItsColumns) {
    // A list writes just its COLUMNS element, so the enclosing element is opened and closed here.
    auto writtenElement = [](std::string_view name, const std::function<void(xml::XmlWriter&)>& write) {
        xml::XmlWriter out;
        out.startElement(name);
        write(out);
        out.endElement();
        return out.take();
    };
    EXPECT_EQ(writtenElement("SUMMARY-FILE", [&](xml::XmlWriter& out) { texts.write(out); }),
              "<SUMMARY-FILE><COLUMNS/></SUMMARY-FILE>");

    texts.add("Desc", 3, int16_t(20), "Left");
    xys.columnFor("QUANTITY");  // made, not listed
    // This column is listed in two steps, columnFor and then append, which leaves room to set
    // Offset in between.
    auto xy = xys.columnFor("Desc");
    xy->set<float>("Offset", 12.5f);
    xys.append(xy);
    EXPECT_EQ(writtenElement("SUMMARY-FILE", [&](xml::XmlWriter& out) { texts.write(out); }),
              R"(<SUMMARY-FILE><COLUMNS><TEXT-COLUMN Start="3" MaxChars="20" Justification="Left" )"
              R"(AttributeName="DESCRIPTION"/></COLUMNS></SUMMARY-FILE>)");
    // MaxChars was not set and is still written, as 0. The name goes out as DESCRIPTION although
    // the column was made for Desc.
    const std::string written = writtenElement("USER-DEFINED", [&](xml::XmlWriter& out) { xys.write(out); });
    EXPECT_EQ(written, R"(<USER-DEFINED><COLUMNS><XY-COLUMN Offset="12.5" MaxChars="0" )"
                       R"(AttributeName="DESCRIPTION"/></COLUMNS></USER-DEFINED>)");

    // What was written reads back into an equal list.
    ColumnList<XYColumn> back{"MLUserDefined", "MaterialList.UserDefined", "MaterialListStyles"};
    // The XML holds DESCRIPTION, so the new list needs the map to give Desc back as the
    // AttributeName.
    back.setMap(map);
    test::readElement(written, [&](const xml::Element& e) { back.read(e); });
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.at(1)->Offset(), 12.5f);
    EXPECT_EQ(back.at(1)->AttributeName(), "Desc");
}

}  // namespace
}  // namespace kestrium
