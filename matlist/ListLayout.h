// What the fixed and the variable material-list layouts share: the rule for a user text size of
// about 10, and the order of their option-switch steps.
#pragma once

#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/Text.h"

#include <cmath>
#include <string>

namespace kestrium {

// The generator cannot take a user text size of 10 up to (not including) 10.1 in the layouts'
// switch, so such a size is held as a value just below 10 (each layout names its own). The test
// works on whole tenths in extended precision, so every float below 10.1 is caught while 10.1f
// itself (slightly above 10.1) is not.
inline float heldUserTextSize(float value, float heldForTen) {
    const long double tenths = std::floor(static_cast<long double>(value) * 10.0L);
    return static_cast<float>(tenths) == 100.0f ? heldForTen : value;
}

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
