/*
 * Runs an import into a style and the save after it as one logged operation, on one importer kept
 * for the object's lifetime. A completed Import leaves its log open; SaveStyle then writes the
 * style and closes the log with the result. The remaining calls go straight to the importer.
 */
#include "kestrium/StyleImport.h"

#include "import/clsImport.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"

namespace kestrium {

StyleImport::StyleImport(const std::shared_ptr<Style>& style, const std::string& styleFile, const std::string& logFile)
    : importer_(std::make_unique<clsImport>()) {
    importer_->setLogFile(logFile);
    importer_->setTargetStyle(style);
    importer_->setStyleFile(styleFile);
    // Without this a completed Import would log its closing line at once, claiming success before
    // the style is written.
    importer_->setSaveFollows(true);
}

// Destroying the importer closes a log still waiting for its save, with "the style was not saved"
// as the error.
StyleImport::~StyleImport() = default;

void StyleImport::setProgress(std::function<void(const std::string&)> progress) {
    importer_->setProgress(std::move(progress));
}

// The working document is only looked into in the private folder, where the call saved it.
bool StyleImport::Import() {
    const bool result = importer_->Import();
    importer_->releaseWorkingDocument();
    return result;
}

bool StyleImport::ImportStyleFragment() {
    const bool result = importer_->ImportStyleFragment();
    importer_->releaseWorkingDocument();
    return result;
}

void StyleImport::SaveStyle(std::string& styleName) {
    if (!importer_->TargetStyle()) raiseRuntime(RuntimeError::ObjectNotSet);
    try {
        importer_->TargetStyle()->WriteStyle(styleName);
    } catch (const ComError& error) {
        // Logged before the rethrow, so the log ends with the cause the host receives; does
        // nothing when no import awaits its save.
        importer_->finishAfterSave(error.description());
        throw;
    } catch (const std::exception& error) {
        importer_->finishAfterSave(describeError(error));
        throw;
    }
    importer_->finishAfterSave("");
}

int32_t StyleImport::RefusedLines() const { return importer_->refusedLines(); }

std::string StyleImport::Outcome() const { return importer_->outcome(); }

bool StyleImport::LogWritten() const { return importer_->logWritten(); }

std::string StyleImport::RefusedLogPath(const std::string& path, const std::string& styleFile) {
    return clsImport::refusedLogPath(path, styleFile);
}

std::string StyleImport::PrivateFolder() { return clsImport::PrivateFolder(); }

}  // namespace kestrium
