#include "settings/ImporterHooks.h"

namespace kestrium {
namespace {

// Constant-initialised, so it is empty before any installer runs whatever the order in which the
// library's objects are initialised.
constinit ImporterHooks hooks{};

}  // namespace

void ImporterHooks::install(const ImporterHooks& installed) { hooks = installed; }

const ImporterHooks& ImporterHooks::installed() { return hooks; }

const std::string& ImporterHooks::runningMerge() {
    static const std::string none;
    return hooks.runningTemplateMerge ? hooks.runningTemplateMerge() : none;
}

}  // namespace kestrium
