#include "catalogue/Apartment.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

using test::expectComError;
using test::expectRuntimeError;
using test::insertSql;
using test::TestInstall;

constexpr int32_t kStartupError = static_cast<int32_t>(0x80040000u + 22145);
const std::string kCatalogueFailure = "Error creating Kestrium\r\nError initialising Kestrium from sysconfig.mdb\r\n";

// Rows "Setting.0" .. with the description "text 0" .., each with values of several kinds.
std::string numberedRows(int count) {
    std::string sql;
    for (int i = 0; i < count; ++i)
        sql += insertSql({.AttributeName = "Setting." + std::to_string(i),
                          .DataType = i % 2 ? "Single" : "String",
                          .MaxValue = i,
                          .CanValidate = i % 3 == 0,
                          .OptionSwitch = i,
                          .Description = "text " + std::to_string(i),
                          .Factor = i % 4 ? std::optional<double>(0.5 * i) : std::nullopt});
    return sql;
}

class CatalogueState : public ::testing::Test {
protected:
    void start(const std::string& rows) { root = install.startObjectModel(rows); }
    static std::string description(const std::string& id) {
        return textOrEmpty(apartment().validationRow(id).field("Description"));
    }
    // Every column of the attribute's row, as validationRow gives it.
    static std::vector<Variant> wholeRow(const std::string& id) {
        db::Recordset& row = apartment().validationRow(id);
        std::vector<Variant> values;
        for (const auto& column : row.fieldNames()) values.push_back(row.field(column));
        return values;
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
};

// A run that reads a style asks for a row or two: the start-up reads no table's rows, and a few
// rows are read one by one; only a run that asks for many reads the whole table.
TEST_F(CatalogueState, StartUpReadsNoRowsAndAFewRowsAreReadOneByOne) {
    start(numberedRows(40));
    for (CatalogueTable table : kCatalogueTables) EXPECT_FALSE(apartment().loaded(table)) << tableName(table);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(description("SETTING." + std::to_string(i)), "text " + std::to_string(i));
    EXPECT_EQ(description("setting.3"), "text 3");  // asked again
    EXPECT_FALSE(apartment().loaded(CatalogueTable::Validation));
    EXPECT_EQ(description("Setting.16"), "text 16");
    EXPECT_TRUE(apartment().loaded(CatalogueTable::Validation));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(description("Setting." + std::to_string(i)), "text " + std::to_string(i));
    expectRuntimeError([] { apartment().validationRow("Setting.40"); }, RuntimeError::InvalidArgument, "Setting.40");
}

TEST_F(CatalogueState, ARowReadOnItsOwnHoldsWhatTheWholeTableHolds) {
    start(numberedRows(8) + "INSERT INTO Validation (AttributeName) VALUES ('Bare');");
    std::vector<std::string> ids{"Bare"};
    for (int i = 0; i < 8; ++i) ids.push_back("Setting." + std::to_string(i));
    std::vector<std::vector<Variant>> single;
    for (const auto& id : ids) single.push_back(wholeRow(id));
    ASSERT_FALSE(apartment().loaded(CatalogueTable::Validation));
    apartment().rows(CatalogueTable::Validation);
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::vector<Variant> whole = wholeRow(ids[i]);
        ASSERT_EQ(whole.size(), single[i].size()) << ids[i];
        for (size_t column = 0; column < whole.size(); ++column) {
            EXPECT_EQ(whole[column].type(), single[i][column].type()) << ids[i] << " column " << column;
            EXPECT_TRUE(whole[column].equals(single[i][column]) || whole[column].isNull())
                << ids[i] << " column " << column;
        }
    }
    // The type questions of a validating host come from the whole rows.
    Check check;
    EXPECT_EQ(check.DataType("setting.5"), "Single");
    EXPECT_FLOAT_EQ(check.Factor("Setting.5"), 2.5f);
    EXPECT_FLOAT_EQ(check.Factor("Setting.4"), 1.0f);
}

// A row read on its own is found by its rowid, whether the rowids run on one by one from any first
// one or leave gaps (rows deleted, or given their rowids) anywhere.
TEST_F(CatalogueState, ARowReadOnItsOwnIsTheNamedRowWhateverTheRowids) {
    auto row = [](int64_t rowId, const std::string& name) {
        return "INSERT INTO Validation (rowid, AttributeName, Description) VALUES (" + std::to_string(rowId) + ", '" +
               name + "', 'text of " + name + "');";
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> rows;
    };
    const Case cases[] = {
        {"running on from a first rowid of 41", {{41, "A"}, {42, "B"}, {43, "C"}, {44, "D"}}},
        {"a gap after the first", {{1, "A"}, {5, "B"}, {6, "C"}, {7, "D"}}},
        {"a gap after the third", {{1, "A"}, {2, "B"}, {3, "C"}, {9, "D"}}},
        {"negative and huge", {{-9, "A"}, {-8, "B"}, {0, "C"}, {INT64_MAX, "D"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();  // its end closes the catalogue
        test::resetApartment();
        std::string sql;
        for (const auto& [rowId, name] : c.rows) sql += row(rowId, name);
        start(sql);
        for (const char* id : {"d", "A", "c", "B"}) EXPECT_EQ(description(id), "text of " + text::upper(id));
        EXPECT_FALSE(apartment().loaded(CatalogueTable::Validation));
    }
}

// The rows outlive the connection: a table first used once the root has ended is read through a
// fresh read-only open of the same file.
TEST_F(CatalogueState, TablesFirstUsedAfterTheRootEndedAreReadFromTheSameFile) {
    start(numberedRows(3) + "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-7, 'seven');");
    root.reset();
    ASSERT_FALSE(apartment().catalogueOpen());
    EXPECT_EQ(description("Setting.2"), "text 2");
    EXPECT_TRUE(apartment().loaded(CatalogueTable::Validation));
    EXPECT_EQ(apartment().rows(CatalogueTable::AtextDefaults).RecordCount(), 1u);
    EXPECT_EQ(Check().DataType("Setting.1"), "Single");
}

// Each answer is read at the place the start-up found the name; a catalogue changed since then
// (by another program, or replaced once the root ended) is indexed again when its rows are read,
// so no setting is ever answered with another setting's row.
TEST_F(CatalogueState, ACatalogueChangedAfterTheStartUpIsIndexedAgainWhenItsRowsAreRead) {
    const std::string change = "DELETE FROM Validation WHERE AttributeName = 'Setting.0';" +
                               insertSql({.AttributeName = "Added", .Description = "added"});
    for (const bool rootEnded : {false, true}) {
        SCOPED_TRACE(rootEnded ? "changed after the root ended" : "changed while open");
        test::resetApartment();
        start(numberedRows(3));
        if (rootEnded) root.reset();
        test::changeDatabase(install.catalogueFile(), change);
        EXPECT_EQ(description("Setting.2"), "text 2");
        expectRuntimeError([] { apartment().validationRow("Setting.0"); }, RuntimeError::InvalidArgument, "Setting.0");
        EXPECT_TRUE(apartment().loaded(CatalogueTable::Validation));
        EXPECT_EQ(description("Setting.1"), "text 1");
        EXPECT_EQ(description("added"), "added");
        EXPECT_EQ(Check().DataType("Setting.2"), "String");
    }
}

// What reading every table whole at the start-up refused is still refused there.
TEST_F(CatalogueState, StartUpRefusesWhatAWholeReadWouldHaveRefused) {
    const std::string duplicateKey = runtimeErrorText(RuntimeError::DuplicateKey);
    struct Case {
        const char* name;
        std::string sql;
        std::string reason;
    };
    const Case cases[] = {
        {"a table missing", "DROP TABLE Formats;", "no such table: Formats (Select * from Formats)"},
        {"names differing only in the case of a Latin-1 letter",
         "INSERT INTO Validation (AttributeName) VALUES ('\xC3\x89quipement.Nom'), ('\xC3\xA9quipement.nom');",
         duplicateKey + ": \xC3\xA9quipement.nom"},
        {"a Null name", "INSERT INTO Validation (AttributeName) VALUES ('A'), (NULL);",
         runtimeErrorText(RuntimeError::InvalidUseOfNull)},
        {"no name column",
         "DROP TABLE Validation; CREATE TABLE Validation (Name TEXT); INSERT INTO Validation VALUES ('A');",
         "Item cannot be found in the collection corresponding to the requested name or ordinal."},
    };
    for (const auto& c : cases) {
        test::resetApartment();
        install.writeCatalogue(c.sql);
        const ComError error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
        EXPECT_EQ(error.number(), kStartupError) << c.name;
        EXPECT_EQ(error.description(), kCatalogueFailure + c.reason) << c.name;
    }
}

// A Validation table whose rows have no rowid of their own to be read by (a view, or a table whose
// column of that name hides it) is read whole at the start-up instead, and answers the same.
TEST_F(CatalogueState, TablesWithoutUsableRowidsAreReadWhole) {
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"a view",
         "DROP TABLE Validation; CREATE TABLE Source (AttributeName TEXT, Description TEXT, DataType TEXT, "
         "Factor SINGLE, UnitsType TEXT); INSERT INTO Source VALUES ('A', 'a', 'Long', 2, 'mm'), "
         "('B', 'b', 'String', NULL, NULL); CREATE VIEW Validation AS SELECT * FROM Source;"},
        {"a column named rowid",
         "DROP TABLE Validation; CREATE TABLE Validation (AttributeName TEXT, Description TEXT, DataType TEXT, "
         "Factor SINGLE, UnitsType TEXT, rowid INTEGER); INSERT INTO Validation VALUES "
         "('A', 'a', 'Long', 2, 'mm', 2), ('B', 'b', 'String', NULL, NULL, 1);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetApartment();
        start(c.sql);
        EXPECT_TRUE(apartment().loaded(CatalogueTable::Validation));
        EXPECT_EQ(description("a"), "a");
        EXPECT_EQ(description("B"), "b");
        EXPECT_EQ(Check().UnitsType("A"), "mm");
    }
}

TEST_F(CatalogueState, BeforeTheStartUpTheCatalogueIsNotSet) {
    EXPECT_EQ(apartment().table(CatalogueTable::Validation), nullptr);
    expectRuntimeError([] { apartment().validationRow("A"); }, RuntimeError::ObjectNotSet);
    expectRuntimeError([] { apartment().rows(CatalogueTable::Formats, "Formats"); }, RuntimeError::ObjectNotSet,
                       "Formats");
    expectRuntimeError([] { apartment().connection("no catalogue is open"); }, RuntimeError::ObjectNotSet,
                       "no catalogue is open");
    EXPECT_FALSE(apartment().knowsAttribute("A"));
    EXPECT_FALSE(apartment().typeCache().has_value());
}

}  // namespace
}  // namespace kestrium
