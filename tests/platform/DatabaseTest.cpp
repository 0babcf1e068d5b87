/*
 * Checks how a catalogue database, SQLite or Jet, is opened, queried and exported, and how its
 * rows behave once in memory. Connection::execute returns a Recordset already standing on its
 * first row, while scan hands rows to a callback as it goes. The connection tests work on files in
 * a temporary folder, and the later Recordset tests build their rows from literals with no file
 * involved. A filter and a sort together decide which rows the cursor visits and in what order,
 * whereas a bookmark names the row itself and so outlasts changes to either. Failures are compared
 * by number, source and full description.
 */
#include "platform/Database.h"

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium::db {
namespace {

using test::expectComError;

// These texts are compared character for character, so a change of wording in the code under test
// has to be made here as well.
constexpr const char* kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";
constexpr const char* kItemNotFoundText =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
constexpr const char* kBadArgumentsText =
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";

// Runs the action, which must raise a ComError, and compares its three parts separately, so a
// failure shows which of them differs.
void expectError(const std::function<void()>& action, int32_t number, const std::string& source,
                 const std::string& description) {
    ComError error = expectComError(action);
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.source(), source);
    EXPECT_EQ(error.description(), description);
}

// Shorthand for the error raised when an operation needs a row and the cursor stands on none: an
// empty view, a cursor past the end, or a bookmark the filter hides.
void expectNoCurrentRecord(const std::function<void()>& action) {
    expectError(action, kNoCurrentRecord, kRuntimeSource, kNoCurrentRecordText);
}

// The values of one column over the visible rows, in view order; Null reads as "<Null>".
std::vector<std::string> walk(Recordset& records, std::string_view column) {
    std::vector<std::string> values;
    // MoveFirst raises an error on an empty view instead of leaving the cursor at the end, so an
    // empty result has to return before the loop.
    if (records.isBOF() && records.isEOF()) return values;
    // Starting with MoveFirst makes the result independent of where the cursor stood. Afterwards
    // the cursor is at EOF, so a caller that wants to read a field next must move it first.
    for (records.MoveFirst(); !records.isEOF(); records.MoveNext()) {
        Variant value = records.field(column);
        values.push_back(value.isNull() ? "<Null>" : value.toString());
    }
    return values;
}

using Strings = std::vector<std::string>;

// -------------------------------------------------------------------------------------------
// Connection

class DatabaseTest : public ::testing::Test {
protected:
    // Creates the database from `sql` and opens it.
    void openWith(std::string_view sql) {
        test::createDatabase(path_, sql);
        connection_.open(path_);
    }

    // The order of these members matters. path_ is built from dir_, so dir_ must come first, and
    // destruction runs in reverse, so the connection goes before the folder that holds its file.
    test::TempDir dir_;
    std::string path_ = dir_ / "SysConfig.mdb";
    Connection connection_;
};

TEST_F(DatabaseTest, OpensReadOnly) {
    openWith("CREATE TABLE Formats (TemplateFormat INTEGER); INSERT INTO Formats VALUES (4);");
    EXPECT_TRUE(connection_.isOpen());
    EXPECT_EQ(connection_.format(), CatalogueFormat::SQLite);
    // The refused statement is quoted in parentheses after the engine's own message, which is the
    // form the other statement errors in these tests take too.
    expectError([&] { connection_.execute("INSERT INTO Formats VALUES (5)"); }, kEngineError, kEngineSource,
                "attempt to write a readonly database (INSERT INTO Formats VALUES (5))");
    // The count is still 1, so the refused insert left nothing behind and the connection remains
    // usable after an error.
    EXPECT_EQ(connection_.execute("Select * from Formats")->RecordCount(), 1u);
}

// The statements run inside a read transaction read the file as one: while it lasts the file is
// held against writers, and once it has ended another program's change shows.
TEST_F(DatabaseTest, StatementsOfOneReadTransactionReadOneSnapshot) {
    openWith("CREATE TABLE Formats (TemplateFormat INTEGER); INSERT INTO Formats VALUES (4);");
    auto count = [&] {
        size_t rows = 0;
        // The comma expression counts the row and then yields true as the callback's result.
        connection_.scan("Select TemplateFormat from Formats", [&](const RowView&) { return ++rows, true; });
        return rows;
    };
    // Taken before the snapshot and before the outside change, so that the comparison at the end
    // spans the change.
    const int64_t version = connection_.dataVersion();
    {
        // The inner block sets the lifetime of the transaction: it ends at the closing brace, and
        // the same insert that throws inside the block succeeds after it.
        const Connection::ReadTransaction snapshot(connection_);
        EXPECT_EQ(count(), 1u);
        EXPECT_THROW(test::changeDatabase(path_, "INSERT INTO Formats VALUES (5);"), std::runtime_error);
        EXPECT_EQ(connection_.execute("Select * from Formats")->RecordCount(), 1u);
    }
    // From here a second row exists. A count of 2 shows that the connection reads the file afresh
    // once the transaction is over, and the changed dataVersion shows how a reader can notice this
    // without running a query.
    test::changeDatabase(path_, "INSERT INTO Formats VALUES (5);");
    EXPECT_EQ(count(), 2u);
    EXPECT_NE(connection_.dataVersion(), version);
    // The connection can hold another transaction.
    const Connection::ReadTransaction again(connection_);
    EXPECT_EQ(count(), 2u);
}

TEST_F(DatabaseTest, RowViewTellsNullFromAnEmptyText) {
    // The three rows cover Null, an empty text and an ordinary text in the first column, while the
    // second column has its Null in the last row, so the two columns are never Null together.
    openWith("CREATE TABLE T (Name TEXT, Number INTEGER); INSERT INTO T VALUES (NULL, 1), ('', 2), ('Ab', NULL);");
    std::vector<std::optional<std::string>> names;
    connection_.scan("Select Name, Number from T", [&](const RowView& row) {
        const auto name = row.textOrNull(0);
        EXPECT_EQ(name.has_value(), !row.isNull(0));
        EXPECT_EQ(row.textOrNull(1).has_value(), !row.isNull(1));
        // Copies the text into a string of its own, because the vector is read only after scan has
        // finished with its rows.
        names.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
        return true;
    });
    // The empty text must appear as a present but empty value; a reader that treated length zero
    // as Null would give two nullopt entries here.
    EXPECT_EQ(names, (std::vector<std::optional<std::string>>{std::nullopt, "", "Ab"}));
}

TEST_F(DatabaseTest, RefusesFileThatIsNoCatalogueDatabase) {
    // None of these is recognised as SQLite or Jet. The last entry contains zero bytes, so its
    // length of 16 is passed explicitly; without it the string would end at the first zero and
    // repeat the empty case.
    const std::string contents[] = {
        "",               // empty
        "SQLite format",  // cut short
        "<?xml version=\"1.0\"?><STYLE/>",
        std::string("\x00\x01\x00\x00Standard Jet", 16),  // not even a whole Jet header
    };
    for (const auto& bytes : contents) {
        test::writeBytes(path_, bytes);
        expectError([&] { connection_.open(path_); }, kEngineError, kEngineSource,
                    path_ + " is not a catalogue database the engine can read");
        // A refused open must leave the connection closed, and the next round then opens through
        // the same object again.
        EXPECT_FALSE(connection_.isOpen());
    }
}

TEST_F(DatabaseTest, RefusesMissingFileAndFolder) {
    // Nothing has created the file, since this test does not call openWith. The system's reason is
    // appended to the message.
    expectError([&] { connection_.open(path_); }, kEngineError, kEngineSource,
                "Cannot open the catalogue database " + path_ + ": No such file or directory");
    // A folder can be opened for reading but not read from, so the failure comes one step later
    // than for a missing file and the message says "read" instead of "open".
    expectError([&] { connection_.open(dir_.path()); }, kEngineError, kEngineSource,
                "Cannot read the catalogue database " + dir_.path() + ": Is a directory");
    EXPECT_FALSE(connection_.isOpen());
}

TEST_F(DatabaseTest, ReportsDamagedFileAtOpen) {
    // The first 16 bytes are a correct SQLite signature, with the length given so that its closing
    // zero byte is kept. The file therefore gets past recognition and fails only when the engine
    // looks at the rest.
    test::writeBytes(path_, std::string("SQLite format 3\0", 16) + std::string(200, '\x7f'));
    ComError error = expectComError([&] { connection_.open(path_); });
    EXPECT_EQ(error.number(), kEngineError);
    EXPECT_EQ(error.source(), kEngineSource);
    // Only the path in parentheses is required here, since the words before it come from the
    // engine and are not fixed by this test.
    EXPECT_NE(error.description().find("(" + path_ + ")"), std::string::npos) << error.description();
    EXPECT_FALSE(connection_.isOpen());
}

TEST_F(DatabaseTest, ReportsEngineFailureWithStatement) {
    openWith("CREATE TABLE Validation (AttributeName TEXT);");
    expectError([&] { connection_.execute("Select * from Missing"); }, kEngineError, kEngineSource,
                "no such table: Missing (Select * from Missing)");
    // The second statement is reported instead of being dropped without notice, and the message
    // quotes the whole text that was passed in.
    expectError([&] { connection_.execute("Select * from Validation; Select 1"); }, kEngineError, kEngineSource,
                "only one statement may run at a time (Select * from Validation; Select 1)");
    // A text of blanks holds no statement, which is an error of its own and not an empty result.
    // The blanks are visible between the parentheses.
    expectError([&] { connection_.execute("  "); }, kEngineError, kEngineSource, "no statement to run (  )");
    // Once closed, the connection answers with its own message and does not quote the statement,
    // because no engine is there to run it.
    connection_.close();
    expectError([&] { connection_.execute("Select * from Validation"); }, kEngineError, kEngineSource,
                "The catalogue database is not open");
}

TEST_F(DatabaseTest, ReadsValuesByDeclaredType) {
    openWith(R"(
        CREATE TABLE Typed (B BOOLEAN, Y YESNO, S SMALLINT, I INTEGER, L LONG, F SINGLE, R REAL,
                            D DOUBLE, P DOUBLE PRECISION, N NUMERIC, T TEXT, V VARCHAR(50), M MEMO);
        INSERT INTO Typed VALUES (1, -1, 12, 70000, -210, 0.5, 1.25, 2.5, 3.5, 7, 'abc', 'x', 5);
        INSERT INTO Typed VALUES (0, 0, 70000, NULL, 3000000000, 1e300, 2, 4, NULL, NULL, NULL, NULL, NULL);
    )");
    // Both rows come from one query: the first holds values that fit the declared types, the
    // second holds Nulls and values too large for them.
    auto rows = connection_.execute("Select * from Typed");
    struct Case {
        const char* column;
        Variant first;
        Variant second;
    };
    // The declared type picks the Variant type, and a value that does not fit is widened. In the
    // second row 3000000000 exceeds the Long maximum of 2147483647 and becomes a Double, and 1e300
    // is beyond a Single and becomes a Double too. A declared type can also convert: -1 in a YESNO
    // column reads as True, and the number 5 in a MEMO column reads as the text "5".
    const Case cases[] = {
        {"B", true, false},
        {"Y", true, false},
        {"S", int16_t{12}, int32_t{70000}},  // too wide for Integer: Long rather than cut
        {"I", int32_t{70000}, Variant::null()},
        {"L", int32_t{-210}, 3000000000.0},
        {"F", 0.5f, 1e300},
        {"R", 1.25f, 2.0f},
        {"D", 2.5, 4.0},
        {"P", 3.5, Variant::null()},
        {"N", 7.0, Variant::null()},
        {"T", "abc", Variant::null()},
        {"V", "x", Variant::null()},
        {"M", "5", Variant::null()},
    };
    for (const auto& c : cases) {
        // The previous case left the cursor on the second row, so it has to go back before the
        // first value is read.
        rows->MoveFirst();
        EXPECT_EQ(rows->field(c.column), c.first) << c.column << " " << rows->field(c.column).typeName();
        rows->MoveNext();
        EXPECT_EQ(rows->field(c.column), c.second) << c.column << " " << rows->field(c.column).typeName();
    }
}

TEST_F(DatabaseTest, ReadsExpressionsByStorageClass) {
    openWith("CREATE TABLE Dummy (X INTEGER);");
    // Computed columns have no declared type, so the value itself decides. An integer becomes a
    // Long while it fits in 32 bits, as 1 + 1 does, and 5000000000 does not fit and becomes a
    // Double.
    auto rows = connection_.execute("SELECT 1 + 1 AS Sum, 2.5 AS Half, 'a' AS Letter, NULL AS NoValue, "
                                    "5000000000 AS Big");
    EXPECT_EQ(rows->field("Sum"), Variant(int32_t{2}));
    EXPECT_EQ(rows->field("Half"), Variant(2.5));
    EXPECT_EQ(rows->field("Letter"), Variant("a"));
    EXPECT_TRUE(rows->field("NoValue").isNull());
    EXPECT_EQ(rows->field("Big"), Variant(5000000000.0));
}

TEST_F(DatabaseTest, ReadsJetStyleTrueAndFalseInStatements) {
    // Two rows have the words True and FALSE as their names, so that a rewrite reaching into
    // quoted texts would change which rows are found. The rows are inserted out of TextID order to
    // make the ORDER BY clauses visible in the results.
    openWith(R"(
        CREATE TABLE AttMapValidation (VortanAttributeName TEXT, TextID INTEGER, DrawingFrame BOOLEAN,
                                       TrueScale BOOLEAN);
        INSERT INTO AttMapValidation VALUES ('True', 3, 0, 1);
        INSERT INTO AttMapValidation VALUES ('Beta', 2, 1, 0);
        INSERT INTO AttMapValidation VALUES ('Alpha', 1, 1, 1);
        INSERT INTO AttMapValidation VALUES ('FALSE', 4, 0, 0);
    )");
    struct Case {
        const char* sql;
        Strings names;
    };
    // The words are accepted in different letter cases and beside bracketed and double-quoted
    // column names. They also occur inside a list with a doubled quote and inside a comment, where
    // the statement must still run to its end.
    const Case cases[] = {
        {"SELECT * FROM AttMapValidation WHERE DrawingFrame = True ORDER BY TextID", {"Alpha", "Beta"}},
        {"select * from AttMapValidation where DrawingFrame = false order by TextID", {"True", "FALSE"}},
        {"Select VortanAttributeName, TextID from AttMapValidation Where DrawingFrame", {"Beta", "Alpha"}},
        // Quoted texts and names that merely contain the words stay as they are.
        {"SELECT * FROM AttMapValidation WHERE VortanAttributeName = 'True'", {"True"}},
        {"SELECT * FROM AttMapValidation WHERE VortanAttributeName IN ('FALSE', 'it''s True')", {"FALSE"}},
        {"SELECT * FROM AttMapValidation WHERE TrueScale = TRUE ORDER BY TextID", {"Alpha", "True"}},
        {"SELECT * FROM AttMapValidation WHERE [TrueScale] = False AND \"DrawingFrame\" = True", {"Beta"}},
            {"SELECT * FROM AttMapValidation WHERE DrawingFrame = True -- True\n ORDER BY TextID DESC",
         {"Beta", "Alpha"}},
    };
    for (const auto& c : cases) {
        auto rows = connection_.execute(c.sql);
        // The column name is given in lower case on purpose; the statements spell it differently,
        // and the lookup ignores case.
        EXPECT_EQ(walk(*rows, "vortanattributename"), c.names) << c.sql;
    }
}

TEST_F(DatabaseTest, PutsCursorOnFirstRowAfterExecute) {
    openWith(R"(
        CREATE TABLE AtextDefaults (VORTANTextID INTEGER, DefaultText TEXT);
        INSERT INTO AtextDefaults VALUES (-210, 'Spool');
        INSERT INTO AtextDefaults VALUES (5, NULL);
    )");
    // Descending order puts 5 ahead of -210, so the first row is not the first one inserted. Its
    // DefaultText is Null, which also shows that a Null field can be read without an error.
    auto rows = connection_.execute("SELECT * FROM AtextDefaults ORDER BY VORTANTextID DESC");
    EXPECT_FALSE(rows->isBOF());
    EXPECT_FALSE(rows->isEOF());
    EXPECT_EQ(rows->field("VORTANTextID"), Variant(int32_t{5}));
    EXPECT_TRUE(rows->field("DefaultText").isNull());

    auto none = connection_.execute("SELECT * FROM AtextDefaults WHERE VORTANTextID = 99");
    EXPECT_TRUE(none->isBOF());
    EXPECT_TRUE(none->isEOF());
    // The column names come from the statement and not from the rows, so they are known even when
    // no row matched.
    EXPECT_EQ(none->fieldNames(), (Strings{"VORTANTextID", "DefaultText"}));
}

TEST_F(DatabaseTest, ListsColumnsOfKnownTablesOnly) {
    openWith(R"(
        CREATE TABLE Validation (AttributeName TEXT, OptionSwitch INTEGER, Position TEXT);
        CREATE VIEW Switches AS SELECT OptionSwitch FROM Validation;
    )");
    // The table is found under a different letter case, and the columns come back as they were
    // declared, in declaration order.
    EXPECT_EQ(connection_.columns("validation"), (Strings{"AttributeName", "OptionSwitch", "Position"}));
    EXPECT_EQ(connection_.columns("Switches"), (Strings{"OptionSwitch"}));
    EXPECT_TRUE(connection_.columns("Missing").empty());
    // The argument is only ever a name to look up. Text that would close a statement and begin
    // another is merely an unknown name with no columns, and the last check finds the table still
    // there with its three columns.
    EXPECT_TRUE(connection_.columns("Validation); DROP TABLE Validation; --").empty());
    EXPECT_TRUE(connection_.columns("sqlite_master WHERE 1").empty());
    EXPECT_EQ(connection_.columns("Validation").size(), 3u);
}

// -------------------------------------------------------------------------------------------
// Connection over a Jet file. The fixtures are public Jet databases that no one here wrote; the
// expected values are those mdb-export prints for them.

// FNV-1a of the bytes: a long binary value compared without spelling it out.
uint64_t fingerprint(const std::string& bytes) {
    // Each byte is mixed in first and the product taken after, in that order. The bytes are read
    // as unsigned char because a signed value of 0x80 or above would extend its sign into the
    // upper bits of the hash. The multiplication wraps modulo 2^64, which unsigned arithmetic
    // defines.
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
    return hash;
}

// Opens one Jet 3 and one Jet 4 database for each test, working on copies in a temporary folder so
// the stored fixtures are not touched. As in DatabaseTest, the folder is declared first because
// the paths depend on it and the connections must be gone before it is.
class JetConnectionTest : public ::testing::Test {
protected:
    JetConnectionTest() {
        test::copyJetFixture("nwind.mdb", jet3Path_);
        test::copyJetFixture("DateTestDatabase.mdb", jet4Path_);
        jet3_.open(jet3Path_);
        jet4_.open(jet4Path_);
    }

    test::TempDir dir_;
    std::string jet3Path_ = dir_ / "nwind.mdb";
    std::string jet4Path_ = dir_ / "DateTestDatabase.mdb";
    Connection jet3_;
    Connection jet4_;
};

TEST_F(JetConnectionTest, ReadsEachValueWithTheMeaningOfItsJetType) {
    struct Case {
        // A reference, so that one table of cases can address both open databases without copying
        // a connection.
        Connection& connection;
        const char* sql;
        const char* column;
        Variant expected;
    };
    // Long enough to lie outside its row in the file, in contrast to the short memos in the table
    // below. Comparing the full text shows that no part is lost when it is fetched from there.
    const std::string fullerNotes =
        "Andrew received his BTS commercial in 1974 and a Ph.D. in international marketing from the University of "
        "Dallas in 1981.  He is fluent in French and Italian and reads German.  He joined the company as a sales "
        "representative, was promoted to sales manager in January 1992 and to vice president of sales in March "
        "1993.  Andrew is a member of the Sales Management Roundtable, the Seattle Chamber of Commerce, and the "
        "Pacific Rim Importers Association.";
    // Expected values are given in the Variant type that should arrive, not merely an equal
    // number: Integer as int16_t, Long Integer as int32_t, Currency as a Double. Date/Time arrives
    // as text with the year first and with the time written out even at midnight.
    const Case cases[] = {
        // Yes/No, Long Integer, Integer, Currency, Text.
        {jet3_, "SELECT * FROM Products WHERE ProductID = 5", "Discontinued", true},
        {jet3_, "SELECT * FROM Products WHERE ProductID = 1", "Discontinued", false},
        {jet3_, "SELECT * FROM Products WHERE ProductID = 5", "SupplierID", int32_t{2}},
        {jet3_, "SELECT * FROM Products WHERE ProductID = 1", "UnitsInStock", int16_t{39}},
        {jet3_, "SELECT * FROM Products WHERE ProductID = 5", "UnitPrice", 21.35},
        {jet3_, "SELECT * FROM Products WHERE ProductID = 5", "ProductName", "Chef Anton's Gumbo Mix"},
        // Jet 3 text is single-byte; it arrives as UTF-8.
        {jet3_, "SELECT * FROM Products WHERE ProductID = 28", "ProductName", "Rössle Sauerkraut"},
        {jet3_, "SELECT * FROM Suppliers WHERE SupplierID = 11", "CompanyName", "Heli Süßwaren GmbH & Co. KG"},
        // Single, kept at single precision.
        {jet3_, "SELECT * FROM [Order Details] WHERE OrderID = 10250 AND ProductID = 51", "Discount", 0.15f},
        {jet3_, "SELECT * FROM [Order Details] WHERE OrderID = 10250 AND ProductID = 41", "Discount", 0.0f},
        {jet3_, "SELECT * FROM [Order Details] WHERE OrderID = 10250 AND ProductID = 51", "UnitPrice", 42.4},
        // Date/Time, and Null in a date and in a text column.
        {jet3_, "SELECT * FROM Orders WHERE OrderID = 10248", "OrderDate", "1994-08-04 00:00:00"},
        {jet3_, "SELECT * FROM Orders WHERE OrderID = 11077", "ShippedDate", Variant::null()},
        {jet3_, "SELECT * FROM Orders WHERE OrderID = 10248", "ShipRegion", Variant::null()},
        {jet3_, "SELECT * FROM Orders WHERE OrderID = 11077", "ShipRegion", "NM"},
        {jet3_, "SELECT * FROM Employees WHERE EmployeeID = 2", "ReportsTo", Variant::null()},
        {jet3_, "SELECT * FROM Employees WHERE EmployeeID = 2", "BirthDate", "1952-02-19 00:00:00"},
        // Memos: stored in the row, in a long-value page, and Null.
        {jet3_, "SELECT * FROM Categories WHERE CategoryID = 4", "Description", "Cheeses"},
        {jet3_, "SELECT * FROM Categories WHERE CategoryID = 2", "Description",
         "Sweet and savory sauces, relishes, spreads, and seasonings"},
        {jet3_, "SELECT * FROM Employees WHERE EmployeeID = 2", "Notes", fullerNotes},
        {jet3_, "SELECT * FROM Suppliers WHERE SupplierID = 2", "HomePage", "#CAJUN.HTM#"},
        {jet3_, "SELECT * FROM Suppliers WHERE SupplierID = 1", "HomePage", Variant::null()},
        {jet3_, "SELECT count(*) AS Total FROM Umsätze", "Total", int32_t{830}},
        // Jet 4: text in two-byte characters, a memo with a line break, and dates before 1899-12-30
        // and after the year 4000, where libmdb's own conversion (and so mdb-export) gives up and
        // prints "1900-01-00"; their serials (-728, -463126, 2958101) are in the file.
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 6", "LongTextCol", "New line\r\nin field"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 6", "ShortTextCol", "No new line"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 5", "LongTextCol", "Escaped new line \\r\\n in field"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 1", "DateTimeCol", "2021-12-02 00:00:00"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 2", "DateTimeCol", "9999-01-01 00:00:00"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 3", "DateTimeCol", "1898-01-01 00:00:00"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 4", "DateTimeCol", "0632-01-01 00:00:00"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 4", "LongTextCol", "Pre-1000 years"},
        {jet4_, "SELECT * FROM DateTest WHERE IDCol = 4", "IDCol", int32_t{4}},
    };
    for (const auto& c : cases) {
        auto rows = c.connection.execute(c.sql);
        // Field reads take the current row, which is the first one. Requiring exactly one row
        // makes sure that the value belongs to the record the case means.
        ASSERT_EQ(rows->RecordCount(), 1u) << c.sql;
        Variant value = rows->field(c.column);
        EXPECT_EQ(value, c.expected) << c.sql << " " << c.column << ": " << value.typeName() << " "
                                     << (value.isNull() ? "<Null>" : value.toString());
    }
}

TEST_F(JetConnectionTest, KeepsAnEmptyTextApartFromNull) {
    // The first row of DateTest lies at offset 4031 of page 20; its variable columns end at the
    // offset kept 56 bytes into the row. Ending them at 49, where ShortTextCol starts, leaves that
    // column empty, while the row still marks it as not Null.
    std::string bytes = test::readJetFixture("DateTestDatabase.mdb");
    // The page number times the page size gives the start of the page: 20 * 4096 = 81920. Adding
    // the row's offset 4031 and the 56 bytes into the row gives byte 86007 of the file.
    const size_t endOfData = 20 * 4096 + 4031 + 56;
    // Confirms that the two bytes are the expected end offset, low byte first: 0x38 is 56. If the
    // fixture ever changes, the test stops here instead of patching some unrelated bytes.
    ASSERT_EQ(bytes.substr(endOfData, 2), std::string("\x38\x00", 2));
    // 0x31 is 49, so the column now begins and ends at the same offset. Two bytes replace two, and
    // no other offset in the file shifts. The length is passed because the second byte is zero.
    bytes.replace(endOfData, 2, std::string("\x31\x00", 2));
    const std::string path = dir_ / "empty-text.mdb";
    test::writeBytes(path, bytes);

    Connection connection;
    connection.open(path);
    auto rows = connection.execute("SELECT * FROM DateTest WHERE IDCol = 1");
    EXPECT_EQ(rows->field("ShortTextCol"), Variant(""));
    // The neighbouring column keeps its text, which shows that the patch emptied only the one
    // column.
    EXPECT_EQ(rows->field("LongTextCol"), Variant("Hello"));
    // The difference must hold inside the engine as well as in the values read: a query for Null
    // must not find the emptied text.
    EXPECT_EQ(connection.execute("SELECT * FROM DateTest WHERE ShortTextCol IS NULL")->RecordCount(), 0u);
}

TEST_F(JetConnectionTest, ReadsLongBinaryValuesWhole) {
    // OLE objects stored across chains of long-value pages.
    struct Case {
        const char* sql;
        const char* column;
        size_t size;
        uint64_t fingerprint;
    };
    // The size and the fingerprint are both recorded. A chain cut short shows up as a wrong size,
    // and pages joined in the wrong order show up as a wrong fingerprint even when the size is
    // right.
    const Case cases[] = {
        {"SELECT * FROM Employees WHERE EmployeeID = 1", "Photo", 21626, 0x723bd3b06e34e9b7u},
        {"SELECT * FROM Employees WHERE EmployeeID = 3", "Photo", 21722, 0xfc417c77c9443c21u},
        {"SELECT * FROM Categories WHERE CategoryID = 8", "Picture", 10746, 0x636788d9086e6729u},
    };
    for (const auto& c : cases) {
        // A binary value comes back through toString as raw bytes, zero bytes included, so size()
        // gives its true length.
        std::string bytes = jet3_.execute(c.sql)->field(c.column).toString();
        EXPECT_EQ(bytes.size(), c.size) << c.sql;
        EXPECT_EQ(fingerprint(bytes), c.fingerprint) << c.sql;
    }
}

TEST_F(JetConnectionTest, ReadsEveryTableAndColumnAndNoOtherTable) {
    EXPECT_EQ(jet3_.format(), CatalogueFormat::Jet3);
    EXPECT_EQ(jet4_.format(), CatalogueFormat::Jet4);
    // A Jet file answers queries on sqlite_master like an SQLite file does. The list must hold the
    // user's tables only, so the tables that Jet keeps for itself must not appear in it.
    EXPECT_EQ(walk(*jet3_.execute("SELECT name FROM sqlite_master ORDER BY rowid"), "name"),
              (Strings{"Order Details", "Orders", "Products", "Shippers", "Categories", "Customers", "Employees",
                       "Suppliers", "Umsätze"}));
    EXPECT_EQ(jet3_.columns("order details"),
              (Strings{"OrderID", "ProductID", "UnitPrice", "Quantity", "Discount"}));
    EXPECT_EQ(jet4_.columns("DateTest"),
              (Strings{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    // Counting a table of 2155 rows shows that rows spread over many pages are all read, where the
    // single-row cases would not notice a missing page.
    EXPECT_EQ(jet3_.execute("SELECT count(*) AS Total FROM [Order Details]")->field("Total"), Variant(int32_t{2155}));
    // Writing is refused with the same words as for an SQLite file, so callers need not know which
    // format they have open.
    expectError([&] { jet3_.execute("DELETE FROM Orders"); }, kEngineError, kEngineSource,
                "attempt to write a readonly database (DELETE FROM Orders)");
}

TEST_F(JetConnectionTest, AnswersCatalogueQuestionsAsOnAnSqliteCatalogue) {
    // Statements with Jet's True, and text compared without regard to case, as Jet compares it.
    EXPECT_EQ(walk(*jet3_.execute("SELECT * FROM Products WHERE Discontinued = True ORDER BY ProductName"),
                   "ProductName"),
              (Strings{"Alice Mutton", "Chef Anton's Gumbo Mix", "Guaraná Fantástica", "Mishi Kobe Niku",
                       "Perth Pasties", "Rössle Sauerkraut", "Singaporean Hokkien Fried Mee",
                       "Thüringer Rostbratwurst"}));
    EXPECT_EQ(jet3_.execute("SELECT * FROM Customers WHERE Country = 'GERMANY'")->RecordCount(), 11u);
    // The City is compared in lower case against the stored spelling. DISTINCT folds the matching
    // customers into the one country they share.
    EXPECT_EQ(jet3_.execute("SELECT DISTINCT Country FROM Customers WHERE City = 'london'")->RecordCount(), 1u);

    // Filters on the rows in memory: a Boolean, a number, Like without regard to case on
    // non-ASCII text.
    auto customers = jet3_.execute("SELECT * FROM Customers");
    // The filter compares 'germany' with the stored spelling and takes the pattern M* from the
    // start of the city name.
    customers->setFilter("Country = 'germany' AND City Like 'M*'");
    customers->setSort("City DESC");
    EXPECT_EQ(walk(*customers, "City"), (Strings{"Münster", "München", "Mannheim"}));
    // A new filter replaces the old one but leaves the sort in force, so the two cities still come
    // in descending order: Münster's customer first, then München's.
    customers->setFilter("City Like '*ÜN*'");
    EXPECT_EQ(walk(*customers, "CustomerID"), (Strings{"TOMSP", "FRANK"}));

    auto products = jet3_.execute("SELECT * FROM Products");
    // No sort is set yet, so the four rows appear in the order in which the query returned them.
    products->setFilter("Discontinued = True AND CategoryID = 6");
    EXPECT_EQ(walk(*products, "ProductName"), (Strings{"Mishi Kobe Niku", "Alice Mutton", "Thüringer Rostbratwurst",
                                                       "Perth Pasties"}));
    // A bookmark taken under one filter and sort finds its row under another.
    products->setSort("UnitPrice DESC");
    // Setting the sort put the cursor on the new first row, which is the dearest product, and the
    // bookmark remembers that row. It stands first only under this order, so finding it again by
    // name order cannot be a matter of position.
    Recordset::Bookmark mark = products->bookmark();
    EXPECT_EQ(products->field("ProductName"), Variant("Thüringer Rostbratwurst"));
    products->setFilter("CategoryID = 6");
    products->setSort("ProductName");
    products->setBookmark(mark);
    EXPECT_EQ(products->field("UnitPrice"), Variant(123.79));

    // A Single compares at single precision, not as the double nearest its decimal text.
    auto details = jet3_.execute("SELECT * FROM [Order Details] WHERE OrderID = 10250 AND ProductID = 51");
    Variant discount = details->field("Discount");
    EXPECT_EQ(discount.type(), Variant::Type::Single);
    EXPECT_EQ(discount.toSingle(), 0.15f);
    // 0.15 has no exact binary form. Rounded to single precision and widened again it is about
    // 0.150000006, which differs from the nearest double. Code that compares such a field must
    // therefore compare with a Single, as the next line does.
    EXPECT_NE(discount.toDouble(), 0.15);
    EXPECT_TRUE(discount.equals(Variant(0.15f)));
}

TEST_F(JetConnectionTest, ExportsTheCatalogueAsReadIntoAnSqliteFile) {
    const std::string exported = dir_ / "out/catalogue.sqlite";
    // The folder has to exist beforehand, because exportTo does not create missing folders.
    std::filesystem::create_directories(dir_ / "out");
    jet3_.exportTo(exported);

    Connection copy;
    copy.open(exported);
    EXPECT_EQ(copy.format(), CatalogueFormat::SQLite);
    EXPECT_EQ(walk(*copy.execute("SELECT name FROM sqlite_master ORDER BY rowid"), "name"),
              walk(*jet3_.execute("SELECT name FROM sqlite_master ORDER BY rowid"), "name"));
    // The values keep their types when the file is read again.
    const std::pair<const char*, const char*> cells[] = {
        {"SELECT * FROM [Order Details] WHERE OrderID = 10250 AND ProductID = 51", "Discount"},
        {"SELECT * FROM Products WHERE ProductID = 5", "Discontinued"},
        {"SELECT * FROM Products WHERE ProductID = 1", "UnitsInStock"},
        {"SELECT * FROM Orders WHERE OrderID = 10248", "OrderDate"},
        {"SELECT * FROM Orders WHERE OrderID = 10248", "ShipRegion"},
        {"SELECT * FROM Employees WHERE EmployeeID = 1", "Photo"},
        {"SELECT count(*) AS Total FROM Umsätze", "Total"},
    };
    for (const auto& [sql, column] : cells)
        EXPECT_EQ(copy.execute(sql)->field(column), jet3_.execute(sql)->field(column)) << sql << " " << column;
    // The comparison without regard to case has to be carried into the exported file itself, since
    // the copy is opened as ordinary SQLite and knows nothing of the Jet source.
    EXPECT_EQ(copy.execute("SELECT * FROM Customers WHERE City = 'LONDON'")->RecordCount(), 6u);
}

TEST_F(JetConnectionTest, ExportNeverReplacesAFile) {
    const std::string existing = dir_ / "existing.sqlite";
    // The contents are not a database, so any write by the export would show when the bytes are
    // read back.
    test::writeBytes(existing, "keep me");
    expectError([&] { jet4_.exportTo(existing); }, static_cast<int32_t>(RuntimeError::FileAlreadyExists),
                kRuntimeSource, "File already exists: " + existing);
    EXPECT_EQ(test::readBytes(existing), "keep me");
    // A missing folder gives a different error from an existing file, and the failed export must
    // not leave the folder behind.
    expectError([&] { jet4_.exportTo(dir_ / "missing/out.sqlite"); }, static_cast<int32_t>(RuntimeError::PathNotFound),
                kRuntimeSource, "Path not found: " + (dir_ / "missing/out.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

// -------------------------------------------------------------------------------------------
// Recordset: cursor

Recordset letters(std::initializer_list<const char*> names) {
    std::vector<std::vector<Variant>> rows;
    // Each name becomes a row of one cell. An empty list gives a set that has the column but no
    // rows.
    for (const char* name : names) rows.push_back({Variant(name)});
    return Recordset({"Name"}, std::move(rows));
}

TEST(RecordsetTest, EmptySetIsAtBothEndsAndHasNoCurrentRecord) {
    Recordset records = letters({});
    EXPECT_TRUE(records.isBOF());
    EXPECT_TRUE(records.isEOF());
    EXPECT_EQ(records.RecordCount(), 0u);
    // On an empty set even MoveFirst is an error, so callers have to test isEOF before they move.
    expectNoCurrentRecord([&] { records.MoveFirst(); });
    expectNoCurrentRecord([&] { records.MoveNext(); });
    expectNoCurrentRecord([&] { records.field("Name"); });
    expectNoCurrentRecord([&] { records.bookmark(); });
}

TEST(RecordsetTest, MovesThroughRowsToEof) {
    Recordset records = letters({"a", "b"});
    EXPECT_FALSE(records.isBOF());
    EXPECT_EQ(records.field("Name"), Variant("a"));
    records.MoveNext();
    EXPECT_EQ(records.field("Name"), Variant("b"));
    EXPECT_FALSE(records.isEOF());
    // Stepping off the last row is allowed and only sets EOF; BOF stays false because the set has
    // rows. The next MoveNext is the one that fails. MoveFirst brings the cursor back from the
    // end.
    records.MoveNext();
    EXPECT_TRUE(records.isEOF());
    EXPECT_FALSE(records.isBOF());
    expectNoCurrentRecord([&] { records.field("Name"); });
    expectNoCurrentRecord([&] { records.MoveNext(); });
    records.MoveFirst();
    EXPECT_FALSE(records.isEOF());
    EXPECT_EQ(records.field("Name"), Variant("a"));
}

TEST(RecordsetTest, FindsColumnsWithoutRegardToCase) {
    Recordset records({"AttributeName", "CanValidate"}, {{Variant("Drawing.Scale"), Variant(true)}});
    EXPECT_EQ(records.field("attributename"), Variant("Drawing.Scale"));
    EXPECT_EQ(records.field("CANVALIDATE"), Variant(true));
    EXPECT_TRUE(records.hasField("canValidate"));
    EXPECT_FALSE(records.hasField("Missing"));
    expectError([&] { records.field("Missing"); }, kItemNotFound, kRuntimeSource, kItemNotFoundText);
    // Moves past the only row, so that both the column and the row are now missing and the error
    // shows which is checked first.
    records.MoveNext();
    // The column is looked up before the row.
    expectError([&] { records.field("Missing"); }, kItemNotFound, kRuntimeSource, kItemNotFoundText);
}

TEST(RecordsetTest, RefusesRowsOfWrongLength) {
    ComError error = expectComError([] { Recordset({"A", "B"}, {{Variant("x")}}); });
    EXPECT_EQ(error.number(), 5);
    Recordset::Cells cells;
    for (const char* value : {"a", "b", "c"}) cells.push(Variant(value));
    // Cells pushed as one flat sequence are cut into rows by the number of columns. Three cells
    // over two columns leave one over, which is refused.
    EXPECT_EQ(expectComError([&] { Recordset({"A", "B"}, cells); }).number(), 5);
    // With no columns there is no row length to divide the cells by, so this must be refused
    // before any division.
    EXPECT_EQ(expectComError([&] { Recordset({}, cells); }).number(), 5);
}

// Values are kept in blocks of several thousand; a large table's rows straddle the blocks.
TEST(RecordsetTest, RowsOfALargeTableKeepTheirValuesAcrossBlocks) {
    // 3001 rows of three cells make 9003 values, enough to need more than one block. The odd
    // number of columns means that a block of even size does not end on a row boundary by itself.
    constexpr int kRows = 3001;
    Recordset::Cells cells;
    for (int i = 0; i < kRows; ++i) {
        cells.push(Variant(int32_t{i}));
        cells.push(Variant("Row" + std::to_string(i)));
        cells.push(Variant(i % 2 == 0));
    }
    Recordset records({"Id", "Name", "Even"}, std::move(cells));
    EXPECT_EQ(records.RecordCount(), static_cast<size_t>(kRows));
    // Row r starts at cell 3 * r, so row 2730 holds cells 8190 to 8192 and its neighbours lie just
    // before and after. The first and last rows are checked as well. Bookmarks here are plain row
    // numbers counted from zero.
    for (Recordset::Bookmark row : {0, 2729, 2730, 2731, 2732, kRows - 1}) {
        records.setBookmark(row);
        EXPECT_EQ(records.field("Id"), Variant(static_cast<int32_t>(row)));
        EXPECT_EQ(records.field("Name"), Variant("Row" + std::to_string(row)));
        EXPECT_EQ(records.field("Even"), Variant(row % 2 == 0));
    }
    // The pattern allows one more character, so it takes Row2730 to Row2739. Of these the odd ones
    // are 2731, 2733, 2735, 2737 and 2739: five rows, with 2731 first.
    records.setFilter("Even = False AND Name Like 'Row273?'");
    EXPECT_EQ(records.RecordCount(), 5u);
    EXPECT_EQ(records.field("Id"), Variant(int32_t{2731}));
    // The filter has to be emptied first, otherwise the sort would order only the five rows it
    // leaves and Row3000 would not be among them.
    records.setFilter("");
    records.setSort("Id DESC");
    EXPECT_EQ(records.field("Name"), Variant("Row3000"));
}

TEST(RecordsetTest, FieldByPositionIsTheFieldByName) {
    Recordset records({"AttributeName", "CanValidate"},
                      {{Variant("Drawing.Scale"), Variant(true)}, {Variant("Drawing.Layers"), Variant(false)}});
    // Positions count from zero. Looking one up once and then using fieldAt saves a search by name
    // on each row.
    const size_t column = records.columnIndex("canvalidate");
    EXPECT_EQ(column, 1u);
    records.MoveNext();
    EXPECT_EQ(records.fieldAt(column), Variant(false));
    EXPECT_EQ(records.fieldAt(records.columnIndex("ATTRIBUTENAME")), Variant("Drawing.Layers"));
    expectError([&] { records.columnIndex("Missing"); }, kItemNotFound, kRuntimeSource, kItemNotFoundText);
    // With two columns the valid positions are 0 and 1, so 2 is the first one out of range. It
    // gives the same error as an unknown name.
    expectError([&] { records.fieldAt(2); }, kItemNotFound, kRuntimeSource, kItemNotFoundText);
    // Now past the last row: position 0 is a valid column, so the missing row is what gets
    // reported.
    records.MoveNext();
    expectNoCurrentRecord([&] { records.fieldAt(0); });
}

TEST(RecordsetTest, RefusesEveryUseOnceClosed) {
    Recordset records = letters({"a"});
    records.close();
    // Reading, moving, filtering, sorting and bookmarks are covered, with arguments that would be
    // accepted on an open set, so that being closed is the sole reason for the error. Even isEOF
    // raises it instead of answering.
    const std::function<void()> uses[] = {
        [&] { records.RecordCount(); },    [&] { records.isEOF(); },         [&] { records.MoveFirst(); },
        [&] { records.field("Name"); },    [&] { records.setFilter(""); },   [&] { records.setSort("Name"); },
        [&] { records.setBookmark(0); },   [&] { records.bookmark(); },
    };
    for (const auto& use : uses)
        expectError(use, kObjectClosed, kRuntimeSource, "Operation is not allowed when the object is closed.");
}

// -------------------------------------------------------------------------------------------
// Recordset: filters

// A small supplementary-file table: Id, FLSName, DataFile, OptionSwitch, Position, Factor, Code.
Recordset supplementaryFiles() {
    // The parameters that may be Null or vary in type are Variants; Id and DataFile are plain
    // values because each row has them.
    auto row = [](int32_t id, Variant name, bool dataFile, Variant optionSwitch, Variant position, Variant factor,
                  Variant code) {
        return std::vector<Variant>{Variant(id), name, Variant(dataFile), optionSwitch, position, factor, code};
    };
    // The rows differ so that a criterion picks out a recognisable group. Code is a text column
    // that holds numbers, a word and a Null, and Factor mixes fractions, a negative number and a
    // Null.
    return Recordset({"Id", "FLSName", "DataFile", "OptionSwitch", "Position", "Factor", "Code"},
                     {
                         row(1, "Weld.dat", true, int32_t{12}, "4", 1.5, "10"),
                         row(2, "O'Brien.txt", false, int32_t{12}, "14", Variant::null(), "abc"),
                         row(3, "report.LST", true, int32_t{3}, "2", 0.25, Variant::null()),
                         row(4, Variant::null(), false, int32_t{12}, Variant::null(), -210.0, "-210"),
                     });
}

TEST(RecordsetTest, FiltersRowsByCriteria) {
    struct Case {
        const char* criteria;
        Strings ids;
    };
    // A number compared with a text column matches by value, so 10.0 finds "10", while 0 does not
    // find "abc", which is no number. Terms joined by AND must all hold: OptionSwitch = 12 leaves
    // rows 1, 2 and 4, and Position Like '*4*' then keeps "4" and "14" but not the Null of row 4.
    // The pattern '?' takes the one-character positions "4" and "2" and leaves out "14".
    const Case cases[] = {
        {"DataFile=True", {"1", "3"}},
        {"DataFile = False", {"2", "4"}},
        {"datafile = TRUE", {"1", "3"}},
        {"DataFile = 1", {"1", "3"}},  // any non-zero is True
        {"DataFile = -1", {"1", "3"}},
        {"DataFile = 0", {"2", "4"}},
        {"FLSName = 'O''Brien.txt'", {"2"}},
        {"FLSName = 'WELD.DAT'", {"1"}},
        {"[FLSName] = 'weld.dat'", {"1"}},
        {"FLSName = 'weld'", {}},
        {"OptionSwitch = 12", {"1", "2", "4"}},
        {"OptionSwitch = '12'", {"1", "2", "4"}},
        {"OptionSwitch = 12 AND Position Like '*4*'", {"1", "2"}},
        {"OptionSwitch = 12 and Position LIKE '1*'", {"2"}},
        {"Factor = -210", {"4"}},
        {"Factor = 1.5", {"1"}},
        {"Factor = +0.25 AND DataFile = True", {"3"}},
        {"Code = 10", {"1"}},  // a text column holding a number
        {"Code = 10.0", {"1"}},
        {"Code = -210", {"4"}},
        {"Code = 'ABC'", {"2"}},
        {"Code = 0", {}},
        {"FLSName Like '*'", {"1", "2", "3"}},  // Null never matches
        {"Position Like '?'", {"1", "3"}},
        {"  OptionSwitch=12   AND   DataFile=False  ", {"2", "4"}},
        {"", {"1", "2", "3", "4"}},
        {"   ", {"1", "2", "3", "4"}},
    };
    // One set serves all cases, so each filter must start again from the whole table and not from
    // the rows the previous one left.
    Recordset records = supplementaryFiles();
    for (const auto& c : cases) {
        records.setFilter(c.criteria);
        EXPECT_EQ(walk(records, "Id"), c.ids) << c.criteria;
        EXPECT_EQ(records.RecordCount(), c.ids.size()) << c.criteria;
        // The criteria are returned exactly as given, with their spaces and letter case.
        EXPECT_EQ(records.filter(), c.criteria);
    }
}

// A filter set again shows the rows it showed before without evaluating its terms; what it shows,
// the bookmarks it lets through and its order must be those of a first setting, also after other
// filters, a new sort order and a refused criteria.
TEST(RecordsetTest, AFilterSetAgainShowsTheSameRows) {
    Recordset records = supplementaryFiles();
    // The first filter is also the last, so it is repeated at once when the next round begins, and
    // again after others have come between.
    const std::pair<const char*, Strings> filters[] = {
        {"DataFile = True", {"1", "3"}}, {"OptionSwitch = 12", {"1", "2", "4"}}, {"", {"1", "2", "3", "4"}},
        {"FLSName = 'none'", {}},       {"DataFile = True", {"1", "3"}},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& [criteria, ids] : filters) {
            records.setFilter(criteria);
            EXPECT_EQ(records.filter(), criteria);
            EXPECT_EQ(records.RecordCount(), ids.size()) << criteria;
            EXPECT_EQ(walk(records, "Id"), ids) << criteria << ", round " << round;
        }
    }
    records.setFilter("DataFile = True");
    // Bookmark 2 is the third row, Id 3, which this filter shows. Bookmark 1 is Id 2, which it
    // hides. Under the next filter the two change places, so rows remembered for one filter must
    // not answer for another.
    records.setBookmark(2);
    EXPECT_EQ(records.field("Id").toString(), "3");
    expectNoCurrentRecord([&] { records.setBookmark(1); });
    records.setFilter("OptionSwitch = 12");
    records.setBookmark(1);
    EXPECT_EQ(records.field("Id").toString(), "2");
    expectNoCurrentRecord([&] { records.setBookmark(2); });

    // Both filters have been used before under the old order. Their rows must now come in
    // descending order, so nothing remembered from earlier may fix the sequence.
    records.setSort("Id DESC");
    records.setFilter("DataFile = True");
    EXPECT_EQ(walk(records, "Id"), (Strings{"3", "1"}));
    records.setFilter("OptionSwitch = 12");
    EXPECT_EQ(walk(records, "Id"), (Strings{"4", "2", "1"}));
    // A refused filter changes nothing: the earlier criteria, rows and order all stay.
    EXPECT_EQ(expectComError([&] { records.setFilter("Missing = 1"); }).number(), kItemNotFound);
    EXPECT_EQ(records.filter(), "OptionSwitch = 12");
    EXPECT_EQ(walk(records, "Id"), (Strings{"4", "2", "1"}));
}

TEST(RecordsetTest, MatchesLikePatternsAnywhere) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"MaterialList.FixedLayout.Title", "*FixedLayout*", true},
        {"MaterialList.FixedLayout.Title", "material*", true},
        {"MaterialList.FixedLayout.Title", "*title", true},
        {"MaterialList.FixedLayout.Title", "M*List.*.T?tle", true},
        {"MaterialList.FixedLayout.Title", "*Fixed", false},
        {"abc", "abc", true},
        {"abc", "ab", false},
        {"abc", "a?c", true},
        {"abc", "a??c", false},
        {"ababc", "*abc", true},  // needs a step back after a false start
        {"aaab", "*a*b", true},
        {"", "*", true},
        {"", "?", false},
        {"Größe", "GR?SSE", false},
        {"Größe", "GR??E", true},
        {"Éa", "?A", true},  // ? is one character, not one byte
        {"éa", "É*", true},
        {"it's", "*'*", true},
    };
    for (const auto& c : cases) {
        Recordset records({"Text"}, {{Variant(c.text)}});
        // Single quotes end a text in the criteria, so those in the pattern are doubled: *'* is
        // written as '*''*'.
        std::string pattern = text::replaceAll(c.pattern, "'", "''");
        records.setFilter("Text Like '" + pattern + "'");
        EXPECT_EQ(records.RecordCount(), c.matches ? 1u : 0u) << c.text << " Like " << c.pattern;
    }
}

TEST(RecordsetTest, RefusesMalformedOrUnknownCriteriaAndKeepsFilter) {
    struct Case {
        const char* criteria;
        int32_t number;
    };
    // Two kinds of refusal are told apart. Criteria that read correctly but name an unknown column
    // give kItemNotFound, also for a bracketed name with a space. Those that cannot be read give
    // kBadArguments: an open quote or bracket, a missing name, operator or value, a joining word
    // or comparison that is not supported, a malformed number, or Null as a value.
    const Case cases[] = {
        {"Missing = 1", kItemNotFound},
        {"[Data File] = True", kItemNotFound},
        {"FLSName = 'open", kBadArguments},
        {"FLSName 'x'", kBadArguments},
        {"FLSName = x", kBadArguments},
        {"FLSName = ", kBadArguments},
        {"= 5", kBadArguments},
        {"DataFile = True OR DataFile = False", kBadArguments},
        {"DataFile = True AND", kBadArguments},
        {"DataFile = True ANDOptionSwitch = 3", kBadArguments},
        {"FLSName Like 5", kBadArguments},
        {"Factor = 1.2.3", kBadArguments},
        {"OptionSwitch = 12abc", kBadArguments},
        {"OptionSwitch > 3", kBadArguments},
        {"OptionSwitch = -", kBadArguments},
        {"[FLSName = 'x'", kBadArguments},
        {"Position = Null", kBadArguments},
    };
    Recordset records = supplementaryFiles();
    // A working filter is in place beforehand so that the loop can show that it survives each
    // refusal, with its two rows still visible.
    records.setFilter("DataFile = True");
    for (const auto& c : cases) {
        ComError error = expectComError([&] { records.setFilter(c.criteria); });
        EXPECT_EQ(error.number(), c.number) << c.criteria;
        EXPECT_EQ(error.source(), kRuntimeSource);
        EXPECT_EQ(error.description(), c.number == kItemNotFound ? kItemNotFoundText : kBadArgumentsText);
        EXPECT_EQ(records.filter(), "DataFile = True");
        EXPECT_EQ(records.RecordCount(), 2u);
    }
}

TEST(RecordsetTest, FilterMovesToFirstVisibleRow) {
    Recordset records = supplementaryFiles();
    // The cursor goes to the third row, Id 3, which the coming filter hides. It must therefore
    // land on the first visible row and cannot stay where it was.
    records.MoveNext();
    records.MoveNext();
    records.setFilter("OptionSwitch = 12");
    EXPECT_EQ(records.field("Id"), Variant(int32_t{1}));
    records.setFilter("Code = 'none'");
    EXPECT_TRUE(records.isBOF());
    EXPECT_TRUE(records.isEOF());
    expectNoCurrentRecord([&] { records.MoveFirst(); });
    // Clearing the filter also returns the cursor to the first row, from a state in which there
    // was no current row at all.
    records.clearFilter();
    EXPECT_EQ(records.RecordCount(), 4u);
    EXPECT_EQ(records.field("Id"), Variant(int32_t{1}));
}

// -------------------------------------------------------------------------------------------
// Recordset: bookmarks

TEST(RecordsetTest, BookmarkFindsRowUnderFilterAndSort) {
    Recordset records = supplementaryFiles();
    std::vector<Recordset::Bookmark> marks;
    // The bookmarks are collected in stored order, before any filter or sort, so marks[n] belongs
    // to the row with Id n + 1.
    for (records.MoveFirst(); !records.isEOF(); records.MoveNext()) marks.push_back(records.bookmark());
    ASSERT_EQ(marks.size(), 4u);

    records.setSort("Id DESC");
    records.setFilter("OptionSwitch = 12");
    // The view now runs 4, 2, 1. The bookmark leads to its second row, and the next step goes to
    // Id 1, where stored order would have led to Id 3.
    records.setBookmark(marks[1]);
    EXPECT_EQ(records.field("Id"), Variant(int32_t{2}));
    EXPECT_EQ(records.bookmark(), marks[1]);
    // The cursor walks on from the bookmarked row in the view's order.
    records.MoveNext();
    EXPECT_EQ(records.field("Id"), Variant(int32_t{1}));

    // A row hidden by the filter, or no row at all, is no current record; the cursor stays.
    expectNoCurrentRecord([&] { records.setBookmark(marks[2]); });
    expectNoCurrentRecord([&] { records.setBookmark(4); });
    EXPECT_EQ(records.field("Id"), Variant(int32_t{1}));

    records.clearFilter();
    records.setBookmark(marks[2]);
    EXPECT_EQ(records.field("Id"), Variant(int32_t{3}));
}

// -------------------------------------------------------------------------------------------
// Recordset: sorting

Recordset validationRows() {
    auto row = [](const char* name, Variant optionSwitch, Variant position) {
        return std::vector<Variant>{Variant(name), optionSwitch, position};
    };
    // Rows c and f agree in both sort columns and serve to show that equal rows keep their order.
    // There is one Null in each sort column, and the letters "a" and "B" differ in case so that a
    // comparison by character code would order them the other way round.
    return Recordset({"AttributeName", "OptionSwitch", "Position"},
                     {
                         row("c", int32_t{12}, "4"),
                         row("a", int32_t{3}, "B"),
                         row("d", Variant::null(), "a"),
                         row("b", int32_t{12}, "1"),
                         row("e", int32_t{3}, Variant::null()),
                         row("f", int32_t{12}, "4"),
                     });
}

TEST(RecordsetTest, SortsStablyByColumns) {
    struct Case {
        const char* spec;
        Strings names;
    };
    // In the first case the Null switch of d comes first, then the 3s with the Null position of e
    // ahead of "B", then the 12s by position with c before f. Descending reverses the keys but not
    // the ties: c still stands before f. An empty spec restores the stored order.
    const Case cases[] = {
        {"OptionSwitch,Position", {"d", "e", "a", "b", "c", "f"}},
        {"OptionSwitch DESC, Position", {"b", "c", "f", "e", "a", "d"}},
        {"[optionswitch] asc , position DESC", {"d", "a", "e", "c", "f", "b"}},
        {"Position", {"e", "b", "c", "f", "d", "a"}},  // Null first, then texts without regard to case
        {"OptionSwitch", {"d", "a", "e", "c", "b", "f"}},
        {"", {"c", "a", "d", "b", "e", "f"}},
    };
    // The set is shared, so a sort must order the stored rows and not the current view. Sorting by
    // OptionSwitch comes after sorting by Position, and yet its ties read a, e and c, b, f, as
    // stored.
    Recordset records = validationRows();
    for (const auto& c : cases) {
        records.setSort(c.spec);
        EXPECT_EQ(records.sort(), c.spec);
        EXPECT_EQ(walk(records, "AttributeName"), c.names) << c.spec;
    }
}

TEST(RecordsetTest, SortKeepsFilterAndRefusesBadSpecs) {
    Recordset records = validationRows();
    records.setFilter("OptionSwitch = 12");
    records.setSort("Position DESC");
    EXPECT_EQ(walk(records, "AttributeName"), (Strings{"c", "f", "b"}));
    // Without a wildcard Like asks for the whole text, so "4" remains and "1" goes. The descending
    // sort stays in force under the new filter.
    records.setFilter("Position Like '4'");
    EXPECT_EQ(walk(records, "AttributeName"), (Strings{"c", "f"}));

    expectError([&] { records.setSort("Missing"); }, kItemNotFound, kRuntimeSource, kItemNotFoundText);
    // An unknown direction word, a comma with no column after or before it, and two directions for
    // one column are refused as malformed, unlike the unknown column above. The last good sort is
    // kept.
    for (const char* spec : {"Position DOWN", "Position,", ",Position", "Position ASC DESC"})
        expectError([&] { records.setSort(spec); }, kBadArguments, kRuntimeSource, kBadArgumentsText);
    EXPECT_EQ(records.sort(), "Position DESC");
}

TEST(RecordsetTest, SortsNumbersBeforeTextsInMixedColumn) {
    Recordset records({"Value"}, {{Variant("b")}, {Variant(int32_t{10})}, {Variant::null()}, {Variant(2.5)},
                                  {Variant("A")}});
    records.setSort("Value");
    // Null comes before numbers and numbers before texts. The numbers are compared by value across
    // their types, so the Double 2.5 stands before the Long 10, which a comparison as texts would
    // reverse.
    EXPECT_EQ(walk(records, "Value"), (Strings{"<Null>", "2.5", "10", "A", "b"}));
    records.setSort("Value DESC");
    // Descending turns the whole order round, including the ranking of the kinds, so Null is now
    // last.
    EXPECT_EQ(walk(records, "Value"), (Strings{"b", "A", "10", "2.5", "<Null>"}));
}

}  // namespace
}  // namespace kestrium::db
