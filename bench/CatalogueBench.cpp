// The cost of one validation and of placing one setting in the option switches, on generated
// catalogues of two sizes: a look-up goes through the start-up's index to a bookmark and a field,
// so the time per call must stay flat (at worst grow like log n) as the catalogue grows.
#include "BenchSupport.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {
namespace {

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

// A whole installation in a temporary folder with a generated catalogue of `rows` settings, and
// the object model started against it.
class GeneratedCatalogue {
public:
    explicit GeneratedCatalogue(int rows) : rows_(rows) {
        std::string insert = "INSERT INTO Validation (AttributeName, DataType, ValidValues, ValueMapping, MinValue, "
                             "MaxValue, CanValidate, OptionSwitch, Position) VALUES ";
        for (int i = 0; i < rows_; ++i) {
            if (i > 0) insert += ",";
            insert += settingRow(i, samples_);
        }
        install_.writeCatalogue(insert + ";");
        apartment().reset();
        root_ = std::make_shared<Kestrium>();
        root_->IsometricDirs();
    }
    ~GeneratedCatalogue() {
        root_.reset();
        apartment().reset();
    }
    GeneratedCatalogue(const GeneratedCatalogue&) = delete;
    GeneratedCatalogue& operator=(const GeneratedCatalogue&) = delete;

    int rows() const { return rows_; }
    const std::vector<Sample>& samples() const { return samples_; }

private:
    bench::BenchInstall install_;
    int rows_;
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
