// The order of the option-switch steps of the fixed and the variable material-list layouts.
#pragma once

#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/Text.h"

#include <string>

namespace kestrium {

// The switch steps of a list layout, in the generator's order; the text width, and the user text
// size, go as their value times the catalogue factor as a whole number. The user text size stands
// in for TextSize when TextSize is USER in any letter case; ShowDividingLines counts only for a
// Layout other than exactly "Standard". The fixed layout adds its item descriptions before the
// blank lines.
template <bool WithItemDescriptions, class Layout>
void addListLayoutSwitches(const Layout& self, SwitchArray& switches, const std::string& textSize,
                           const std::string& layout) {
    SettingsObject::addSwitches<"MLType", "RightSide", "LineSpacing">(self, switches);
    if (text::upper(textSize) == "USER")
        SettingsObject::addFactoredSwitches<"UserTextSize">(self, switches);
    else
        SettingsObject::addSwitches<"TextSize">(self, switches);
    SettingsObject::addFactoredSwitches<"TextWidth">(self, switches);
    SettingsObject::addSwitches<"TextWeight">(self, switches);
    if constexpr (WithItemDescriptions) SettingsObject::addSwitches<"ShowItemDescriptions">(self, switches);
    SettingsObject::addSwitches<"InsertBlankLines", "Layout">(self, switches);
    if (layout != "Standard") SettingsObject::addSwitches<"ShowDividingLines">(self, switches);
}

}  // namespace kestrium
