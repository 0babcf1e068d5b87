// Start-up of the object model against the sample catalogue grown by 2,000 and by 20,000 generated
// Validation rows: opening the database, checking its tables and indexing the Validation names
// (the tables' rows are read on first use); and the same followed by the first type question,
// which a validation asks and which reads the whole Validation table. Each iteration runs the
// operation at both sizes, each in an installation of its own, and adds up the processor time of
// each, so that a busy machine slows both alike; "larger_vs_smaller" is the ratio of the two: a
// start-up that grows linearly with the catalogue stays well within 11x for ten times the rows.
//
// GetOneSetting is what the host's get command does in the library: the start-up, reading the
// sample style and walking to one setting. Its processor time at the larger size, "larger_ms", is
// the figure for one get; its goal is that of the whole command (the process's own start and
// dynamic linking come on top).
#include "BenchSupport.h"

#include "kestrium/Check.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/settings/ObjectWalker.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using kestrium::bench::BenchInstall;

constexpr int kSmaller = 2000;
constexpr int kLarger = 20000;
constexpr double kGoal = 11.0;
constexpr double kGetGoalMs = 30.0;

// An installation whose catalogue holds the sample rows and `extraRows` generated ones, with the
// sample style in a directory "Iso" and project "Plant".
std::unique_ptr<BenchInstall> installWith(int extraRows) {
    auto install = std::make_unique<BenchInstall>();
    install->writeCatalogue(BenchInstall::sampleCatalogueRows() + BenchInstall::validationRows(extraRows));
    kestrium::bench::writeSampleStyle(install->root() + "/repository",
                                      install->root() + "/allusers/Application Data/Morvane", install->dataFolder());
    return install;
}

// Both sizes, made once for the program: the smaller first, so that each, as it ends, puts back
// what the environment held before it.
const std::array<std::unique_ptr<BenchInstall>, 2>& installations() {
    static const std::array<std::unique_ptr<BenchInstall>, 2> sizes{installWith(kSmaller), installWith(kLarger)};
    return sizes;
}

// Runs `operation` at both sizes in every iteration; reports the processor time of each in
// milliseconds, the ratio of the larger to the smaller against its goal, and the larger's time
// against `largerGoalMs` when one is given.
void atBothSizes(benchmark::State& state, const std::function<void()>& operation, double largerGoalMs = 0) {
    const auto& sizes = installations();
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            sizes[i]->use();
            const double start = kestrium::bench::processCpuSeconds();
            operation();
            seconds[i] += kestrium::bench::processCpuSeconds() - start;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["smaller_ms"] = seconds[0] * 1e3 / iterations;
    if (largerGoalMs > 0)
        kestrium::bench::reportAgainstGoal(state, "larger_ms", seconds[1] * 1e3 / iterations, largerGoalMs);
    else
        state.counters["larger_ms"] = seconds[1] * 1e3 / iterations;
    kestrium::bench::reportAgainstGoal(state, "larger_vs_smaller", seconds[0] > 0 ? seconds[1] / seconds[0] : 0,
                                       kGoal);
}

void StartUp(benchmark::State& state) {
    atBothSizes(state, [] {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
    });
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond);

void StartUpAndFirstTypeQuestion(benchmark::State& state) {
    atBothSizes(state, [] {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
        kestrium::Check check;
        benchmark::DoNotOptimize(check.DataType("Drawing.Controls.OutputFormat"));
    });
}
BENCHMARK(StartUpAndFirstTypeQuestion)->Unit(benchmark::kMillisecond);

void GetOneSetting(benchmark::State& state) {
    atBothSizes(
        state,
        [] {
            auto root = std::make_shared<kestrium::Kestrium>();
            auto style = root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles()->Item(
                kestrium::Variant("Standard"));
            style->ReadStyle();
            benchmark::DoNotOptimize(kestrium::ObjectWalker::valueAt(style, "Drawing.Controls.OutputFormat").value);
        },
        kGetGoalMs);
}
BENCHMARK(GetOneSetting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
