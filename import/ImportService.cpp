#include "import/ImportService.h"

#include "import/clsImport.h"
#include "kestrium/StyleImport.h"

namespace kestrium {

bool ImportService::ImportStyle(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                                const std::string& logFile) const {
    StyleImport run(style, file, logFile);
    return fragment ? run.ImportStyleFragment() : run.Import();
}

bool ImportService::MergeTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile) const {
    return clsImport::ImportTemplateFragment(style, fragmentFile);
}

}  // namespace kestrium
