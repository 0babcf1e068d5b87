// Reading and saving one style like the sample (all six sections, the unbuilt ones kept as read),
// each against a bare pugixml load or save of the same file: the counter "vs_pugixml" is the time
// of the style operation divided by the time of the bare parse or save.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The sample style lies beside the sample catalogue in the source tree.
const std::filesystem::path kSampleStyle =
    std::filesystem::path(KESTRIUM_SCHEMA_SQL).parent_path().parent_path() / "isodir/Refinery/Standard/Standard.xml";

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One directory with one project whose one style is a copy of the sample style.
class StyleInstall {
public:
    StyleInstall() {
        install_.writeCatalogue(kestrium::bench::BenchInstall::sampleCatalogueRows());
        const std::string iso = install_.root() + "/iso";
        writeFile(install_.root() + "/allusers/Application Data/Morvane/IsoDirList.xml",
                  "<TALVORIN-ISODIRLIST><ISODIR><NAME>Iso</NAME><PATH>" + iso + "</PATH></ISODIR></TALVORIN-ISODIRLIST>");
        writeFile(iso + "/ProjectList.xml", "<TALVORIN-PROJECTLIST><PROJECT Name=\"Plant\" Directory=\"plant\">"
                                            "<STYLE Name=\"Standard\"/></PROJECT></TALVORIN-PROJECTLIST>");
        writeFile(iso + "/plant/Plant_Data.xml",
                  "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        std::filesystem::create_directories(iso + "/plant/Standard");
        std::filesystem::copy_file(kSampleStyle, iso + "/plant/Standard/Standard.xml");
        root_ = std::make_shared<kestrium::Kestrium>();
        style_ = root_->IsometricDirs()
                     ->Item(kestrium::Variant("Iso"))
                     ->Projects()
                     ->Item(kestrium::Variant("Plant"))
                     ->Styles()
                     ->Item(kestrium::Variant("Standard"));
    }

    kestrium::Style& style() { return *style_; }
    std::string file() const { return style_->styleFilePath(); }

private:
    kestrium::bench::BenchInstall install_;
    std::shared_ptr<kestrium::Kestrium> root_;
    std::shared_ptr<kestrium::Style> style_;
};

// Mean seconds of `rounds` runs of the action.
double secondsPerRun(const std::function<void()>& action, int rounds = 200) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) action();
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// Runs the measured action in the benchmark loop and reports its mean time against the baseline.
void measureAgainst(benchmark::State& state, const std::function<void()>& action, double baselineSeconds) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        action();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["vs_pugixml"] = (total / static_cast<double>(state.iterations())) / baselineSeconds;
}

void ReadStyle(benchmark::State& state) {
    StyleInstall install;
    const std::string file = install.file();
    const double parse = secondsPerRun([&] {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(file.c_str()));
    });
    measureAgainst(state, [&] { install.style().ReadStyle(); }, parse);
}
BENCHMARK(ReadStyle)->Unit(benchmark::kMicrosecond);

void WriteStyle(benchmark::State& state) {
    StyleInstall install;
    const std::string file = install.file();
    install.style().ReadStyle();
    pugi::xml_document document;
    document.load_file(file.c_str());
    const std::string bare = file + ".bare";
    const double save = secondsPerRun([&] { benchmark::DoNotOptimize(document.save_file(bare.c_str(), "")); });
    measureAgainst(state, [&] {
        std::string name;
        install.style().WriteStyle(name);
    }, save);
}
BENCHMARK(WriteStyle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
