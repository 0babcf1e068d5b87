#include "platform/JetFile.h"

#include "kestrium/platform/ComError.h"
#include "platform/ChildProcess.h"
#include "platform/Database.h"

#include <mdbtools.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrium::db {
namespace {

static_assert(std::endian::native == std::endian::little, "Jet values are read as little-endian bytes");

// Every Jet database starts with these bytes, followed by the engine's name; offset 0x14 holds the
// version code (0 for Jet 3, 1 for Jet 4, higher for the later engine's formats).
constexpr std::string_view kMagic{"\x00\x01\x00\x00", 4};
constexpr std::string_view kJetName{"Standard Jet DB\0", 16};
constexpr std::string_view kLaterEngineName{"Standard ACE DB\0", 16};
constexpr size_t kVersionOffset = 0x14;
constexpr size_t kHeaderSize = 0x18;
// Page 0 is the header and page 2 the definition of the table list: no smaller file is whole.
constexpr size_t kMinimumPages = 3;

// A memo or OLE field in a row is a 12-byte reference: the length with two flag bits, and the
// page and row where the value (or its first part) lies.
constexpr size_t kLongValueHeader = 12;
constexpr uint32_t kInlineFlag = 0x80000000u;
constexpr uint32_t kSinglePageFlag = 0x40000000u;
constexpr uint32_t kLengthMask = 0x3fffffffu;

// A Jet date is the number of days since 1899-12-30; for a day before it, the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00). The engine accepts the years 100 to
// 9999.
constexpr double kFirstDay = -657434.0;  // 100-01-01
constexpr double kLastDay = 2958466.0;   // 10000-01-01
constexpr int kSecondsPerDay = 86400;

template <class T>
T readLittle(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The Jet engine's versions that the reader knows, by version code.
struct Version {
    int number;
    size_t pageSize;
};

std::optional<Version> versionOf(uint32_t code) {
    if (code == MDB_VER_JET3) return Version{3, 2048};
    if (code == MDB_VER_JET4) return Version{4, 4096};
    return std::nullopt;
}

// A replication ID in the usual form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; the first three groups
// are stored little-endian.
std::string guidText(const unsigned char* bytes) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  readLittle<uint32_t>(bytes), readLittle<uint16_t>(bytes + 4), readLittle<uint16_t>(bytes + 6),
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The cell type of a column, and the width of a fixed column's value (0 for a variable one).
struct ColumnLayout {
    JetFile::CellType type;
    size_t width;
};

std::optional<ColumnLayout> layoutOf(int jetType) {
    using Type = JetFile::CellType;
    switch (jetType) {
    case MDB_BOOL: return ColumnLayout{Type::Boolean, 0};
    case MDB_BYTE: return ColumnLayout{Type::Integer, 1};
    case MDB_INT: return ColumnLayout{Type::Integer, 2};
    case MDB_LONGINT: return ColumnLayout{Type::Long, 4};
    case MDB_MONEY: return ColumnLayout{Type::Double, 8};
    case MDB_FLOAT: return ColumnLayout{Type::Single, 4};
    case MDB_DOUBLE: return ColumnLayout{Type::Double, 8};
    case MDB_DATETIME: return ColumnLayout{Type::DateTime, 8};
    case MDB_BINARY: return ColumnLayout{Type::Binary, 0};
    case MDB_TEXT: return ColumnLayout{Type::Text, 0};
    case MDB_OLE: return ColumnLayout{Type::Binary, kLongValueHeader};
    case MDB_MEMO: return ColumnLayout{Type::Text, kLongValueHeader};
    case MDB_REPID: return ColumnLayout{Type::Text, 16};
    case MDB_NUMERIC: return ColumnLayout{Type::Double, 17};
    default: return std::nullopt;
    }
}

// What libmdb printed while one part of the file was read: its distinct lines, without blanks at
// either end, joined by "; ". A damaged file can make libmdb repeat itself for every page, so only
// the first few lines are kept and the others counted.
class LibraryMessages {
public:
    void add(std::string_view bytes) {
        partial_.append(bytes);
        size_t start = 0;
        for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
            addLine(partial_.substr(start, end - start), lines_, more_);
        partial_.erase(0, start);
        // A stream without line ends must not grow without bound.
        if (partial_.size() > kLongestLine) {
            addLine(partial_, lines_, more_);
            partial_.clear();
        }
    }

    void clear() {
        lines_.clear();
        more_ = 0;
        partial_.clear();
    }

    std::string text() const {
        std::vector<std::string> lines = lines_;
        size_t more = more_;
        addLine(partial_, lines, more);
        std::string joined;
        for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
        if (more > 0) joined += "; and " + std::to_string(more) + " more";
        return joined;
    }

    // `description` followed by what libmdb said, if it said anything.
    std::string folded(const std::string& description) const {
        const std::string said = text();
        return said.empty() ? description : description + " (libmdb: " + said + ")";
    }

private:
    static constexpr size_t kMostLines = 5;
    static constexpr size_t kLongestLine = 4096;

    static void addLine(std::string line, std::vector<std::string>& lines, size_t& more) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) return;
        line.erase(0, first);
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) return;
        if (lines.size() < kMostLines)
            lines.push_back(std::move(line));
        else
            ++more;
    }

    std::vector<std::string> lines_;
    size_t more_ = 0;
    std::string partial_;  // a line not yet ended
};

using Table = JetFile::Table;
using Column = JetFile::Column;
using Cell = JetFile::Cell;
using CellType = JetFile::CellType;
using RowSink = JetFile::RowSink;

// The open file, in libmdb's terms; it lives in the reading process alone.
class Reader {
public:
    Reader(std::string path, size_t pageSize, size_t pageCount)
        : path_(std::move(path)), pageSize_(pageSize), pageCount_(pageCount) {
        mdb_ = mdb_open(path_.c_str(), MDB_NOFLAGS);
        if (!mdb_) fail("cannot be opened as a Jet database");
    }

    ~Reader() {
        for (MdbTableDef* definition : definitions_) mdb_free_tabledef(definition);
        mdb_close(mdb_);
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[noreturn]] void fail(const std::string& reason) const {
        raiseComError(kEngineError, kEngineSource, path_ + " " + reason);
    }

    // The user tables with their columns, in the order of the file's table list. The list is read
    // here as a table like any other rather than through libmdb's own catalogue reading, which
    // also decodes every object's property blob and does not survive a damaged one.
    std::vector<Table> readTableList() {
        const std::string what = "its list of tables";
        MdbTableDef* list = openDefinition(kTableListPage, "MSysObjects", what);
        std::vector<size_t> columns;
        for (const char* name : {"Id", "Name", "Type", "Flags"}) columns.push_back(columnIndex(list, name, what));
        std::vector<std::pair<std::string, uint32_t>> found;  // name and definition page
        readRows(list, what, columns, [&](const std::vector<Cell>& cells) {
            const auto* id = std::get_if<int64_t>(&cells[0]);
            const auto* name = std::get_if<std::string>(&cells[1]);
            const auto* type = std::get_if<int64_t>(&cells[2]);
            const auto* flags = std::get_if<int64_t>(&cells[3]);
            if (!id || !name || !type || (*type & kObjectTypeMask) != MDB_TABLE) return;
            if (flags && (*flags & kSystemTableFlags)) return;
            found.emplace_back(*name, static_cast<uint32_t>(*id) & kPageMask);
        });
        std::vector<Table> tables;
        for (const auto& [name, page] : found) tables.push_back(readTable(name, page));
        return tables;
    }

    void readRows(size_t index, const Table& table, const RowSink& sink) {
        std::vector<size_t> columns(table.columns.size());
        std::iota(columns.begin(), columns.end(), size_t{0});
        readRows(userTables_.at(index), "the table " + table.name, columns, sink);
    }

private:
    static constexpr uint32_t kTableListPage = 2;
    static constexpr int64_t kObjectTypeMask = 0x7f;
    static constexpr int64_t kSystemTableFlags = 0x80000002;
    static constexpr uint32_t kPageMask = 0x00ffffff;    // an object's definition page within its Id
    static constexpr int kRowOffsetMask = 0x1fff;        // a row's offset on its page, without its flag bits

    // The definition and columns of the table whose definition starts on `page`.
    MdbTableDef* openDefinition(uint32_t page, const std::string& name, const std::string& what) {
        auto& entry = *entries_.emplace_back(std::make_unique<MdbCatalogEntry>());
        entry.mdb = mdb_;
        std::snprintf(entry.object_name, sizeof entry.object_name, "%s", name.c_str());
        entry.object_type = MDB_TABLE;
        entry.table_pg = page;
        MdbTableDef* definition = mdb_read_table(&entry);
        if (!definition) fail("is damaged: " + what + " cannot be read");
        definitions_.push_back(definition);
        // Every table has a map of the pages it uses; libmdb follows it without looking.
        if (!definition->usage_map || definition->map_sz == 0)
            fail("is damaged: the page map of " + what + " cannot be read");
        if (!mdb_read_columns(definition) || definition->columns->len != definition->num_cols)
            fail("is damaged: the columns of " + what + " cannot be read");
        return definition;
    }

    static MdbColumn& columnAt(MdbTableDef* definition, size_t index) {
        return *static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, static_cast<guint>(index)));
    }

    size_t columnIndex(MdbTableDef* definition, std::string_view name, const std::string& what) const {
        for (size_t i = 0; i < definition->num_cols; ++i)
            if (columnAt(definition, i).name == name) return i;
        fail("is damaged: " + what + " has no column " + std::string(name));
    }

    Table readTable(const std::string& name, uint32_t page) {
        const std::string what = "the table " + name;
        MdbTableDef* definition = openDefinition(page, name, what);
        userTables_.push_back(definition);
        Table table{name, {}};
        for (size_t i = 0; i < definition->num_cols; ++i) {
            const MdbColumn& column = columnAt(definition, i);
            auto layout = layoutOf(column.col_type);
            if (!layout) {
                fail("holds the column " + std::string(column.name) + " of " + what +
                     " in a type that is not read (type code " + std::to_string(column.col_type) + ")");
            }
            table.columns.push_back(Column{column.name, layout->type});
        }
        return table;
    }

    // Calls `sink` with the cells of the given columns, row by row. libmdb ends a table where a
    // page cannot be read, as if the rows stopped there, so a file cut short at a page boundary
    // would lose rows without a word; every table definition keeps its row count, so a table that
    // yields another number is refused as damaged.
    void readRows(MdbTableDef* definition, const std::string& what, const std::vector<size_t>& columns,
                  const RowSink& sink) {
        mdb_rewind_table(definition);
        std::vector<MdbField> fields(std::max<size_t>(definition->num_cols, MDB_MAX_COLS));
        std::vector<Cell> cells(columns.size());
        size_t rows = 0;
        for (; mdb_fetch_row(definition); ++rows) {
            // The fetch has found the row (past deleted ones) on the page now loaded; its fields
            // are taken apart once more here because the fetch itself does not keep an empty text
            // apart from Null.
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb_, static_cast<int>(definition->cur_row) - 1, &start, &size) != 0 ||
                mdb_crack_row(definition, start & kRowOffsetMask, size, fields.data()) < 0)
                fail("is damaged: a row of " + what + " cannot be read");
            for (size_t i = 0; i < columns.size(); ++i)
                cells[i] = readCell(what, columnAt(definition, columns[i]), fields[columns[i]]);
            sink(cells);
        }
        if (rows != definition->num_rows) {
            fail("is damaged or cut short: " + what + " holds " + std::to_string(definition->num_rows) +
                 " rows by its definition, but " + std::to_string(rows) + " can be read");
        }
    }

    Cell readCell(const std::string& what, const MdbColumn& column, const MdbField& field) const {
        ColumnLayout layout = *layoutOf(column.col_type);
        // A Yes/No value is the field's bit in the row's null mask: set for Yes.
        if (layout.type == CellType::Boolean) return int64_t{field.is_null ? 0 : 1};
        if (field.is_null) return std::monostate{};

        auto damaged = [&] {
            fail("is damaged: a value of the column " + std::string(column.name) + " of " + what + " cannot be read");
        };
        if (field.start < 0 || field.siz < 0 ||
            static_cast<size_t>(field.start) + static_cast<size_t>(field.siz) > pageSize_ ||
            static_cast<size_t>(field.siz) < layout.width)
            damaged();
        const unsigned char* bytes = mdb_->pg_buf + field.start;
        auto size = static_cast<size_t>(field.siz);

        switch (column.col_type) {
        case MDB_BYTE: return int64_t{bytes[0]};
        case MDB_INT: return int64_t{readLittle<int16_t>(bytes)};
        case MDB_LONGINT: return int64_t{readLittle<int32_t>(bytes)};
        // Currency is a count of ten-thousandths.
        case MDB_MONEY: return static_cast<double>(readLittle<int64_t>(bytes)) / 10000.0;
        case MDB_FLOAT: return static_cast<double>(readLittle<float>(bytes));
        case MDB_DOUBLE: return readLittle<double>(bytes);
        case MDB_DATETIME: {
            double serial = readLittle<double>(bytes);
            if (auto text = JetFile::dateText(serial)) return *text;
            return serial;
        }
        case MDB_NUMERIC: {
            gchar* text = mdb_numeric_to_string(mdb_, field.start, column.col_scale, column.col_prec);
            std::string digits = text ? text : "";
            g_free(text);
            double value = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || end != digits.data() + digits.size()) damaged();
            return value;
        }
        case MDB_REPID: return guidText(bytes);
        case MDB_TEXT: return decodeText(bytes, size);
        case MDB_BINARY: return std::string(reinterpret_cast<const char*>(bytes), size);
        case MDB_MEMO: {
            std::string stored = readLongValue(bytes, size, damaged);
            return decodeText(reinterpret_cast<const unsigned char*>(stored.data()), stored.size());
        }
        case MDB_OLE: return readLongValue(bytes, size, damaged);
        }
        damaged();
        return std::monostate{};
    }

    // The bytes of a memo or OLE value from its 12-byte reference in the row: stored right after
    // the reference, in one row of a long-value page, or in a chain of such rows.
    template <class Damaged>
    std::string readLongValue(const unsigned char* reference, size_t size, const Damaged& damaged) const {
        uint32_t raw = readLittle<uint32_t>(reference);
        size_t length = raw & kLengthMask;
        if (raw & kInlineFlag) {
            if (kLongValueHeader + length > size) damaged();
            return std::string(reinterpret_cast<const char*>(reference + kLongValueHeader), length);
        }
        auto rowAt = [&](int32_t pageRow) {
            void* page = nullptr;
            int offset = 0;
            size_t rowSize = 0;
            if (pageRow == 0 || mdb_find_pg_row(mdb_, pageRow, &page, &offset, &rowSize) != 0 || offset < 0 ||
                static_cast<size_t>(offset) + rowSize > pageSize_)
                damaged();
            return std::string_view(static_cast<const char*>(page) + offset, rowSize);
        };
        int32_t pageRow = readLittle<int32_t>(reference + 4);
        if (raw & kSinglePageFlag) {
            std::string_view row = rowAt(pageRow);
            if (row.size() < length) damaged();
            return std::string(row.substr(0, length));
        }
        // Each row of a chain starts with the page and row of the next. No value is larger than
        // the file, and no whole chain has more links than twice the file's pages, so a damaged
        // one that loops ends there.
        if (length > pageCount_ * pageSize_) damaged();
        std::string value;
        for (size_t links = 0; value.size() < length; ++links) {
            if (links > 2 * pageCount_) damaged();
            std::string_view row = rowAt(pageRow);
            if (row.size() < 4) damaged();
            pageRow = readLittle<int32_t>(reinterpret_cast<const unsigned char*>(row.data()));
            value.append(row.substr(4, std::min(row.size() - 4, length - value.size())));
        }
        return value;
    }

    std::string decodeText(const unsigned char* bytes, size_t size) const {
        // UTF-8 takes at most three bytes for each byte of the stored text (a Jet 3 byte, one
        // half of a Jet 4 character, or one byte of a compressed Jet 4 text).
        std::string text(3 * size + 4, '\0');
        int length = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(bytes), size, text.data(), text.size());
        text.resize(length < 0 ? 0 : std::min(static_cast<size_t>(length), text.size()));
        return text;
    }

    std::string path_;
    size_t pageSize_;
    size_t pageCount_;
    MdbHandle* mdb_ = nullptr;
    std::vector<std::unique_ptr<MdbCatalogEntry>> entries_;  // each definition refers to its entry
    std::vector<MdbTableDef*> definitions_;                  // every definition read, to be freed
    std::vector<MdbTableDef*> userTables_;                   // one per table listed
};

thread_local JetFile::FaultHook faultHook;
thread_local std::chrono::milliseconds silenceLimit = JetFile::kSilenceLimit;

void atStep(JetFile::Step step) {
    if (faultHook) faultHook(step);
}

// The reading process sends the whole file in parts, unasked: first the table list, then the rows
// of each table in turn, and then ends. Each part is a run of frames: a kind byte, the length of
// what follows as 4 bytes, and that. Numbers travel in this machine's own byte order: both ends
// are this library.
enum class Frame : char {
    Tables = 'T',   // the user tables with their columns: the whole first part
    Row = 'R',      // one row of the table in turn
    End = 'E',      // the rows of the table in turn are complete
    Failure = 'X',  // the part cannot be read: the error's number, source and description
};
constexpr size_t kFrameHeader = 5;
// A cell: its kind, then its value.
enum class CellKind : char { Null, Integer, Number, Text };
// The reading process sends once it holds this much, so that its rows flow as they are read.
constexpr size_t kSendPiece = 64 * 1024;
// Written to the reading process's standard error after each part, so that what libmdb printed is
// told apart by part: bytes that libmdb does not print.
constexpr std::string_view kEndOfPart{"\0\x1e" "end of part\x1e\0", 15};

// The reading process's side: gathers frames and sends them. When this process has gone, so does
// the reading process.
class FrameWriter {
public:
    explicit FrameWriter(int channel) : channel_(channel) {}

    void tables(const std::vector<Table>& tables) {
        begin(Frame::Tables);
        put(static_cast<uint32_t>(tables.size()));
        for (const Table& table : tables) {
            putText(table.name);
            put(static_cast<uint32_t>(table.columns.size()));
            for (const Column& column : table.columns) {
                putText(column.name);
                put(static_cast<uint8_t>(column.type));
            }
        }
        endPart();
    }

    void row(const std::vector<Cell>& cells) {
        begin(Frame::Row);
        for (const Cell& cell : cells) {
            if (const auto* integer = std::get_if<int64_t>(&cell)) {
                put(CellKind::Integer);
                put(*integer);
            } else if (const auto* number = std::get_if<double>(&cell)) {
                put(CellKind::Number);
                put(*number);
            } else if (const auto* text = std::get_if<std::string>(&cell)) {
                put(CellKind::Text);
                putText(*text);
            } else {
                put(CellKind::Null);
            }
        }
        if (bytes_.size() >= kSendPiece) send();
    }

    void end() {
        begin(Frame::End);
        endPart();
    }

    void failure(int32_t number, const std::string& source, const std::string& description) {
        begin(Frame::Failure);
        put(number);
        putText(source);
        putText(description);
        endPart();
    }

private:
    // Closes the frame before, if any, and starts one.
    void begin(Frame kind) {
        close();
        frameStart_ = bytes_.size();
        put(kind);
        put(uint32_t{0});
    }
    void close() {
        if (frameStart_ == std::string::npos) return;
        const auto length = static_cast<uint32_t>(bytes_.size() - frameStart_ - kFrameHeader);
        std::memcpy(bytes_.data() + frameStart_ + 1, &length, sizeof length);
        frameStart_ = std::string::npos;
    }
    template <class T>
    void put(T value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putText(const std::string& text) {
        put(static_cast<uint32_t>(text.size()));
        bytes_ += text;
    }
    static void writeAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) ::_exit(0);
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }
    void send() {
        close();
        writeAll(channel_, bytes_);
        bytes_.clear();
    }
    // What libmdb printed for the part is all written by now: its standard error is unbuffered.
    void endPart() {
        send();
        writeAll(STDERR_FILENO, kEndOfPart);
    }

    int channel_;
    std::string bytes_;
    size_t frameStart_ = std::string::npos;
};

// The other side: takes a frame's values apart. A frame that does not hold what it should leaves
// the cursor not good() rather than reading past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool good() const { return good_; }
    bool atEnd() const { return bytes_.empty(); }
    // For a value that is not one of those expected.
    void spoil() { good_ = false; }

    template <class T>
    T take() {
        T value{};
        if (!need(sizeof value)) return value;
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }
    std::string takeText() {
        const auto size = take<uint32_t>();
        if (!need(size)) return {};
        std::string text(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return text;
    }

private:
    bool need(size_t size) {
        good_ = good_ && size <= bytes_.size();
        return good_;
    }

    std::string_view bytes_;
    bool good_ = true;
};

// The reading process: opens the file and sends every part of it.
int serve(int channel, const std::string& path, size_t pageSize, size_t pages) {
    FrameWriter out(channel);
    // Everything that is not an error of the file's is still an error of its reading.
    auto failure = [&](const std::exception& error) {
        if (const auto* com = dynamic_cast<const ComError*>(&error))
            out.failure(com->number(), com->source(), com->description());
        else
            out.failure(kEngineError, kEngineSource, path + " cannot be read: " + describeError(error));
    };
    std::unique_ptr<Reader> reader;
    std::vector<Table> tables;
    try {
        atStep(JetFile::Step::Open);
        reader = std::make_unique<Reader>(path, pageSize, pages);
        tables = reader->readTableList();
    } catch (const std::exception& error) {
        failure(error);
        return 0;
    }
    out.tables(tables);
    for (size_t table = 0; table < tables.size(); ++table) {
        atStep(JetFile::Step::Table);
        try {
            reader->readRows(table, tables[table], [&](const std::vector<Cell>& cells) {
                atStep(JetFile::Step::Row);
                out.row(cells);
            });
            out.end();
        } catch (const std::exception& error) {
            failure(error);
        }
    }
    return 0;
}

// How a reading process that ended before it sent every part ended, from its wait status.
std::string howItStopped(int status) {
    if (status >= 0 && WIFSIGNALED(status)) return "libmdb stopped with signal " + std::to_string(WTERMSIG(status));
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "libmdb stopped with exit status " + std::to_string(WEXITSTATUS(status));
    return "libmdb stopped";
}

}  // namespace

// What the reading process sent: the frames of each part of the file and what libmdb printed
// while that part was read. The process is started, heard out and reaped here, all at once: it
// shares the host's memory page by page until one of the two writes to a page, and every such
// write costs a copy, so it is kept for as short a time as the reading itself takes while this
// side only gathers bytes.
class JetFile::Contents {
public:
    Contents(const std::string& path, const ChildProcess::Work& work)
        : path_(path), child_(work, [this](std::string_view bytes) { takePrinted(bytes); }) {
        const std::chrono::milliseconds limit = silenceLimit;
        if (!child_.started()) {
            raiseComError(kEngineError, kEngineSource,
                          path_ + " cannot be read: no process can be started to read it (" +
                              std::strerror(child_.error()) + ")");
        }
        ChildProcess::Received got;
        while ((got = child_.receive(limit)) == ChildProcess::Received::Bytes) {
        }
        const int status = child_.end();
        bytes_ = child_.received();
        findParts();
        if (got == ChildProcess::Received::Silent) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(limit).count());
            stopped_ = {"libmdb gave no answer for " + std::string(seconds) + " seconds while reading ", ", and was stopped"};
        } else {
            stopped_ = {howItStopped(status) + " while reading ", ""};
        }
        // What libmdb printed last, without a line end, belongs to the part it was reading.
        part(printedPart_).messages.add(printedTail_);
    }

    // The frames of part `index` (0 the table list, 1 + i the rows of table i), in order, to
    // `take`; a Failure frame raises its error and a part that did not come whole the error of the
    // process that stopped, either with what libmdb printed meanwhile. `what` names the parts.
    template <class Take>
    void read(size_t index, const std::function<std::string(size_t)>& what, const Take& take) {
        static const Part kNothing;
        const Part& wanted = index < parts_.size() ? parts_[index] : kNothing;
        for (size_t at = wanted.begin; at < wanted.end;) {
            const Frame kind = frameKind(at);
            const std::string_view payload = framePayload(at);
            at += kFrameHeader + payload.size();
            if (kind != Frame::Failure) {
                take(kind, payload);
                continue;
            }
            Cursor cursor(payload);
            const auto number = cursor.take<int32_t>();
            const std::string source = cursor.takeText();
            const std::string description = cursor.takeText();
            if (!cursor.good() || !cursor.atEnd()) outOfForm(what(index));
            raiseComError(number, source, wanted.messages.folded(description));
        }
        if (wanted.whole) return;
        // The part that was being read when the process stopped: the first that is not whole.
        size_t reading = 0;
        while (reading < parts_.size() && parts_[reading].whole) ++reading;
        raiseComError(kEngineError, kEngineSource,
                      wanted.messages.folded(path_ + " cannot be read: " + stopped_.first + what(reading) +
                                             stopped_.second));
    }

    [[noreturn]] void outOfForm(const std::string& what) const {
        raiseComError(kEngineError, kEngineSource,
                      path_ + " cannot be read: the reading process answered out of form while reading " + what);
    }

private:
    struct Part {
        size_t begin = 0;  // its frames in bytes_
        size_t end = 0;
        bool whole = false;  // its last frame came
        LibraryMessages messages;
    };

    Part& part(size_t index) {
        if (parts_.size() <= index) parts_.resize(index + 1);
        return parts_[index];
    }

    Frame frameKind(size_t at) const { return static_cast<Frame>(bytes_[at]); }
    std::string_view framePayload(size_t at) const {
        uint32_t length = 0;
        std::memcpy(&length, bytes_.data() + at + 1, sizeof length);
        return bytes_.substr(at + kFrameHeader, length);
    }

    // Where each part's frames lie; a frame cut short (the process stopped while sending it) and
    // what follows it are left out.
    void findParts() {
        size_t index = 0;
        part(0);
        for (size_t at = 0; bytes_.size() - at >= kFrameHeader;) {
            uint32_t length = 0;
            std::memcpy(&length, bytes_.data() + at + 1, sizeof length);
            if (bytes_.size() - at - kFrameHeader < length) break;
            Part& current = part(index);
            if (current.end == 0) current.begin = at;
            at += kFrameHeader + length;
            current.end = at;
            if (frameKind(current.end - kFrameHeader - length) == Frame::Row) continue;
            current.whole = true;
            ++index;
        }
    }

    // What libmdb printed, split into parts at each kEndOfPart.
    void takePrinted(std::string_view bytes) {
        printedTail_.append(bytes);
        for (size_t mark; (mark = printedTail_.find(kEndOfPart)) != std::string::npos;) {
            part(printedPart_++).messages.add(std::string_view(printedTail_).substr(0, mark));
            printedTail_.erase(0, mark + kEndOfPart.size());
        }
        // All but what may be the start of a mark.
        const size_t keep = std::min(printedTail_.size(), kEndOfPart.size() - 1);
        part(printedPart_).messages.add(std::string_view(printedTail_).substr(0, printedTail_.size() - keep));
        printedTail_.erase(0, printedTail_.size() - keep);
    }

    std::string path_;
    std::vector<Part> parts_;
    size_t printedPart_ = 0;
    std::string printedTail_;
    std::pair<std::string, std::string> stopped_;  // how the process stopped: before and after the part's name
    ChildProcess child_;
    std::string_view bytes_;  // every frame the process sent, kept by child_
};

std::optional<std::string> JetFile::dateText(double serial) {
    if (!std::isfinite(serial) || serial < kFirstDay || serial >= kLastDay) return std::nullopt;
    double whole = std::trunc(serial);
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(std::abs(serial - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        // Rounded up to midnight: the next calendar day, before 1899-12-30 as after it.
        seconds -= kSecondsPerDay;
        ++days;
    }
    using namespace std::chrono;
    year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{days}};
    if (static_cast<int>(date.year()) > 9999) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return std::string(text);
}

bool JetFile::hasJetHeader(std::string_view head) {
    if (head.size() < kMagic.size() + kJetName.size() || head.substr(0, kMagic.size()) != kMagic) return false;
    std::string_view name = head.substr(kMagic.size(), kJetName.size());
    return name == kJetName || name == kLaterEngineName;
}

JetFile::JetFile(const std::string& path) {
    auto fail = [&](const std::string& reason) { raiseComError(kEngineError, kEngineSource, path + " " + reason); };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail("cannot be read: " + std::string(std::strerror(errno)));
    const auto size = static_cast<size_t>(info.st_size);
    std::ifstream file(path, std::ios::binary);
    std::string head(kHeaderSize, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    if (!hasJetHeader(head)) fail("is not a Jet database");
    if (head.size() < kHeaderSize) fail("is a Jet database cut short: " + std::to_string(size) + " bytes");

    uint32_t code = readLittle<uint32_t>(reinterpret_cast<const unsigned char*>(head.data()) + kVersionOffset);
    auto version = versionOf(code);
    if (!version || head.substr(kMagic.size(), kJetName.size()) != kJetName) {
        fail("is a database of a later format (version code " + std::to_string(code) +
             "); only Jet 3 and Jet 4 databases are read");
    }
    version_ = version->number;
    size_t pages = size / version->pageSize;
    const std::string cutShort = "is a Jet " + std::to_string(version_) + " database cut short: " +
                                 std::to_string(size) + " bytes ";
    const std::string pageSize = std::to_string(version->pageSize);
    if (size % version->pageSize != 0) fail(cutShort + "are not a whole number of its " + pageSize + "-byte pages");
    if (pages < kMinimumPages) {
        fail(cutShort + "are fewer than the " + std::to_string(kMinimumPages) + " pages of " + pageSize +
             " bytes that every database has");
    }
    contents_ = std::make_unique<Contents>(path, [&, pageSize = version->pageSize](int channel) {
        return serve(channel, path, pageSize, pages);
    });
    auto what = [this](size_t part) { return partName(part); };
    contents_->read(0, what, [&](Frame kind, std::string_view payload) {
        Cursor cursor(payload);
        tables_.resize(kind == Frame::Tables ? cursor.take<uint32_t>() : 0);
        for (Table& table : tables_) {
            table.name = cursor.takeText();
            table.columns.resize(cursor.take<uint32_t>());
            for (Column& column : table.columns) {
                column.name = cursor.takeText();
                column.type = static_cast<CellType>(cursor.take<uint8_t>());
                if (column.type > CellType::Binary) cursor.spoil();
            }
            if (!cursor.good()) break;
        }
        if (kind != Frame::Tables || !cursor.good() || !cursor.atEnd()) contents_->outOfForm(partName(0));
    });
}

JetFile::~JetFile() = default;

std::string JetFile::partName(size_t part) const {
    return part == 0 ? "its list of tables" : "the table " + tables_.at(part - 1).name;
}

void JetFile::readRows(size_t table, const RowSink& sink) const {
    const Table& shown = tables_.at(table);
    std::vector<Cell> cells(shown.columns.size());
    auto what = [this](size_t part) { return partName(part); };
    contents_->read(table + 1, what, [&](Frame kind, std::string_view payload) {
        if (kind == Frame::End) return;
        Cursor cursor(payload);
        for (Cell& cell : cells) {
            switch (cursor.take<CellKind>()) {
            case CellKind::Null: cell = std::monostate{}; break;
            case CellKind::Integer: cell = cursor.take<int64_t>(); break;
            case CellKind::Number: cell = cursor.take<double>(); break;
            case CellKind::Text: cell = cursor.takeText(); break;
            default: cursor.spoil();
            }
        }
        if (kind != Frame::Row || !cursor.good() || !cursor.atEnd()) contents_->outOfForm(partName(table + 1));
        sink(cells);
    });
}

void JetFile::setFaultHook(FaultHook hook) { faultHook = std::move(hook); }

void JetFile::setSilenceLimit(std::chrono::milliseconds limit) {
    silenceLimit = limit.count() > 0 ? limit : kSilenceLimit;
}

}  // namespace kestrium::db
