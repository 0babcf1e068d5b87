// The peak memory of an import, as the host runs one (the import, then the save of the style),
// against the size of the legacy file it reads, for every kind of legacy file (LegacyFiles.h): the
// sample style is exported, and one of its files is grown to about 50 MB. Each import runs in a
// fresh process (this program started again with --import-child), and the counter
// "peak_to_file_ratio" is that process's peak resident size divided by the file's size, against
// its goal: an import may peak at ten times its largest file plus 64 MB. "added_peak_to_file_ratio"
// takes away the peak of the same import of the file as it is before it is grown, so that it shows
// what the large file alone costs; "saved_mb" is the size of the style file that import saved. (A
// .dat style is read as a .def one is, by the same code.)
#include "BenchSupport.h"
#include "LegacyFiles.h"

#include "kestrium/Kestrium.h"
#include "kestrium/Style.h"
#include "kestrium/StyleImport.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Variant.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr const char* kChildFlag = "--import-child";
constexpr size_t kLargeFileBytes = 50u << 20;
constexpr double kMegabyte = 1024.0 * 1024.0;

// This program's own path, for the child: taken at the start, as the system names it.
std::string programPath;

// The child: imports the file list into the style "Copy" of the installation that the parent's
// environment names and saves the style, as the host's import command does, and says by its exit
// status whether both went through.
int importChild(const std::string& fileList, const std::string& log) {
    try {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto target = kestrium::bench::sampleStyles(root)->Item(kestrium::Variant("Copy"));
        target->ReadStyle();
        kestrium::StyleImport importer(target, fileList, log);
        if (!importer.Import()) return 2;
        std::string name;
        importer.SaveStyle(name);
        return 0;
    } catch (const std::exception&) {
        return 3;
    }
}

// The peak resident size, in bytes, of a fresh process of this program importing `fileList`.
double childPeakBytes(const std::string& fileList, const std::string& log) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the import process");
    if (child == 0) {
        ::execl(programPath.c_str(), programPath.c_str(), kChildFlag, fileList.c_str(), log.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("lost the import process");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the import process failed; see " + log);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

void ImportPeakAgainstFileSize(benchmark::State& state, kestrium::bench::Kind kind) {
    kestrium::bench::BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard", "Copy"});
    kestrium::bench::exportSampleStyle();
    const kestrium::bench::LegacyFiles files(folder, install.root() + "/legacy");
    const kestrium::bench::Legacy small = files.make(kind, 0, "Small");
    const kestrium::bench::Legacy large = files.make(kind, kLargeFileBytes, "Large");
    const std::string log = install.root() + "/import.log";

    double baseline = 0;
    double peak = 0;
    for (auto _ : state) {
        try {
            baseline = childPeakBytes(small.styleFile, log);
            peak = childPeakBytes(large.styleFile, log);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    const double size = static_cast<double>(large.measuredBytes);
    state.counters["file_mb"] = size / kMegabyte;
    state.counters["baseline_peak_mb"] = baseline / kMegabyte;
    state.counters["peak_mb"] = peak / kMegabyte;
    std::error_code unknown;
    const auto saved = std::filesystem::file_size(std::filesystem::path(folder).parent_path() / "Copy/Copy.xml", unknown);
    state.counters["saved_mb"] = unknown ? 0.0 : static_cast<double>(saved) / kMegabyte;
    // Ten times the file plus 64 MB, as a ratio to the file.
    kestrium::bench::reportAgainstGoal(state, "peak_to_file_ratio", peak / size, 10.0 + 64.0 * kMegabyte / size);
    state.counters["added_peak_to_file_ratio"] = (peak - baseline) / size;
}
#define KIND_BENCHMARK(name, kind) \
    BENCHMARK_CAPTURE(ImportPeakAgainstFileSize, name, kind)->Iterations(1)->Unit(benchmark::kSecond)
KIND_BENCHMARK(ddf, kestrium::bench::Kind::Ddf);
KIND_BENCHMARK(mld, kestrium::bench::Kind::Mld);
KIND_BENCHMARK(wdf, kestrium::bench::Kind::Wdf);
KIND_BENCHMARK(alt, kestrium::bench::Kind::Alt);
KIND_BENCHMARK(pos, kestrium::bench::Kind::Pos);
KIND_BENCHMARK(opt, kestrium::bench::Kind::Opt);
KIND_BENCHMARK(idf, kestrium::bench::Kind::Idf);
KIND_BENCHMARK(def, kestrium::bench::Kind::Def);
KIND_BENCHMARK(fls, kestrium::bench::Kind::Fls);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == kChildFlag) return importChild(argv[2], argv[3]);
    std::error_code unknown;
    programPath = std::filesystem::read_symlink("/proc/self/exe", unknown).string();
    if (programPath.empty()) programPath = argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
