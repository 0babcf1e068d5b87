/*
 * Registers the settings of a material list split into three sections and exports them as three
 * blocks in section order. The blocks share the caller's X and one direction flag, while content
 * and entry limit belong to the single section.
 */
#include "kestrium/MLThreeSection.h"

namespace kestrium {

MLThreeSection::MLThreeSection() : MLListSection("MaterialList.UserDefined.ThreeSection") {}

const ClassInfo& MLThreeSection::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLThreeSection>("MLThreeSection", [](auto& c) {
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        // One flag sets the direction of all three sections; the two-section list keeps one for
        // each.
        c.setting("ListDown", &MLThreeSection::listDown_, {.write = 1, .validated = false});
        c.setting("Section1Content", &MLThreeSection::section1Content_, {.write = 2});
        c.setting("Section1MaxEntries", &MLThreeSection::section1MaxEntries_, {.write = 3});
        c.setting("Section2Content", &MLThreeSection::section2Content_, {.write = 4});
        c.setting("Section2MaxEntries", &MLThreeSection::section2MaxEntries_, {.write = 6});
        // The offset is numbered ahead of the section's maximum, 5 before 6; the third section
        // does the same with 8 and 9.
        c.setting("Section2YOffset", &MLThreeSection::section2YOffset_, {.write = 5, .readAs = leading});
        c.setting("Section3Content", &MLThreeSection::section3Content_, {.write = 7});
        c.setting("Section3MaxEntries", &MLThreeSection::section3MaxEntries_, {.write = 9});
        c.setting("Section3YOffset", &MLThreeSection::section3YOffset_, {.write = 8, .readAs = leading});
    });
    return info;
}

// Both later sections are measured from the start Y, not from the section before.
void MLThreeSection::ExportMLD(ExportLines& lines, float x, float y) const {
    // The first section has no offset of its own and takes its Y from firstY. The later ones pass
    // their offset together with its setting name to laterY.
    writeBlock(lines, section1Content_, listDown_, x, firstY(y), section1MaxEntries_);
    writeBlock(lines, section2Content_, listDown_, x, laterY(y, section2YOffset_, "Section2YOffset"),
               section2MaxEntries_);
    writeBlock(lines, section3Content_, listDown_, x, laterY(y, section3YOffset_, "Section3YOffset"),
               section3MaxEntries_);
}

}  // namespace kestrium
