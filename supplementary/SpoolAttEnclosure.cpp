/*
 * Describes one enclosure by its type and attribute name. The name is read and set through its
 * accessors, but what is written for it comes from VORTANAttribute().
 */
#include "kestrium/SpoolAttEnclosure.h"

namespace kestrium {

const ClassInfo& SpoolAttEnclosure::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SpoolAttEnclosure>("SpoolAttEnclosure", [](auto& c) {
        c.setting("EnclosureType", &SpoolAttEnclosure::enclosureType_, {.write = 2});
        c.setting("AttributeName", &SpoolAttEnclosure::AttributeName, &SpoolAttEnclosure::setAttributeName,
                  {.write = 1, .validated = false});
        c.writtenAs("AttributeName", &SpoolAttEnclosure::VORTANAttribute);
    });
    return info;
}

}  // namespace kestrium
