/*
 * Registers the content, direction and entry limit of a material list with a single section, and
 * exports them as one block at the position its caller passes in, with the Y value going through
 * firstY.
 */
#include "kestrium/MLOneSection.h"

namespace kestrium {

MLOneSection::MLOneSection() : MLListSection("MaterialList.UserDefined.OneSection") {}

const ClassInfo& MLOneSection::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLOneSection>("MLOneSection", [](auto& c) {
        c.setting("Content", &MLOneSection::content_, {.write = 1});
        c.setting("ListDown", &MLOneSection::listDown_, {.write = 2, .validated = false});
        c.setting("MaxEntries", &MLOneSection::maxEntries_, {.write = 3});
    });
    return info;
}

void MLOneSection::ExportMLD(ExportLines& lines, float x, float y) const {
    writeBlock(lines, content_, listDown_, x, firstY(y), maxEntries_);
}

}  // namespace kestrium
