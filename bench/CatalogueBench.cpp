// The cost of one validation and of placing one setting in the option switches, on generated
// catalogues of two sizes: a look-up goes through the start-up's index to a bookmark and a field,
// so the time per call must stay flat (at worst grow like log n) as the catalogue grows.
#include "catalogue/Globals.h"
#include "catalogue/OptionSwitch.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;

// The schema that the build turns into the sample catalogue, found beside this file's folder.
std::string catalogueSchema() {
    const stdfs::path schema = stdfs::path(__FILE__).parent_path().parent_path() / "data/catalogue/00-schema.sql";
    std::ifstream in(schema);
    if (!in) throw std::runtime_error("cannot read " + schema.string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void execute(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

struct Sample {
    std::string id;
    Variant value;
};

// One setting of each common kind in turn, with a value a host typically sets.
std::string settingRow(int i, std::vector<Sample>& samples) {
    const std::string id = "Section" + std::to_string(i % 37) + ".Object" + std::to_string(i / 37) + ".Property" +
                           std::to_string(i);
    const std::string switchNumber = std::to_string(1 + i % 140);
    // Codes from a mapping go to any digit; plain numbers to the lowest digits, where they fit.
    auto row = [&](const char* type, const char* list, const char* mapping, const char* min, const char* max) {
        const std::string position = std::to_string(mapping == std::string("NULL") ? 1 : 1 + i % 9);
        return "('" + id + "', '" + type + "', " + list + ", " + mapping + ", " + min + ", " + max + ", 1, " +
               switchNumber + ", '" + position + "')";
    };
    switch (i % 5) {
    case 0:
        samples.push_back({id, Variant(static_cast<int16_t>(i % 1000))});
        return row("Integer", "NULL", "NULL", "0", "1000");
    case 1:
        samples.push_back({id, Variant(static_cast<float>(i % 99) + 0.5f)});
        return row("Single", "NULL", "NULL", "0", "99.9");
    case 2:
        samples.push_back({id, Variant("OPTION" + std::to_string(i % 6))});
        return row("String", "'OPTION0\\OPTION1\\OPTION2\\OPTION3\\OPTION4\\OPTION5'", "'0\\1\\2\\3\\4\\5'", "0",
                   "0");
    case 3:
        samples.push_back({id, Variant(i % 2 == 0)});
        return row("Boolean", "'True\\False'", "'1\\0'", "0", "0");
    default:
        samples.push_back({id, Variant(static_cast<int32_t>(i % 100000))});
        return row("Long", "NULL", "NULL", "0", "100000");
    }
}

// An environment variable set for the object's life and restored after it.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const stdfs::path& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (name_.empty()) return;
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedVariable(ScopedVariable&& other) noexcept : name_(std::move(other.name_)), old_(std::move(other.old_)) {
        other.name_.clear();
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ScopedVariable& operator=(ScopedVariable&&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A whole installation in a temporary folder with a generated catalogue of `rows` settings, and
// the object model started against it.
class GeneratedCatalogue {
public:
    explicit GeneratedCatalogue(int rows) : rows_(rows) {
        std::string pattern = (stdfs::temp_directory_path() / "kestrium-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        folder_ = pattern;
        const stdfs::path data = folder_ / "component/Data";
        stdfs::create_directories(data);
        stdfs::create_directories(folder_ / "allusers");
        stdfs::create_directories(folder_ / "temp");
        writeCatalogue(data / "SysConfig.mdb");
        environment_.emplace_back("KESTRIUM_COMPONENT_DIR", folder_ / "component");
        environment_.emplace_back("KESTRIUM_REGISTRY", folder_ / "no-registry.ini");
        environment_.emplace_back("ALLUSERSPROFILE", folder_ / "allusers");
        environment_.emplace_back("TEMP", folder_ / "temp");
        apartment() = Apartment{};
        root_ = std::make_shared<Kestrium>();
        root_->IsometricDirs();
    }
    ~GeneratedCatalogue() {
        root_.reset();
        apartment() = Apartment{};
        environment_.clear();
        std::error_code ignored;
        stdfs::remove_all(folder_, ignored);
    }
    GeneratedCatalogue(const GeneratedCatalogue&) = delete;
    GeneratedCatalogue& operator=(const GeneratedCatalogue&) = delete;

    int rows() const { return rows_; }
    const std::vector<Sample>& samples() const { return samples_; }

private:
    void writeCatalogue(const stdfs::path& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create the catalogue");
        execute(db, catalogueSchema());
        execute(db, "BEGIN");
        std::string insert = "INSERT INTO Validation (AttributeName, DataType, ValidValues, ValueMapping, MinValue, "
                             "MaxValue, CanValidate, OptionSwitch, Position) VALUES ";
        for (int i = 0; i < rows_; ++i) {
            if (i > 0) insert += ",";
            insert += settingRow(i, samples_);
        }
        execute(db, insert);
        execute(db, "COMMIT");
        sqlite3_close(db);
    }

    int rows_;
    stdfs::path folder_;
    std::vector<ScopedVariable> environment_;
    std::vector<Sample> samples_;
    std::shared_ptr<Kestrium> root_;
};

std::unique_ptr<GeneratedCatalogue> currentCatalogue;

// The catalogue of the size a benchmark asks for; made again only when the size changes.
const GeneratedCatalogue& catalogueOf(int rows) {
    if (!currentCatalogue || currentCatalogue->rows() != rows) {
        currentCatalogue.reset();
        currentCatalogue = std::make_unique<GeneratedCatalogue>(rows);
    }
    return *currentCatalogue;
}

// The settings one style sets: the same number at every catalogue size, so that what grows with
// the catalogue is the look-up alone and not the memory the loop walks through.
constexpr size_t kStyleSettings = 700;

// One validation per iteration, going through `count` settings of the catalogue in turn.
void validateEach(benchmark::State& state, size_t count) {
    const auto& samples = catalogueOf(static_cast<int>(state.range(0))).samples();
    count = std::min(count, samples.size());
    Check check;
    check.setValidateDBOnRead(true);
    check.BuildTypeCache();
    size_t next = 0;
    for (auto _ : state) {
        const Sample& sample = samples[next];
        benchmark::DoNotOptimize(check.bValidate(sample.id, sample.value));
        if (++next == count) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("time per validation");
}

// One setting placed in the option switches per iteration. The array starts empty each time, as
// it does for every export, so that sums never overflow (which AddValue would quietly refuse).
void addEach(benchmark::State& state, size_t count) {
    const auto& samples = catalogueOf(static_cast<int>(state.range(0))).samples();
    count = std::min(count, samples.size());
    auto switches = makeSwitchArray();
    size_t next = 0;
    for (auto _ : state) {
        const Sample& sample = samples[next];
        std::fill(switches.begin(), switches.end(), 0);
        OptionSwitch::AddValue(sample.id, sample.value, switches);
        if (++next == count) next = 0;
    }
    benchmark::DoNotOptimize(switches.data());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("time per AddValue");
}

// Every attribute ID of the catalogue.
void BM_ValidateAll(benchmark::State& state) { validateEach(state, SIZE_MAX); }
void BM_AddValueAll(benchmark::State& state) { addEach(state, SIZE_MAX); }
// The settings of one style, looked up in catalogues of both sizes.
void BM_ValidateStyle(benchmark::State& state) { validateEach(state, kStyleSettings); }
void BM_AddValueStyle(benchmark::State& state) { addEach(state, kStyleSettings); }

BENCHMARK(BM_ValidateAll)->Arg(2000)->Arg(20000);
BENCHMARK(BM_ValidateStyle)->Arg(2000)->Arg(20000);
BENCHMARK(BM_AddValueAll)->Arg(2000)->Arg(20000);
BENCHMARK(BM_AddValueStyle)->Arg(2000)->Arg(20000);

}  // namespace
}  // namespace kestrium

// The catalogue lives in the thread's apartment state, so it is released before that state ends.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kestrium::currentCatalogue.reset();
    return 0;
}
