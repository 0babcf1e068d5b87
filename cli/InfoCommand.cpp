// kestrium info: runs the start-up and reports where everything was found, and in which format
// the catalogue was read.
#include "cli/Cli.h"

#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "platform/Database.h"
#include "platform/Environment.h"

#include <iomanip>
#include <iostream>

namespace kestrium::cli {

void addInfoCommand(CLI::App& app, Host& host) {
    auto* command = app.add_subcommand("info", "Run the start-up and show the component, catalogue and data folders");
    command->callback(guarded([&host] {
        host.root()->IsometricDirs();
        const auto& state = apartment();
        auto line = [](const std::string& label, const std::string& value) {
            out() << std::left << std::setw(20) << label << value << "\n";
        };
        line("Component folder:", env::componentFolder());
        line("Catalogue:", state.catalogueFile);
        const auto format = state.connection->format();
        line("Catalogue format:", std::string(db::formatName(format)) +
                                      (format == db::CatalogueFormat::SQLite ? "" : " (copied into memory)"));
        const std::pair<const char*, const std::shared_ptr<db::Recordset>*> tables[] = {
            {"Validation", &state.validation},         {"AtextDefaults", &state.atextDefaults},
            {"DefinitionList", &state.definitionList}, {"AttMapValidation", &state.attMapValidation},
            {"SupplementaryFiles", &state.supplementaryFiles}, {"Formats", &state.formats},
        };
        for (const auto& [name, rows] : tables)
            out() << "  " << std::left << std::setw(20) << name << std::right << std::setw(6)
                      << (*rows ? (*rows)->RecordCount() : 0) << " rows\n";
        line("Application data:", state.appDataPath);
        line("Font folder:", state.fontPath);
    }));
}

}  // namespace kestrium::cli
