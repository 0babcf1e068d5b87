#include "kestrium/MLVariableLayout.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "matlist/ListLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "MaterialList.VariableLayout";
// The generator takes at most this many heading lines.
constexpr size_t kMaxHeadingLines = 50;

}  // namespace

MLVariableLayout::MLVariableLayout()
    : ColumnOwner("MLVariableLayout", kObjectPath, "MaterialListStyles", WithoutColumns::Raise) {}

const ClassInfo& MLVariableLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLVariableLayout>("MLVariableLayout", [](auto& c) {
        c.setting("DefaultDescriptionWidth", &MLVariableLayout::defaultDescriptionWidth_, {.write = 12, .read = 11});
        c.setting("HeaderLines", &MLVariableLayout::headerLines_, {.write = 11, .read = 12, .validated = false});
        c.setting("InsertBlankLines", &MLVariableLayout::insertBlankLines_, {.write = 8, .read = 8, .validated = false});
        c.setting("Layout", &MLVariableLayout::layout_, {.write = 9, .read = 9});
        c.setting("LineSpacing", &MLVariableLayout::lineSpacing_, {.write = 3, .read = 3});
        c.setting("MLType", &MLVariableLayout::mlType_, {.write = 1, .read = 1});
        c.setting("RightSide", &MLVariableLayout::rightSide_, {.write = 2, .read = 2, .validated = false});
        c.setting("ShowDividingLines", &MLVariableLayout::showDividingLines_,
                  {.write = 10, .read = 10, .validated = false});
        c.setting("TextSize", &MLVariableLayout::textSize_, {.write = 4, .read = 4});
        c.setting("UserTextSize", &MLVariableLayout::userTextSize_,
                  {.write = 5, .read = 5, .readAs = ReadAs::LeadingSingle}, &MLVariableLayout::setUserTextSize);
        c.setting("TextWeight", &MLVariableLayout::textWeight_, {.write = 7, .read = 7});
        c.setting("TextWidth", &MLVariableLayout::textWidth_, {.write = 6, .read = 6, .readAs = ReadAs::LeadingSingle});
        c.collection(&MLVariableLayout::columns_, &MLVariableLayout::Add);
    });
    return info;
}

// The comparison is made on the value given, so 10.05 over a stored 9.9 still counts as a change.
void MLVariableLayout::setUserTextSize(float value) {
    validate("UserTextSize", Variant(value));
    if (!differs(userTextSize_, value)) return;
    userTextSize_ = heldUserTextSize(value, 9.9f);
    markChanged();
}

std::shared_ptr<TextColumn> MLVariableLayout::Add(const std::string& strMatListAtt, int16_t iStart, int16_t iWidth,
                                                  const std::string& strJustification) {
    return columns_.add(strMatListAtt, iStart, iWidth, strJustification);
}

// ---- Export ----

void MLVariableLayout::AddOptionSwitches(SwitchArray& switches) const {
    addListLayoutSwitches<false>(*this, switches, textSize_, layout_);
}

// An empty heading other than the last is written as 'Blank', which the generator reads as a
// heading line meant to be empty; the last one is written as it is.
void MLVariableLayout::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    std::vector<std::string> headings = text::split(headerLines_, "\\");
    if (headings.empty()) headings.emplace_back();  // no text is one empty heading line
    if (headings.size() > kMaxHeadingLines) {
        raiseRuntime(RuntimeError::SubscriptOutOfRange,
                     "HeaderLines: " + ExportLines::limitText(static_cast<int64_t>(headings.size()), "heading lines",
                                                              kMaxHeadingLines, "the heading"));
    }
    lines.append("STYLE2-COLUMN-HEADINGS");
    for (size_t i = 0; i < headings.size(); ++i) {
        const bool last = i + 1 == headings.size();
        lines.append(headings[i].empty() && !last ? "'Blank'" : headings[i]);
    }
    lines.advance();
    lines.append("STYLE2-DATA-ITEMS");
    lines.advance();
    columns_.exportLines(lines);
}

}  // namespace kestrium
