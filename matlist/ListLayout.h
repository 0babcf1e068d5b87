// What the fixed and the variable material-list layouts share: the rule for a user text size of
// about 10, and the order of their option-switch steps.
#pragma once

#include "platform/Text.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

namespace kestrium {

// The generator cannot take a user text size of 10 up to (not including) 10.1 in the layouts'
// switch, so such a size is held as a value just below 10 (each layout names its own). The test
// works on whole tenths in extended precision, so every float below 10.1 is caught while 10.1f
// itself (slightly above 10.1) is not.
inline float heldUserTextSize(float value, float heldForTen) {
    const long double tenths = std::floor(static_cast<long double>(value) * 10.0L);
    return static_cast<float>(tenths) == 100.0f ? heldForTen : value;
}

// The switch steps of a list layout, in the generator's order. `add` adds a setting's own value,
// `addScaled` its value times the catalogue factor as a whole number. The user text size stands
// in for TextSize when TextSize is USER in any letter case; ShowDividingLines counts only for a
// Layout other than exactly "Standard". The fixed layout adds its item descriptions before the
// blank lines.
inline void addListLayoutSwitches(const std::function<void(std::string_view)>& add,
                                  const std::function<void(std::string_view)>& addScaled, const std::string& textSize,
                                  const std::string& layout, bool withItemDescriptions) {
    add("MLType");
    add("RightSide");
    add("LineSpacing");
    if (text::upper(textSize) == "USER")
        addScaled("UserTextSize");
    else
        add("TextSize");
    addScaled("TextWidth");
    add("TextWeight");
    if (withItemDescriptions) add("ShowItemDescriptions");
    add("InsertBlankLines");
    add("Layout");
    if (layout != "Standard") add("ShowDividingLines");
}

}  // namespace kestrium
