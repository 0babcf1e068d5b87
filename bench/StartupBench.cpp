// Start-up of the object model against the sample catalogue grown by 2,000 and by 20,000 generated
// Validation rows: opening the database, checking its tables and indexing the Validation names
// (the tables' rows are read on first use); and the same followed by the first type question,
// which a validation asks and which reads the whole Validation table. Both sizes run side by side
// in one program, and the closing lines give the ratio of the larger to the smaller: a start-up
// that grows linearly with the catalogue stays well within 11x for ten times the rows.
//
// GetOneSetting is what the host's get command does in the library: the start-up, reading the
// sample style and walking to one setting. Its time at the larger size is the figure for one get
// (the process's own start and dynamic linking come on top).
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

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSmaller = 2000;
constexpr int kLarger = 20000;
constexpr double kGoal = 11.0;
constexpr double kGetGoalMs = 30.0;

// An installation whose catalogue holds the sample rows and `extraRows` generated ones, with the
// sample style in a directory "Iso" and project "Plant" when asked for; made again only when the
// size or the contents change.
kestrium::bench::BenchInstall& installWith(int extraRows, bool withStyle = false) {
    static std::unique_ptr<kestrium::bench::BenchInstall> install;
    static std::pair<int, bool> made{-1, false};
    if (!install || made != std::pair(extraRows, withStyle)) {
        install.reset();
        install = std::make_unique<kestrium::bench::BenchInstall>();
        install->writeCatalogue(kestrium::bench::BenchInstall::sampleCatalogueRows() +
                                kestrium::bench::BenchInstall::validationRows(extraRows));
        if (withStyle)
            kestrium::bench::writeSampleStyle(install->root() + "/repository",
                                              install->root() + "/allusers/Application Data/Morvane",
                                              install->dataFolder());
        made = {extraRows, withStyle};
    }
    return *install;
}

void StartUp(benchmark::State& state) {
    installWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(StartUp)->Arg(kSmaller)->Arg(kLarger)->Unit(benchmark::kMillisecond);

void StartUpAndFirstTypeQuestion(benchmark::State& state) {
    installWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
        kestrium::Check check;
        benchmark::DoNotOptimize(check.DataType("Drawing.Controls.OutputFormat"));
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(StartUpAndFirstTypeQuestion)->Arg(kSmaller)->Arg(kLarger)->Unit(benchmark::kMillisecond);

void GetOneSetting(benchmark::State& state) {
    installWith(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto style = root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles()->Item(
            kestrium::Variant("Standard"));
        style->ReadStyle();
        benchmark::DoNotOptimize(kestrium::ObjectWalker::valueAt(style, "Drawing.Controls.OutputFormat").value);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(GetOneSetting)->Arg(kSmaller)->Arg(kLarger)->Unit(benchmark::kMillisecond);

// The console's report, keeping each run's processor time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) cpuTimes_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    // One line per benchmark that ran at both sizes.
    void printRatios() const {
        for (const char* name : {"StartUp", "StartUpAndFirstTypeQuestion", "GetOneSetting"}) {
            const auto smaller = cpuTimes_.find(std::string(name) + "/" + std::to_string(kSmaller));
            const auto larger = cpuTimes_.find(std::string(name) + "/" + std::to_string(kLarger));
            if (smaller == cpuTimes_.end() || larger == cpuTimes_.end() || smaller->second <= 0) continue;
            const double ratio = larger->second / smaller->second;
            std::printf("%s: %d extra rows take %.1fx the time of %d (goal: at most %.0fx) %s\n", name, kLarger, ratio,
                        kSmaller, kGoal, ratio <= kGoal ? "met" : "NOT MET");
        }
        const auto get = cpuTimes_.find("GetOneSetting/" + std::to_string(kLarger));
        if (get != cpuTimes_.end())
            std::printf("GetOneSetting: one get with %d extra rows takes %.1f ms of processor time in the library "
                        "(goal for the whole command: under %.0f ms)\n",
                        kLarger, get->second, kGetGoalMs);
    }

private:
    std::map<std::string, double> cpuTimes_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
