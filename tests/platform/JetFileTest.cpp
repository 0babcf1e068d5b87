#include "platform/JetFile.h"

#include "platform/Database.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace kestrium::db {
namespace {

using test::expectComError;
using CellType = JetFile::CellType;

// The fixtures are public Jet databases that no one here wrote; what they hold was read with
// mdb-tables, mdb-schema and mdb-export.
constexpr const char* kJet3 = "nwind.mdb";
constexpr const char* kJet4 = "DateTestDatabase.mdb";
constexpr size_t kJet3Page = 2048;
constexpr size_t kJet4Page = 4096;

class JetFileTest : public ::testing::Test {
protected:
    // A copy of the fixture in the test's folder.
    std::string fixture(std::string_view name) {
        std::string path = dir_ / name;
        test::copyJetFixture(name, path);
        return path;
    }

    // A copy of the fixture with `change` applied to its bytes.
    std::string changedFixture(std::string_view name, const std::function<void(std::string&)>& change) {
        std::string path = dir_ / name;
        std::string bytes = test::readJetFixture(name);
        change(bytes);
        test::writeBytes(path, bytes);
        return path;
    }

    test::TempDir dir_;
};

// Points the process's standard error at a file for the scope, as a host may, and puts the old one
// back after.
class StandardErrorToFile {
public:
    explicit StandardErrorToFile(const std::string& path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(file, 0);
        EXPECT_GE(::dup2(file, STDERR_FILENO), 0);
        ::close(file);
    }
    ~StandardErrorToFile() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StandardErrorToFile(const StandardErrorToFile&) = delete;
    StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

private:
    int saved_ = -1;
};

// The file that descriptor 2 refers to now.
std::pair<dev_t, ino_t> standardErrorFile() {
    struct stat info {};
    EXPECT_EQ(::fstat(STDERR_FILENO, &info), 0);
    return {info.st_dev, info.st_ino};
}

size_t rowCount(const JetFile& file, size_t table) {
    size_t rows = 0;
    file.readRows(table, [&](const std::vector<JetFile::Cell>&) { ++rows; });
    return rows;
}

// Opens the file and reads every row of every table, as the start-up does.
void readWhole(const std::string& path) {
    JetFile file(path);
    for (size_t table = 0; table < file.tables().size(); ++table) rowCount(file, table);
}

// Everything a file holds: each table's name, columns and rows.
struct Contents {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, CellType>>>> tables;
    std::vector<std::vector<std::vector<JetFile::Cell>>> rows;
    bool operator==(const Contents&) const = default;
};

std::vector<std::vector<JetFile::Cell>> rowsOf(const JetFile& file, size_t table) {
    std::vector<std::vector<JetFile::Cell>> rows;
    file.readRows(table, [&](const std::vector<JetFile::Cell>& cells) { rows.push_back(cells); });
    return rows;
}

Contents contentsOf(const std::string& path) {
    JetFile file(path);
    Contents contents;
    for (size_t table = 0; table < file.tables().size(); ++table) {
        std::vector<std::pair<std::string, CellType>> columns;
        for (const auto& column : file.tables()[table].columns) columns.emplace_back(column.name, column.type);
        contents.tables.emplace_back(file.tables()[table].name, columns);
        contents.rows.push_back(rowsOf(file, table));
    }
    return contents;
}

// Makes the reading processes this thread starts fail as `fault` says, for the scope. The count
// starts afresh in each reading process.
class ScopedReaderFault {
public:
    explicit ScopedReaderFault(JetFile::Fault fault) { JetFile::setFault(std::move(fault)); }
    ~ScopedReaderFault() { JetFile::setFault(std::nullopt); }
    ScopedReaderFault(const ScopedReaderFault&) = delete;
    ScopedReaderFault& operator=(const ScopedReaderFault&) = delete;
};

// The silence limit of the readings this thread starts, for the scope; zero keeps the usual one.
class ScopedSilenceLimit {
public:
    explicit ScopedSilenceLimit(std::chrono::milliseconds limit) { JetFile::setSilenceLimit(limit); }
    ~ScopedSilenceLimit() { JetFile::setSilenceLimit({}); }
    ScopedSilenceLimit(const ScopedSilenceLimit&) = delete;
    ScopedSilenceLimit& operator=(const ScopedSilenceLimit&) = delete;
};

// The reading program that the readings this thread starts run, for the scope.
class ScopedReaderProgram {
public:
    explicit ScopedReaderProgram(std::string program) { JetFile::setReaderProgram(std::move(program)); }
    ~ScopedReaderProgram() { JetFile::setReaderProgram(std::nullopt); }
    ScopedReaderProgram(const ScopedReaderProgram&) = delete;
    ScopedReaderProgram& operator=(const ScopedReaderProgram&) = delete;
};

using Action = JetFile::Fault::Action;

size_t openDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Whether this process has a child, running or ended and not yet reaped.
bool hasChildProcess() {
    errno = 0;
    return !(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

TEST_F(JetFileTest, ListsEveryUserTableWithItsRows) {
    struct Case {
        const char* file;
        int version;
        std::vector<std::pair<std::string, size_t>> tables;
    };
    const Case cases[] = {
        {kJet3, 3, {{"Order Details", 2155}, {"Orders", 830}, {"Products", 77}, {"Shippers", 3}, {"Categories", 8},
                    {"Customers", 91}, {"Employees", 9}, {"Suppliers", 29}, {"Umsätze", 830}}},
        {kJet4, 4, {{"DateTest", 6}}},
    };
    for (const auto& c : cases) {
        JetFile file(fixture(c.file));
        EXPECT_EQ(file.version(), c.version) << c.file;
        std::vector<std::pair<std::string, size_t>> tables;
        for (size_t table = 0; table < file.tables().size(); ++table)
            tables.emplace_back(file.tables()[table].name, rowCount(file, table));
        EXPECT_EQ(tables, c.tables) << c.file;
    }
}

TEST_F(JetFileTest, TypesEachColumnByWhatItHolds) {
    JetFile jet3(fixture(kJet3));
    JetFile jet4(fixture(kJet4));
    auto columns = [](const JetFile& file, std::string_view name) {
        std::vector<std::pair<std::string, CellType>> found;
        for (const auto& table : file.tables())
            if (table.name == name)
                for (const auto& column : table.columns) found.emplace_back(column.name, column.type);
        return found;
    };
    using Columns = std::vector<std::pair<std::string, CellType>>;
    // Long Integer, Text, Currency, Integer, Yes/No.
    EXPECT_EQ(columns(jet3, "Products"),
              (Columns{{"ProductID", CellType::Long}, {"ProductName", CellType::Text},
                       {"SupplierID", CellType::Long}, {"CategoryID", CellType::Long},
                       {"QuantityPerUnit", CellType::Text}, {"UnitPrice", CellType::Double},
                       {"UnitsInStock", CellType::Integer}, {"UnitsOnOrder", CellType::Integer},
                       {"ReorderLevel", CellType::Integer}, {"Discontinued", CellType::Boolean}}));
    // Single.
    EXPECT_EQ(columns(jet3, "Order Details"),
              (Columns{{"OrderID", CellType::Long}, {"ProductID", CellType::Long}, {"UnitPrice", CellType::Double},
                       {"Quantity", CellType::Integer}, {"Discount", CellType::Single}}));
    // Memo and OLE object.
    EXPECT_EQ(columns(jet3, "Categories"),
              (Columns{{"CategoryID", CellType::Long}, {"CategoryName", CellType::Text},
                       {"Description", CellType::Text}, {"Picture", CellType::Binary}}));
    // Date/Time in Jet 4, with its memo and text.
    EXPECT_EQ(columns(jet4, "DateTest"),
              (Columns{{"IDCol", CellType::Long}, {"DateTimeCol", CellType::DateTime},
                       {"DateCol", CellType::DateTime}, {"TimeCol", CellType::DateTime},
                       {"LongTextCol", CellType::Text}, {"ShortTextCol", CellType::Text}}));
}

TEST(JetDateTest, ConvertsSerialsToTheCatalogueDateForm) {
    struct Case {
        double serial;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {44532, "2021-12-02 00:00:00"},
        {44532.75, "2021-12-02 18:00:00"},
        {1.0 / 3, "1899-12-30 08:00:00"},
        {2, "1900-01-01 00:00:00"},
        {60, "1900-02-28 00:00:00"},  // no 29 February 1900
        {61, "1900-03-01 00:00:00"},
        // Before 1899-12-30 the whole days count back and the fraction still counts forward.
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-728, "1898-01-01 00:00:00"},
        // To the nearest second; half a second short of midnight is the next day.
        {0.5 + 0.4 / 86400, "1899-12-30 12:00:00"},
        {0.5 + 0.6 / 86400, "1899-12-30 12:00:01"},
        {1 - 0.4 / 86400, "1899-12-31 00:00:00"},
        {-1 - (1 - 0.4 / 86400), "1899-12-30 00:00:00"},
        // The years Jet accepts, and nothing outside them.
        {-657434, "0100-01-01 00:00:00"},
        {2958465.5, "9999-12-31 12:00:00"},
        {-657434.5, std::nullopt},
        {-657435, std::nullopt},
        {2958466, std::nullopt},
        {2958465 + (1 - 0.4 / 86400), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(JetFile::dateText(c.serial), c.text) << c.serial;
}

TEST_F(JetFileTest, RefusesFilesItCannotReadWhole) {
    auto cut = [](size_t size) { return [size](std::string& bytes) { bytes.resize(size); }; };
    auto patch = [](size_t offset, std::string with) {
        return [offset, with](std::string& bytes) { bytes.replace(offset, with.size(), with); };
    };
    struct Case {
        const char* name;
        const char* fixture;
        std::function<void(std::string&)> change;
        std::string reason;
    };
    const Case cases[] = {
        {"header only", kJet3, cut(20), "is a Jet database cut short: 20 bytes"},
        {"cut inside a page", kJet3, cut(5000),
         "is a Jet 3 database cut short: 5000 bytes are not a whole number of its 2048-byte pages"},
        {"cut to two pages", kJet4, cut(2 * kJet4Page),
         "is a Jet 4 database cut short: 8192 bytes are fewer than the 3 pages of 4096 bytes that every database "
         "has"},
        // Cut at a page boundary, the file still looks whole; the counts kept in the table
        // definitions tell.
        {"cut through the table list", kJet3, cut(710 * kJet3Page),
         "is damaged or cut short: its list of tables holds 106 rows by its definition, but 88 can be read "
         "(libmdb: offset 1460224 is beyond EOF; error: reading page 713 failed.)"},
        {"row count that does not match", kJet4, patch(18 * kJet4Page + 16, std::string("\x07\0\0\0", 4)),
         "is damaged or cut short: the table DateTest holds 7 rows by its definition, but 6 can be read"},
        // The table's page map lists a data page that names another table as its owner.
        {"data page of another owner", kJet4, patch(20 * kJet4Page + 4, std::string("\x13\0\0\0", 4)),
         "is damaged or cut short: the table DateTest holds 6 rows by its definition, but 0 can be read (libmdb: "
         "warning: page 20 from map doesn't match: Type=1, buf[4..7]=19 Expected table_pg=18)"},
        {"table list definition wiped", kJet3, patch(2 * kJet3Page, std::string(kJet3Page, '\0')),
         "is damaged: its list of tables cannot be read (libmdb: mdb_read_table: Page 2 [size=2048] is not a valid "
         "table definition page (First byte = 0x00, expected 0x02))"},
        {"later version code", kJet4, patch(0x14, "\x02"),
         "is a database of a later format (version code 2); only Jet 3 and Jet 4 databases are read"},
        {"later engine", kJet4, patch(4, std::string("Standard ACE DB\0\x03", 17)),
         "is a database of a later format (version code 3); only Jet 3 and Jet 4 databases are read"},
    };
    for (const auto& c : cases) {
        std::string path = changedFixture(c.fixture, c.change);
        // libmdb's own complaints never reach the host's stderr; they are folded into the error
        // (the cases where it says nothing keep the reason alone).
        ::testing::internal::CaptureStderr();
        ComError error = expectComError([&] {
            JetFile file(path);
            for (size_t table = 0; table < file.tables().size(); ++table) rowCount(file, table);
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(error.number(), kEngineError) << c.name;
        EXPECT_EQ(error.source(), kEngineSource) << c.name;
        EXPECT_EQ(error.description(), path + " " + c.reason) << c.name;
    }
}

// A host's standard error stays the host's while a catalogue is read: descriptor 2 keeps its file
// throughout, what another thread of the host writes there meanwhile arrives, and what libmdb says
// of a damaged file comes with the error alone.
TEST_F(JetFileTest, LeavesTheHostsStandardErrorAlone) {
    const std::string healthy = fixture(kJet4);
    const std::string damaged = changedFixture(kJet3, [](std::string& bytes) {
        bytes.replace(2 * kJet3Page, kJet3Page, std::string(kJet3Page, '\0'));
    });
    const std::string log = dir_ / "stderr.txt";
    {
        StandardErrorToFile toFile(log);
        const auto before = standardErrorFile();
        JetFile file(healthy);
        std::optional<std::pair<dev_t, ino_t>> during;
        file.readRows(0, [&](const std::vector<JetFile::Cell>&) {
            if (during) return;
            during = standardErrorFile();
            std::thread([] {
                std::fputs("another thread's message\n", stderr);
                std::fflush(stderr);
            }).join();
            std::fputs("the reading thread's message\n", stderr);
            std::fflush(stderr);
        });
        EXPECT_EQ(during, before);
        ComError error = expectComError([&] { JetFile file(damaged); });
        EXPECT_NE(error.description().find("(libmdb: mdb_read_table: Page 2 "), std::string::npos)
            << error.description();
        EXPECT_EQ(standardErrorFile(), before);
    }
    EXPECT_EQ(test::readBytes(log), "another thread's message\nthe reading thread's message\n");
}

// Threads reading at the same time each get what libmdb said of their own file.
TEST_F(JetFileTest, KeepsEachThreadsLibraryMessagesApart) {
    const std::string wiped = changedFixture(kJet3, [](std::string& bytes) {
        bytes.replace(2 * kJet3Page, kJet3Page, std::string(kJet3Page, '\0'));
    });
    const std::string otherOwner = changedFixture(kJet4, [](std::string& bytes) {
        bytes.replace(20 * kJet4Page + 4, 4, std::string("\x13\0\0\0", 4));
    });
    struct Reading {
        std::string path;
        std::string reason;
        std::vector<std::string> errors;
    };
    Reading readings[] = {
        {wiped,
         " is damaged: its list of tables cannot be read (libmdb: mdb_read_table: Page 2 [size=2048] is not a valid "
         "table definition page (First byte = 0x00, expected 0x02))",
         {}},
        {otherOwner,
         " is damaged or cut short: the table DateTest holds 6 rows by its definition, but 0 can be read (libmdb: "
         "warning: page 20 from map doesn't match: Type=1, buf[4..7]=19 Expected table_pg=18)",
         {}},
    };
    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    for (Reading& reading : readings) {
        threads.emplace_back([&reading] {
            for (int round = 0; round < kRounds; ++round) {
                try {
                    JetFile file(reading.path);
                    for (size_t table = 0; table < file.tables().size(); ++table) rowCount(file, table);
                    reading.errors.push_back("no error");
                } catch (const ComError& error) {
                    reading.errors.push_back(error.description());
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Reading& reading : readings)
        EXPECT_EQ(reading.errors, std::vector<std::string>(kRounds, reading.path + reading.reason));
}

// A reading process that crashes (a signal, as libmdb may raise on a badly damaged file) or stops
// answering, silent or repeating itself, gives the catalogue error with what libmdb printed before,
// and the host goes on; nothing reaches the host's standard error.
TEST_F(JetFileTest, TurnsAReaderThatCrashesOrStallsIntoTheCatalogueError) {
    const std::string log = dir_ / "stderr.txt";
    struct Case {
        const char* name;
        const char* fixture;
        JetFile::Fault fault;
        std::string reason;
        std::chrono::milliseconds silence{};  // none: the usual limit
    };
    const Case cases[] = {
        {"signal before libmdb opens the file", kJet3, {JetFile::Step::Open, 1, Action::Crash, ""},
         "libmdb stopped with signal 11 while reading its list of tables"},
        {"abort in the middle of a table", kJet3, {JetFile::Step::Row, 1000, Action::Abort, ""},
         "libmdb stopped with signal 6 while reading the table Order Details"},
        {"signal once the table list is sent", kJet3, {JetFile::Step::Table, 1, Action::Crash, ""},
         "libmdb stopped with signal 11 while reading the table Order Details"},
        {"signal after two tables", kJet3, {JetFile::Step::Table, 3, Action::Crash, ""},
         "libmdb stopped with signal 11 while reading the table Products"},
        {"words, then a signal", kJet3, {JetFile::Step::Open, 1, Action::Crash, "a\nb\n a \nc\n\nd\ne\nf\ng"},
         "libmdb stopped with signal 11 while reading its list of tables (libmdb: a; b; c; d; e; and 2 more)"},
        // A limit far beyond any silence that a busy machine puts before the stall (the program's
        // start above all), which a short one would take for the stall, naming an earlier part.
        // The reader below stalls at its start, so a short limit names its part all the same.
        {"silent in a table", kJet4, {JetFile::Step::Row, 1, Action::Stall, ""},
         "libmdb gave no answer for 15 seconds while reading the table DateTest, and was stopped",
         std::chrono::milliseconds(15000)},
        {"repeating itself at the start", kJet4, {JetFile::Step::Open, 1, Action::Repeat, "still here\n"},
         "libmdb gave no answer for 1.5 seconds while reading its list of tables, and was stopped (libmdb: still "
         "here)",
         std::chrono::milliseconds(1500)},
    };
    for (const auto& c : cases) {
        const std::string path = fixture(c.fixture);
        ScopedReaderFault fault(c.fault);
        ScopedSilenceLimit limit(c.silence);
        std::optional<ComError> error;
        {
            StandardErrorToFile toFile(log);
            error = expectComError([&] { readWhole(path); });
        }
        EXPECT_EQ(test::readBytes(log), "") << c.name;
        EXPECT_EQ(error->number(), kEngineError) << c.name;
        EXPECT_EQ(error->source(), kEngineSource) << c.name;
        EXPECT_EQ(error->description(), path + " cannot be read: " + c.reason) << c.name;
    }
}

// After a reading, however it ended, the host has the same descriptors open as before and no
// child process left, running or unreaped.
TEST_F(JetFileTest, LeavesNoDescriptorOrProcessBehind) {
    const std::string healthy = fixture(kJet4);
    const std::string damaged = changedFixture(kJet3, [](std::string& bytes) {
        bytes.replace(2 * kJet3Page, kJet3Page, std::string(kJet3Page, '\0'));
    });
    struct Case {
        const char* name;
        const std::string& path;
        std::optional<Action> fault;
    };
    const Case cases[] = {
        {"healthy", healthy, std::nullopt},
        {"damaged", damaged, std::nullopt},
        {"crashed", healthy, Action::Crash},
        {"stalled", healthy, Action::Stall},
    };
    const size_t before = openDescriptors();
    for (const auto& c : cases) {
        std::optional<ScopedReaderFault> fault;
        if (c.fault) fault.emplace(JetFile::Fault{JetFile::Step::Row, 2, *c.fault, ""});
        ScopedSilenceLimit limit(std::chrono::milliseconds(c.fault ? 500 : 0));
        try {
            readWhole(c.path);
        } catch (const ComError&) {
        }
        EXPECT_EQ(openDescriptors(), before) << c.name;
        EXPECT_FALSE(hasChildProcess()) << c.name;
    }
}

// A file reads the same the second time, from another thread, with its tables asked for in any
// order, and after a row sink that threw in the middle of a table.
TEST_F(JetFileTest, ReadsAlikeAgainElsewhereAndInAnyOrder) {
    const std::string path = fixture(kJet3);
    const Contents first = contentsOf(path);
    ASSERT_EQ(first.rows.size(), 9u);
    EXPECT_EQ(contentsOf(path), first);
    Contents fromAnotherThread;
    std::thread([&] { fromAnotherThread = contentsOf(path); }).join();
    EXPECT_EQ(fromAnotherThread, first);

    JetFile file(path);
    EXPECT_EQ(rowsOf(file, 8), first.rows[8]);
    EXPECT_EQ(rowsOf(file, 0), first.rows[0]);
    struct Enough {};
    size_t taken = 0;
    EXPECT_THROW(file.readRows(0,
                               [&](const std::vector<JetFile::Cell>&) {
                                   if (++taken == 100) throw Enough{};
                               }),
                 Enough);
    EXPECT_EQ(rowsOf(file, 1), first.rows[1]);
    EXPECT_EQ(rowsOf(file, 8), first.rows[8]);
}

TEST_F(JetFileTest, RefusesGarbageBehindAJetHeader) {
    std::string path = changedFixture(kJet4, [](std::string& bytes) {
        uint32_t state = 12345;
        for (size_t i = 0x18; i < bytes.size(); ++i) {
            state = state * 1103515245u + 12345u;
            bytes[i] = static_cast<char>(state >> 24);
        }
    });
    ::testing::internal::CaptureStderr();
    ComError error = expectComError([&] { JetFile file(path); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error.description(), path + " is damaged: its list of tables cannot be read (libmdb: mdb_read_table: "
                                          "Page 2 [size=4096] is not a valid table definition page (First byte = "
                                          "0x91, expected 0x02))");
}

// A reading program that is missing, that someone else may change, or that cannot be started
// fails the reading with the program's path and the reason, and leaves no process behind.
TEST_F(JetFileTest, NamesAReadingProgramThatIsMissingOrCannotRun) {
    namespace stdfs = std::filesystem;
    const std::string path = fixture(kJet4);
    const stdfs::path programs = stdfs::canonical(dir_.path()) / "programs";
    // A program file in a folder of its own with the given permissions.
    auto place = [&](const std::string& folder, const std::string& name, std::string_view bytes, stdfs::perms file,
                     stdfs::perms within = stdfs::perms::owner_all | stdfs::perms::group_read |
                                           stdfs::perms::group_exec | stdfs::perms::others_read |
                                           stdfs::perms::others_exec) {
        const stdfs::path placed = programs / folder / name;
        stdfs::create_directories(placed.parent_path());
        test::writeBytes(placed, bytes);
        stdfs::permissions(placed, file);
        stdfs::permissions(placed.parent_path(), within);
        return placed.string();
    };
    const std::string reader = test::readBytes(KESTRIUM_JET_READER);
    const auto runnable = stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                          stdfs::perms::others_read | stdfs::perms::others_exec;
    const std::string copy = place("copy", "kestrium-jet-reader", reader, runnable);
    {
        ScopedReaderProgram program(copy);
        EXPECT_EQ(rowCount(JetFile(path), 0), 6u) << "a copy of the reading program that may run reads";
    }

    struct Case {
        const char* name;
        std::string program;
        std::string reason;
    };
    const std::string missing = (programs / "none/kestrium-jet-reader").string();
    const std::string folder = (programs / "folder").string();
    stdfs::create_directories(folder);
    const std::string notExecutable = place("plain", "kestrium-jet-reader", reader, stdfs::perms::owner_read);
    const std::string notAProgram = place("text", "kestrium-jet-reader", "a few words\n", runnable);
    const std::string groupWritable =
        place("group", "kestrium-jet-reader", reader, runnable | stdfs::perms::group_write);
    const std::string inOpenFolder = place("open", "kestrium-jet-reader", reader, runnable, stdfs::perms::all);
    std::vector<Case> cases = {
        {"missing", missing, "kestrium-jet-reader is not installed: there is no file at " + missing},
        {"a folder", folder, folder + " is a folder, not a program"},
        {"not executable", notExecutable, notExecutable + " cannot be started (Permission denied)"},
        {"not a program", notAProgram, notAProgram + " cannot be started (Exec format error)"},
        {"writable by its group", groupWritable,
         groupWritable + " is writable by others than its owner, and is not run"},
        {"in a folder anyone may write", inOpenFolder,
         inOpenFolder + " is not run: its folder is writable by others than its owner"},
    };
    // Only root may give a file to another user.
    if (::geteuid() == 0) {
        const std::string others = place("others", "kestrium-jet-reader", reader, runnable);
        EXPECT_EQ(::chown(others.c_str(), 4321, 4321), 0);
        cases.push_back({"another user's", others,
                         others + " belongs to user 4321, neither this process's user (0) nor root, and is not run"});
    }
    for (const auto& c : cases) {
        ScopedReaderProgram program(c.program);
        const ComError error = expectComError([&] { JetFile file(path); });
        EXPECT_EQ(error.number(), kEngineError) << c.name;
        EXPECT_EQ(error.description(), path + " cannot be read: its reading program " + c.reason) << c.name;
        EXPECT_FALSE(hasChildProcess()) << c.name;
    }
}

// The pids of this process's children.
std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::istringstream listed(test::readBytes(task.path() / "children"));
        for (pid_t pid; listed >> pid;) children.push_back(pid);
    }
    return children;
}

// The reading process runs the program built beside the library from its file (no copy of it in
// memory, which a system may refuse to run): the process's executable is that file.
TEST_F(JetFileTest, RunsTheReadingProgramFromItsFile) {
    const std::string path = fixture(kJet4);
    const std::string reader = std::filesystem::canonical(KESTRIUM_JET_READER);
    std::optional<ComError> error;
    std::thread reading([&] {
        ScopedReaderFault stall({JetFile::Step::Open, 1, Action::Stall, ""});
        error = expectComError([&] { JetFile file(path); });
    });
    // However long the program takes to start on a busy machine.
    pid_t running = 0;
    for (int wait = 0; wait < 2000 && running == 0; ++wait) {
        for (const pid_t child : childProcesses()) {
            std::error_code unreadable;
            const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", unreadable);
            if (exe == reader) running = child;
        }
        if (running == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(running, 0) << "no process runs " << reader;
    if (running != 0) ::kill(running, SIGKILL);
    reading.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(),
              path + " cannot be read: libmdb stopped with signal 9 while reading its list of tables");
}

// A system may refuse to run a program from memory (vm.memfd_noexec=2, which since Linux 6.3 each
// pid namespace holds for itself; a security policy against executable memory does the same): the
// catalogue is read all the same. The test makes such a system where it may, as root: a pid
// namespace of its own with the setting at 2, in which it reads the file.
TEST_F(JetFileTest, ReadsWhereTheSystemRefusesToRunMemory) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make a pid namespace that refuses to run memory";
    const std::string path = fixture(kJet3);
    size_t rowsHere = 0;
    {
        JetFile file(path);
        for (size_t table = 0; table < file.tables().size(); ++table) rowsHere += rowCount(file, table);
    }
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // What the reading in the namespace says, as the last thing it does.
    auto tell = [&](const std::string& said, int status) {
        ssize_t ignored = ::write(report[1], said.data(), said.size());
        (void)ignored;
        ::_exit(status);
    };
    std::fflush(nullptr);
    const pid_t outer = ::fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        // The next child of this process is the first of a pid namespace of its own.
        if (::unshare(CLONE_NEWPID) != 0) tell("skip: no pid namespace (" + std::string(std::strerror(errno)) + ")", 0);
        const pid_t inner = ::fork();
        if (inner == 0) {
            const int setting = ::open("/proc/sys/vm/memfd_noexec", O_WRONLY | O_CLOEXEC);
            if (setting < 0 || ::write(setting, "2", 1) != 1)
                tell("skip: vm.memfd_noexec cannot be set (" + std::string(std::strerror(errno)) + ")", 0);
            ::close(setting);
            // The refusal holds: memory may no longer be made executable to run a program from.
            constexpr unsigned kExecutable = 0x0010U;  // MFD_EXEC
            const int probe = ::memfd_create("probe", MFD_CLOEXEC | kExecutable);
            if (probe >= 0 || errno != EACCES) tell("skip: the setting did not refuse executable memory", 0);
            try {
                JetFile file(path);
                size_t rows = 0;
                for (size_t table = 0; table < file.tables().size(); ++table) rows += rowCount(file, table);
                tell("read " + std::to_string(file.tables().size()) + " tables, " + std::to_string(rows) + " rows", 0);
            } catch (const ComError& error) {
                tell("failed: " + error.description(), 0);
            }
        }
        int status = 0;
        while (inner > 0 && ::waitpid(inner, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(inner > 0 && WIFEXITED(status) ? 0 : 1);
    }
    ::close(report[1]);
    std::string said;
    char bytes[512];
    for (ssize_t got; (got = ::read(report[0], bytes, sizeof bytes)) != 0;)
        if (got > 0) said.append(bytes, static_cast<size_t>(got));
        else if (errno != EINTR) break;
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << said;
    if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
    EXPECT_EQ(said, "read 9 tables, " + std::to_string(rowsHere) + " rows");
}

}  // namespace
}  // namespace kestrium::db
