// The importer lies above the sections and the repository, which still hand work to it: the style
// its Import and ImportStyleFragment, and the merge of the style fragment that lies beside its
// drawing frame's template; the drawing frame asks whether such a merge runs. The importer installs
// its entry points here as the library is loaded (import/StyleImport.cpp); a hand-over that finds
// none reports failure.
#pragma once

#include "kestrium/platform/ComError.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class Style;

// The error a change raises, before anything changes, when it would start a template merge from
// within another.
inline constexpr int32_t kNestedTemplateMerge = kObjectErrorBase + 1;

struct ImporterHooks {
    // Imports the legacy style file (fragment false) or merges the style fragment (true) into the
    // style, logging to `logFile`.
    bool (*importStyle)(const std::shared_ptr<Style>& style, bool fragment, const std::string& file,
                        const std::string& logFile) = nullptr;
    // The drawing frame's template merge; never raises.
    bool (*mergeTemplateFragment)(const std::shared_ptr<Style>& style, const std::string& fragmentFile) = nullptr;
    // The fragment whose template merge runs on this thread; "" when none does.
    const std::string& (*runningTemplateMerge)() = nullptr;

    static void install(const ImporterHooks& hooks);
    static const ImporterHooks& installed();
    // The running template merge, "" also when no importer is installed.
    static const std::string& runningMerge();
};

}  // namespace kestrium
