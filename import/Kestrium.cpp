/*
 * Starts the library on demand and exposes its root object. The first access to the style list
 * runs the start-up: folders are taken from the registry or from defaults, the application-data
 * folders are made, the catalogue is opened, the styles are read and pending project data is
 * written. The paths and the open connection live in the apartment, while the root holds the style
 * list and the flag that start-up is complete. The start-up and export summaries go through that
 * same access first, so they find the connection open.
 */
#include "kestrium/Kestrium.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "import/ImportService.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/Registry.h"

#include <utility>

namespace kestrium {
namespace {

constexpr const char* kDataFolder = "Data";
constexpr const char* kCatalogueFileName = "SysConfig.mdb";

// The machine-wide folder under which the application-data folder lies.
std::string applicationDataBase(const std::string& componentFolder) {
    // With no ALLUSERSPROFILE, a USERPROFILE of C:\Users\me gives C:\Users\All Users. With neither
    // variable, or when the resulting folder does not exist, the component folder serves instead.
    std::string base = env::get("ALLUSERSPROFILE");
    if (base.empty()) {
        std::string profile = env::get("USERPROFILE");
        base = profile.empty() ? componentFolder : fs::join(fs::parentFolder(profile), "All Users");
    }
    if (!fs::folderExists(base)) base = componentFolder;
    return base;
}

// Steps of the start-up that a failure turns into 22145.
template <class Step>
void reportAsStartupError(Step&& step) {
    // The two handlers differ only in where the text comes from; an exception of another type
    // passes through unconverted.
    try {
        step();
    } catch (const ComError& error) {
        raiseMessage(22145, "Kestrium", error.description());
    } catch (const std::exception& error) {
        raiseMessage(22145, "Kestrium", describeError(error));
    }
}

}  // namespace

// A root that outlives its apartment (a host's static variable, ended after the thread's state)
// finds the connection closed already, by the apartment's own end.
Kestrium::~Kestrium() {
    // This reference to the style list goes before the catalogue is closed.
    isometricDirs_.reset();
    if (Apartment* state = apartmentIfAlive()) state->closeCatalogue();
}

const ClassInfo& Kestrium::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Kestrium>("Kestrium", [](auto& c) {
        c.readOnly("IsometricDirs", &Kestrium::IsometricDirs);
    });
    return info;
}

std::shared_ptr<IsometricDirs> Kestrium::IsometricDirs() {
    // An exception during start-up leaves the flag false, so the next access runs the whole
    // start-up again.
    if (!initialised_) Initialise();
    return isometricDirs_;
}

StartupSummary Kestrium::Startup() {
    // Called for its side effect: the catalogue must be open before the connection and tables are
    // queried below.
    IsometricDirs();
    Apartment& state = apartment();
    StartupSummary summary;
    summary.componentFolder = env::componentFolder();
    summary.catalogueFile = state.catalogueFile();
    const db::CatalogueFormat format = state.connection().format();
    summary.catalogueFormat = db::formatName(format);
    summary.copiedIntoMemory = format != db::CatalogueFormat::SQLite;
    for (CatalogueTable which : kCatalogueTables) {
        const std::shared_ptr<db::Recordset> rows = state.table(which);
        // A table without a recordset counts as 0 rows, the same as an empty one.
        summary.tableRows.emplace_back(tableName(which), rows ? rows->RecordCount() : 0);
    }
    summary.appDataPath = state.appDataPath();
    summary.fontPath = state.fontPath();
    const FontHandler& fonts = *state.fontHandler();
    summary.fontFile = fonts.path();
    summary.fontCount = fonts.fontCount();
    summary.fontFileFailure = fonts.failure();
    return summary;
}

StartupSummary Kestrium::ExportCatalogue(const std::string& file) {
    StartupSummary summary = Startup();
    // The summary is taken before the export, and a failing export propagates instead of returning
    // it.
    apartment().connection().exportTo(file);
    return summary;
}

// The setting belongs to the apartment, not to this object, and touching it does not trigger the
// start-up.
void Kestrium::setValidateDBOnRead(bool value) { apartment().setValidateDBOnRead(value); }
bool Kestrium::ValidateDBOnRead() const { return apartment().validateDBOnRead(); }

std::string Kestrium::GetRegString(const Registry& key, const std::string& valueName) {
    auto value = key.queryValue(valueName);
    // An absent value yields an empty string, which Initialise takes as the cue for its default
    // folder.
    if (!value) return "";
    return Globals::AddBackslash(*value);
}

std::string Kestrium::applicationDataFolder(const std::string& base) {
    return fs::join(fs::join(base, "Application Data"), "Morvane");
}

void Kestrium::Initialise() {
    auto& state = apartment();
    const std::string componentFolder = env::componentFolder();

    std::string databaseFolder;
    std::string fontPath;
    reportAsStartupError([&] {
        if (auto key = Registry::openKestriumKey()) {
            databaseFolder = GetRegString(*key, "SysConfigPath");
            fontPath = GetRegString(*key, "FontPath");
        }
    });
    // Each path falls back separately: with a component folder of C:\App, both defaults are
    // C:\App\Data.
    if (databaseFolder.empty()) databaseFolder = fs::join(componentFolder, kDataFolder);
    if (fontPath.empty()) fontPath = fs::join(componentFolder, kDataFolder);
    state.setFontPath(std::move(fontPath));

    reportAsStartupError([&] {
        state.setAppDataPath(applicationDataFolder(applicationDataBase(componentFolder)));
        // The parent is the "Application Data" level, made before the folder inside it.
        const std::string applicationData = fs::parentFolder(state.appDataPath());
        // Another host starting at the same moment may make them first.
        if (!fs::folderExists(applicationData)) fs::ensureFolder(applicationData);
        if (!fs::folderExists(state.appDataPath())) fs::ensureFolder(state.appDataPath());

        // The importer lies above the repository, which hands it down to every style.
        isometricDirs_ = std::make_shared<kestrium::IsometricDirs>(std::make_shared<ImportService>());
        // The catalogue has to be open before the style list is read. If either step throws, the
        // list object stays assigned, but the next attempt replaces it.
        OpenSysConfig(databaseFolder);
        isometricDirs_->ReadIsoDirList();
        // Only a start-up that succeeded writes the data files of new projects: one that fails
        // (on a corrupted project list, say) leaves the disk as it found it.
        for (const auto& dir : isometricDirs_->NewEnum()) dir->Projects()->writePendingData();
    });
    // Set last, so only a start-up that ran to its end counts as done.
    initialised_ = true;
}

void Kestrium::OpenSysConfig(const std::string& folder) {
    const std::string path = fs::join(folder, kCatalogueFileName);
    // Checked before opening so that a missing file is reported with its full path.
    if (!fs::fileExists(path)) raiseMessage(22146, "Kestrium", "DB = " + path);

    try {
        apartment().openCatalogue(path);
    } catch (const ComError& error) {
        raiseMessage(22147, "Kestrium", error.description());
    } catch (const std::exception& error) {
        raiseMessage(22147, "Kestrium", describeError(error));
    }
}

}  // namespace kestrium
