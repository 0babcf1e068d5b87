// What the fixed and the variable material-list layouts share: their type, side, spacing, blank
// line, layout and dividing-line flags and their text size, weight and width, with the rule for a
// user text size of about 10. Each layout declares these rows at its own positions
// (RowGroup::rows) among its own settings.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/RowGroup.h"
#include "kestrium/settings/SettingsObject.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace kestrium {

// The rows of a list layout. The flags are not validated; UserTextSize and TextWidth are read with
// a full stop whatever the locale.
enum class ListLayoutRow {
    InsertBlankLines,
    Layout,
    LineSpacing,
    MLType,
    RightSide,
    ShowDividingLines,
    TextSize,
    UserTextSize,
    TextWeight,
    TextWidth
};

template <class Base>
class KESTRIUM_API MLListLayout : public Base, public RowGroup<MLListLayout<Base>, ListLayoutRow> {
public:
    using Row = ListLayoutRow;

    template <class C>
    static void row(SettingsBuilder<C>& c, Row which, RowOptions at) {
        using B = MLListLayout;
        RowOptions flag = at;
        flag.validated = false;
        RowOptions leading = at;
        leading.readAs = ReadAs::LeadingSingle;
        switch (which) {
        case Row::InsertBlankLines: B::declare(c, "InsertBlankLines", &B::insertBlankLines_, flag); break;
        case Row::Layout: B::declare(c, "Layout", &B::layout_, at); break;
        case Row::LineSpacing: B::declare(c, "LineSpacing", &B::lineSpacing_, at); break;
        case Row::MLType: B::declare(c, "MLType", &B::mlType_, at); break;
        case Row::RightSide: B::declare(c, "RightSide", &B::rightSide_, flag); break;
        case Row::ShowDividingLines: B::declare(c, "ShowDividingLines", &B::showDividingLines_, flag); break;
        case Row::TextSize: B::declare(c, "TextSize", &B::textSize_, at); break;
        case Row::UserTextSize:
            c.setting("UserTextSize", B::template field<C>(&B::userTextSize_), leading, B::template field<C>(&B::setUserTextSize));
            break;
        case Row::TextWeight: B::declare(c, "TextWeight", &B::textWeight_, at); break;
        case Row::TextWidth: B::declare(c, "TextWidth", &B::textWidth_, leading); break;
        }
    }

protected:
    // The generator cannot take a user text size of 10 up to (not including) 10.1 in the layouts'
    // switch, so such a size is held as `heldForTen`, a value just below 10 that each layout names.
    template <class... Args>
    explicit MLListLayout(float heldForTen, Args&&... args) : Base(std::forward<Args>(args)...), heldForTen_(heldForTen) {}

    bool insertBlankLines_ = false;
    std::string layout_;
    int16_t lineSpacing_ = 0;
    std::string mlType_;
    bool rightSide_ = false;
    bool showDividingLines_ = false;
    std::string textSize_;
    float userTextSize_ = 0;
    int16_t textWeight_ = 0;
    float textWidth_ = 0;

private:
    // The comparison is made on the value given, so 10.05 over a stored held value still counts as
    // a change. The test works on whole tenths in extended precision, so every float below 10.1 is
    // caught while 10.1f itself (slightly above 10.1) is not.
    void setUserTextSize(float value) {
        this->validate("UserTextSize", Variant(value));
        if (!this->differs(userTextSize_, value)) return;
        const long double tenths = std::floor(static_cast<long double>(value) * 10.0L);
        userTextSize_ = static_cast<float>(tenths) == 100.0f ? heldForTen_ : value;
        SettingsObject::markChanged();
    }

    float heldForTen_;
};

}  // namespace kestrium
