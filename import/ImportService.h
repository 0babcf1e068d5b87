// The importer's entry points for the styles of the repository (StyleImporter), which the root
// object hands down as it builds the repository.
#pragma once

#include "repository/StyleImporter.h"

namespace kestrium {

class ImportService final : public StyleImporter {
public:
    bool ImportStyle(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                     const std::string& logFile) const override;
    bool MergeTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile) const override;
};

}  // namespace kestrium
