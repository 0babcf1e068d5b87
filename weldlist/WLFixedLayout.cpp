#include "kestrium/WLFixedLayout.h"

namespace kestrium {

WLFixedLayout::WLFixedLayout() : SettingsObject("WeldList.FixedLayout") {}

const ClassInfo& WLFixedLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLFixedLayout>("WLFixedLayout", [](auto& c) {
        c.setting("ShowOperationsBox", &WLFixedLayout::showOperationsBox_, {.write = 1, .validated = false});
    });
    return info;
}

// The weld list names the context; this adds none of its own.
void WLFixedLayout::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"ShowOperationsBox">(*this, switches);
}

}  // namespace kestrium
