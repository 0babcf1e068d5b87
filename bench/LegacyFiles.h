// The legacy files of every kind, made from the exported sample style and grown to a given size
// by repeating what they hold: a drawing, material-list or welding definition, alternative or
// positioned texts, each named by a copy of the exported file list, or a style file of its own (an
// option-switch style .opt, its .idf form, a definition-file style .def, a file list .fls grown
// with comment lines). The import benchmarks read them. Header-only, as BenchSupport.h is.
#pragma once

#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Variant.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrium::bench {

// The styles of the installation that writeSampleImportInstall made.
inline std::shared_ptr<Styles> sampleStyles(const std::shared_ptr<Kestrium>& root) {
    return root->IsometricDirs()->Item("Iso")->Projects()->Item(Variant("Plant"))->Styles();
}

// The sample style "Standard", read and exported into its folder, and the style "Copy" that the
// imports go into, of an installation made with both.
struct ExportedSample {
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Style> source;
    std::shared_ptr<Style> target;
};

inline ExportedSample exportSampleStyle() {
    ExportedSample sample;
    sample.root = std::make_shared<Kestrium>();
    const auto styles = sampleStyles(sample.root);
    sample.source = styles->Item(Variant("Standard"));
    sample.target = styles->Item(Variant("Copy"));
    sample.source->ReadStyle();
    sample.source->setExportBehaviour("ALWAYS EXPORT");
    sample.source->ExportStyle();
    return sample;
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
inline std::string listNaming(const std::string& exportedList, std::string_view keyword, const std::string& path) {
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

inline bool startsWithNumber(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && (line[first] == '-' || (line[first] >= '0' && line[first] <= '9'));
}

// `head`, then `body` repeated until the whole is at least `bytes` long, then `tail`.
inline std::string grown(const std::string& head, const std::string& body, const std::string& tail, size_t bytes) {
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
    std::string read(const std::string& file) const { return readFile(folder_ + "/" + file); }

    Legacy own(const std::string& text, const std::string& file) const {
        const std::string path = legacy_ + "/" + file;
        writeFile(path, text);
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

}  // namespace kestrium::bench
