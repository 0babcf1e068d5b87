// kestrium catalogue export FILE: writes the catalogue as the start-up read it into a new SQLite
// file, so that a site keeping its catalogue in the older single-file format can convert it once
// and look into it with ordinary tools. The file written can itself serve as SysConfig.mdb.
#include "Cli.h"

#include "kestrium/Kestrium.h"
#include "kestrium/platform/FileSystem.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace kestrium::cli {

void addCatalogueCommand(CLI::App& app, Host& host) {
    auto* command = app.add_subcommand("catalogue", "Work with the catalogue database as a whole");
    command->require_subcommand(1);
    auto file = std::make_shared<std::string>();
    auto* exportCommand = command->add_subcommand(
        "export", "Run the start-up and write the catalogue as read (from SQLite or Jet) into a new SQLite file");
    exportCommand->add_option("FILE", *file, "The SQLite file to write; it must not exist yet")->required();
    exportCommand->callback(guarded([&host, file] {
        const std::string target = fs::absolutePath(*file);
        const StartupSummary summary = host.root()->ExportCatalogue(target);
        out() << "Catalogue " << summary.catalogueFile << " (" << summary.catalogueFormat << ") written to " << target
              << "\n";
    }));
}

}  // namespace kestrium::cli
