#include "kestrium/TextColumn.h"

namespace kestrium {

// The file keeps the generator's name of the attribute, not the host's that the property shows;
// the older "Width" gives way to "MaxChars", which is read after it.
const ClassInfo& TextColumn::classInfo() const {
    static const SettingsClass info = SettingsClass::build<TextColumn>("TextColumn", [](auto& c) {
        c.setting("AttributeName", &TextColumn::AttributeName, &TextColumn::setAttributeName,
                  {.write = 4, .read = 5, .validated = false});
        c.writtenAs("AttributeName", &TextColumn::vortanAttribute);
        c.setting("Justification", &TextColumn::justification_, {.write = 3, .read = 4});
        c.setting("Start", &TextColumn::start_, {.write = 1});
        declareMaxChars(c, {.write = 2, .read = 3}, 2);
    });
    return info;
}

}  // namespace kestrium
