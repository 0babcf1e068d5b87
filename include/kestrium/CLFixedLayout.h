// The fixed cut-list layout (the FIXED-LAYOUT element under CUT-LIST): one content choice that
// reaches the generator as an option-switch value.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API CLFixedLayout : public SettingsObject {
public:
    CLFixedLayout();
    const ClassInfo& classInfo() const override;
    void AddOptionSwitches(SwitchArray& switches) const override { addSwitches<"Content">(*this, switches); }

private:
    std::string content_;
};

}  // namespace kestrium
