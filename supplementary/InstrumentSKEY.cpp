/*
 * Describes a list member with one text property, which goes through text() and setText() and is
 * not validated.
 */
#include "kestrium/InstrumentSKEY.h"

namespace kestrium {

const ClassInfo& InstrumentSKEY::classInfo() const {
    static const SettingsClass info = SettingsClass::build<InstrumentSKEY>("InstrumentSKEY", [](auto& c) {
        c.setting(kTextProperty, &InstrumentSKEY::text, &InstrumentSKEY::setText, {.write = 1, .validated = false});
    });
    return info;
}

}  // namespace kestrium
