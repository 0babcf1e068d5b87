#include "platform/Database.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/JetFile.h"
#include "platform/Locale.h"
#include "kestrium/platform/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <optional>
#include <unistd.h>
#include <variant>

namespace kestrium::db {
namespace {

constexpr size_t kHidden = std::numeric_limits<size_t>::max();
// The most filter results a recordset keeps.
constexpr size_t kMostFilterResults = 4096;

constexpr const char* kBadArgumentsText =
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
constexpr const char* kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";
constexpr const char* kItemNotFoundText =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
constexpr const char* kObjectClosedText = "Operation is not allowed when the object is closed.";

[[noreturn]] void raiseBadArguments() { raiseComError(kBadArguments, kRuntimeSource, kBadArgumentsText); }
[[noreturn]] void raiseNoCurrentRecord() { raiseComError(kNoCurrentRecord, kRuntimeSource, kNoCurrentRecordText); }
[[noreturn]] void raiseItemNotFound() { raiseComError(kItemNotFound, kRuntimeSource, kItemNotFoundText); }

[[noreturn]] void raiseEngine(const std::string& message, std::string_view what) {
    raiseComError(kEngineError, kEngineSource, message + " (" + std::string(what) + ")");
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits, the underscore and every byte of a non-ASCII character make up a name.
bool isNameChar(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || isDigit(c) || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// ---------------------------------------------------------------------------------------------
// Comparing values in filters and sorts

// A text read as a number the same way on every machine: the filter's own numbers never follow
// the user's decimal separator, so neither do the texts they are compared with.
std::optional<double> numberInText(std::string_view digits) {
    static const Locale kPlain;
    try {
        if (kPlain.isNumber(digits)) return kPlain.parseNumber(digits);
    } catch (const ComError&) {
        // Too large for a Double: no number that a filter can name.
    }
    return std::nullopt;
}

std::optional<double> numberOf(const Variant& value) {
    if (value.isNumeric()) return value.toDouble();
    if (value.isString()) return numberInText(value.toString());
    return std::nullopt;
}

// The truth of a value: a Boolean, a number (non-zero is True), or a text that says True/False or
// holds a number.
std::optional<bool> truthOf(const Variant& value) {
    if (value.isString()) {
        std::string textValue = text::trim(value.toString());
        if (text::iequals(textValue, "True")) return true;
        if (text::iequals(textValue, "False")) return false;
    }
    auto number = numberOf(value);
    if (!number) return std::nullopt;
    return *number != 0;
}

bool equalsValue(const Variant& cell, const Variant& value, const std::string& folded) {
    if (cell.isNull() || cell.isEmpty()) return false;
    if (cell.type() == Variant::Type::Boolean || value.type() == Variant::Type::Boolean) {
        auto left = truthOf(cell);
        auto right = truthOf(value);
        return left && right && *left == *right;
    }
    if (cell.isString() && value.isString()) return text::iequals(cell.toString(), folded);
    auto left = numberOf(cell);
    auto right = numberOf(value);
    return left && right && *left == *right;
}

// `*` matches any run of characters and `?` one character; both texts are already upper-cased.
// Backtracks only to the last `*`, so the cost stays linear in practice.
bool wildcardMatch(std::string_view textValue, std::string_view pattern) {
    size_t t = 0;
    size_t p = 0;
    size_t starPattern = std::string_view::npos;
    size_t starText = 0;
    auto characterAt = [&](size_t at) {
        return std::min(sequenceLength(static_cast<unsigned char>(textValue[at])), textValue.size() - at);
    };
    while (t < textValue.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starText = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            t += characterAt(t);
            ++p;
            continue;
        }
        if (p < pattern.size() && pattern[p] == textValue[t]) {
            ++p;
            ++t;
            continue;
        }
        if (starPattern == std::string_view::npos) return false;
        p = starPattern;
        starText += characterAt(starText);
        t = starText;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool likeValue(const Variant& cell, const std::string& pattern) {
    if (cell.isNull() || cell.isEmpty()) return false;
    return wildcardMatch(text::upper(cell.toString()), pattern);
}

// A sort key of one field: Null first, then numbers, then texts without regard to case.
struct SortValue {
    int rank = 0;
    double number = 0;
    std::string folded;

    static SortValue of(const Variant& value) {
        if (value.isNull() || value.isEmpty()) return {};
        if (value.isNumeric()) return {1, value.toDouble(), {}};
        return {2, 0, text::upper(value.toString())};
    }

    int compare(const SortValue& other) const {
        if (rank != other.rank) return rank < other.rank ? -1 : 1;
        if (rank == 1 && number != other.number) return number < other.number ? -1 : 1;
        if (rank != 2) return 0;
        int order = folded.compare(other.folded);
        return (order > 0) - (order < 0);
    }
};

// ---------------------------------------------------------------------------------------------
// Reading filter criteria and sort specifications

struct ParsedTerm {
    std::string column;
    bool like = false;
    Variant value;
};

struct ParsedSortKey {
    std::string column;
    bool descending = false;
};

// A small scanner over the Jet subset that filters and sorts use. Every fault of form raises 3001.
class CriteriaReader {
public:
    explicit CriteriaReader(std::string_view source) : source_(source) {}

    std::vector<ParsedTerm> terms() {
        std::vector<ParsedTerm> result;
        do {
            result.push_back(term());
        } while (keyword("AND"));
        expectEnd();
        return result;
    }

    std::vector<ParsedSortKey> sortKeys() {
        std::vector<ParsedSortKey> result;
        do {
            ParsedSortKey key{columnName(), false};
            if (keyword("DESC"))
                key.descending = true;
            else
                keyword("ASC");
            result.push_back(std::move(key));
        } while (symbol(','));
        expectEnd();
        return result;
    }

private:
    ParsedTerm term() {
        ParsedTerm result;
        result.column = columnName();
        if (keyword("LIKE")) {
            result.like = true;
            skipBlanks();
            if (!atQuote()) raiseBadArguments();
            result.value = quotedText();
            return result;
        }
        if (!symbol('=')) raiseBadArguments();
        result.value = value();
        return result;
    }

    std::string columnName() {
        skipBlanks();
        if (at_ < source_.size() && source_[at_] == '[') {
            size_t close = source_.find(']', at_ + 1);
            if (close == std::string_view::npos || close == at_ + 1) raiseBadArguments();
            std::string name(source_.substr(at_ + 1, close - at_ - 1));
            at_ = close + 1;
            return name;
        }
        std::string name = word();
        if (name.empty()) raiseBadArguments();
        return name;
    }

    Variant value() {
        skipBlanks();
        if (atQuote()) return quotedText();
        if (keyword("TRUE")) return true;
        if (keyword("FALSE")) return false;
        return number();
    }

    // 'text' with '' standing for one quote.
    Variant quotedText() {
        std::string result;
        ++at_;
        while (at_ < source_.size()) {
            char c = source_[at_++];
            if (c != '\'') {
                result += c;
                continue;
            }
            if (at_ < source_.size() && source_[at_] == '\'') {
                result += '\'';
                ++at_;
                continue;
            }
            return result;
        }
        raiseBadArguments();
    }

    // Optional sign, digits with at most one full stop, and a word boundary after them.
    Variant number() {
        size_t start = at_;
        if (at_ < source_.size() && (source_[at_] == '-' || source_[at_] == '+')) ++at_;
        size_t digits = 0;
        bool point = false;
        for (; at_ < source_.size(); ++at_) {
            if (isDigit(source_[at_])) {
                ++digits;
            } else if (source_[at_] == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (digits == 0 || (at_ < source_.size() && isNameChar(source_[at_]))) raiseBadArguments();
        auto parsed = numberInText(source_.substr(start, at_ - start));
        if (!parsed) raiseBadArguments();
        return *parsed;
    }

    std::string word() {
        size_t start = at_;
        while (at_ < source_.size() && isNameChar(source_[at_])) ++at_;
        return std::string(source_.substr(start, at_ - start));
    }

    // Consumes the keyword (any case) when it stands next as a whole word.
    bool keyword(std::string_view name) {
        skipBlanks();
        size_t start = at_;
        if (text::iequals(word(), name)) return true;
        at_ = start;
        return false;
    }

    bool symbol(char c) {
        skipBlanks();
        if (at_ >= source_.size() || source_[at_] != c) return false;
        ++at_;
        return true;
    }

    bool atQuote() const { return at_ < source_.size() && source_[at_] == '\''; }

    void expectEnd() {
        skipBlanks();
        if (at_ != source_.size()) raiseBadArguments();
    }

    void skipBlanks() {
        while (at_ < source_.size() && isBlank(source_[at_])) ++at_;
    }

    std::string_view source_;
    size_t at_ = 0;
};

bool isBlankText(std::string_view textValue) {
    return std::all_of(textValue.begin(), textValue.end(), isBlank);
}

// ---------------------------------------------------------------------------------------------
// The engine

// Jet SQL writes Boolean constants as True and False; the catalogue stores them as 1 and 0. The
// words are replaced wherever they stand outside quoted texts, quoted names and comments.
std::string rewriteBooleans(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    auto copyUntil = [&](std::string_view terminator) {
        size_t end = sql.find(terminator, i);
        end = end == std::string_view::npos ? sql.size() : end + terminator.size();
        out.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            out += c;
            ++i;
            copyUntil(std::string_view(&c, 1));  // a doubled quote simply closes and reopens
        } else if (c == '[') {
            copyUntil("]");
        } else if (sql.compare(i, 2, "--") == 0) {
            copyUntil("\n");
        } else if (sql.compare(i, 2, "/*") == 0) {
            copyUntil("*/");
        } else if (isNameChar(c)) {
            size_t start = i;
            while (i < sql.size() && (isNameChar(sql[i]) || sql[i] == '$')) ++i;
            std::string_view name = sql.substr(start, i - start);
            if (text::iequals(name, "True"))
                out += '1';
            else if (text::iequals(name, "False"))
                out += '0';
            else
                out.append(name);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

enum class ColumnKind { Boolean, Integer, Long, Single, Double, Text, Untyped };

// The kind of a column from its declared type; only the first word counts ("DOUBLE PRECISION",
// "VARCHAR(50)").
ColumnKind kindOfDeclared(const char* declared) {
    if (!declared) return ColumnKind::Untyped;
    std::string_view full(declared);
    size_t end = 0;
    while (end < full.size() && std::isalpha(static_cast<unsigned char>(full[end]))) ++end;
    std::string name = text::upper(full.substr(0, end));
    if (name == "BOOLEAN" || name == "BOOL" || name == "YESNO" || name == "BIT") return ColumnKind::Boolean;
    if (name == "SMALLINT" || name == "SHORT") return ColumnKind::Integer;
    if (name == "INTEGER" || name == "INT" || name == "LONG") return ColumnKind::Long;
    if (name == "SINGLE" || name == "REAL") return ColumnKind::Single;
    if (name == "DOUBLE" || name == "FLOAT" || name == "NUMERIC") return ColumnKind::Double;
    return ColumnKind::Text;
}

Variant integerValue(int64_t value, ColumnKind kind) {
    if (kind == ColumnKind::Integer && value >= INT16_MIN && value <= INT16_MAX) return static_cast<int16_t>(value);
    if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    return static_cast<double>(value);
}

Variant realValue(double value, ColumnKind kind) {
    if (kind == ColumnKind::Single && std::abs(value) <= std::numeric_limits<float>::max())
        return static_cast<float>(value);
    return value;
}

// Owns one prepared statement; every engine failure names the statement as the caller wrote it.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, std::string_view shown) : db_(db), shown_(shown) {
        const char* tail = nullptr;
        sqlite3_stmt* prepared = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &prepared, &tail);
        stmt_.reset(prepared);
        if (rc != SQLITE_OK) fail();
        if (!stmt_) raiseEngine("no statement to run", shown_);
        refuseSecondStatement(tail, sql.data() + sql.size());
    }

    void bind(int index, std::string_view value) {
        if (sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            fail();
    }

    // A cell of a Jet row; a string is bound as bytes when the column holds binary data.
    void bind(int index, const JetFile::Cell& cell, bool binary) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<int64_t>(&cell)) {
            rc = sqlite3_bind_int64(stmt_.get(), index, *number);
        } else if (const auto* real = std::get_if<double>(&cell)) {
            rc = sqlite3_bind_double(stmt_.get(), index, *real);
        } else if (const auto* bytes = std::get_if<std::string>(&cell)) {
            rc = binary ? sqlite3_bind_blob64(stmt_.get(), index, bytes->data(), bytes->size(), SQLITE_TRANSIENT)
                        : sqlite3_bind_text64(stmt_.get(), index, bytes->data(), bytes->size(), SQLITE_TRANSIENT,
                                              SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt_.get(), index);
        }
        if (rc != SQLITE_OK) fail();
    }

    // Makes the statement ready to run again with new values.
    void reset() {
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
    }

    // True while there is a row to read.
    bool step() {
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }

    int columnCount() const { return sqlite3_column_count(stmt_.get()); }
    sqlite3_stmt* get() const { return stmt_.get(); }
    std::string columnName(int column) const {
        const char* name = sqlite3_column_name(stmt_.get(), column);
        return name ? name : "";
    }
    ColumnKind columnKind(int column) const { return kindOfDeclared(sqlite3_column_decltype(stmt_.get(), column)); }

    std::string text(int column) const {
        auto bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
        if (!bytes) return {};
        return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)));
    }

    // A value of the current row, read from the engine's own value of the cell: each column call
    // would look the cell up again and check the connection's state, which is most of the cost of
    // loading a large table.
    Variant value(int column, ColumnKind kind) const {
        sqlite3_value* cell = sqlite3_column_value(stmt_.get(), column);
        switch (sqlite3_value_type(cell)) {
        case SQLITE_NULL: return Variant::null();
        case SQLITE_INTEGER: return integerCell(sqlite3_value_int64(cell), cell, kind);
        case SQLITE_FLOAT: return realCell(sqlite3_value_double(cell), cell, kind);
        default: return textCell(textOf(cell), kind);
        }
    }

private:
    static std::string textOf(sqlite3_value* cell) {
        auto bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        if (!bytes) return {};
        return std::string(bytes, static_cast<size_t>(sqlite3_value_bytes(cell)));
    }

    static Variant integerCell(int64_t value, sqlite3_value* cell, ColumnKind kind) {
        switch (kind) {
        case ColumnKind::Boolean: return value != 0;
        case ColumnKind::Single:
        case ColumnKind::Double: return realValue(static_cast<double>(value), kind);
        case ColumnKind::Text: return textOf(cell);
        default: return integerValue(value, kind);
        }
    }

    static Variant realCell(double value, sqlite3_value* cell, ColumnKind kind) {
        if (kind == ColumnKind::Boolean) return value != 0;
        if (kind == ColumnKind::Text) return textOf(cell);
        return realValue(value, kind);
    }

    // A text stored in a Boolean column may still say True or False.
    static Variant textCell(std::string value, ColumnKind kind) {
        if (kind == ColumnKind::Boolean) {
            if (text::iequals(value, "True")) return true;
            if (text::iequals(value, "False")) return false;
        }
        return value;
    }

    // Only one statement runs per call, so a text with a second one is refused rather than
    // partly run.
    void refuseSecondStatement(const char* tail, const char* end) {
        if (!tail || tail >= end) return;
        sqlite3_stmt* next = nullptr;
        int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) raiseEngine("only one statement may run at a time", shown_);
    }

    [[noreturn]] void fail() const { raiseEngine(sqlite3_errmsg(db_), shown_); }

    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };

    sqlite3* db_;
    std::string_view shown_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// The first bytes of every SQLite database file.
constexpr std::string_view kSqliteSignature{"SQLite format 3\0", 16};

enum class FileKind { SQLite, Jet };

// What the file's first bytes say it is; anything but an SQLite or a Jet database is refused.
FileKind sniffFormat(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raiseComError(kEngineError, kEngineSource,
                      "Cannot open the catalogue database " + path + ": " + std::strerror(errno));
    }
    char head[32] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    int readError = errno;
    ::close(fd);
    if (got < 0) {
        raiseComError(kEngineError, kEngineSource,
                      "Cannot read the catalogue database " + path + ": " + std::strerror(readError));
    }
    std::string_view bytes(head, static_cast<size_t>(got));
    if (bytes.substr(0, kSqliteSignature.size()) == kSqliteSignature) return FileKind::SQLite;
    if (JetFile::hasJetHeader(bytes)) return FileKind::Jet;
    raiseComError(kEngineError, kEngineSource, path + " is not a catalogue database the engine can read");
}

const char* declaredType(JetFile::CellType type) {
    switch (type) {
    case JetFile::CellType::Boolean: return "BOOLEAN";
    case JetFile::CellType::Integer: return "SMALLINT";
    case JetFile::CellType::Long: return "INTEGER";
    case JetFile::CellType::Single: return "SINGLE";
    case JetFile::CellType::Double: return "DOUBLE";
    case JetFile::CellType::DateTime: return "DATETIME";
    case JetFile::CellType::Text: return "TEXT COLLATE NOCASE";
    case JetFile::CellType::Binary: return "BLOB";
    }
    return "TEXT";
}

// A name as an SQL identifier, whatever characters it holds.
std::string quotedName(std::string_view name) {
    std::string quoted(1, '"');
    quoted += text::replaceAll(name, "\"", "\"\"");
    quoted += '"';
    return quoted;
}

// A connection of the engine to `name`; a failure names `shown`. A connection belongs to one
// apartment and is only used on its thread, so the engine's locking of every call (a quarter of
// the cost of loading the catalogue's rows) is left out.
sqlite3* openEngine(const std::string& name, int flags, const std::string& shown) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) return handle;
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    raiseEngine(message, shown);
}

// Copies every table of the Jet file into the (empty) database `db` in one transaction.
void copyJetTables(sqlite3* db, const JetFile& jet) {
    auto run = [db](const std::string& sql) {
        Statement statement(db, sql, sql);
        statement.step();
    };
    run("BEGIN");
    for (size_t table = 0; table < jet.tables().size(); ++table) {
        const auto& columns = jet.tables()[table].columns;
        const std::string name = quotedName(jet.tables()[table].name);
        std::string create = "CREATE TABLE " + name + " (";
        std::string insert = "INSERT INTO " + name + " VALUES (";
        for (size_t column = 0; column < columns.size(); ++column) {
            const char* separator = column == 0 ? "" : ", ";
            create += separator + quotedName(columns[column].name) + " " + declaredType(columns[column].type);
            insert += separator + std::string("?");
        }
        run(create + ")");
        Statement statement(db, insert + ")", insert + ")");
        jet.readRows(table, [&](const std::vector<JetFile::Cell>& cells) {
            for (size_t column = 0; column < cells.size(); ++column)
                statement.bind(static_cast<int>(column) + 1, cells[column],
                               columns[column].type == JetFile::CellType::Binary);
            statement.step();
            statement.reset();
        });
    }
    run("COMMIT");
    // The copy is the catalogue as read: like an SQLite catalogue, it is not written to.
    run("PRAGMA query_only = ON");
}

// The engine takes a name that starts with "file:" as a URI with options of its own; a relative
// name is therefore always handed over as "./name", so the path is only ever a path.
std::string enginePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return "./" + path;
}

}  // namespace

// =============================================================================================
// Recordset

void Recordset::Cells::addBlock() {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockSize);
}

void Recordset::Cells::clear() {
    blocks_.clear();
    size_ = 0;
}

Recordset::Recordset(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows)
    : columns_(std::move(columns)), rowCount_(rows.size()) {
    for (auto& row : rows) {
        if (row.size() != columns_.size()) raiseRuntime(RuntimeError::InvalidArgument, "row length");
        for (auto& value : row) cells_.push(std::move(value));
    }
    setUp();
}

Recordset::Recordset(std::vector<std::string> columns, Cells cells)
    : columns_(std::move(columns)), cells_(std::move(cells)) {
    if (columns_.empty() ? cells_.size() != 0 : cells_.size() % columns_.size() != 0)
        raiseRuntime(RuntimeError::InvalidArgument, "row length");
    rowCount_ = columns_.empty() ? 0 : cells_.size() / columns_.size();
    setUp();
}

void Recordset::setUp() {
    for (size_t i = 0; i < columns_.size(); ++i) columnIndexes_.emplace(columns_[i], i);
    order_.resize(rowCount_);
    std::iota(order_.begin(), order_.end(), size_t{0});
    applyView();
}

size_t Recordset::RecordCount() const {
    requireOpen();
    return view_.size();
}

bool Recordset::isBOF() const {
    requireOpen();
    return view_.empty();
}

bool Recordset::isEOF() const {
    requireOpen();
    return cursor_ >= view_.size();
}

void Recordset::MoveFirst() {
    requireOpen();
    if (view_.empty()) raiseNoCurrentRecord();
    cursor_ = 0;
}

void Recordset::MoveNext() {
    requireRow();
    ++cursor_;
}

Recordset::Bookmark Recordset::bookmark() const {
    requireRow();
    return view_[cursor_];
}

void Recordset::setBookmark(Bookmark bookmark) {
    requireOpen();
    if (bookmark >= rowCount_ || viewPositions_[bookmark] == kHidden) raiseNoCurrentRecord();
    cursor_ = viewPositions_[bookmark];
}

void Recordset::setFilter(std::string_view criteria) {
    requireOpen();
    if (const auto known = filterResults_.find(std::string(criteria)); known != filterResults_.end()) {
        terms_ = known->second.terms;
        filter_ = known->first;
        showView(known->second.view);
        return;
    }
    std::vector<Term> terms;
    if (!isBlankText(criteria)) {
        for (auto& parsed : CriteriaReader(criteria).terms()) {
            std::string folded = parsed.value.isString() ? text::upper(parsed.value.toString()) : std::string();
            terms.push_back(Term{columnIndex(parsed.column), parsed.like, std::move(parsed.value), std::move(folded)});
        }
    }
    terms_ = std::move(terms);
    filter_ = std::string(criteria);
    applyView();
    // Filters built from data (a name a look-up was asked for) could pile up without end.
    if (filterResults_.size() >= kMostFilterResults) filterResults_.clear();
    filterResults_.emplace(filter_, FilterResult{terms_, view_});
}

void Recordset::setSort(std::string_view spec) {
    requireOpen();
    std::vector<SortKey> keys;
    if (!isBlankText(spec)) {
        for (const auto& parsed : CriteriaReader(spec).sortKeys())
            keys.push_back(SortKey{columnIndex(parsed.column), parsed.descending});
    }
    // The keys of every row are folded once, not at each comparison.
    std::vector<std::vector<SortValue>> values(rowCount_);
    for (size_t row = 0; row < rowCount_; ++row) {
        for (const auto& key : keys) values[row].push_back(SortValue::of(cell(row, key.column)));
    }
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            int order = values[a][k].compare(values[b][k]);
            if (order != 0) return keys[k].descending ? order > 0 : order < 0;
        }
        return false;
    });
    sort_ = std::string(spec);
    filterResults_.clear();
    applyView();
}

Variant Recordset::field(std::string_view name) const {
    requireOpen();
    size_t column = columnIndex(name);
    requireRow();
    return cell(view_[cursor_], column);
}

const Variant& Recordset::fieldAt(size_t column) const {
    requireRow();
    if (column >= columns_.size()) raiseItemNotFound();
    return cell(view_[cursor_], column);
}

bool Recordset::hasField(std::string_view name) const {
    return columnIndexes_.count(name) != 0;
}

void Recordset::close() {
    open_ = false;
    columns_.clear();
    columnIndexes_.clear();
    cells_.clear();
    rowCount_ = 0;
    order_.clear();
    view_.clear();
    viewPositions_.clear();
    terms_.clear();
    filterResults_.clear();
    cursor_ = 0;
}

size_t Recordset::columnIndex(std::string_view name) const {
    auto found = columnIndexes_.find(name);
    if (found == columnIndexes_.end()) raiseItemNotFound();
    return found->second;
}

void Recordset::requireOpen() const {
    if (!open_) raiseComError(kObjectClosed, kRuntimeSource, kObjectClosedText);
}

void Recordset::requireRow() const {
    requireOpen();
    if (cursor_ >= view_.size()) raiseNoCurrentRecord();
}

bool Recordset::isVisible(size_t row) const {
    return std::all_of(terms_.begin(), terms_.end(), [&](const Term& term) {
        const Variant& value = cell(row, term.column);
        return term.like ? likeValue(value, term.folded) : equalsValue(value, term.value, term.folded);
    });
}

void Recordset::showView(const std::vector<size_t>& rows) {
    for (size_t row : view_) viewPositions_[row] = kHidden;
    view_ = rows;
    for (size_t position = 0; position < view_.size(); ++position) viewPositions_[view_[position]] = position;
    cursor_ = 0;
}

void Recordset::applyView() {
    view_.clear();
    viewPositions_.assign(rowCount_, kHidden);
    for (size_t row : order_) {
        if (!isVisible(row)) continue;
        viewPositions_[row] = view_.size();
        view_.push_back(row);
    }
    cursor_ = 0;
}

// =============================================================================================
// Connection

const char* formatName(CatalogueFormat format) {
    switch (format) {
    case CatalogueFormat::SQLite: return "SQLite";
    case CatalogueFormat::Jet3: return "Jet 3";
    case CatalogueFormat::Jet4: return "Jet 4";
    }
    return "";
}

Connection::~Connection() { close(); }

void Connection::open(const std::string& path) {
    close();
    if (sniffFormat(path) == FileKind::Jet) {
        openJet(path);
        return;
    }
    db_ = openEngine(enginePath(path), SQLITE_OPEN_READONLY, path);
    format_ = CatalogueFormat::SQLite;
    // The engine reads the file only when asked; asking now reports a damaged file at open.
    try {
        Statement probe(db_, "SELECT count(*) FROM sqlite_master", path);
        probe.step();
        // Every statement's rows are read whole into memory or walked once, so the engine's own
        // cache never serves a page twice to speak of: a few pages that it reuses spare the
        // start-up the first touch of as much fresh memory as the whole table (which costs far
        // more than reading a page again from the file).
        Statement cacheSize(db_, "PRAGMA cache_size = -64", path);
        cacheSize.step();
    } catch (const ComError&) {
        close();
        throw;
    }
}

void Connection::openJet(const std::string& path) {
    JetFile jet(path);
    db_ = openEngine(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path);
    try {
        copyJetTables(db_, jet);
    } catch (...) {
        close();
        throw;
    }
    format_ = jet.version() == 3 ? CatalogueFormat::Jet3 : CatalogueFormat::Jet4;
}

void Connection::exportTo(const std::string& path) {
    requireOpen();
    if (fs::fileExists(path) || fs::folderExists(path)) raiseRuntime(RuntimeError::FileAlreadyExists, path);
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db_, "main", &size, 0);
    if (!bytes) raiseEngine("the catalogue cannot be written out", path);
    std::string contents(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
    fs::writeFileAtomic(path, contents);
}

void Connection::close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    format_ = CatalogueFormat::SQLite;
}

std::shared_ptr<Recordset> Connection::execute(std::string_view sql) {
    requireOpen();
    std::string rewritten = rewriteBooleans(sql);
    Statement statement(db_, rewritten, sql);
    std::vector<std::string> names;
    std::vector<ColumnKind> kinds;
    for (int column = 0; column < statement.columnCount(); ++column) {
        names.push_back(statement.columnName(column));
        kinds.push_back(statement.columnKind(column));
    }
    Recordset::Cells cells;
    while (statement.step()) {
        for (size_t column = 0; column < kinds.size(); ++column)
            cells.push(statement.value(static_cast<int>(column), kinds[column]));
    }
    return std::make_shared<Recordset>(std::move(names), std::move(cells));
}

bool RowView::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string_view RowView::text(int column) const {
    auto bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes) return {};
    return std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::string_view> RowView::textOrNull(int column) const {
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(cell) == SQLITE_NULL) return std::nullopt;
    auto bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    if (!bytes) return std::string_view();
    return std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(cell)));
}

int64_t RowView::integer(int column) const { return sqlite3_column_int64(statement_, column); }

bool RowView::declaredText(int column) const {
    return kindOfDeclared(sqlite3_column_decltype(statement_, column)) == ColumnKind::Text;
}

void Connection::scan(std::string_view sql, const std::function<bool(const RowView&)>& visit) {
    requireOpen();
    Statement statement(db_, rewriteBooleans(sql), sql);
    const RowView row(statement.get());
    while (statement.step())
        if (!visit(row)) return;
}

bool Connection::isTable(std::string_view name) {
    requireOpen();
    Statement lookup(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", name);
    lookup.bind(1, name);
    return lookup.step();
}

int64_t Connection::dataVersion() {
    requireOpen();
    Statement statement(db_, "PRAGMA data_version", "PRAGMA data_version");
    return statement.step() ? sqlite3_column_int64(statement.get(), 0) : 0;
}

void Connection::compile(std::string_view sql) {
    requireOpen();
    Statement statement(db_, rewriteBooleans(sql), sql);
}

Connection::ReadTransaction::ReadTransaction(Connection& connection) : db_(connection.db_) {
    connection.requireOpen();
    Statement begin(db_, "BEGIN", "BEGIN");
    begin.step();
}

// Ending a transaction that only read cannot lose anything, so a failure to end it is not raised
// (which a destructor could not do anyway); the engine ends it when the connection closes.
Connection::ReadTransaction::~ReadTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

std::vector<std::string> Connection::columns(std::string_view table) {
    requireOpen();
    // The name reaches the engine only as a bound value, and only once it names a real table.
    Statement lookup(db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE",
                     table);
    lookup.bind(1, table);
    if (!lookup.step()) return {};
    std::string known = lookup.text(0);
    Statement info(db_, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", table);
    info.bind(1, known);
    std::vector<std::string> names;
    while (info.step()) names.push_back(info.text(0));
    return names;
}

void Connection::requireOpen() const {
    if (!db_) raiseComError(kEngineError, kEngineSource, "The catalogue database is not open");
}

std::string quotedText(std::string_view value) {
    std::string text = "'";
    for (const char c : value) {
        if (c == '\'') text += '\'';
        text += c;
    }
    return text + "'";
}

}  // namespace kestrium::db
