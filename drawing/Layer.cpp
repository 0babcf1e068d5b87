/*
 * Describes a layer's number, name and colour in one settings table, where number comes first in
 * the write order but name comes first in the read order.
 */
#include "kestrium/Layer.h"

namespace kestrium {

Layer::Layer() : SettingsObject("Drawing.Layers.Layer") {}

const ClassInfo& Layer::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Layer>("Layer", [](auto& c) {
        c.setting("LayerColour", &Layer::layerColour_, {.write = 3});
        c.setting("LayerNumber", &Layer::layerNumber_, {.write = 1, .read = 2, .validated = false});
        c.setting("Name", &Layer::name_, {.write = 2, .read = 1, .validated = false});
    });
    return info;
}

}  // namespace kestrium
