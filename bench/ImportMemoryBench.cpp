// The peak memory of an import against the size of the legacy file it reads: the sample style is
// exported, and its drawing definition is grown to about 20 MB by repeating its sections. Each
// import runs in a fresh process (this program started again with --import-child), and the
// counter "peak_to_file_ratio" is that process's peak resident size divided by the file's size,
// against its goal: an import may peak at ten times its largest file plus 64 MB.
// "added_peak_to_file_ratio" takes away the peak of the same import with the sample's own small
// file, so that it shows what the large file alone costs.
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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr const char* kChildFlag = "--import-child";
constexpr size_t kLargeFileBytes = 20u << 20;
constexpr double kMegabyte = 1024.0 * 1024.0;

// This program's own path, for the child: taken at the start, as the system names it.
std::string programPath;

std::shared_ptr<kestrium::Styles> benchStyles(const std::shared_ptr<kestrium::Kestrium>& root) {
    return root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles();
}

// The child: imports the file list into the style "Copy" of the installation that the parent's
// environment names, and says by its exit status whether the import went through.
int importChild(const std::string& fileList, const std::string& log) {
    try {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto target = benchStyles(root)->Item(kestrium::Variant("Copy"));
        target->ReadStyle();
        return target->Import(fileList, log) ? 0 : 2;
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

// The exported file list with its drawing definition line naming `definition` instead.
std::string listNaming(const std::string& exportedList, const std::string& definition) {
    std::string list;
    size_t at = 0;
    while (at < exportedList.size()) {
        size_t end = exportedList.find("\r\n", at);
        end = end == std::string::npos ? exportedList.size() : end + 2;
        const std::string_view line(exportedList.data() + at, end - at);
        if (line.starts_with("DRAWING-DEFINITION "))
            list += "DRAWING-DEFINITION               " + definition + "\r\n";
        else
            list += line;
        at = end;
    }
    return list;
}

void ImportPeakAgainstFileSize(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard", "Copy"});
    {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto source = benchStyles(root)->Item(kestrium::Variant("Standard"));
        source->ReadStyle();
        source->setExportBehaviour("ALWAYS EXPORT");
        source->ExportStyle();
    }
    const std::string exportedList = kestrium::bench::readFile(folder + "/vortan.fls");
    const std::string sample = kestrium::bench::readFile(folder + "/Standard.ddf");
    std::string large;
    large.reserve(kLargeFileBytes + sample.size());
    while (large.size() < kLargeFileBytes) large += sample;
    const std::string largeFile = install.root() + "/legacy/Large.ddf";
    kestrium::bench::writeFile(largeFile, large);
    const std::string smallList = install.root() + "/legacy/Small.fls";
    const std::string largeList = install.root() + "/legacy/Large.fls";
    kestrium::bench::writeFile(smallList, exportedList);
    kestrium::bench::writeFile(largeList, listNaming(exportedList, largeFile));
    const std::string log = install.root() + "/import.log";

    double baseline = 0;
    double peak = 0;
    for (auto _ : state) {
        try {
            baseline = childPeakBytes(smallList, log);
            peak = childPeakBytes(largeList, log);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    const double size = static_cast<double>(large.size());
    state.counters["file_mb"] = size / kMegabyte;
    state.counters["baseline_peak_mb"] = baseline / kMegabyte;
    state.counters["peak_mb"] = peak / kMegabyte;
    // Ten times the file plus 64 MB, as a ratio to the file.
    kestrium::bench::reportAgainstGoal(state, "peak_to_file_ratio", peak / size, 10.0 + 64.0 * kMegabyte / size);
    state.counters["added_peak_to_file_ratio"] = (peak - baseline) / size;
}
BENCHMARK(ImportPeakAgainstFileSize)->Iterations(1)->Unit(benchmark::kSecond);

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
