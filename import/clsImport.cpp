#include "import/clsImport.h"

#include "catalogue/SettingsObject.h"
#include "platform/TextFile.h"

namespace kestrium {

void clsImport::setLogFile(const std::string& path) {
    logFile_ = path;
    SettingsObject::markChanged();
}

void clsImport::setStyleFile(const std::string& path) {
    styleFile_ = path;
    SettingsObject::markChanged();
}

bool clsImport::Import() { return notAvailable("Import"); }

bool clsImport::ImportStyleFragment() { return notAvailable("Style fragment merge"); }

// A log that cannot be written gives False with nothing logged, as any import failure would.
bool clsImport::notAvailable(const char* what) {
    if (logFile_.empty()) return false;
    try {
        TextFileWriter log(logFile_, TextFileWriter::Mode::Append);
        log.writeLine(std::string(what) + " of " + styleFile_ + ": not available in this version");
        log.close();
    } catch (const ComError&) {
    }
    return false;
}

}  // namespace kestrium
