// Importing an exported style against exporting it, side by side in one run: the sample style is
// exported, and each iteration exports it again and imports its file list into a fresh copy of
// the style. "import_to_export" is the ratio of their processor times; the import must stay
// within twice the export. The catalogue is the sample one with 2,000 or 20,000 extra Validation
// rows (settings placed in no switch, as most of a catalogue is), so that "import_cpu_us" of the
// two sizes shows whether an import's cost grows with the catalogue; with the separator ","
// every number of the definition files takes the decimal step's look-up as well.
#include "BenchSupport.h"

#include "catalogue/Globals.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Variant.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using kestrium::bench::BenchInstall;

// `count` settings of three kinds that no option switch holds.
// The import stays within twice the export.
constexpr double kGoal = 2.0;

std::string unplacedRows(int count) {
    static const char* const kTypes[] = {"Single", "String", "Integer"};
    std::string sql;
    for (int i = 0; i < count; ++i) {
        const std::string id = "Extra" + std::to_string(i % 37) + ".Object" + std::to_string(i) + ".Setting" +
                               std::to_string(i % 11);
        sql += "INSERT INTO Validation (AttributeName, Description, DataType, Factor, OptionSwitch, Position, "
               "CanValidate) VALUES ('" + id + "', 'An extra setting', '" + kTypes[i % 3] + "', 1, 0, '', 0);";
    }
    return sql;
}

void ImportAgainstExport(benchmark::State& state) {
    const int extraRows = static_cast<int>(state.range(0));
    const bool comma = state.range(1) != 0;
    BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, unplacedRows(extraRows), {"Standard", "Copy"});
    auto root = std::make_shared<kestrium::Kestrium>();
    auto styles = root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles();
    auto source = styles->Item(kestrium::Variant("Standard"));
    auto target = styles->Item(kestrium::Variant("Copy"));
    source->ReadStyle();
    source->setExportBehaviour("ALWAYS EXPORT");
    source->ExportStyle();
    if (comma) kestrium::apartment().setDecimalSeparator(",");
    const std::string fileList = folder + "/vortan.fls";
    const std::string log = install.root() + "/import.log";

    double exportCpuSeconds = 0;
    double importCpuSeconds = 0;
    for (auto _ : state) {
        double start = kestrium::bench::processCpuSeconds();
        source->ExportStyle();
        exportCpuSeconds += kestrium::bench::processCpuSeconds() - start;
        state.PauseTiming();
        target->ReadStyle();  // a fresh style for each import
        state.ResumeTiming();
        start = kestrium::bench::processCpuSeconds();
        const bool imported = target->Import(fileList, log);
        importCpuSeconds += kestrium::bench::processCpuSeconds() - start;
        if (!imported) {
            state.SkipWithError("the import did not complete; see its log");
            break;
        }
    }
    state.counters["extra_rows"] = static_cast<double>(extraRows);
    state.counters["export_cpu_us"] = benchmark::Counter(exportCpuSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["import_cpu_us"] = benchmark::Counter(importCpuSeconds * 1e6, benchmark::Counter::kAvgIterations);
    kestrium::bench::reportAgainstGoal(state, "import_to_export",
                                       exportCpuSeconds > 0 ? importCpuSeconds / exportCpuSeconds : 0, kGoal);
}
BENCHMARK(ImportAgainstExport)
    ->ArgNames({"extra_rows", "comma"})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
