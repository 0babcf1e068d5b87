/*
 * Passes the centre-of-gravity settings on as option switches. classInfo gives each setting
 * separate places for writing and reading, and AddOptionSwitches looks the settings up by those
 * same names, so a renamed row must be renamed in both.
 */
#include "kestrium/CentreOfGravity.h"

#include "catalogue/Globals.h"

namespace kestrium {

CentreOfGravity::CentreOfGravity() : SettingsObject("Supplementary.CentreOfGravity") {}

const ClassInfo& CentreOfGravity::classInfo() const {
    static const SettingsClass info = SettingsClass::build<CentreOfGravity>("CentreOfGravity", [](auto& c) {
        // Written first but read last, after the other five settings have been taken from the
        // element.
        c.setting("Enabled", &CentreOfGravity::enabled_, {.write = 1, .read = 6});
        c.setting("ForDryPipe", &CentreOfGravity::forDryPipe_, {.write = 3, .read = 2});
        c.setting("ForWetPipe", &CentreOfGravity::forWetPipe_, {.write = 2, .read = 1});
        c.setting("PerPipeLine", &CentreOfGravity::perPipeLine_, {.write = 6, .read = 5});
        c.setting("ShowInsulationWeight", &CentreOfGravity::showInsulationWeight_, {.write = 4, .read = 3});
        c.setting("ShowWetWeight", &CentreOfGravity::showWetWeight_, {.write = 5, .read = 4});
    });
    return info;
}

void CentreOfGravity::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    // When off, the single switch Enabled with the value false stands for the whole section, and
    // the other five are not passed on.
    if (!enabled_) {
        addSwitch<"Enabled">(*this, switches, Variant(false));
        return;
    }
    addSwitches<"PerPipeLine", "ShowWetWeight", "ShowInsulationWeight", "ForDryPipe", "ForWetPipe">(*this, switches);
}

}  // namespace kestrium
