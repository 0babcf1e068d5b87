#include "kestrium/StyleImport.h"

#include "import/clsImport.h"

namespace kestrium {
namespace {

bool importStyle(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                 const std::string& logFile) {
    clsImport importer;
    importer.setLogFile(logFile);
    importer.setTargetStyle(style);
    importer.setStyleFile(file);
    return fragment ? importer.ImportStyleFragment() : importer.Import();
}

// The entry points of the layers below, installed as the library is loaded.
[[maybe_unused]] const bool hooksInstalled =
    (ImporterHooks::install({.importStyle = importStyle,
                             .mergeTemplateFragment = clsImport::ImportTemplateFragment,
                             .runningTemplateMerge = clsImport::RunningTemplateMerge}),
     true);

}  // namespace

StyleImport::StyleImport(const std::shared_ptr<Style>& style, const std::string& styleFile, const std::string& logFile)
    : importer_(std::make_unique<clsImport>()) {
    importer_->setLogFile(logFile);
    importer_->setTargetStyle(style);
    importer_->setStyleFile(styleFile);
}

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

int32_t StyleImport::RefusedLines() const { return importer_->refusedLines(); }

std::string StyleImport::Outcome() const { return importer_->outcome(); }

std::string StyleImport::RefusedLogPath(const std::string& path) { return clsImport::refusedLogPath(path); }

std::string StyleImport::PrivateFolder() { return clsImport::PrivateFolder(); }

}  // namespace kestrium
