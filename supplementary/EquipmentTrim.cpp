#include "kestrium/EquipmentTrim.h"

#include "catalogue/Globals.h"

namespace kestrium {

EquipmentTrim::EquipmentTrim() : SettingsObject("Supplementary.EquipmentTrim") {}

// An attribute missing from the element leaves its setting as it was, like every other setting of
// the section: one absent attribute must not make a whole style unreadable.
const ClassInfo& EquipmentTrim::classInfo() const {
    static const SettingsClass info = SettingsClass::build<EquipmentTrim>("EquipmentTrim", [](auto& c) {
        c.setting("DataFile", &EquipmentTrim::dataFile_, {.write = 1});
        c.setting("MaterialFile", &EquipmentTrim::materialFile_, {.write = 2});
        c.setting("PartNos", &EquipmentTrim::partNos_, {.write = 3});
    });
    return info;
}

void EquipmentTrim::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    addSwitches<"PartNos", "MaterialFile", "DataFile">(*this, switches);
}

}  // namespace kestrium
