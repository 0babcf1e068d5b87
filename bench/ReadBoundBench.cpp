// A list of projects far over the bound of a reading (an all-zero ProjectList.xml of 200 MB, sparse)
// against the sample's list, and against the largest list a reading takes (the bound's size of
// zeros, read and found invalid): each read by a fresh process of this program, as every command's start-up reads
// the directory's list, its wall time and peak resident size (getrusage of the child) side by side.
// The list over the bound is refused from its size: "refused_to_normal_ms" and
// "refused_to_normal_peak" stay near 1, against minutes and a gigabyte where it was read whole.
// "largest_peak_to_file" is the reading's memory beyond the normal one, in sizes of the largest
// file it accepts: a small multiple. "dense_peak_to_file" is the same for a list just under the
// bound that parses, made of empty elements only (the most nodes a byte can make): the parsed tree's
// cost, the worst a reading meets, shown beside it.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/Variant.h"
#include "platform/FileReading.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kChildFlag = "--read-child";
constexpr off_t kOverBound = off_t{200} << 20;
constexpr double kMegabyte = 1024.0 * 1024.0;

std::string programPath;

// The child: reads the directory's projects; its exit status says whether the list was taken.
int readChild() {
    try {
        auto root = std::make_shared<kestrium::Kestrium>();
        return root->IsometricDirs()->Item(kestrium::Variant("Iso"))->Projects()->Count() > 0 ? 0 : 4;
    } catch (const std::exception&) {
        return 3;
    }
}

struct Run {
    double ms = 0;
    double peakBytes = 0;
    int status = 0;
};

Run readInChild() {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the reading process");
    if (child == 0) {
        ::execl(programPath.c_str(), programPath.c_str(), kChildFlag, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) throw std::runtime_error("lost the reading process");
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
    run.status = WEXITSTATUS(status);
    return run;
}

void ListOverTheBound(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    const std::string style = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard"});
    const std::string list = std::filesystem::path(style).parent_path().parent_path() / "ProjectList.xml";
    const std::string normalList = kestrium::bench::readFile(list);
    Run normal, refused, largest, dense;
    for (auto _ : state) {
        try {
            kestrium::bench::writeFile(list, normalList);
            normal = readInChild();
            kestrium::bench::writeFile(list, "");
            std::filesystem::resize_file(list, static_cast<uintmax_t>(kOverBound));
            refused = readInChild();
            std::filesystem::resize_file(list, 0);
            std::filesystem::resize_file(list, kestrium::fs::kLargestReadWhole);
            largest = readInChild();
            std::string elements = "<TALVORIN-PROJECTLIST>";
            while (elements.size() + 64 < kestrium::fs::kLargestReadWhole) elements += "<a/>";
            kestrium::bench::writeFile(list, elements + "</TALVORIN-PROJECTLIST>");
            dense = readInChild();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        if (normal.status != 0 || refused.status != 3 || largest.status != 3 || dense.status != 4) {
            state.SkipWithError("a reading did not end as expected");
            return;
        }
    }
    state.counters["normal_ms"] = normal.ms;
    state.counters["refused_ms"] = refused.ms;
    state.counters["largest_ms"] = largest.ms;
    state.counters["normal_peak_mb"] = normal.peakBytes / kMegabyte;
    state.counters["refused_peak_mb"] = refused.peakBytes / kMegabyte;
    state.counters["largest_peak_mb"] = largest.peakBytes / kMegabyte;
    state.counters["dense_ms"] = dense.ms;
    state.counters["dense_peak_mb"] = dense.peakBytes / kMegabyte;
    state.counters["dense_peak_to_file"] =
        (dense.peakBytes - normal.peakBytes) / static_cast<double>(kestrium::fs::kLargestReadWhole);
    kestrium::bench::reportAgainstGoal(state, "refused_to_normal_ms", refused.ms / normal.ms, 1.5);
    kestrium::bench::reportAgainstGoal(state, "refused_to_normal_peak", refused.peakBytes / normal.peakBytes, 1.2);
    kestrium::bench::reportAgainstGoal(state, "largest_peak_to_file",
                                       (largest.peakBytes - normal.peakBytes) /
                                           static_cast<double>(kestrium::fs::kLargestReadWhole),
                                       4.0);
}
BENCHMARK(ListOverTheBound)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    programPath = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 2 && std::string(argv[1]) == kChildFlag) return readChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
