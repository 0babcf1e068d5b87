/*
 * Publishes content_ as the single setting Content of a cut-list settings object.
 */
#include "kestrium/CLFixedLayout.h"

namespace kestrium {

CLFixedLayout::CLFixedLayout() : SettingsObject("MaterialList.CutList.FixedLayout") {}

const ClassInfo& CLFixedLayout::classInfo() const {
    // Built on the first call, then shared by all instances.
    static const SettingsClass info = SettingsClass::build<CLFixedLayout>("CLFixedLayout", [](auto& c) {
        c.setting("Content", &CLFixedLayout::content_, {.write = 1});
    });
    return info;
}

}  // namespace kestrium
