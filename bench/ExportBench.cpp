// Exporting the sample style (its sections as far as they are built, its data and report files)
// against writing the same bytes durably, the way every file of the export is written: a temporary
// file beside the target, fsync, rename over the target, fsync of the folder. The disk's own cost
// of such writes dwarfs the rest, so the counter "ratio_to_durable_writes" tells what the export's
// own work (sections, option switches, text conversion, the copy of the file list) adds to them;
// "export_cpu_us" is that work alone, the processor time the export takes. The installation has
// the sample catalogue, so that every look-up of the export finds its row as in a real one.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Variant.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// The export, which makes the same durable writes, takes at most half as long again as they do:
// its own work adds less than half to them (about a seventh on the sample style).
constexpr double kGoal = 1.5;

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : stdfs::directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().string());
    return files;
}

void ExportStyleAgainstDurableWrites(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    install.writeCatalogue(kestrium::bench::BenchInstall::sampleCatalogueRows());
    const std::string folder = kestrium::bench::writeSampleStyle(install.root() + "/repository",
                                                install.root() + "/allusers/Application Data/Morvane", install.dataFolder());
    auto root = std::make_shared<kestrium::Kestrium>();
    auto style = root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles()->Item(
        kestrium::Variant("Standard"));
    style->ReadStyle();
    style->setExportBehaviour("ALWAYS EXPORT");
    // The files the export writes are those it adds to the style folder, with their bytes.
    const std::set<std::string> before = filesIn(folder);
    style->ExportStyle();
    std::map<std::string, std::string> files;
    for (const std::string& path : filesIn(folder))
        if (!before.count(path)) files[path] = kestrium::bench::readFile(path);
    const std::string durableFolder = install.root() + "/durable";
    stdfs::create_directories(durableFolder);

    Clock::duration exportTime{};
    Clock::duration durableTime{};
    double exportCpuSeconds = 0;
    for (auto _ : state) {
        const double cpuStart = kestrium::bench::processCpuSeconds();
        const auto start = Clock::now();
        style->ExportStyle();
        const auto exported = Clock::now();
        exportCpuSeconds += kestrium::bench::processCpuSeconds() - cpuStart;
        for (const auto& [path, bytes] : files)
            kestrium::bench::writeDurably(durableFolder + "/" + stdfs::path(path).filename().string(), bytes);
        const auto written = Clock::now();
        exportTime += exported - start;
        durableTime += written - exported;
        state.SetIterationTime(std::chrono::duration<double>(exported - start).count());
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["export_cpu_us"] = benchmark::Counter(exportCpuSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["durable_writes_us"] = benchmark::Counter(
        std::chrono::duration<double, std::micro>(durableTime).count(), benchmark::Counter::kAvgIterations);
    kestrium::bench::reportAgainstGoal(
        state, "ratio_to_durable_writes",
        std::chrono::duration<double>(exportTime).count() / std::chrono::duration<double>(durableTime).count(), kGoal);
}
BENCHMARK(ExportStyleAgainstDurableWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
