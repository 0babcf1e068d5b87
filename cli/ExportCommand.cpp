// kestrium export DIR/PROJECT/STYLE [--always]: reads a style, exports it when an export is wanted,
// lists the generator files the export wrote, with their sizes, warns on the error stream of what
// it could not write as the settings asked, and records in the style file that the export is done.
// --always exports whatever the change state, for this run only: the style file keeps its own
// export behaviour.
#include "Cli.h"

#include "kestrium/Style.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace kestrium::cli {
namespace {

constexpr const char* kAlways = "ALWAYS EXPORT";

void listWrittenFiles(const Style& style) {
    std::vector<std::vector<std::string>> rows{{"  File", "Bytes"}};
    for (const Style::ExportedFile& file : style.ExportedFiles())
        rows.push_back({"  " + file.name, std::to_string(file.bytes)});
    out() << text::columns(rows);
}

void exportStyle(Style& style, bool always) {
    style.ReadStyle();
    // Files that an interrupted change left half replaced are no state to export from, nor to call
    // up to date.
    if (!style.InterruptedChange().empty()) raiseComError(1, kHostSource, style.InterruptedChange());
    const std::string behaviour = style.ExportBehaviour();
    if (always) style.setExportBehaviour(kAlways);
    if (!style.ExportWanted()) {
        out() << "Nothing exported: style " << style.Name();
        if (style.ExportPending())
            out() << " has an export pending, but its export behaviour is \"" << style.ExportBehaviour() << "\".\n";
        else
            out() << " has no export pending (state: " << style.StyleState() << ") and its export behaviour is \""
                      << style.ExportBehaviour() << "\", not \"" << kAlways << "\".\n";
        out() << "Use --always to export it anyway.\n";
        return;
    }
    // The export clears the pending export in memory, and the style file records it under the
    // same holding of the style's lock, so that the next run does not export the same settings
    // again. The file keeps its own export behaviour.
    const bool pendingBefore = style.ExportPending();
    const bool recorded = style.ExportStyleAndRecord(behaviour);
    out() << "Exported style " << style.Name() << " to " << style.Path() << ":\n";
    listWrittenFiles(style);
    for (const std::string& warning : style.ExportWarnings()) err() << "Warning: " << warning << "\n";
    if (recorded)
        out() << "Recorded the export in " << style.styleFilePath() << "\n";
    else if (pendingBefore && !style.ExportPending())
        out() << "The style file cannot be written, so it still says an export is pending.\n";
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
    // The reading, the export and its record are one change of the style (Style::changeAsOne).
    command->callback(guarded([&host, arguments] {
        auto style = styleAt(host, arguments->path);
        style->changeAsOne([&] { exportStyle(*style, arguments->always); });
    }));
}

}  // namespace kestrium::cli
