#include "kestrium/StyleImport.h"

#include "import/clsImport.h"

namespace kestrium {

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

bool StyleImport::Import() { return importer_->Import(); }

bool StyleImport::ImportStyleFragment() { return importer_->ImportStyleFragment(); }

int32_t StyleImport::RefusedLines() const { return importer_->refusedLines(); }

std::string StyleImport::Outcome() const { return importer_->outcome(); }

std::string StyleImport::RefusedLogPath(const std::string& path) { return clsImport::refusedLogPath(path); }

std::string StyleImport::PrivateFolder() { return clsImport::PrivateFolder(); }

}  // namespace kestrium
