// kestrium export DIR/PROJECT/STYLE [--always]: reads a style, exports it when an export is wanted,
// lists the generator files the export wrote, with their sizes, and records in the style file that
// the export is done. --always exports whatever the change state, for this run only: the style
// file keeps its own export behaviour.
#include "Cli.h"

#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "kestrium/platform/FileSystem.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

namespace kestrium::cli {
namespace {

constexpr const char* kAlways = "ALWAYS EXPORT";

// The extensions of the style's own files, then the file list and its copy.
constexpr const char* kExtensions[] = {".opl", ".ddf", ".alt", ".pos", ".mld", ".wdf", ".tib", ".sin"};
constexpr const char* kListFiles[] = {"vortan.fls", "v-tan.fls"};

// An export deletes the old file of every step that had nothing to write, so the generator files
// that exist afterwards are the ones it wrote.
void listWrittenFiles(const Style& style) {
    std::vector<std::string> names;
    for (const char* extension : kExtensions) names.push_back(style.Name() + extension);
    for (const char* listFile : kListFiles) names.emplace_back(listFile);

    std::vector<std::vector<std::string>> rows{{"  File", "Bytes"}};
    for (const std::string& name : names) {
        const std::string path = fs::join(style.Path(), name);
        if (!std::filesystem::is_regular_file(path)) continue;
        rows.push_back({"  " + name, std::to_string(std::filesystem::file_size(path))});
    }
    printColumns(rows);
}

// The export clears the pending export only in memory; the style file records it, so that the next
// run does not export the same settings again. The file keeps its own export behaviour.
void recordExport(Style& style, const std::string& behaviour) {
    style.setExportBehaviour(behaviour);
    if (!style.CanWrite()) {
        out() << "The style file cannot be written, so it still says an export is pending.\n";
        return;
    }
    std::string name;
    style.WriteStyle(name);
    out() << "Recorded the export in " << style.styleFilePath() << "\n";
}

void exportStyle(Style& style, bool always) {
    style.ReadStyle();
    const std::string behaviour = style.ExportBehaviour();
    if (always) style.setExportBehaviour(kAlways);
    if (!style.ExportWanted()) {
        out() << "Nothing exported: style " << style.Name();
        if (globalCheck()->StyleState() >= kExportPending)
            out() << " has an export pending, but its export behaviour is \"" << style.ExportBehaviour() << "\".\n";
        else
            out() << " has no export pending (state: " << style.StyleState() << ") and its export behaviour is \""
                      << style.ExportBehaviour() << "\", not \"" << kAlways << "\".\n";
        out() << "Use --always to export it anyway.\n";
        return;
    }
    const int32_t stateBefore = globalCheck()->StyleState();
    style.ExportStyle();
    out() << "Exported style " << style.Name() << " to " << style.Path() << ":\n";
    listWrittenFiles(style);
    if (globalCheck()->StyleState() != stateBefore) recordExport(style, behaviour);
    out() << "State: " << style.StyleState() << "\n";
}

}  // namespace

void addExportCommand(CLI::App& app, Host& host) {
    struct Arguments {
        std::string path;
        bool always = false;
    };
    auto arguments = std::make_shared<Arguments>();
    auto* command = app.add_subcommand("export", "Read a style, write the generator's files for it into the style "
                                                 "folder when an export is pending, list them, and record in the "
                                                 "style file that the export is done");
    command->add_option("DIR/PROJECT/STYLE", arguments->path, "The style")->required();
    command->add_flag("--always", arguments->always,
                      "Export even when nothing is pending (as the behaviour \"ALWAYS EXPORT\" would; the style "
                      "file is not changed)");
    command->callback(guarded([&host, arguments] { exportStyle(*styleAt(host, arguments->path), arguments->always); }));
}

}  // namespace kestrium::cli
