// The peak memory of an import against the size of the legacy file it reads, for every kind of
// legacy file: the sample style is exported, and one of its files is grown to about 50 MB by
// repeating what it holds (a drawing, material-list or welding definition, alternative or
// positioned texts, each named by a file list), or a style file of its own is made and grown (an
// option-switch style .opt, its .idf form, a definition-file style .def, a file list .fls grown
// with comment lines). Each import runs in a fresh process (this program started again with
// --import-child), and the counter "peak_to_file_ratio" is that process's peak resident size
// divided by the file's size, against its goal: an import may peak at ten times its largest file
// plus 64 MB. "added_peak_to_file_ratio" takes away the peak of the same import of the file as it
// is before it is grown, so that it shows what the large file alone costs. (A .dat style is read
// as a .def one is, by the same code.)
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

// Calls `each` with every line of `text`, its CR LF included.
template <class Each>
void forEachLine(const std::string& text, Each each) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end + 2;
        each(std::string_view(text.data() + at, end - at));
        at = end;
    }
}

// The exported file list with the line of `keyword` naming `path` instead.
std::string listNaming(const std::string& exportedList, std::string_view keyword, const std::string& path) {
    std::string list;
    forEachLine(exportedList, [&](std::string_view line) {
        if (line.starts_with(keyword) && line.size() > keyword.size() && line[keyword.size()] == ' ')
            list += std::string(keyword) + "               " + path + "\r\n";
        else
            list += line;
    });
    return list;
}

// The lines of `text` for which `keep` holds, each with its CR LF.
template <class Keep>
std::string linesWhere(const std::string& text, Keep keep) {
    std::string kept;
    forEachLine(text, [&](std::string_view line) {
        if (keep(line)) kept += line;
    });
    return kept;
}

bool startsWithNumber(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && (line[first] == '-' || (line[first] >= '0' && line[first] <= '9'));
}

// `head`, then `body` repeated until the whole is at least `bytes` long, then `tail`.
std::string grown(const std::string& head, const std::string& body, const std::string& tail, size_t bytes) {
    std::string text;
    text.reserve(bytes + body.size() + head.size() + tail.size());
    text += head;
    do text += body;
    while (text.size() + tail.size() < bytes);
    return text + tail;
}

// The kinds of legacy file, and how each is grown.
enum class Kind { Ddf, Mld, Wdf, Alt, Pos, Opt, Idf, Def, Fls };

// What an import is started on: the style file, and the file whose size is measured.
struct Legacy {
    std::string styleFile;
    size_t measuredBytes = 0;
};

// The exported sample style, and the legacy files made from it in the installation's folder.
class LegacyFiles {
public:
    LegacyFiles(const std::string& exportFolder, std::string legacyFolder)
        : folder_(exportFolder), legacy_(std::move(legacyFolder)), list_(read("vortan.fls")) {}

    // The kind's file as the export wrote it (or made from what it wrote), and grown to `bytes`.
    Legacy make(Kind kind, size_t bytes, const std::string& name) const {
        switch (kind) {
        case Kind::Ddf: return named("DRAWING-DEFINITION", "Standard.ddf", bytes, name + ".ddf");
        case Kind::Mld: return named("MATERIAL-LIST-DEFINITION", "Standard.mld", bytes, name + ".mld");
        case Kind::Wdf: return named("WELDING-DEFINITION", "Standard.wdf", bytes, name + ".wdf");
        case Kind::Alt: return named("ALTERNATIVE-TEXT", "Standard.alt", bytes, name + ".alt");
        case Kind::Pos: return named("POSITIONED-TEXT", "Standard.pos", bytes, name + ".pos");
        case Kind::Opt: return optionStyle(false, bytes, name + ".opt");
        case Kind::Idf: return optionStyle(true, bytes, name + ".idf");
        case Kind::Def: return definitionStyle(bytes, name + ".def");
        case Kind::Fls: {
            const std::string padding = "! " + std::string(76, '-') + "\r\n";
            return own(grown(list_, padding, "", bytes), name + ".fls");
        }
        }
        throw std::logic_error("unknown kind");
    }

private:
    std::string read(const std::string& file) const { return kestrium::bench::readFile(folder_ + "/" + file); }

    Legacy own(const std::string& text, const std::string& file) const {
        const std::string path = legacy_ + "/" + file;
        kestrium::bench::writeFile(path, text);
        return {path, text.size()};
    }

    // The exported file grown, named in a copy of the exported file list.
    Legacy named(std::string_view keyword, const std::string& exported, size_t bytes, const std::string& file) const {
        const std::string text = read(exported);
        const Legacy grownFile = own(grown("", text, "", bytes), file);
        const Legacy list = own(listNaming(list_, keyword, grownFile.styleFile), file + ".fls");
        return {list.styleFile, grownFile.measuredBytes};
    }

    // An option-switch style: its switches, alternative texts and positioned texts in one file,
    // repeated; the IDF form marks each positioned text with a leading 3.
    Legacy optionStyle(bool idfForm, size_t bytes, const std::string& file) const {
        const std::string switches = linesWhere(read("Standard.opl"), startsWithNumber);
        const std::string texts = linesWhere(read("Standard.alt"), startsWithNumber);
        std::string positioned = linesWhere(read("Standard.pos"), startsWithNumber);
        if (idfForm) {
            std::string marked;
            forEachLine(positioned, [&](std::string_view line) { (marked += "3   ") += line; });
            positioned = marked;
        }
        return own(grown("OPTION-SWITCHES\r\n", switches + texts + positioned, "", bytes), file);
    }

    // A definition-file style: the block of 140 switch values, the block of file names (none
    // named), then alternative texts and movable texts, as many of each as fill the file.
    Legacy definitionStyle(size_t bytes, const std::string& file) const {
        std::string head = "VORTAN_OPTIONS_BLOCK\r\n140 option switch values follow, 14 a line\r\n";
        for (int line = 0; line < 10; ++line) head += "0 0 0 0 0 0 1 65 0 125 0 0 0 0\r\n";
        head += "FILES\r\nfile names, one a line\r\n";
        for (int line = 0; line < 14; ++line) head += "''\r\n";
        const std::string atext = "-201 'FABRICATION MATERIALS'\r\n";
        const std::string movable = "-8, 2500, 1200, 350, 500\r\n";
        const size_t count = std::max<size_t>(1, (bytes - std::min(bytes, head.size())) / (atext.size() + movable.size()));
        std::string text = head + "ATEXT_SPECIFICATIONS\r\n" + std::to_string(count) + "\r\n";
        text.reserve(bytes + 256);
        for (size_t i = 0; i < count; ++i) text += atext;
        text += "MOVABLE_TEXT\r\n" + std::to_string(count) + "\r\n";
        for (size_t i = 0; i < count; ++i) text += movable;
        return own(text, file);
    }

    std::string folder_;
    std::string legacy_;
    std::string list_;
};

void ImportPeakAgainstFileSize(benchmark::State& state, Kind kind) {
    kestrium::bench::BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, {}, {"Standard", "Copy"});
    {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto source = benchStyles(root)->Item(kestrium::Variant("Standard"));
        source->ReadStyle();
        source->setExportBehaviour("ALWAYS EXPORT");
        source->ExportStyle();
    }
    const LegacyFiles files(folder, install.root() + "/legacy");
    const Legacy small = files.make(kind, 0, "Small");
    const Legacy large = files.make(kind, kLargeFileBytes, "Large");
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
    // Ten times the file plus 64 MB, as a ratio to the file.
    kestrium::bench::reportAgainstGoal(state, "peak_to_file_ratio", peak / size, 10.0 + 64.0 * kMegabyte / size);
    state.counters["added_peak_to_file_ratio"] = (peak - baseline) / size;
}
#define KIND_BENCHMARK(name, kind) \
    BENCHMARK_CAPTURE(ImportPeakAgainstFileSize, name, kind)->Iterations(1)->Unit(benchmark::kSecond)
KIND_BENCHMARK(ddf, Kind::Ddf);
KIND_BENCHMARK(mld, Kind::Mld);
KIND_BENCHMARK(wdf, Kind::Wdf);
KIND_BENCHMARK(alt, Kind::Alt);
KIND_BENCHMARK(pos, Kind::Pos);
KIND_BENCHMARK(opt, Kind::Opt);
KIND_BENCHMARK(idf, Kind::Idf);
KIND_BENCHMARK(def, Kind::Def);
KIND_BENCHMARK(fls, Kind::Fls);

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
