#include "catalogue/ValidationIndex.h"

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::expectComError;
using test::expectRuntimeError;

// A Validation recordset with the name and the three type columns; `types` false leaves out
// UnitsType.
std::shared_ptr<db::Recordset> validationRows(std::vector<std::vector<Variant>> rows, bool types = true) {
    std::vector<std::string> columns{"AttributeName", "Description", "DataType", "Factor"};
    if (types) columns.emplace_back("UnitsType");
    for (auto& row : rows) row.resize(columns.size(), Variant::null());
    return std::make_shared<db::Recordset>(std::move(columns), std::move(rows));
}

std::vector<Variant> named(Variant name) { return {std::move(name), Variant("text")}; }

std::vector<Variant> typed(const char* name, Variant dataType, Variant factor, Variant units) {
    return {Variant(name), Variant::null(), std::move(dataType), std::move(factor), std::move(units)};
}

TEST(ValidationIndexTest, FindsEachRowsBookmarkWithoutRegardToCase) {
    // "Équipement" holds the two-byte É, whose lower case is é.
    auto rows = validationRows({named(Variant("Drawing.Scale")), named(Variant("\xC3\x89quipement.Nom")),
                                named(Variant("Drawing.Layers"))});
    const ValidationIndex index = ValidationIndex::build(rows);
    ASSERT_NE(index.find("Drawing.Scale"), nullptr);
    EXPECT_EQ(index.find("DRAWING.scale")->bookmark, 0u);
    ASSERT_NE(index.find("\xC3\xA9QUIPEMENT.NOM"), nullptr);
    EXPECT_EQ(index.find("\xC3\xA9QUIPEMENT.NOM")->bookmark, 1u);
    EXPECT_EQ(index.find("drawing.layers")->bookmark, 2u);
    for (const char* unknown : {"Drawing", "Drawing.Scale ", "", "Drawing.Scal"}) {
        EXPECT_EQ(index.find(unknown), nullptr) << unknown;
        EXPECT_FALSE(index.contains(unknown)) << unknown;
    }
    EXPECT_FALSE(ValidationIndex().contains("Drawing.Scale"));
}

TEST(ValidationIndexTest, StartupIndexRefusesRowsItCannotKeyBy) {
    expectRuntimeError([] { ValidationIndex::build(validationRows({named(Variant("A.B")), named(Variant("a.b"))})); },
                       RuntimeError::DuplicateKey, "a.b");
    expectRuntimeError([] { ValidationIndex::build(validationRows({named(Variant("A.B")), named(Variant::null())})); },
                       RuntimeError::InvalidUseOfNull);
    auto nameless = std::make_shared<db::Recordset>(std::vector<std::string>{"Description"},
                                                    std::vector<std::vector<Variant>>{{Variant("x")}});
    EXPECT_EQ(expectComError([&] { ValidationIndex::build(nameless); }).number(), db::kItemNotFound);
    // Without rows there is no name to read.
    auto empty = std::make_shared<db::Recordset>(std::vector<std::string>{"Description"},
                                                 std::vector<std::vector<Variant>>{});
    EXPECT_FALSE(ValidationIndex::build(empty).contains("x"));
}

TEST(ValidationIndexTest, RowWithAnEmptyNameIsLeftOut) {
    auto rows = validationRows({named(Variant("")), named(Variant("A.B"))});
    const ValidationIndex index = ValidationIndex::build(rows);
    EXPECT_EQ(index.find(""), nullptr);
    ASSERT_NE(index.find("A.B"), nullptr);
    EXPECT_EQ(index.find("A.B")->bookmark, 1u);
}

TEST(ValidationIndexTest, TypesComeFromTheSameWalkAsTheirTexts) {
    const float tenth = 0.1f;
    auto rows = validationRows({
        typed("Length", Variant("Single"), Variant(25.4f), Variant("mm")),
        typed("Tenth", Variant("Single"), Variant(tenth), Variant::null()),
        // The same number as a Double is written with a Double's digits.
        typed("WideTenth", Variant("Single"), Variant(static_cast<double>(tenth)), Variant::null()),
        typed("Count", Variant("Integer"), Variant(int16_t{3}), Variant("")),
        typed("Untyped", Variant::null(), Variant::null(), Variant::null()),
        typed("Worded", Variant("String"), Variant("2.5 per mm"), Variant("mm")),
        typed("Flag", Variant("Boolean"), Variant(true), Variant::null()),
        // A backslash inside a column moves the later parts along, as the joined text splits.
        typed("Slashed", Variant("Sing\\le"), Variant(int16_t{2}), Variant("mm")),
        typed("Length2", Variant("Single"), Variant(25.4f), Variant("mm")),
    });
    const ValidationIndex index = ValidationIndex::build(rows);
    struct Case {
        const char* id;
        ValidationIndex::TypeInfo types;
    };
    const Case cases[] = {
        {"length", {"Single", "25.4", "mm"}},
        {"Tenth", {"Single", "0.1", ""}},
        {"WideTenth", {"Single", "0.100000001490116", ""}},
        {"Count", {"Integer", "3", ""}},
        {"Untyped", {"", "", ""}},
        {"Worded", {"String", "2.5 per mm", "mm"}},
        {"Flag", {"Boolean", "True", ""}},
        {"Slashed", {"Sing", "le", "2"}},
        {"Length2", {"Single", "25.4", "mm"}},
    };
    for (const auto& c : cases) {
        const auto* types = index.typesOf(c.id);
        ASSERT_NE(types, nullptr) << c.id;
        EXPECT_EQ(*types, c.types) << c.id;
    }
    EXPECT_EQ(index.typesOf("Missing"), nullptr);
}

TEST(ValidationIndexTest, WithoutATypeColumnLookupsWorkAndNoTypesAreKnown) {
    auto rows = validationRows({named(Variant("A.B"))}, false);
    const ValidationIndex index = ValidationIndex::build(rows);
    EXPECT_TRUE(index.contains("a.b"));
    EXPECT_EQ(index.typesOf("a.b"), nullptr);
    EXPECT_EQ(ValidationIndex::typeCache(rows).typesOf("a.b"), nullptr);
}

TEST(ValidationIndexTest, TypeCacheOfRowsNoIndexDescribesNeverRaises) {
    auto rows = validationRows({
        typed("A", Variant("Single"), Variant(2.0f), Variant::null()),
        {Variant::null(), Variant::null(), Variant("Long"), Variant::null(), Variant::null()},
        typed("", Variant("Long"), Variant::null(), Variant::null()),
        typed("a", Variant("Integer"), Variant::null(), Variant::null()),
        typed("B", Variant("String"), Variant::null(), Variant("mm")),
    });
    const ValidationIndex cache = ValidationIndex::typeCache(rows);
    // A name that comes again keeps its first row.
    ASSERT_NE(cache.typesOf("a"), nullptr);
    EXPECT_EQ(*cache.typesOf("a"), (ValidationIndex::TypeInfo{"Single", "2", ""}));
    EXPECT_EQ(*cache.typesOf("b"), (ValidationIndex::TypeInfo{"String", "", "mm"}));
    EXPECT_EQ(cache.typesOf(""), nullptr);

    rows->close();
    EXPECT_EQ(ValidationIndex::typeCache(rows).typesOf("a"), nullptr);
    auto empty = validationRows({});
    EXPECT_EQ(ValidationIndex::typeCache(empty).typesOf("a"), nullptr);
}

TEST(ValidationIndexTest, DescribesOnlyTheRecordsetItWasBuiltOver) {
    auto rows = validationRows({named(Variant("A"))});
    auto same = validationRows({named(Variant("A"))});
    const ValidationIndex index = ValidationIndex::build(rows);
    EXPECT_TRUE(index.describes(rows));
    EXPECT_FALSE(index.describes(same));
    EXPECT_FALSE(index.describes(nullptr));
    EXPECT_FALSE(ValidationIndex().describes(rows));
    // A copy shares the table.
    const ValidationIndex copy = index;
    EXPECT_TRUE(copy.describes(rows));
    EXPECT_EQ(copy.find("a"), index.find("a"));
}

// The start-up's index reads the type columns on the first type question: from every row whatever
// filter the rows hold then (the filter stays), and from the rows it was built over even when
// nothing else holds them any more, as a Check that took it before a later start-up needs.
TEST(ValidationIndexTest, TypesReadOnTheFirstQuestionComeFromEveryRowItWasBuiltOver) {
    auto rows = validationRows({
        typed("Length", Variant("Single"), Variant(25.4f), Variant("mm")),
        typed("Count", Variant("Integer"), Variant(int16_t{3}), Variant::null()),
        typed("Width", Variant("Single"), Variant(25.4f), Variant("mm")),
    });
    const ValidationIndex index = ValidationIndex::build(rows);
    rows->setFilter("AttributeName = 'Count'");
    const ValidationIndex copy = index;
    ASSERT_NE(copy.typesOf("length"), nullptr);
    EXPECT_EQ(*copy.typesOf("length"), (ValidationIndex::TypeInfo{"Single", "25.4", "mm"}));
    EXPECT_EQ(*index.typesOf("WIDTH"), (ValidationIndex::TypeInfo{"Single", "25.4", "mm"}));
    EXPECT_EQ(rows->filter(), "AttributeName = 'Count'");
    EXPECT_EQ(rows->RecordCount(), 1u);
    EXPECT_EQ(rows->field("AttributeName").toString(), "Count");

    auto replaced = validationRows({typed("Length", Variant("Long"), Variant::null(), Variant::null())});
    const ValidationIndex old = ValidationIndex::build(replaced);
    replaced = validationRows({typed("Length", Variant("String"), Variant::null(), Variant::null())});
    ASSERT_NE(old.typesOf("Length"), nullptr);
    EXPECT_EQ((*old.typesOf("Length"))[0], "Long");
    EXPECT_FALSE(old.describes(replaced));
}

// The start-up's index is built from the names alone and given the whole rows later; it takes
// them only when their names stand where it indexed them, since each answer is read at an entry's
// bookmark.
TEST(ValidationIndexTest, NamesIndexTakesOnlyRowsWhoseNamesStandWhereItIndexedThem) {
    auto indexNames = [](std::vector<std::optional<std::string>> names) {
        ValidationIndex::NameIndexer indexer;
        for (size_t row = 0; row < names.size(); ++row) indexer.add(names[row], row);
        return indexer.finish();
    };
    const auto lengthRow = typed("Length", Variant("Single"), Variant(25.4f), Variant("mm"));
    const auto countRow = typed("Count", Variant("Integer"), Variant(int16_t{3}), Variant::null());
    const auto blankRow = typed("", Variant("String"), Variant::null(), Variant::null());
    struct Case {
        const char* name;
        std::vector<std::vector<Variant>> rows;
        bool taken;
    };
    const Case cases[] = {
        {"the same rows", {lengthRow, blankRow, countRow}, true},
        {"another order", {countRow, blankRow, lengthRow}, false},
        {"a row fewer", {lengthRow, blankRow}, false},
        {"a row more", {lengthRow, blankRow, countRow, typed("Width", Variant("Long"), Variant::null(), Variant::null())},
         false},
        {"a blank name moved", {lengthRow, countRow, blankRow}, false},
        {"no rows", {}, false},
    };
    for (const auto& c : cases) {
        ValidationIndex index = indexNames({"LENGTH", "", "count"});
        EXPECT_EQ(index.typesOf("Length"), nullptr) << c.name;  // no types without the rows
        auto rows = validationRows(c.rows);
        EXPECT_EQ(index.attach(rows, true), c.taken) << c.name;
        EXPECT_EQ(index.describes(rows), c.taken) << c.name;
        if (!c.taken) continue;
        ASSERT_NE(index.typesOf("count"), nullptr);
        EXPECT_EQ(*index.typesOf("count"), (ValidationIndex::TypeInfo{"Integer", "3", ""}));
        EXPECT_EQ(index.find("length")->bookmark, 0u);
    }
    // Rows known to be the same are taken without comparing their names.
    ValidationIndex trusted = indexNames({"Length", "Count"});
    EXPECT_TRUE(trusted.attach(validationRows({lengthRow, countRow}), false));
    EXPECT_EQ((*trusted.typesOf("LENGTH"))[2], "mm");
}

// An index that was told no number of rows, or too few, grows as names come: every name stays
// found at its bookmark (names of every length, many alike but for a digit or the case of a
// Latin-1 letter), and a name that comes again is still refused after the growth.
TEST(ValidationIndexTest, NamesIndexGrowsAndStillFindsEveryName) {
    auto nameOf = [](size_t row) {
        return std::string(row % 13, 'x') + "Section" + std::to_string(row % 7) + ".Obj\xC3\xA9t" + std::to_string(row);
    };
    for (const size_t expected : {size_t{0}, size_t{100}}) {
        ValidationIndex::NameIndexer indexer(expected);
        constexpr size_t kRows = 3000;
        for (size_t row = 0; row < kRows; ++row) indexer.add(nameOf(row), row + 5);
        expectRuntimeError([&] { indexer.add(text::upper(nameOf(1234)), kRows + 5); }, RuntimeError::DuplicateKey,
                           text::upper(nameOf(1234)));
        const ValidationIndex index = indexer.finish();
        for (size_t row = 0; row < kRows; ++row) {
            const auto* entry = index.find(text::lower(nameOf(row)));
            ASSERT_NE(entry, nullptr) << nameOf(row);
            EXPECT_EQ(entry->bookmark, row + 5);
        }
        EXPECT_FALSE(index.contains(nameOf(kRows)));
        EXPECT_FALSE(index.contains(nameOf(1).substr(1)));
    }
}

TEST(ValidationIndexTest, NamesIndexRefusesWhatTheStartupIndexRefuses) {
    ValidationIndex::NameIndexer twice;
    twice.add("A.B", 0);
    expectRuntimeError([&] { twice.add("a.b", 1); }, RuntimeError::DuplicateKey, "a.b");
    ValidationIndex::NameIndexer withNull;
    expectRuntimeError([&] { withNull.add(std::nullopt, 0); }, RuntimeError::InvalidUseOfNull);
}

}  // namespace
}  // namespace kestrium
