/*
 * Describes the variable layout of the material list: two settings, the shared list rows and a
 * collection of text columns, all bound in classInfo for writing and reading. Add hands a new
 * column to that collection. Export takes two separate calls: AddOptionSwitches puts the list
 * switches into the array, and ExportMLD writes a block of headings followed by the lines of the
 * columns.
 */
#include "kestrium/MLVariableLayout.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "matlist/ListLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kMLVariableLayoutPath = "MaterialList.VariableLayout";
// The generator takes at most this many heading lines.
constexpr size_t kMaxHeadingLines = 50;

}  // namespace

MLVariableLayout::MLVariableLayout()
    : MLListLayout(9.9f, "MLVariableLayout", kMLVariableLayoutPath, "MaterialListStyles", WithoutColumns::Raise) {}

const ClassInfo& MLVariableLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLVariableLayout>("MLVariableLayout", [](auto& c) {
        c.setting("DefaultDescriptionWidth", &MLVariableLayout::defaultDescriptionWidth_, {.write = 12, .read = 11});
        c.setting("HeaderLines", &MLVariableLayout::headerLines_, {.write = 11, .read = 12, .validated = false});
        // The rows hold places 1 to 10 and the two settings above hold 11 and 12. HeaderLines is
        // written before DefaultDescriptionWidth but read after it, so a new member needs a free
        // place in both orders.
        rows(c, {{Row::InsertBlankLines, 8}, {Row::Layout, 9}, {Row::LineSpacing, 3}, {Row::MLType, 1}, {Row::RightSide, 2},
                 {Row::ShowDividingLines, 10}, {Row::TextSize, 4}, {Row::UserTextSize, 5}, {Row::TextWeight, 7},
                 {Row::TextWidth, 6}});
        c.collection(&MLVariableLayout::columns_, &MLVariableLayout::Add);
    });
    return info;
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
    // Checked before the first append, so a text with too many headings adds no lines: 50 pass, 51
    // raise.
    if (headings.size() > kMaxHeadingLines) {
        raiseRuntime(RuntimeError::SubscriptOutOfRange,
                     "HeaderLines: " + ExportLines::limitText(static_cast<int64_t>(headings.size()), "heading lines",
                                                              kMaxHeadingLines, "the heading"));
    }
    lines.append("STYLE2-COLUMN-HEADINGS");
    for (size_t i = 0; i < headings.size(); ++i) {
        const bool last = i + 1 == headings.size();
        // Headings QTY, an empty one and DESC give the lines QTY, 'Blank' and DESC. A single empty
        // heading is also the last, so it stays empty.
        lines.append(headings[i].empty() && !last ? "'Blank'" : headings[i]);
    }
    lines.advance();
    lines.append("STYLE2-DATA-ITEMS");
    lines.advance();
    columns_.exportLines(lines);
}

}  // namespace kestrium
