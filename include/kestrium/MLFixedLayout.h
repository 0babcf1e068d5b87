// The fixed material-list layout, which the drawing generator lays out by itself (the
// FIXED-LAYOUT element under MATERIAL-LIST). Its settings reach the generator only as option
// switches, and only when the material list's ActiveList selects it; it writes no .mld lines.
//
// Every setter follows the common rule (the flags without the catalogue's test). UserTextSize
// holds a value from 10.0 up to (not including) 10.1 as 9.99.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/MLListLayout.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API MLFixedLayout : public MLListLayout<SettingsObject> {
public:
    MLFixedLayout();

    // The 13 settings as rows, in the interface order; reading takes each attribute on its own.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The layout's switches: the user text size (scaled) in place of TextSize when TextSize is
    // USER in any letter case, ShowDividingLines only for a Layout other than exactly "Standard",
    // and TitleblockPos when the title block is shown, else the False of TitleblockVisible.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    bool showItemDescriptions_ = false;
    std::string titleblockPos_;
    bool titleblockVisible_ = false;
};

}  // namespace kestrium
