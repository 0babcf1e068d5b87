// Reading and saving a style against a bare pugixml load or save of the same file, for the two
// sample styles and for a grown style (the Standard sample with 54 layers, 206 definitions, 103
// material-list columns and 502 frame texts). Each iteration runs the style operation and the bare
// one side by side and adds up the processor time of each, so a busy machine slows both alike;
// the counter "vs_pugixml" is the style operation's time per run divided by the bare one's.
#include "BenchSupport.h"

#include "kestrium/AlternativeTexts.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/MatList.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WeldList.h"
#include "kestrium/platform/FileStamp.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/XmlWriter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kestrium::bench::processCpuSeconds;
using kestrium::bench::sampleDataFolder;
using kestrium::bench::writeFile;

// The goals of the ratios, about half as much again as the sample and grown styles reach: a read
// against a bare pugixml load (7x to 8x), a save against a bare save (3x to 8x: the bare save of a
// small style takes so little that the machine's load moves the ratio most) and against a durable
// save of the same document (1.5x to 2x), and the text of the sections against pugixml's (about 1x).
constexpr double kReadGoal = 12;
constexpr double kSaveGoal = 12;
constexpr double kDurableSaveGoal = 3;
// A save against its floor, in wall time (a sync is waiting, not processor time): a durable save of
// the same document under a lock that every share client carries to its server as exclusive, a
// folder made by mkdir with a holder's file inside, written and removed with the folder. What a
// save does beyond that (the check that the file is still the one read, the look at what an
// interrupted change left, the pending name, the text of the settings) keeps it within a third more.
constexpr double kFloorGoal = 1.3;
constexpr double kTextGoal = 2;
// The check that a style file is unchanged since it was read (before each save), against reading
// the file whole: the check reads the sample style into a buffer fit for the file and digests it
// as it comes, for about 1.4x the read; a buffer of a mebibyte filled for every file, whatever its
// size, takes it to 2.5x.
constexpr double kStampGoal = 2;

constexpr int kGrownLayers = 54;
constexpr int kGrownDefinitions = 206;
constexpr int kGrownColumns = 103;
constexpr int kGrownFrameTexts = 502;

// Appends copies of the element's existing `member` children, numbered through `numbered`
// (an attribute that must differ from copy to copy, or none), until it holds `count` of them.
void growTo(pugi::xml_node list, const char* member, int count, const char* numbered = nullptr) {
    std::vector<pugi::xml_node> originals;
    for (pugi::xml_node child : list.children(member)) originals.push_back(child);
    if (originals.empty()) throw std::runtime_error(std::string("the sample holds no ") + member);
    for (int n = static_cast<int>(originals.size()); n < count; ++n) {
        pugi::xml_node copy = list.append_copy(originals[static_cast<size_t>(n) % originals.size()]);
        if (numbered) copy.attribute(numbered).set_value(n + 1);
    }
}

// The Standard sample grown to the sizes above.
std::string grownStandard(const std::string& sampleFile) {
    pugi::xml_document document;
    if (!document.load_file(sampleFile.c_str(), pugi::parse_default | pugi::parse_comments))
        throw std::runtime_error("cannot read " + sampleFile);
    const pugi::xml_node style = document.child("STYLE");
    growTo(style.child("DRAWING").child("LAYERS"), "LAYER", kGrownLayers, "LayerNumber");
    growTo(style.child("DRAWING").child("DEFINITIONS"), "DEFINITION", kGrownDefinitions);
    growTo(style.child("MATERIAL-LIST").child("VARIABLE-LAYOUT").child("COLUMNS"), "TEXT-COLUMN", kGrownColumns);
    growTo(style.child("DRAWING-FRAME").child("DRAWING-FRAME-ATTRIBUTES"), "DFATTRIBUTE", kGrownFrameTexts);
    std::ostringstream grown;
    document.save(grown, "  ");
    return grown.str();
}

// One directory with one project holding the styles Standard and Userlist (copies of the sample
// style folders) and Grown (the Standard folder with the grown style file).
class StyleInstall {
public:
    StyleInstall() {
        install_.writeCatalogue(kestrium::bench::BenchInstall::sampleCatalogueRows());
        const std::string iso = install_.root() + "/iso";
        writeFile(install_.root() + "/allusers/Application Data/Morvane/IsoDirList.xml",
                  "<TALVORIN-ISODIRLIST><ISODIR><NAME>Iso</NAME><PATH>" + iso + "</PATH></ISODIR></TALVORIN-ISODIRLIST>");
        writeFile(iso + "/ProjectList.xml", "<TALVORIN-PROJECTLIST><PROJECT Name=\"Plant\" Directory=\"plant\">"
                                            "<STYLE Name=\"Standard\"/><STYLE Name=\"Userlist\"/><STYLE Name=\"Grown\"/>"
                                            "</PROJECT></TALVORIN-PROJECTLIST>");
        writeFile(iso + "/plant/Plant_Data.xml",
                  "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        const std::filesystem::path samples = sampleDataFolder() / "isodir/Refinery";
        for (const char* name : {"Standard", "Userlist"}) copyStyleFolder(samples / name, iso + "/plant/" + name);
        const std::string grown = iso + "/plant/Grown";
        copyStyleFolder(samples / "Standard", grown);
        std::filesystem::remove(grown + "/Standard.xml");
        writeFile(grown + "/Grown.xml", grownStandard((samples / "Standard/Standard.xml").string()));
        root_ = std::make_shared<kestrium::Kestrium>();
        styles_ = root_->IsometricDirs()->Item(kestrium::Variant("Iso"))->Projects()->Item(kestrium::Variant("Plant"))->Styles();
    }

    std::shared_ptr<kestrium::Style> style(const std::string& name) const {
        return styles_->Item(kestrium::Variant(name));
    }

private:
    static void copyStyleFolder(const std::filesystem::path& from, const std::string& to) {
        std::filesystem::create_directories(to);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
        for (const char* output : {"Messages", "Reports", "Drawings"}) std::filesystem::create_directories(to + "/" + output);
    }

    kestrium::bench::BenchInstall install_;
    std::shared_ptr<kestrium::Kestrium> root_;
    std::shared_ptr<kestrium::Styles> styles_;
};

StyleInstall& installation() {
    static StyleInstall install;
    return install;
}

// The grown style must be read whole, or the benchmark would time a reading that passed over
// refused members.
void requireGrownSizes(const kestrium::Style& style) {
    auto count = [](const std::shared_ptr<kestrium::Drawing>& drawing, const char* list) {
        return drawing->getProperty(list).toObject()->invoke("Count").toLong();
    };
    const bool whole = count(style.Drawing(), "Layers") == kGrownLayers &&
                       count(style.Drawing(), "Definitions") == kGrownDefinitions &&
                       style.MaterialList()->VariableLayout()->Count() == kGrownColumns &&
                       style.DrawingFrame()->Attributes()->Count() == kGrownFrameTexts;
    if (!whole) throw std::runtime_error("the grown style was not read whole");
}

// A baseline the style operation is measured against, the counter its ratio goes to and the goal
// of that ratio; `wall`: measured by the wall clock rather than the processor time.
struct Baseline {
    const char* counter;
    double goal;
    std::function<void()> run;
    bool wall = false;
};

double wallSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The floor of a save that every client excludes: the lock's folder made, a holder's file written
// into it, the document written to a temporary, synced, renamed over the file and the folder synced,
// then the holder's file and the lock's folder removed.
void lockedDurableSave(const std::string& path, const std::string& bytes) {
    const std::string lock = path + ".lock";
    const std::string holder = lock + "/holder";
    if (::mkdir(lock.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + lock);
    const int fd = ::open(holder.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string identity = "holder 1 2 3\n";
    const bool held = fd >= 0 && ::write(fd, identity.data(), identity.size()) == static_cast<ssize_t>(identity.size());
    if (fd >= 0) ::close(fd);
    if (!held) throw std::runtime_error("cannot write " + holder);
    kestrium::bench::writeDurably(path, bytes);
    if (::unlink(holder.c_str()) != 0 || ::rmdir(lock.c_str()) != 0) throw std::runtime_error("cannot remove " + lock);
}

// Runs `measured` once and each baseline several times in every iteration and reports the ratio of
// their processor times per run. A baseline is warmed up first (its first run after the style
// operation finds cold caches), so the ratio is taken against the parser or writer at its best.
void measureAgainst(benchmark::State& state, const std::function<void()>& measured,
                    const std::vector<Baseline>& baselines) {
    constexpr int kBareRuns = 4;
    double measuredSeconds = 0;
    double measuredWall = 0;
    std::vector<double> baselineSeconds(baselines.size());
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const double startWall = wallSeconds();
        measured();
        measuredSeconds += processCpuSeconds() - start;
        measuredWall += wallSeconds() - startWall;
        for (size_t i = 0; i < baselines.size(); ++i) {
            const auto clock = baselines[i].wall ? wallSeconds : processCpuSeconds;
            baselines[i].run();
            const double warm = clock();
            for (int run = 0; run < kBareRuns; ++run) baselines[i].run();
            baselineSeconds[i] += (clock() - warm) / kBareRuns;
        }
    }
    for (size_t i = 0; i < baselines.size(); ++i) {
        const double measuredTime = baselines[i].wall ? measuredWall : measuredSeconds;
        kestrium::bench::reportAgainstGoal(state, baselines[i].counter,
                                           baselineSeconds[i] > 0 ? measuredTime / baselineSeconds[i] : 0,
                                           baselines[i].goal);
    }
}

void ReadStyle(benchmark::State& state, const char* name) {
    const auto style = installation().style(name);
    const std::string file = style->styleFilePath();
    style->ReadStyle();
    if (std::string(name) == "Grown") requireGrownSizes(*style);
    measureAgainst(state, [&] { style->ReadStyle(); },
                   {{"vs_pugixml", kReadGoal, [&] {
                         pugi::xml_document document;
                         benchmark::DoNotOptimize(document.load_file(file.c_str()));
                     }}});
}
BENCHMARK_CAPTURE(ReadStyle, Standard, "Standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadStyle, Userlist, "Userlist")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadStyle, Grown, "Grown")->Unit(benchmark::kMicrosecond);

// The style read, with the document its file holds loaded into `document`: what a save is
// measured against.
std::shared_ptr<kestrium::Style> readWithDocument(const char* name, pugi::xml_document& document) {
    auto style = installation().style(name);
    style->ReadStyle();
    document.load_file(style->styleFilePath().c_str());
    return style;
}

// The bare save writes the document that the style file holds, in the same format as a style save
// (no declaration, no indentation), to a file beside it ("vs_pugixml"). A style save never leaves
// a half-written file: it writes a temporary file, syncs it, renames it over the style file and
// syncs the folder, and the kernel's share of that alone is a few bare saves; "vs_durable_save" is
// the ratio to the same document written that way, and "durable_save_vs_pugixml" what that way of
// writing costs by itself, so the three show how much of a style save is the settings' own work.
// "vs_floor_wall" is the save against its floor (lockedDurableSave), in wall time.
void WriteStyle(benchmark::State& state, const char* name) {
    pugi::xml_document document;
    const auto style = readWithDocument(name, document);
    const std::string file = style->styleFilePath();
    constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;
    const std::string bare = file + ".bare";
    const std::string durable = file + ".durable";
    const std::string floorFile = file + ".floor";
    measureAgainst(
        state,
        [&] {
            std::string same;
            style->WriteStyle(same);
        },
        {{"vs_pugixml", kSaveGoal, [&] { benchmark::DoNotOptimize(document.save_file(bare.c_str(), "", kFormat)); }},
         {"vs_durable_save", kDurableSaveGoal, [&] {
              std::ostringstream text;
              document.save(text, "", kFormat);
              kestrium::bench::writeDurably(durable, text.str());
          }},
         {"vs_floor_wall", kFloorGoal,
          [&] {
              std::ostringstream text;
              document.save(text, "", kFormat);
              lockedDurableSave(floorFile, text.str());
          },
          true}});
    const double durableShare = state.counters["vs_durable_save"];
    state.counters["durable_save_vs_pugixml"] = durableShare > 0 ? state.counters["vs_pugixml"] / durableShare : 0;
}
void StampStyleFile(benchmark::State& state, const char* name) {
    const auto style = installation().style(name);
    const std::string file = style->styleFilePath();
    measureAgainst(state, [&] { benchmark::DoNotOptimize(kestrium::FileStamp::ofFile(file)); },
                   {{"vs_read", kStampGoal, [&] { benchmark::DoNotOptimize(kestrium::fs::readFile(file)); }}});
}
BENCHMARK_CAPTURE(StampStyleFile, Standard, "Standard")->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(WriteStyle, Standard, "Standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteStyle, Userlist, "Userlist")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteStyle, Grown, "Grown")->Unit(benchmark::kMicrosecond);

// The settings' own share of a save: every section of the style written as text through its rows,
// against pugixml making the text of the same document in memory ("vs_pugixml"). No file is
// written and nothing is locked or checked, so this ratio moves with the settings side alone,
// which WriteStyle's ratios hold as a small part.
void StyleText(benchmark::State& state, const char* name) {
    pugi::xml_document document;
    const auto style = readWithDocument(name, document);
    const std::shared_ptr<kestrium::SettingsObject> sections[] = {style->AlternativeTexts(), style->Drawing(),
                                                                  style->DrawingFrame(),     style->MaterialList(),
                                                                  style->Supplementary(),    style->WeldList()};
    struct TextWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    };
    measureAgainst(
        state,
        [&] {
            kestrium::xml::XmlWriter out;
            out.startElement("STYLE");
            for (const auto& section : sections) {
                out.startElement("SECTION");
                section->writeXml(out);
                out.endElement();
            }
            out.endElement();
            benchmark::DoNotOptimize(out.take());
        },
        {{"vs_pugixml", kTextGoal, [&] {
              TextWriter text;
              document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
              benchmark::DoNotOptimize(text.text);
          }}});
}
BENCHMARK_CAPTURE(StyleText, Standard, "Standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StyleText, Userlist, "Userlist")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StyleText, Grown, "Grown")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
