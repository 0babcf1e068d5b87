// The catalogue database, in place of ADO over Jet. A Connection opens the catalogue file (an
// SQLite database) read-only; Execute returns a client-side Recordset whose rows are held in
// memory, with the cursor, bookmark, filter and sort operations that the system uses. Filters are
// evaluated in memory, never as SQL.
#pragma once

#include "platform/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kestrium::db {

class Recordset {
public:
    using Bookmark = size_t;  // the row's position in the unfiltered, unsorted result

    Recordset(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows);

    // Rows visible under the current filter.
    size_t RecordCount() const;
    bool isBOF() const;
    bool isEOF() const;  // "EOF" is a macro of the C library
    // MoveFirst on an empty set, MoveNext past the end, and field access off a row raise 3021.
    void MoveFirst();
    void MoveNext();

    Bookmark bookmark() const;
    // Positions the cursor on the row; raises 3021 for a bookmark that names no row.
    void setBookmark(Bookmark bookmark);

    // Criteria of the form `col = value`, `col = True`, `col Like '*text*'`, joined by AND. Text
    // compares without regard to case; quotes inside a quoted value are doubled. "" clears the
    // filter. The cursor moves to the first visible row. A malformed criteria raises 3001.
    void setFilter(std::string_view criteria);
    void clearFilter() { setFilter(""); }
    const std::string& filter() const { return filter_; }

    // "col [ASC|DESC], ..."; "" restores the original order. The cursor moves to the first row.
    void setSort(std::string_view spec);

    // The current row's field; an unknown column raises 3265.
    Variant field(std::string_view name) const;
    bool hasField(std::string_view name) const;
    const std::vector<std::string>& fieldNames() const { return columns_; }

    void close();

private:
    size_t columnIndex(std::string_view name) const;  // raises 3265
    void applyView();

    std::vector<std::string> columns_;
    std::vector<std::vector<Variant>> rows_;
    std::vector<size_t> view_;  // visible rows (indexes into rows_), in sort order
    size_t cursor_ = 0;         // index into view_; view_.size() is EOF
    bool beforeFirst_ = false;
    std::string filter_;
    std::string sort_;
    // Parsed filter terms.
    struct Term {
        size_t column;
        bool like;
        Variant value;
    };
    std::vector<Term> terms_;
    std::vector<std::pair<size_t, bool>> sortKeys_;  // column, descending
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the catalogue file read-only; raises with the engine's text when it cannot.
    void open(const std::string& path);
    bool isOpen() const { return db_ != nullptr; }
    void close();

    // Runs a SELECT and returns its rows. Values come back by the column's declared type:
    // BOOLEAN/YESNO/BIT as Boolean, SMALLINT as Integer, INTEGER/LONG as Long, SINGLE/REAL as
    // Single, DOUBLE/FLOAT as Double, anything else as text; NULL as Null. Raises with the
    // engine's text on failure.
    std::shared_ptr<Recordset> execute(std::string_view sql);

    // The table's column names, to check a column name taken from data before a statement uses it.
    std::vector<std::string> columns(std::string_view table);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace kestrium::db
