// Start-up over generated repositories, every project with its folder, its data file and 10 styles
// in its list entry, so that the start-up reads the whole tree and writes nothing. Reported per
// project:
// - one directory of 100, 400 and 1,600 projects: the start-up must grow linearly with the number
//   of projects, so "per_project_vs_100" (the processor time per project against that of a
//   directory of 100, measured in the same run) must stay near 1;
// - 100 directories of 100 projects each.
#include "BenchSupport.h"

#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A start-up that grows linearly with the projects keeps the time per project near that of 100.
constexpr double kGoal = 1.5;

constexpr int kStylesPerProject = 10;

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One isometric directory at `dir` with `projects` projects.
void writeDirectory(const std::string& dir, int projects) {
    std::string list = "<TALVORIN-PROJECTLIST>";
    for (int p = 0; p < projects; ++p) {
        std::string name = "P";
        name += std::to_string(p);
        list += "<PROJECT Name=\"" + name + "\" Directory=\"" + name + "\">";
        for (int s = 0; s < kStylesPerProject; ++s) list += "<STYLE Name=\"Style" + std::to_string(s) + "\"/>";
        list += "</PROJECT>";
        writeFile(dir + "/" + name + "/" + name + "_Data.xml",
                  "<PROJECT-DATA><ProjectAppList Source=\"Bench\"><App Name=\"Piping\"/></ProjectAppList>"
                  "<WeldGaps/><ElbowConversion/><ProjectAccess AccessRights=\"Write\"/></PROJECT-DATA>");
    }
    writeFile(dir + "/ProjectList.xml", list + "</TALVORIN-PROJECTLIST>");
}

// The directory list of the installation: the start-up reads exactly these directories.
void writeDirectoryList(const kestrium::bench::BenchInstall& install, const std::vector<std::string>& dirs) {
    std::string list = "<TALVORIN-ISODIRLIST>";
    for (size_t d = 0; d < dirs.size(); ++d)
        list += "<ISODIR><NAME>Dir" + std::to_string(d) + "</NAME><PATH>" + dirs[d] + "</PATH></ISODIR>";
    writeFile(install.root() + "/allusers/Application Data/Morvane/IsoDirList.xml", list + "</TALVORIN-ISODIRLIST>");
}

void startUp() {
    auto root = std::make_shared<kestrium::Kestrium>();
    benchmark::DoNotOptimize(root->IsometricDirs());
}

// Mean processor seconds of one start-up over `rounds` runs.
double cpuSecondsPerStartup(int rounds) {
    const double start = kestrium::bench::processCpuSeconds();
    for (int i = 0; i < rounds; ++i) startUp();
    return (kestrium::bench::processCpuSeconds() - start) / rounds;
}

void reportPerProject(benchmark::State& state, double projects) {
    state.counters["per_project"] =
        benchmark::Counter(projects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void StartupOverOneDirectory(benchmark::State& state) {
    constexpr int kReferenceProjects = 100;
    const int projects = static_cast<int>(state.range(0));
    kestrium::bench::BenchInstall install;
    install.writeCatalogue("");
    const std::string reference = install.root() + "/reference";
    const std::string measured = install.root() + "/measured";
    writeDirectory(reference, kReferenceProjects);
    writeDirectory(measured, projects);

    writeDirectoryList(install, {reference});
    startUp();
    const double referencePerProject = cpuSecondsPerStartup(20) / kReferenceProjects;

    writeDirectoryList(install, {measured});
    double total = 0;
    for (auto _ : state) {
        const double start = kestrium::bench::processCpuSeconds();
        startUp();
        total += kestrium::bench::processCpuSeconds() - start;
    }
    reportPerProject(state, projects);
    kestrium::bench::reportAgainstGoal(state, "per_project_vs_100",
                                       total / static_cast<double>(state.iterations()) / projects / referencePerProject,
                                       kGoal);
}
BENCHMARK(StartupOverOneDirectory)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

void StartupOverRepository(benchmark::State& state) {
    constexpr int kDirectories = 100;
    constexpr int kProjectsPerDirectory = 100;
    kestrium::bench::BenchInstall install;
    install.writeCatalogue("");
    std::vector<std::string> dirs;
    for (int d = 0; d < kDirectories; ++d) {
        dirs.push_back(install.root() + "/repository/iso" + std::to_string(d));
        writeDirectory(dirs.back(), kProjectsPerDirectory);
    }
    writeDirectoryList(install, dirs);
    for (auto _ : state) startUp();
    reportPerProject(state, static_cast<double>(kDirectories) * kProjectsPerDirectory);
}
BENCHMARK(StartupOverRepository)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
