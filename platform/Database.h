// The catalogue database, in place of ADO over Jet. A Connection opens the catalogue file
// read-only: an SQLite database as it stands, or a site's Jet 3 or Jet 4 database copied whole
// into an in-memory SQLite database (see JetFile), told apart by the file's first bytes. Execute
// returns a client-side Recordset whose rows are held in memory, with the cursor, bookmark, filter
// and sort operations that the system uses. Filters are evaluated in memory, never as SQL.
//
// Errors. The recordset raises the numbers and texts that the system's callers know from ADO,
// with the source kRuntimeSource:
//   3001 kBadArguments    "Arguments are of the wrong type, are out of acceptable range, or are in
//                          conflict with one another." (a malformed filter or sort)
//   3021 kNoCurrentRecord "Either BOF or EOF is True, or the current record has been deleted.
//                          Requested operation requires a current record."
//   3265 kItemNotFound    "Item cannot be found in the collection corresponding to the requested
//                          name or ordinal." (an unknown column)
//   3704 kObjectClosed    "Operation is not allowed when the object is closed."
// The connection raises kEngineError (0x80004005 as a signed number) with the source kEngineSource
// and a description that names what failed: the engine's message followed by the statement or path
// in parentheses, or a sentence of our own for a file that cannot be read or is no catalogue.
#pragma once

#include "kestrium/platform/Text.h"
#include "kestrium/platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrium::db {

inline constexpr int32_t kBadArguments = 3001;
inline constexpr int32_t kNoCurrentRecord = 3021;
inline constexpr int32_t kItemNotFound = 3265;
inline constexpr int32_t kObjectClosed = 3704;
inline constexpr int32_t kEngineError = static_cast<int32_t>(0x80004005u);
inline constexpr const char* kEngineSource = "Database";

class Recordset {
public:
    using Bookmark = size_t;  // the row's position in the unfiltered, unsorted result

    // The values of the rows one after another, kept in blocks: a large result grows without
    // moving what it holds already, and without a block per row. Copying and page-faulting a
    // table's worth of values at every doubling cost more than reading them.
    class Cells {
    public:
        void push(Variant&& value) {
            if (size_ % kBlockSize == 0) addBlock();
            blocks_.back().push_back(std::move(value));
            ++size_;
        }
        size_t size() const { return size_; }
        const Variant& operator[](size_t position) const {
            return blocks_[position / kBlockSize][position % kBlockSize];
        }
        void clear();

    private:
        static constexpr size_t kBlockSize = 8192;
        void addBlock();
        std::vector<std::vector<Variant>> blocks_;
        size_t size_ = 0;
    };

    // Every row holds one value per column; a row of another length is an invalid argument (5).
    Recordset(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows);
    // The same with the rows' values one row after another, as a query reads them. A count that
    // is not a whole number of rows is an invalid argument (5).
    Recordset(std::vector<std::string> columns, Cells cells);

    // Rows visible under the current filter.
    size_t RecordCount() const;
    // BOF and EOF as ADO has them; the names differ because EOF is a macro of the C library.
    // An empty view is at both; otherwise the cursor is on a row until MoveNext passes the last.
    bool isBOF() const;
    bool isEOF() const;
    // MoveFirst on an empty set, MoveNext at EOF, and field access off a row raise 3021.
    void MoveFirst();
    void MoveNext();

    // The current row's bookmark (3021 off a row).
    Bookmark bookmark() const;
    // Positions the cursor on the row. The filter stays as it is: a bookmark that names no row,
    // or a row that the filter hides, raises 3021. Constant time, so a lookup by index is cheap.
    void setBookmark(Bookmark bookmark);

    // Criteria of the form `col = value` or `col Like 'pattern'`, joined by AND. A value is a
    // quoted text ('' for a quote inside), a number or True/False; a column may be [bracketed].
    // Text compares without regard to case; a number compares by value with a number column and
    // with a text that is a number; True/False and a Boolean column compare as truth values, any
    // non-zero number being True; Null never matches. Like takes * (any run) and ? (one
    // character) anywhere in the pattern. "" clears the filter. The cursor moves to the first
    // visible row. A malformed criteria raises 3001 and an unknown column 3265; either leaves
    // the previous filter in place.
    void setFilter(std::string_view criteria);
    void clearFilter() { setFilter(""); }
    const std::string& filter() const { return filter_; }

    // "col [ASC|DESC], ...": a stable sort, text without regard to case, Null first, numbers
    // before texts. "" restores the original order. The cursor moves to the first visible row.
    void setSort(std::string_view spec);
    const std::string& sort() const { return sort_; }

    // The current row's field; an unknown column raises 3265, no current row 3021.
    Variant field(std::string_view name) const;
    // The same by the column's position, without a copy: for a walk over every row, which finds
    // its columns once (columnIndex raises 3265 for an unknown one).
    size_t columnIndex(std::string_view name) const;
    const Variant& fieldAt(size_t column) const;
    bool hasField(std::string_view name) const;
    const std::vector<std::string>& fieldNames() const { return columns_; }

    // Drops the rows; every later use raises 3704.
    void close();

private:
    struct Term {
        size_t column;
        bool like;
        Variant value;       // String, Double or Boolean
        std::string folded;  // upper-cased text of a String value (the pattern for Like)
    };
    struct SortKey {
        size_t column;
        bool descending;
    };

    void requireOpen() const;                         // raises 3704
    void requireRow() const;                          // raises 3704 or 3021
    const Variant& cell(size_t row, size_t column) const { return cells_[row * columns_.size() + column]; }
    bool isVisible(size_t row) const;
    void setUp();
    void applyView();
    // Shows these rows (in the sort order in force) as the view, touching only the rows of the
    // old view and the new one.
    void showView(const std::vector<size_t>& rows);

    std::vector<std::string> columns_;
    std::unordered_map<std::string, size_t, text::IHash, text::IEqual> columnIndexes_;  // without regard to case
    Cells cells_;
    size_t rowCount_ = 0;
    std::vector<size_t> order_;          // every row (indexes of rows), in sort order
    std::vector<size_t> view_;           // visible rows, in sort order
    std::vector<size_t> viewPositions_;  // per row: its index in view_, or kHidden
    size_t cursor_ = 0;                  // index into view_; view_.size() is EOF
    bool open_ = true;
    std::string filter_;
    std::string sort_;
    std::vector<Term> terms_;
    // The terms and the visible rows of each filter set so far, by its criteria text: the rows
    // never change, so a filter set again (a look-up that a style's reading repeats) shows its
    // rows without evaluating a term. A new sort order forgets them.
    struct FilterResult {
        std::vector<Term> terms;
        std::vector<size_t> view;
    };
    std::unordered_map<std::string, FilterResult> filterResults_;
};

// The current row of a statement being walked (see Connection::scan), read in place.
class RowView {
public:
    bool isNull(int column) const;
    // The column's value as text ("" for Null), valid until the next row.
    std::string_view text(int column) const;
    // The same, or nullopt for Null: one look at the cell for both answers.
    std::optional<std::string_view> textOrNull(int column) const;
    int64_t integer(int column) const;
    // Whether the column is declared as text: execute then gives its values as this very text.
    bool declaredText(int column) const;

private:
    friend class Connection;
    explicit RowView(sqlite3_stmt* statement) : statement_(statement) {}
    sqlite3_stmt* statement_;
};

// The file format a catalogue was read from.
enum class CatalogueFormat { SQLite, Jet3, Jet4 };
// "SQLite", "Jet 3" or "Jet 4".
const char* formatName(CatalogueFormat format);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the catalogue file read-only (closing any file open before). An SQLite file is opened
    // as it stands. A Jet 3 or Jet 4 file is copied into memory: every user table with every
    // column and row, each column declared with the type that keeps its values' meaning (Yes/No
    // BOOLEAN, Byte and Integer SMALLINT, Long Integer INTEGER, Single SINGLE, Double, Currency and
    // Decimal DOUBLE, Date/Time DATETIME as "YYYY-MM-DD HH:MM:SS", Text and Memo TEXT compared
    // without regard to case as Jet compares them, OLE and binary BLOB); Null stays Null. A
    // missing or unreadable file, a damaged or cut-short Jet file, a later engine's file, or any
    // other file is refused.
    void open(const std::string& path);
    bool isOpen() const { return db_ != nullptr; }
    void close();
    // The format of the file open.
    CatalogueFormat format() const { return format_; }

    // Writes the catalogue as read into a new SQLite file (refused with 58 when `path` exists),
    // through a temporary file in the same folder, so a failure leaves nothing half-written.
    void exportTo(const std::string& path);

    // Runs one SELECT and returns its rows, the cursor on the first (or at EOF). The words True
    // and False outside quotes become 1 and 0, as the catalogue stores Booleans. Values come back
    // by the column's declared type: BOOLEAN/YESNO/BIT/BOOL as Boolean (any non-zero is True),
    // SMALLINT/SHORT as Integer, INTEGER/INT/LONG as Long, SINGLE/REAL as Single,
    // DOUBLE/FLOAT/NUMERIC as Double, anything else as text; NULL as Null. A number that does not
    // fit its type comes back in a wider one rather than being cut. A column without a declared
    // type (an expression) follows the value's storage class.
    std::shared_ptr<Recordset> execute(std::string_view sql);
    // Runs one SELECT like execute, handing each row to `visit` as it is read and keeping none:
    // for a walk over a large table that needs a column or two of each row. A visit that returns
    // False ends the walk.
    void scan(std::string_view sql, const std::function<bool(const RowView&)>& visit);
    // A number that changes whenever another connection has changed the file since it was last
    // taken: rows read at two times are the same rows while it stays the same.
    int64_t dataVersion();
    // Compiles a statement without running it: raises what execute would for a table or column
    // that the catalogue lacks, without reading a row.
    void compile(std::string_view sql);

    // One read transaction over the statements run while it lives, ended when it goes: they read
    // the file as one snapshot and keep its pages between them, where each statement on its own
    // would check the file and its journal again. Another connection's change made meanwhile shows
    // in the statements after it.
    class ReadTransaction {
    public:
        explicit ReadTransaction(Connection& connection);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;

    private:
        sqlite3* db_;
    };

    // The column names of a table or view (the name compared without regard to case), to check a
    // column name taken from data before a statement uses it. An unknown table gives no names.
    std::vector<std::string> columns(std::string_view table);
    // Whether the name (compared without regard to case) is a table rather than a view.
    bool isTable(std::string_view name);

private:
    void openJet(const std::string& path);
    void requireOpen() const;

    sqlite3* db_ = nullptr;
    CatalogueFormat format_ = CatalogueFormat::SQLite;
};

// A text as a quoted filter value ('' for a quote inside), so that no text can change a filter.
std::string quotedText(std::string_view value);

}  // namespace kestrium::db
