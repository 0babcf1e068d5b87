// The root object a host creates to reach the object model. Reading IsometricDirs runs the
// start-up until one run has succeeded: registry values, font and application-data folders, the
// catalogue with its indexes, and the list of isometric directories with everything below them.
// It sits above the importer as well as the repository, and builds the repository with the
// importer's entry points, which reach every style from there.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/StartupSummary.h"
#include "kestrium/platform/Dispatch.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrium {

class IsometricDirs;
class Registry;

class KESTRIUM_API Kestrium : public Dispatch {
public:
    Kestrium() = default;
    // Closes the apartment's catalogue connection.
    ~Kestrium() override;

    const ClassInfo& classInfo() const override;

    // Runs the start-up when no run has succeeded yet, then returns the collection.
    std::shared_ptr<kestrium::IsometricDirs> IsometricDirs();

    // Runs the start-up when no run has succeeded yet, then says what it read.
    StartupSummary Startup();
    // Runs the start-up when no run has succeeded yet, then writes the catalogue as it was read
    // into `file`, a new SQLite file (which may itself serve as a catalogue); returns the summary.
    StartupSummary ExportCatalogue(const std::string& file);

    // The validation switch that the object model shares with every Check (ValidateDBOnRead):
    // while it is on, a value stored in a setting is validated against the catalogue first. It
    // needs no start-up.
    void setValidateDBOnRead(bool value);
    bool ValidateDBOnRead() const;

    // Internal: the start-up, and the steps a test may call on their own.
    void Initialise();
    void OpenSysConfig(const std::string& folder);
    static std::string GetRegString(const Registry& key, const std::string& valueName);
    // The application-data folder that the start-up settles under a machine-wide base folder.
    static std::string applicationDataFolder(const std::string& base);

private:
    std::shared_ptr<kestrium::IsometricDirs> isometricDirs_;
    bool initialised_ = false;
};

}  // namespace kestrium
