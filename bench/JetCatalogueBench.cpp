// Opening a site's Jet catalogue (the public Jet 3 test database nwind.mdb, 3 MB, nine tables)
// into the in-memory catalogue, against opening an SQLite file that holds the same rows (written
// by the catalogue export from the same file). The first pair times the open alone; the second
// adds reading every row of every table, as the start-up reads its tables. The ratio is the
// figure: what a site pays at each start-up for keeping its catalogue in the older format.
#include "BenchSupport.h"

#include "platform/Database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a site's Jet catalogue may cost against the same rows in SQLite. Opening it copies the whole
// file into memory where SQLite reads nothing yet (about 60x); with every row read as the start-up
// reads them, the copy's share is small (about 5x). The goals leave room for a busy machine.
constexpr double kOpenGoal = 100;
constexpr double kReadGoal = 10;

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Files {
public:
    Files() {
        std::string pattern = (stdfs::temp_directory_path() / "kestrium-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        root_ = pattern;
        jet_ = root_ + "/nwind.mdb";
        sqlite_ = root_ + "/nwind.sqlite";
        stdfs::copy_file(std::string(KESTRIUM_JET_FIXTURES) + "/nwind.mdb", jet_);
        kestrium::db::Connection connection;
        connection.open(jet_);
        connection.exportTo(sqlite_);
        auto names = connection.execute("SELECT name FROM sqlite_master WHERE type = 'table'");
        for (; !names->isEOF(); names->MoveNext()) tables_.push_back(names->field("name").toString());
    }
    ~Files() {
        std::error_code ignored;
        stdfs::remove_all(root_, ignored);
    }

    const std::string& jet() const { return jet_; }
    const std::string& sqlite() const { return sqlite_; }

    // Opens the file and, when asked, reads every row of every table; the number of rows read.
    size_t open(const std::string& path, bool readRows) const {
        kestrium::db::Connection connection;
        connection.open(path);
        size_t rows = 0;
        if (readRows)
            for (const auto& table : tables_)
                rows += connection.execute("SELECT * FROM \"" + table + "\"")->RecordCount();
        return rows;
    }

private:
    std::string root_;
    std::string jet_;
    std::string sqlite_;
    std::vector<std::string> tables_;
};

void compare(benchmark::State& state, bool readRows) {
    Files files;
    Clock::duration jetTime{};
    Clock::duration sqliteTime{};
    size_t rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rows = files.open(files.jet(), readRows);
        const auto jetDone = Clock::now();
        benchmark::DoNotOptimize(files.open(files.sqlite(), readRows));
        const auto sqliteDone = Clock::now();
        jetTime += jetDone - start;
        sqliteTime += sqliteDone - jetDone;
        state.SetIterationTime(std::chrono::duration<double>(jetDone - start).count());
    }
    if (readRows) state.counters["rows"] = static_cast<double>(rows);
    state.counters["sqlite_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(sqliteTime).count(),
                                                     benchmark::Counter::kAvgIterations);
    kestrium::bench::reportAgainstGoal(
        state, "ratio_to_sqlite",
        std::chrono::duration<double>(jetTime).count() / std::chrono::duration<double>(sqliteTime).count(),
        readRows ? kReadGoal : kOpenGoal);
}

void OpenJetAgainstSqlite(benchmark::State& state) { compare(state, false); }
void OpenAndReadJetAgainstSqlite(benchmark::State& state) { compare(state, true); }

BENCHMARK(OpenJetAgainstSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndReadJetAgainstSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
