// Start-up of the object model against a generated catalogue: opening the database, loading the six
// tables into memory and indexing the Validation and attribute-map rows.
#include "BenchSupport.h"

#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void StartupWithCatalogue(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    install.writeCatalogue(kestrium::bench::BenchInstall::validationRows(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(StartupWithCatalogue)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
