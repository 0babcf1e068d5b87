// What a style hands to the importer, which lies above the repository: the import of a legacy
// style or the merge of a style fragment that a host asked for, and the merge of the fragment
// that lies beside its drawing frame's template. The root object, above both, builds the
// repository with the importer's implementation, and every collection hands it on to what it
// makes, down to each style.
#pragma once

#include <memory>
#include <string>

namespace kestrium {

class Style;

class StyleImporter {
public:
    virtual ~StyleImporter() = default;

    // Imports the legacy style file (fragment false) or merges the style fragment (true) into the
    // style, logging to `logFile`; the importer's result.
    virtual bool ImportStyle(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                             const std::string& logFile) const = 0;
    // The drawing frame's template merge; never raises.
    virtual bool MergeTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile) const = 0;
};

}  // namespace kestrium
