/*
 * Registers the settings of a material list split into two sections and exports them as two
 * blocks, one after the other. Both blocks share the caller's X, but each section has its own
 * content, direction and entry limit.
 */
#include "kestrium/MLTwoSection.h"

namespace kestrium {

MLTwoSection::MLTwoSection() : MLListSection("MaterialList.UserDefined.TwoSection") {}

// The file holds the second section's offset before its maximum.
const ClassInfo& MLTwoSection::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLTwoSection>("MLTwoSection", [](auto& c) {
        constexpr bool no = false;
        c.setting("Section1Content", &MLTwoSection::section1Content_, {.write = 1});
        // The direction is held per section, so the first can run down while the second runs the
        // other way.
        c.setting("Section1Down", &MLTwoSection::section1Down_, {.write = 2, .validated = no});
        c.setting("Section1MaxEntries", &MLTwoSection::section1MaxEntries_, {.write = 3});
        c.setting("Section2Content", &MLTwoSection::section2Content_, {.write = 4});
        c.setting("Section2Down", &MLTwoSection::section2Down_, {.write = 5, .validated = no});
        c.setting("Section2MaxEntries", &MLTwoSection::section2MaxEntries_, {.write = 7});
        c.setting("Section2YOffset", &MLTwoSection::section2YOffset_,
                  {.write = 6, .readAs = ReadAs::LeadingSingle});
    });
    return info;
}

void MLTwoSection::ExportMLD(ExportLines& lines, float x, float y) const {
    writeBlock(lines, section1Content_, section1Down_, x, firstY(y), section1MaxEntries_);
    // The second block gets the same start Y as the first, with its own offset applied by laterY;
    // the number of entries in the first section does not move it.
    writeBlock(lines, section2Content_, section2Down_, x, laterY(y, section2YOffset_, "Section2YOffset"),
               section2MaxEntries_);
}

}  // namespace kestrium
