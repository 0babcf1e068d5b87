// Starts the installed library on its installed Data folder, says what the start-up read, and
// asks the catalogue about one setting it holds and one it does not (whose error must reach the
// host as the library's own exception type). A start-up that fails (a site's catalogue that is not
// one) ends it with the error and status 2.
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/ComError.h"

#include <iostream>
#include <memory>
#include <string>

int main() {
    auto root = std::make_shared<kestrium::Kestrium>();
    kestrium::StartupSummary summary;
    try {
        summary = root->Startup();
    } catch (const kestrium::ComError& error) {
        std::cout << "Start-up failed: " << error.description() << "\n";
        return 2;
    }
    std::cout << "Catalogue " << summary.catalogueFile << " (" << summary.catalogueFormat << ")\n";
    for (const auto& [name, rows] : summary.tableRows) std::cout << name << ": " << rows << " rows\n";

    kestrium::Check check;
    std::cout << "Drawing.Controls.OutputFormat in catalogue: " << check.InCatalogue("Drawing.Controls.OutputFormat")
              << "\n";
    try {
        int32_t optionSwitch = 0;
        std::string position;
        check.GetOptionSwitchForAttribute("No.Such.Setting", optionSwitch, position);
        std::cout << "No error for an unknown setting\n";
        return 1;
    } catch (const kestrium::ComError& error) {
        std::cout << "Unknown setting refused: " << error.number() << "\n";
    }
    return 0;
}
