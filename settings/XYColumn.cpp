#include "kestrium/XYColumn.h"

namespace kestrium {

// The file keeps the generator's name of the attribute, not the host's that the property shows.
// Offsets are read with a full stop whatever the locale (a text without a number gives 0); the
// older "Start" and "Width" give way to "Offset" and "MaxChars", which are read after them.
const ClassInfo& XYColumn::classInfo() const {
    static const SettingsClass info = SettingsClass::build<XYColumn>("XYColumn", [](auto& c) {
        c.setting("AttributeName", &XYColumn::AttributeName, &XYColumn::setAttributeName,
                  {.write = 3, .read = 5, .validated = false});
        c.writtenAs("AttributeName", &XYColumn::vortanAttribute);
        c.setting("Offset", &XYColumn::offset_, {.write = 1, .read = 2, .readAs = ReadAs::LeadingSingle});
        c.olderAttribute("Start", "Offset", 1, ReadAs::LeadingSingle);
        declareMaxChars(c, {.write = 2, .read = 4}, 3);
    });
    return info;
}

}  // namespace kestrium
