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
#include <sys/socket.h>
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

// What the reading process sends, each as one frame: a kind byte, the length of what follows as 4
// bytes, and that. Numbers travel in this machine's own byte order: both ends are this library.
enum class Frame : char {
    Tables = 'T',   // the user tables with their columns, sent unasked once the file is open
    Row = 'R',      // one row of the table asked for
    End = 'E',      // the rows of the table asked for are complete
    Failure = 'X',  // what was asked for cannot be read: the error's number, source and description
};
constexpr size_t kFrameHeader = 5;
// A cell: its kind, then its value.
enum class CellKind : char { Null, Integer, Number, Text };
// The reading process sends once it holds this much, so that rows arrive as they are read.
constexpr size_t kSendPiece = 64 * 1024;

// The reading process's side: gathers frames and sends them. When this process has gone, so does
// the reading process.
class Answer {
public:
    explicit Answer(int channel) : channel_(channel) {}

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
        send();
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
        send();
    }

    void failure(int32_t number, const std::string& source, const std::string& description) {
        begin(Frame::Failure);
        put(number);
        putText(source);
        putText(description);
        send();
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
    void send() {
        close();
        std::string_view left = bytes_;
        while (!left.empty()) {
            const ssize_t sent = ::send(channel_, left.data(), left.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) ::_exit(0);
            left.remove_prefix(static_cast<size_t>(sent));
        }
        bytes_.clear();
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

// Reads the next request of this process (the number of a table) into `table`; false when this
// process has closed the channel, or has gone.
bool nextRequest(int channel, uint32_t& table) {
    char bytes[sizeof table];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t read = ::read(channel, bytes + got, sizeof bytes - got);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        got += static_cast<size_t>(read);
    }
    std::memcpy(&table, bytes, sizeof table);
    return true;
}

// The reading process: opens the file, sends the table list, then answers each request with the
// rows of the table asked for, until this process closes the channel.
int serve(int channel, const std::string& path, size_t pageSize, size_t pages) {
    Answer answer(channel);
    // Everything that is not an error of the file's is still an error of its reading.
    auto answerFailure = [&](const std::exception& error) {
        if (const auto* com = dynamic_cast<const ComError*>(&error))
            answer.failure(com->number(), com->source(), com->description());
        else
            answer.failure(kEngineError, kEngineSource, path + " cannot be read: " + describeError(error));
    };
    std::unique_ptr<Reader> reader;
    std::vector<Table> tables;
    try {
        atStep(JetFile::Step::Open);
        reader = std::make_unique<Reader>(path, pageSize, pages);
        tables = reader->readTableList();
        answer.tables(tables);
    } catch (const std::exception& error) {
        answerFailure(error);
        return 0;
    }
    for (;;) {
        atStep(JetFile::Step::Wait);
        uint32_t table = 0;
        if (!nextRequest(channel, table)) return 0;
        try {
            reader->readRows(table, tables.at(table), [&](const std::vector<Cell>& cells) {
                atStep(JetFile::Step::Row);
                answer.row(cells);
            });
            answer.end();
        } catch (const std::exception& error) {
            answerFailure(error);
        }
    }
}

// How a reading process that ended before its answer was complete ended, from its wait status.
std::string howItStopped(int status) {
    if (status >= 0 && WIFSIGNALED(status)) return "libmdb stopped with signal " + std::to_string(WTERMSIG(status));
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "libmdb stopped with exit status " + std::to_string(WEXITSTATUS(status));
    return "libmdb stopped";
}

}  // namespace

// The reading process, seen from this side: asks it for a part of the file and takes the frames
// of its answer, with what libmdb printed meanwhile.
class JetFile::Reading {
public:
    Reading(std::string path, const ChildProcess::Work& work)
        : path_(std::move(path)), limit_(silenceLimit),
          child_(work, [this](std::string_view bytes) { messages_.add(bytes); }) {
        if (!child_.started()) {
            raiseComError(kEngineError, kEngineSource,
                          path_ + " cannot be read: no process can be started to read it (" +
                              std::strerror(child_.error()) + ")");
        }
        what_ = "its list of tables";
        pending_ = true;
    }

    // Asks for the rows of `table`, named `what` in errors. What is left of an answer that the
    // caller stopped taking (its row sink threw) is passed over first.
    void ask(size_t table, std::string what) {
        while (pending_) {
            std::string_view payload;
            try {
                next(payload);
            } catch (const ComError&) {
                if (stopped_) throw;
            }
        }
        if (stopped_) raiseComError(kEngineError, kEngineSource, path_ + " cannot be read: " + *stopped_);
        messages_.clear();
        what_ = std::move(what);
        pending_ = true;
        const auto number = static_cast<uint32_t>(table);
        child_.send(std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
    }

    // The next frame of the answer, with `payload` its contents (valid until the next call): a
    // Tables, Row or End frame. A Failure frame, a process that stops or stalls, and an answer
    // out of form raise the reading's error.
    Frame next(std::string_view& payload) {
        for (;;) {
            if (received_.size() - at_ >= kFrameHeader) {
                uint32_t length = 0;
                std::memcpy(&length, received_.data() + at_ + 1, sizeof length);
                if (received_.size() - at_ - kFrameHeader >= length) {
                    const auto kind = static_cast<Frame>(received_[at_]);
                    payload = std::string_view(received_).substr(at_ + kFrameHeader, length);
                    at_ += kFrameHeader + length;
                    return settle(kind, payload);
                }
            }
            // Keeps only what is not yet taken before more comes.
            received_.erase(0, at_);
            at_ = 0;
            const ChildProcess::Received got = child_.receive(received_, limit_);
            if (got == ChildProcess::Received::Silent) {
                child_.end();
                char limit[32];
                std::snprintf(limit, sizeof limit, "%g", std::chrono::duration<double>(limit_).count());
                stop("libmdb gave no answer for " + std::string(limit) + " seconds while reading " + what_ +
                     ", and was stopped");
            }
            if (got == ChildProcess::Received::Ended) stop(howItStopped(child_.end()) + " while reading " + what_);
        }
    }

    // The error of an answer that is not of the form this side expects.
    [[noreturn]] void outOfForm() { stop("the reading process answered out of form while reading " + what_); }

private:
    Frame settle(Frame kind, std::string_view payload) {
        if (kind == Frame::Row) return kind;
        pending_ = false;
        if (kind == Frame::Tables || kind == Frame::End) return kind;
        if (kind != Frame::Failure) outOfForm();
        Cursor cursor(payload);
        const auto number = cursor.take<int32_t>();
        const std::string source = cursor.takeText();
        const std::string description = cursor.takeText();
        if (!cursor.good() || !cursor.atEnd()) outOfForm();
        raiseComError(number, source, messages_.folded(description));
    }

    // The reading process has ended, or is no use: every request after this fails the same way.
    [[noreturn]] void stop(const std::string& reason) {
        child_.end();
        stopped_ = reason;
        pending_ = false;
        raiseComError(kEngineError, kEngineSource, messages_.folded(path_ + " cannot be read: " + reason));
    }

    std::string path_;
    std::chrono::milliseconds limit_;
    LibraryMessages messages_;
    ChildProcess child_;
    std::string received_;  // what came from the reading process, from at_ on not yet taken
    size_t at_ = 0;
    std::string what_;      // what the last request asked for, as errors name it
    bool pending_ = false;  // whether its answer is still coming
    std::optional<std::string> stopped_;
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
    reading_ = std::make_unique<Reading>(path, [&, pageSize = version->pageSize](int channel) {
        return serve(channel, path, pageSize, pages);
    });
    std::string_view payload;
    if (reading_->next(payload) != Frame::Tables) reading_->outOfForm();
    Cursor cursor(payload);
    tables_.resize(cursor.take<uint32_t>());
    for (Table& table : tables_) {
        table.name = cursor.takeText();
        table.columns.resize(cursor.take<uint32_t>());
        for (Column& column : table.columns) {
            column.name = cursor.takeText();
            column.type = static_cast<CellType>(cursor.take<uint8_t>());
            if (column.type > CellType::Binary) reading_->outOfForm();
        }
        if (!cursor.good()) break;
    }
    if (!cursor.good() || !cursor.atEnd()) reading_->outOfForm();
}

JetFile::~JetFile() = default;

void JetFile::readRows(size_t table, const RowSink& sink) const {
    const Table& shown = tables_.at(table);
    reading_->ask(table, "the table " + shown.name);
    std::vector<Cell> cells(shown.columns.size());
    for (;;) {
        std::string_view payload;
        const Frame kind = reading_->next(payload);
        if (kind == Frame::End) return;
        if (kind != Frame::Row) reading_->outOfForm();
        Cursor cursor(payload);
        for (Cell& cell : cells) {
            switch (cursor.take<CellKind>()) {
            case CellKind::Null: cell = std::monostate{}; break;
            case CellKind::Integer: cell = cursor.take<int64_t>(); break;
            case CellKind::Number: cell = cursor.take<double>(); break;
            case CellKind::Text: cell = cursor.takeText(); break;
            default: reading_->outOfForm();
            }
        }
        if (!cursor.good() || !cursor.atEnd()) reading_->outOfForm();
        sink(cells);
    }
}

void JetFile::setFaultHook(FaultHook hook) { faultHook = std::move(hook); }

void JetFile::setSilenceLimit(std::chrono::milliseconds limit) {
    silenceLimit = limit.count() > 0 ? limit : kSilenceLimit;
}

}  // namespace kestrium::db
