// kestrium info: runs the start-up and reports where everything was found, in which format the
// catalogue was read, and whether the font file could be read.
#include "Cli.h"

#include "kestrium/Kestrium.h"

#include <CLI/CLI.hpp>
#include <iomanip>
#include <iostream>

namespace kestrium::cli {

// Registers the info subcommand; the start-up runs only when the parser calls the callback, which
// makes one Startup() call and prints the returned summary as aligned label and value lines. The
// callback keeps a reference to host, so host must outlive app.
void addInfoCommand(CLI::App& app, Host& host) {
    auto* command = app.add_subcommand("info", "Run the start-up and show the component, catalogue and data folders");
    command->callback(guarded([&host] {
        const StartupSummary summary = host.root()->Startup();
        // The width holds for the next field only, so it is set again for each label.
        auto line = [](const std::string& label, const std::string& value) {
            out() << std::left << std::setw(20) << label << value << "\n";
        };
        line("Component folder:", summary.componentFolder);
        line("Catalogue:", summary.catalogueFile);
        line("Catalogue format:", summary.catalogueFormat + (summary.copiedIntoMemory ? " (copied into memory)" : ""));
        // Left and right stay set on a stream: names are padded on the right, counts on the left
        // so that their last digits line up.
        for (const auto& [name, rows] : summary.tableRows)
            out() << "  " << std::left << std::setw(20) << name << std::right << std::setw(6) << rows << " rows\n";
        line("Application data:", summary.appDataPath);
        line("Font folder:", summary.fontPath);
        // A font failure is shown as text after the file's path; nothing is raised for it here.
        if (!summary.fontFileFailure.empty())
            line("Font file:", summary.fontFile + " " + summary.fontFileFailure);
        else
            line("Font file:", summary.fontFile + ", read: " + std::to_string(summary.fontCount) +
                                   (summary.fontCount == 1 ? " font" : " fonts"));
    }));
}

}  // namespace kestrium::cli
