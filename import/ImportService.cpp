#include "import/ImportService.h"

#include "import/clsImport.h"

namespace kestrium {

// The object model's import runs as a host's does, but no save follows it here: the log ends as
// the call does, and the template copy stays for the style's next save.
bool ImportService::ImportStyle(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                                const std::string& logFile) const {
    clsImport importer;
    importer.setLogFile(logFile);
    importer.setTargetStyle(style);
    importer.setStyleFile(file);
    return fragment ? importer.ImportStyleFragment() : importer.Import();
}

bool ImportService::MergeTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile) const {
    return clsImport::ImportTemplateFragment(style, fragmentFile);
}

}  // namespace kestrium
