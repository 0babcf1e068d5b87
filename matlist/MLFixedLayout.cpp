#include "kestrium/MLFixedLayout.h"

#include "catalogue/Globals.h"
#include "matlist/ListLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

MLFixedLayout::MLFixedLayout() : SettingsObject("MaterialList.FixedLayout") {}

const ClassInfo& MLFixedLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLFixedLayout>("MLFixedLayout", [](auto& c) {
        c.setting("InsertBlankLines", &MLFixedLayout::insertBlankLines_, {.write = 9, .read = 9, .validated = false});
        c.setting("Layout", &MLFixedLayout::layout_, {.write = 10, .read = 10});
        c.setting("LineSpacing", &MLFixedLayout::lineSpacing_, {.write = 3, .read = 3});
        c.setting("MLType", &MLFixedLayout::mlType_, {.write = 1, .read = 1});
        c.setting("RightSide", &MLFixedLayout::rightSide_, {.write = 2, .read = 2, .validated = false});
        c.setting("ShowDividingLines", &MLFixedLayout::showDividingLines_, {.write = 11, .read = 11, .validated = false});
        c.setting("ShowItemDescriptions", &MLFixedLayout::showItemDescriptions_,
                  {.write = 8, .read = 8, .validated = false});
        c.setting("TextSize", &MLFixedLayout::textSize_, {.write = 4, .read = 4});
        c.setting("UserTextSize", &MLFixedLayout::userTextSize_, {.write = 5, .read = 5, .readAs = ReadAs::LeadingSingle},
                  &MLFixedLayout::setUserTextSize);
        c.setting("TextWeight", &MLFixedLayout::textWeight_, {.write = 7, .read = 7});
        c.setting("TextWidth", &MLFixedLayout::textWidth_, {.write = 6, .read = 6, .readAs = ReadAs::LeadingSingle});
        c.setting("TitleblockPos", &MLFixedLayout::titleblockPos_, {.write = 13, .read = 13});
        c.setting("TitleblockVisible", &MLFixedLayout::titleblockVisible_, {.write = 12, .read = 12, .validated = false});
    });
    return info;
}

// The comparison is made on the value given, so 10.05 over a stored 9.99 still counts as a change.
void MLFixedLayout::setUserTextSize(float value) {
    validate("UserTextSize", Variant(value));
    if (!differs(userTextSize_, value)) return;
    userTextSize_ = heldUserTextSize(value, 9.99f);
    markChanged();
}

void MLFixedLayout::AddOptionSwitches(SwitchArray& switches) const {
    addListLayoutSwitches<true>(*this, switches, textSize_, layout_);
    if (titleblockVisible_)
        addSwitches<"TitleblockPos">(*this, switches);
    else
        addSwitches<"TitleblockVisible">(*this, switches);
}

}  // namespace kestrium
