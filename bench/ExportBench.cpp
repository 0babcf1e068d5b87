// Exporting the sample style (its sections as far as they are built, its data and report files)
// against writing the same bytes with plain file writes: the ratio tells what the export's own
// work (sections, option switches, text conversion, atomic replacement, the copy of the file list)
// costs over the bare disk writes.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "platform/Variant.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const std::string& path, const std::string& text) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kCatalogueRows =
    "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
    "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), ('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0), "
    "('Style.AlternativeText', 'ALTERNATIVE-TEXT', 0), ('Style.PositionedText', 'POSITIONED-TEXT', 0), "
    "('Style.MaterialListDefinition', 'MATERIAL-LIST-DEFINITION', 0), "
    "('Style.WeldingDefinition', 'WELDING-DEFINITION', 0), ('Style.TitleBlock', 'TITLE-BLOCK', 0), "
    "('Style.SpecialInstruments', 'SPECIAL-INSTRUMENTS', 0), "
    "('Style.OptionSwitchOverride', 'OPTION-SWITCH-OVERRIDE', 0), ('Supplementary.Fonts', 'FONT-FILE', 0), "
    "('Supplementary.PipeLineAtts', 'PIPELINE-ATTRIBUTE-FILE', 0), ('Supplementary.RepeatFile', 'REPEAT-FILE', 0), "
    "('Supplementary.BendingReport', 'BENDING-REPORT', 0), ('Supplementary.BendingReport', "
    "'BENDING-REPORT-APPEND', 1), (NULL, 'MESSAGE', 0);";

// The sample style lies beside the sample catalogue in the source tree.
const stdfs::path kSampleStyle =
    stdfs::path(KESTRIUM_SCHEMA_SQL).parent_path().parent_path() / "isodir/Refinery/Standard/Standard.xml";

// One directory with the project "Plant" and a copy of the sample style, with the files and
// output folders it names.
std::string writeSampleStyle(const std::string& root, const std::string& appData, const std::string& dataFolder) {
    const std::string dir = root + "/iso";
    const std::string style = dir + "/plant/Standard";
    writeFile(appData + "/IsoDirList.xml",
              "<TALVORIN-ISODIRLIST><ISODIR><NAME>Iso</NAME><PATH>" + dir + "</PATH></ISODIR></TALVORIN-ISODIRLIST>");
    writeFile(dir + "/ProjectList.xml", "<TALVORIN-PROJECTLIST><PROJECT Name=\"Plant\" Directory=\"plant\">"
                                        "<STYLE Name=\"Standard\"/></PROJECT></TALVORIN-PROJECTLIST>");
    writeFile(dir + "/plant/Plant_Data.xml",
              "<PROJECT-DATA><ProjectAppList Source=\"Bench\"/><WeldGaps/><ElbowConversion/>"
              "<ProjectAccess AccessRights=\"Write\"/></PROJECT-DATA>");
    writeFile(style + "/Standard.xml", readFile(kSampleStyle.string()));
    writeFile(dataFolder + "/Fontstd.fif", "! fonts\r\n1 Standard\r\n");
    writeFile(dir + "/plant/PipelineAttributes.txt", "PIPELINE-REFERENCE\r\n");
    for (const char* output : {"Messages", "Reports", "Drawings"}) stdfs::create_directories(style + "/" + output);
    return style;
}

// The generator files an export leaves in the style folder, with their bytes.
std::map<std::string, std::string> generatorFiles(const std::string& styleFolder) {
    std::map<std::string, std::string> files;
    for (const char* name : {"Standard.opl", "Standard.ddf", "Standard.alt", "Standard.pos", "Standard.mld",
                             "Standard.wdf", "Standard.tib", "Standard.sin", "vortan.fls", "v-tan.fls"}) {
        const std::string path = styleFolder + "/" + name;
        if (stdfs::exists(path)) files[path] = readFile(path);
    }
    return files;
}

void ExportStyleAgainstPlainWrites(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    install.writeCatalogue(kCatalogueRows);
    const std::string folder = writeSampleStyle(install.root() + "/repository",
                                                install.root() + "/allusers/Application Data/Morvane", install.dataFolder());
    auto root = std::make_shared<kestrium::Kestrium>();
    auto style = root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles()->Item(
        kestrium::Variant("Standard"));
    style->ReadStyle();
    style->setExportBehaviour("ALWAYS EXPORT");
    style->ExportStyle();
    const auto files = generatorFiles(folder);
    const std::string plainFolder = install.root() + "/plain";
    stdfs::create_directories(plainFolder);

    Clock::duration exportTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        style->ExportStyle();
        const auto exported = Clock::now();
        for (const auto& [path, bytes] : files)
            std::ofstream(plainFolder + "/" + stdfs::path(path).filename().string(), std::ios::binary) << bytes;
        const auto written = Clock::now();
        exportTime += exported - start;
        plainTime += written - exported;
        state.SetIterationTime(std::chrono::duration<double>(exported - start).count());
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["plain_writes_us"] = benchmark::Counter(
        std::chrono::duration<double, std::micro>(plainTime).count(), benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_plain_writes"] =
        std::chrono::duration<double>(exportTime).count() / std::chrono::duration<double>(plainTime).count();
}
BENCHMARK(ExportStyleAgainstPlainWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
