// Whether and how the drawings report centre-of-gravity figures: per pipeline, wet weight,
// insulation weight, and the settings for dry and wet pipe (the CENTRE-OF-GRAVITY element of the
// supplementary section). Every setter follows the common rule under
// "Supplementary.CentreOfGravity."; the values reach the generator as option switches only.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API CentreOfGravity : public SettingsObject {
public:
    CentreOfGravity();

    const ClassInfo& classInfo() const override;

    // Internal.
    // Switched off, only the switch-off itself is added; switched on, the five settings.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    bool enabled_ = false;
    std::string forDryPipe_;
    std::string forWetPipe_;
    bool perPipeLine_ = false;
    bool showInsulationWeight_ = false;
    bool showWetWeight_ = false;
};

}  // namespace kestrium
