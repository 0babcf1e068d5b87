// A site's catalogue kept in the older single-file format: a Jet 3 or Jet 4 database, read through
// libmdb. JetFile knows the file and nothing of SQLite: it lists the user tables with their
// columns and hands over each table's rows as plain values, already in the form the catalogue
// keeps them (see CellType). The connection copies them into an in-memory SQLite database.
//
// libmdb finds pages, tables, columns and the fields of each row; the values themselves (numbers,
// dates, long texts and binary data) are decoded from the row bytes by the reading program, and
// dates take their text form here, so that a value never passes through a text form that loses
// precision or length, and so that every length and offset taken from the file is checked against
// the page before it is used.
//
// libmdb runs in a program of its own (JetReader), installed beside the library (see
// InstalledProgram) and started afresh for each reading (see ChildProcess), which opens the file, sends the tables, columns and rows over a
// pipe and ends; the constructor takes all it sends, which is kept until the JetFile goes (the
// values, about as large as the file's data). What libmdb prints about a damaged file comes back
// to this process instead of going to the host's standard error, and a crash of libmdb on such a
// file ends the reading process, not the host.
//
// Every failure raises db::kEngineError with the source db::kEngineSource and a description that
// starts with the path and says what is wrong: a header of an unsupported version, a file cut
// short, an encrypted file, a table or row that cannot be read, a reading program that is missing
// or cannot be run (with its path and the reason), a reading process that crashed or stalled. What libmdb printed while the failing part was read follows the reason, as
// " (libmdb: its first distinct lines; and N more)".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrium::db {

class JetFile {
public:
    // What a column holds once read, chosen so that the catalogue's data types keep their
    // meaning: Yes/No as 0/1, Byte and Integer as 16-bit and Long Integer as 32-bit integers,
    // Single kept at single precision, Double, Currency and Decimal as double, Date/Time as the
    // text "YYYY-MM-DD HH:MM:SS", Text, Memo and replication IDs as UTF-8 text, OLE objects and
    // binary columns as bytes.
    enum class CellType { Boolean, Integer, Long, Single, Double, DateTime, Text, Binary };

    struct Column {
        std::string name;
        CellType type;
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
    };

    // Null; an integer (Boolean, Integer, Long); a number (Single, Double, and a date outside the
    // calendar's range); a text or the bytes of a Binary column.
    using Cell = std::variant<std::monostate, int64_t, double, std::string>;
    using RowSink = std::function<void(const std::vector<Cell>&)>;

    // True when the bytes start the way every Jet database (of any version) starts.
    static bool hasJetHeader(std::string_view head);
    // The date form the catalogue keeps for a Jet date (days since 1899-12-30, the fraction the
    // time of day, counted forward from midnight also before that day): "YYYY-MM-DD HH:MM:SS" to
    // the nearest second, which sorts as it reads and which SQLite's date functions understand.
    // Nothing for a number outside the years 100 to 9999 that Jet accepts.
    static std::optional<std::string> dateText(double serial);

    // Opens the file read-only. Only Jet 3 and Jet 4 files are accepted; the file must hold whole
    // pages and must not be encrypted.
    explicit JetFile(const std::string& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    // 3 or 4.
    int version() const { return version_; }
    // The user tables, in the order of the file's own table list; system tables are left out.
    const std::vector<Table>& tables() const { return tables_; }
    // Calls `sink` once per row of the table tables()[table], in stored order, with one cell per
    // column; an error of the table's reading is raised here, after the rows read before it.
    void readRows(size_t table, const RowSink& sink) const;

    // How long the reading process may send nothing before it is stopped and the reading fails.
    static constexpr std::chrono::milliseconds kSilenceLimit{30000};

    // For tests: the points in the reading process at which a test may make it fail: before
    // libmdb opens the file, before the rows of each table are read, and before each row is sent.
    enum class Step { Open, Table, Row };
    // A fault of the reading process: the `nth` time it reaches `step`, it writes `printed` to its
    // standard error and then ends with SIGSEGV (Crash), aborts, stops answering (Stall), or
    // writes `printed` again every millisecond and sends nothing more (Repeat).
    struct Fault {
        enum class Action { Crash, Abort, Stall, Repeat };
        Step step;
        int nth;
        Action action;
        std::string printed;
    };
    // The fault of the readings that the calling thread starts; std::nullopt removes it.
    static void setFault(std::optional<Fault> fault);
    // For tests: the file run as the reading program by the readings that the calling thread
    // starts, checked as the installed one is; std::nullopt restores the installed one.
    static void setReaderProgram(std::optional<std::string> program);
    // For tests: the silence limit of the readings the calling thread starts; zero restores
    // kSilenceLimit.
    static void setSilenceLimit(std::chrono::milliseconds limit);

private:
    class Contents;  // what the reading process sent

    // A part of what the reading process sends, as errors name it: 0 the table list, 1 + i the
    // rows of table i.
    std::string partName(size_t part) const;

    int version_ = 0;
    std::unique_ptr<Contents> contents_;
    std::vector<Table> tables_;
};

}  // namespace kestrium::db
