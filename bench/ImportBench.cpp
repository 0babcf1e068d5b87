// Importing an exported style against exporting it, side by side in one run: the sample style is
// exported, and each iteration exports it again and imports its file list into a fresh copy of
// the style. "import_to_export" is the ratio of their processor times; the import must stay
// within twice the export. The catalogue is the sample one with 2,000 or 20,000 extra Validation
// rows (settings placed in no switch, as most of a catalogue is), so that "import_cpu_us" of the
// two sizes shows whether an import's cost grows with the catalogue; with the separator ","
// every number of the definition files takes the decimal step's look-up as well.
//
// "DdfImportWriteCalls" counts the write system calls of an import as the host runs one (the
// import, then the save of the style) of a drawing definition grown to 1 MiB (LegacyFiles.h): the
// working document and the style file go to the disk in large pieces, so the count stays within a
// few thousand, 4,000 at most, however small the pieces their writers hand over.
#include "BenchSupport.h"
#include "LegacyFiles.h"

#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Style.h"
#include "kestrium/StyleImport.h"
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
    const auto [root, source, target] = kestrium::bench::exportSampleStyle();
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

// A 1 MiB drawing definition imported and saved makes at most this many write calls.
constexpr double kWriteCallGoal = 4000;

void DdfImportWriteCalls(benchmark::State& state) {
    BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard", "Copy"});
    const auto sample = kestrium::bench::exportSampleStyle();
    const kestrium::bench::LegacyFiles files(folder, install.root() + "/legacy");
    const kestrium::bench::Legacy ddf = files.make(kestrium::bench::Kind::Ddf, 1u << 20, "Large");
    const std::string log = install.root() + "/import.log";
    // Each import starts from the same style: an import adds to what the style holds, and the
    // save keeps it.
    const std::string targetFile = sample.target->styleFilePath();
    const std::string targetBytes = kestrium::bench::readFile(targetFile);

    double writeCalls = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kestrium::bench::writeFile(targetFile, targetBytes);
        sample.target->ReadStyle();
        state.ResumeTiming();
        const double callsBefore = kestrium::bench::processWriteCalls();
        const double start = kestrium::bench::processCpuSeconds();
        kestrium::StyleImport importer(sample.target, ddf.styleFile, log);
        if (!importer.Import()) {
            state.SkipWithError("the import did not complete; see its log");
            return;
        }
        std::string name;
        importer.SaveStyle(name);
        cpuSeconds += kestrium::bench::processCpuSeconds() - start;
        writeCalls += kestrium::bench::processWriteCalls() - callsBefore;
    }
    if (kestrium::bench::processWriteCalls() < 0) {
        state.SkipWithError("this system does not count a process's write calls (/proc/self/io)");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["file_mb"] = static_cast<double>(ddf.measuredBytes) / (1024.0 * 1024.0);
    state.counters["import_and_save_cpu_ms"] = cpuSeconds * 1e3 / iterations;
    kestrium::bench::reportAgainstGoal(state, "write_calls", writeCalls / iterations, kWriteCallGoal);
}
BENCHMARK(DdfImportWriteCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
