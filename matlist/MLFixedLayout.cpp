/*
 * Registers the settings of the fixed material-list layout and turns them into option switches.
 * The steps shared with the variable layout come from addListLayoutSwitches, and the title block
 * follows them.
 */
#include "kestrium/MLFixedLayout.h"

#include "catalogue/Globals.h"
#include "matlist/ListLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

MLFixedLayout::MLFixedLayout() : MLListLayout(9.99f, "MaterialList.FixedLayout") {}

const ClassInfo& MLFixedLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLFixedLayout>("MLFixedLayout", [](auto& c) {
        rows(c, {{Row::InsertBlankLines, 9}, {Row::Layout, 10}, {Row::LineSpacing, 3}, {Row::MLType, 1}, {Row::RightSide, 2},
                 {Row::ShowDividingLines, 11}});
        c.setting("ShowItemDescriptions", &MLFixedLayout::showItemDescriptions_,
                  {.write = 8, .validated = false});
        rows(c, {{Row::TextSize, 4}, {Row::UserTextSize, 5}, {Row::TextWeight, 7}, {Row::TextWidth, 6}});
        c.setting("TitleblockPos", &MLFixedLayout::titleblockPos_, {.write = 13});
        c.setting("TitleblockVisible", &MLFixedLayout::titleblockVisible_, {.write = 12, .validated = false});
    });
    return info;
}

void MLFixedLayout::AddOptionSwitches(SwitchArray& switches) const {
    // The true argument adds the ShowItemDescriptions step. The text size and layout are passed
    // separately because they decide which switches the helper adds.
    addListLayoutSwitches<true>(*this, switches, textSize_, layout_);
    // A visible title block sends its position; a hidden one sends the visibility switch instead,
    // so the two never go out together.
    if (titleblockVisible_)
        addSwitches<"TitleblockPos">(*this, switches);
    else
        addSwitches<"TitleblockVisible">(*this, switches);
}

}  // namespace kestrium
