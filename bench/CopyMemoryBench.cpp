// The peak memory of a copy of a project, as the host's `projects copy` makes one (Projects.Copy,
// its list entry included), when the project holds a file of 1 GiB that is nearly all hole: the
// copy reads and writes a piece at a time, so "peak_mb" (the peak resident size of a fresh process
// of this program that makes the copy) stays under its goal of 64 MB whatever the file's size;
// "baseline_peak_mb" is the same copy without the large file. "copy_disk_mb" is what the copy of the
// large file takes on the disk, against "source_disk_mb": its holes are kept where the file system
// keeps them.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/Variant.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kChildFlag = "--copy-child";
constexpr off_t kLargeFileBytes = off_t{1} << 30;
constexpr double kMegabyte = 1024.0 * 1024.0;

std::string programPath;

// The child: copies the project "Plant" as `name`, and says by its exit status whether it went.
int copyChild(const std::string& name) {
    try {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto projects = root->IsometricDirs()->Item(kestrium::Variant("Iso"))->Projects();
        std::string folder = name;
        std::string newName;
        projects->Copy(projects->Item(kestrium::Variant("Plant")), folder, newName);
        return 0;
    } catch (const std::exception&) {
        return 3;
    }
}

double childPeakBytes(const std::string& name) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the copy process");
    if (child == 0) {
        ::execl(programPath.c_str(), programPath.c_str(), kChildFlag, name.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("lost the copy process");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the copy failed");
    return static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

double diskBytes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("no file " + path);
    return static_cast<double>(info.st_blocks) * 512.0;
}

void CopyPeakWithALargeSparseFile(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    const std::string style = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard"});
    const std::string project = std::filesystem::path(style).parent_path();
    const std::string iso = std::filesystem::path(project).parent_path();
    double baseline = 0;
    double peak = 0;
    for (auto _ : state) {
        try {
            baseline = childPeakBytes("Baseline");
            const std::string large = style + "/Sketches.bin";
            const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::pwrite(fd, "start", 5, 0) != 5 || ::pwrite(fd, "end", 3, kLargeFileBytes - 3) != 3)
                throw std::runtime_error("cannot make the large file");
            ::close(fd);
            peak = childPeakBytes("Large");
            state.counters["source_disk_mb"] = diskBytes(large) / kMegabyte;
            state.counters["copy_disk_mb"] = diskBytes(iso + "/Large/Standard/Sketches.bin") / kMegabyte;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["file_mb"] = static_cast<double>(kLargeFileBytes) / kMegabyte;
    state.counters["baseline_peak_mb"] = baseline / kMegabyte;
    kestrium::bench::reportAgainstGoal(state, "peak_mb", peak / kMegabyte, 64.0);
}
BENCHMARK(CopyPeakWithALargeSparseFile)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    programPath = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 3 && std::string(argv[1]) == kChildFlag) return copyChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
