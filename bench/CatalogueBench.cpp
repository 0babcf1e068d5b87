// The cost of one validation and of placing one setting in the option switches, on generated
// catalogues of two sizes: a look-up goes through the start-up's index to a bookmark and a field,
// so the time per call must stay flat (at worst grow like log n) as the catalogue grows. Each
// benchmark first times the same calls on the smaller catalogue, in the same run, and reports the
// processor time per call against it as "per_call_vs_2000": log n grows by 1.3x from 2,000 to
// 20,000 settings, and the goal leaves room for the caches of a larger catalogue.
#include "BenchSupport.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {
namespace {

constexpr int kSmaller = 2000;
constexpr int kLarger = 20000;
constexpr double kGoal = 1.5;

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

// Calls that go through `count` settings of a catalogue in turn, one call a step.
class Calls {
public:
    virtual ~Calls() = default;
    // Ready for the catalogue that is current.
    virtual void prepare() = 0;
    virtual void call(const Sample& sample) = 0;
};

// Runs the benchmark's loop over the settings of the catalogue of its size and reports the time
// per call against that of the same calls over the smaller catalogue, timed once for each kind of
// call (`kind`) while the smaller catalogue is the current one, before the larger is made.
void eachSetting(benchmark::State& state, size_t count, Calls& calls, const std::string& kind) {
    constexpr size_t kReferenceCalls = 20000;
    auto run = [&](const std::vector<Sample>& samples, auto&& steps) {
        const size_t settings = std::min(count, samples.size());
        calls.prepare();
        size_t next = 0;
        const double start = bench::processCpuSeconds();
        steps([&] {
            calls.call(samples[next]);
            if (++next == settings) next = 0;
        });
        return bench::processCpuSeconds() - start;
    };
    static std::map<std::string, double> references;
    const std::string key = kind + "/" + std::to_string(count);
    if (!references.count(key))
        references[key] = run(catalogueOf(kSmaller).samples(), [](auto&& step) {
                              for (size_t i = 0; i < kReferenceCalls; ++i) step();
                          }) / kReferenceCalls;
    const double reference = references[key];
    const double measured = run(catalogueOf(static_cast<int>(state.range(0))).samples(), [&](auto&& step) {
                                for (auto _ : state) step();
                            }) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    bench::reportAgainstGoal(state, "per_call_vs_2000", reference > 0 ? measured / reference : 0, kGoal);
}

// One validation per step.
class Validations : public Calls {
public:
    void prepare() override {
        check_ = std::make_unique<Check>();
        check_->setValidateDBOnRead(true);
        check_->BuildTypeCache();
    }
    void call(const Sample& sample) override { benchmark::DoNotOptimize(check_->bValidate(sample.id, sample.value)); }

private:
    std::unique_ptr<Check> check_;
};

// One setting placed in the option switches per step. The array starts empty each time, as it
// does for every export, so that sums never overflow (which AddValue would quietly refuse).
class Placements : public Calls {
public:
    void prepare() override {}
    void call(const Sample& sample) override {
        std::fill(switches_.begin(), switches_.end(), 0);
        OptionSwitch::AddValue(sample.id, sample.value, switches_);
        benchmark::DoNotOptimize(switches_.data());
    }

private:
    SwitchArray switches_ = makeSwitchArray();
};

void validateEach(benchmark::State& state, size_t count) {
    Validations calls;
    eachSetting(state, count, calls, "validation");
    state.SetLabel("time per validation");
}

void addEach(benchmark::State& state, size_t count) {
    Placements calls;
    eachSetting(state, count, calls, "placement");
    state.SetLabel("time per AddValue");
}

// Every attribute ID of the catalogue.
void BM_ValidateAll(benchmark::State& state) { validateEach(state, SIZE_MAX); }
void BM_AddValueAll(benchmark::State& state) { addEach(state, SIZE_MAX); }
// The settings of one style, looked up in catalogues of both sizes.
void BM_ValidateStyle(benchmark::State& state) { validateEach(state, kStyleSettings); }
void BM_AddValueStyle(benchmark::State& state) { addEach(state, kStyleSettings); }

BENCHMARK(BM_ValidateAll)->Arg(kSmaller)->Arg(kLarger);
BENCHMARK(BM_ValidateStyle)->Arg(kSmaller)->Arg(kLarger);
BENCHMARK(BM_AddValueAll)->Arg(kSmaller)->Arg(kLarger);
BENCHMARK(BM_AddValueStyle)->Arg(kSmaller)->Arg(kLarger);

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
