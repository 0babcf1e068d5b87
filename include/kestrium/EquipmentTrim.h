// How equipment trim reaches the drawings: its data file, material file and part numbers (the
// EQUIPMENT-TRIM element of the supplementary section). Every setter follows the common rule under
// "Supplementary.EquipmentTrim."; the values reach the generator as option switches, always, even
// when empty.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API EquipmentTrim : public SettingsObject {
public:
    EquipmentTrim();

    const ClassInfo& classInfo() const override;

    // Internal.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    std::string dataFile_;
    std::string materialFile_;
    std::string partNos_;
};

}  // namespace kestrium
