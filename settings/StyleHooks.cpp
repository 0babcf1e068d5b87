#include "settings/StyleHooks.h"

#include "kestrium/settings/OwningStyle.h"

namespace kestrium {
namespace {

// Constant-initialised, so it is empty before any installer runs whatever the order in which the
// library's objects are initialised.
constinit StyleHooks hooks{};

}  // namespace

void StyleHooks::install(const StyleHooks& installed) { hooks = installed; }

std::shared_ptr<OwningStyle> StyleHooks::current() { return hooks.currentStyle ? hooks.currentStyle() : nullptr; }

}  // namespace kestrium
