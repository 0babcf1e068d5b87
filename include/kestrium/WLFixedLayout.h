// The fixed layout of a style's weld list: one setting, whether the operations box is shown,
// which the generator reads as an option switch.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

namespace kestrium {

class KESTRIUM_API WLFixedLayout : public SettingsObject {
public:
    WLFixedLayout();

    // ShowOperationsBox (not validated).
    const ClassInfo& classInfo() const override;
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    bool showOperationsBox_ = false;
};

}  // namespace kestrium
