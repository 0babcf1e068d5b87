/*
 * Describes a title text as a list member with a single text property, which is not validated.
 */
#include "kestrium/TitleText.h"

namespace kestrium {

const ClassInfo& TitleText::classInfo() const {
    static const SettingsClass info = SettingsClass::build<TitleText>("TitleText", [](auto& c) {
        c.setting(kTextProperty, &TitleText::text, &TitleText::setText, {.write = 1, .validated = false});
    });
    return info;
}

}  // namespace kestrium
