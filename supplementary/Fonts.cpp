#include "kestrium/Fonts.h"

namespace kestrium {

Fonts::Fonts() : SettingsObject("Supplementary.Fonts"), file_(FileEntry::List::Data, "Supplementary.Fonts") {}

const ClassInfo& Fonts::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Fonts>("Fonts", [](auto& c) {
        c.setting("Enabled", &Fonts::Enabled, &Fonts::SetEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("Path", &Fonts::Path, &Fonts::SetPath, {.inElement = InElement::NoAttribute, .validated = false});
    });
    return info;
}

}  // namespace kestrium
