// Start-up over a generated repository: 100 isometric directories of 100 projects each, every
// project with its folder, its data file and 10 styles in its list entry, so that the start-up
// reads the whole tree and writes nothing. Reported per project.
#include "BenchSupport.h"

#include "kestrium/Kestrium.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kDirectories = 100;
constexpr int kProjectsPerDirectory = 100;
constexpr int kStylesPerProject = 10;

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The directory list in the application-data folder and every directory below `root`.
void writeRepository(const std::string& root, const std::string& appData) {
    std::string dirList = "<TALVORIN-ISODIRLIST>";
    for (int d = 0; d < kDirectories; ++d) {
        const std::string dir = root + "/iso" + std::to_string(d);
        dirList += "<ISODIR><NAME>Dir" + std::to_string(d) + "</NAME><PATH>" + dir + "</PATH></ISODIR>";
        std::string projects = "<TALVORIN-PROJECTLIST>";
        for (int p = 0; p < kProjectsPerDirectory; ++p) {
            std::string name = "P";
            name += std::to_string(p);
            projects += "<PROJECT Name=\"" + name + "\" Directory=\"" + name + "\">";
            for (int s = 0; s < kStylesPerProject; ++s) projects += "<STYLE Name=\"Style" + std::to_string(s) + "\"/>";
            projects += "</PROJECT>";
            writeFile(dir + "/" + name + "/" + name + "_Data.xml",
                      "<PROJECT-DATA><ProjectAppList Source=\"Bench\"><App Name=\"Piping\"/></ProjectAppList>"
                      "<WeldGaps/><ElbowConversion/><ProjectAccess AccessRights=\"Write\"/></PROJECT-DATA>");
        }
        writeFile(dir + "/ProjectList.xml", projects + "</TALVORIN-PROJECTLIST>");
    }
    writeFile(appData + "/IsoDirList.xml", dirList + "</TALVORIN-ISODIRLIST>");
}

void StartupOverRepository(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    install.writeCatalogue("");
    writeRepository(install.root() + "/repository", install.root() + "/allusers/Application Data/Morvane");
    for (auto _ : state) {
        auto root = std::make_shared<kestrium::Kestrium>();
        benchmark::DoNotOptimize(root->IsometricDirs());
    }
    const double projects = static_cast<double>(kDirectories) * kProjectsPerDirectory;
    state.counters["per_project"] =
        benchmark::Counter(projects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(StartupOverRepository)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
