#include "platform/JetReader.h"

#include "kestrium/platform/ComError.h"
#include "platform/Database.h"
#include "platform/JetFile.h"
#include "platform/JetFrame.h"

#include <mdbtools.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrium::db {
namespace {

static_assert(std::endian::native == std::endian::little, "Jet values are read as little-endian bytes");


// A memo or OLE field in a row is a 12-byte reference: the length with two flag bits, and the
// page and row where the value (or its first part) lies.
constexpr size_t kLongValueHeader = 12;
constexpr uint32_t kInlineFlag = 0x80000000u;
constexpr uint32_t kSinglePageFlag = 0x40000000u;
constexpr uint32_t kLengthMask = 0x3fffffffu;

template <class T>
T readLittle(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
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
        // Sent as stored: the library gives it the catalogue's date form.
        case MDB_DATETIME: return readLittle<double>(bytes);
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

using jetframe::CellKind;
using jetframe::Frame;
using jetframe::kEndOfPart;
constexpr size_t kFrameHeader = jetframe::kHeader;
// The reading process sends once it holds this much, so that its rows flow as they are read.
constexpr size_t kSendPiece = 64 * 1024;
// Where the library hands the reading process its end of the channel.
constexpr int kChannel = 3;

// A test's fault, from the program's arguments; the count of its step reached so far.
std::optional<JetFile::Fault> fault;
int stepsReached = 0;

void atStep(JetFile::Step step) {
    if (!fault || step != fault->step || ++stepsReached != fault->nth) return;
    using Action = JetFile::Fault::Action;
    do std::fputs(fault->printed.c_str(), stderr);
    while (fault->action == Action::Repeat && ::usleep(1000) == 0);
    if (fault->action == Action::Abort) std::abort();
    if (fault->action == Action::Crash) std::raise(SIGSEGV);
    for (;;) ::pause();
}

// The reading process's side: gathers frames and sends them. When the library has gone, so does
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

// A whole decimal number from 1 up, or nothing.
template <class Number>
std::optional<Number> positiveNumber(std::string_view text) {
    Number value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

// The place of `word` in `words` as the enumerator at that place, or nothing.
template <class Enum, size_t N>
std::optional<Enum> enumeratorOf(std::string_view word, const std::array<std::string_view, N>& words) {
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end()) return std::nullopt;
    return static_cast<Enum>(found - words.begin());
}

// The fault from its four arguments: step, count, action and the text printed first.
std::optional<JetFile::Fault> faultOf(char** arguments) {
    const auto step = enumeratorOf<JetFile::Step>(arguments[0], jetframe::kStepWords);
    const auto nth = positiveNumber<int>(arguments[1]);
    const auto action = enumeratorOf<JetFile::Fault::Action>(arguments[2], jetframe::kActionWords);
    if (!step || !nth || !action) return std::nullopt;
    return JetFile::Fault{*step, *nth, *action, arguments[3]};
}

}  // namespace

void JetReader::run(int argc, char** argv) {
    // Whatever the starting process had set up: every signal takes its default action, so that a
    // crash ends this process as a signal, and none is blocked (the library starts it with all of
    // them blocked); a crash writes no core file into the host's folder.
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    // Unbuffered, so that what libmdb prints arrives in the order it was printed, each part's
    // before the part's end mark.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (argc != 4 && argc != 8) {
        std::fputs("kestrium-jet-reader: is started by the library, with a path, a page size and a page count\n",
                   stderr);
        ::_exit(2);
    }
    const auto pageSize = positiveNumber<size_t>(argv[2]);
    const auto pages = positiveNumber<size_t>(argv[3]);
    if (argc == 8) fault = faultOf(argv + 4);
    if (!pageSize || !pages || (argc == 8 && !fault)) {
        std::fputs("kestrium-jet-reader: arguments out of form\n", stderr);
        ::_exit(2);
    }
    int status = 1;
    try {
        status = serve(kChannel, argv[1], *pageSize, *pages);
    } catch (...) {
        // Nothing could be sent (no memory for a frame): the library hears the process stop.
    }
    // Ends at once: nothing is left to flush, and what libmdb keeps until the end is the system's
    // to take back.
    ::_exit(status);
}

}  // namespace kestrium::db
