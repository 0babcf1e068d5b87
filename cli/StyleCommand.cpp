// kestrium style DIR/PROJECT/STYLE: reads a style and shows its state, type, export behaviour and
// the files it names; kestrium save DIR/PROJECT/STYLE reads it and writes it back.
#include "Cli.h"

#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace kestrium::cli {
namespace {

void showFiles(const char* title, const FileList& files) {
    out() << "\n" << title << ":\n";
    const auto entries = files.NewEnum();
    // An empty list is reported as "(none)" and returns here, so the header row below is printed
    // only when there is at least one file under it.
    if (entries.empty()) {
        out() << "  (none)\n";
        return;
    }
    // The two leading spaces belong to the text of the first column, in the header here and in
    // each row below, so both are indented alike.
    std::vector<std::vector<std::string>> rows{{"  Keyword", "Path", "Enabled"}};
    for (const auto& entry : entries)
        rows.push_back({"  " + entry->FileType(), entry->FilePath(), entry->Enabled() ? "yes" : "no"});
    out() << text::columns(rows);
}

void showStyle(Style& style) {
    readStyle(style);
    out() << text::columns({{"Style", style.Name()},
                  {"Folder", style.Path()},
                  {"State", style.StyleState()},
                  {"Type", style.StyleType()},
                  {"Export", style.ExportBehaviour()}});
    auto supplementary = style.Supplementary();
    showFiles("Data files", *supplementary->DataFiles());
    showFiles("Report files", *supplementary->ReportFiles());
}

void saveStyle(Style& style) {
    readStyle(style);
    std::string name;
    style.WriteStyle(name);
    // The state is asked for after WriteStyle, so the line shows the style as the save left it.
    // The name starts empty and is printed as WriteStyle leaves it.
    out() << "Saved style " << name << " to " << style.styleFilePath() << "\n"
              << "State: " << style.StyleState() << "\n";
    // Warnings go to the error stream and do not stop the command; the style has been written by
    // then.
    for (const std::string& warning : style.SaveWarnings()) err() << "Warning: " << warning << "\n";
}

}  // namespace

void addStyleCommand(CLI::App& app, Host& host) {
    // Both subcommands bind their option to this one string. CLI11 fills it while parsing, after
    // this function has returned, so the callbacks hold shared pointers to keep it alive. The host
    // is captured by reference and must outlive the parse.
    auto path = std::make_shared<std::string>();
    auto* show = app.add_subcommand("style", "Read a style and show its state, type, export behaviour, data files and "
                                             "report files");
    show->add_option("DIR/PROJECT/STYLE", *path, "The style")->required();
    show->callback(guarded([&host, path] { showStyle(*styleAt(host, *path)); }));

    auto* save = app.add_subcommand("save", "Read a style and write its style file again");
    save->add_option("DIR/PROJECT/STYLE", *path, "The style")->required();
    save->callback(guarded([&host, path] {
        auto style = styleAt(host, *path);
        // Reading and writing run inside one changeAsOne call, while a path that names no style
        // fails before it starts.
        style->changeAsOne([&] { saveStyle(*style); });
    }));
}

}  // namespace kestrium::cli
