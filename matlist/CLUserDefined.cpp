/*
 * Registers the settings of a user-laid-out cut list and turns them into the generator's text
 * lines. The table built in classInfo ties setting names to the fields, and ExportMLD later reads
 * those fields directly. The words found in layout_ steer the export: they decide which
 * directions, spacings and limits are written and in what order. Column lines come last and are
 * measured from the start position written earlier.
 */
#include "kestrium/CLUserDefined.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

#include <cmath>

namespace kestrium {
namespace {

constexpr const char* kCLUserDefinedPath = "MaterialList.CutList.UserDefined";
constexpr const char* kCLUserDefinedClass = "CLUserDefined";

std::string plain(int16_t value) { return std::to_string(value); }

}  // namespace

CLUserDefined::CLUserDefined() : XYColumnTable(kCLUserDefinedClass, kCLUserDefinedPath, "CutListStyles") {}

// The table is a function-local static, so it is built on the first call and then shared by the
// instances. The write numbers run from 1 to 16 without a gap or a repeat and are independent of
// the order of declaration here: Layout is declared after HorizontalSpacing, yet has number 1.
const ClassInfo& CLUserDefined::classInfo() const {
    static const SettingsClass info = SettingsClass::build<CLUserDefined>(kCLUserDefinedClass, [](auto& c) {
        using C = CLUserDefined;
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
        c.setting("AllowOverflowDrawings", &C::allowOverflowDrawings_, {.write = 13});
        rows(c, {{Row::DrawingLayer, 8}});
        c.setting("HorizontalDirection", &C::horizontalDirection_, {.write = 7});
        c.setting("HorizontalSpacing", &C::horizontalSpacing_, {.write = 6, .readAs = leading});
        c.setting("Layout", &C::layout_, {.write = 1});
        c.setting("MaxColumns", &C::maxColumns_, {.write = 15});
        c.setting("MaxRows", &C::maxRows_, {.write = 14});
        c.setting("ShowEnclosure", &C::showEnclosure_, {.write = 16, .validated = false});
        rows(c, {{Row::StartX, 9}, {Row::StartY, 10}, {Row::TextFont, 11}, {Row::TextHeight, 2}, {Row::TextWeight, 3},
                 {Row::TextWidthFactor, 12}});
        c.setting("VerticalDirection", &C::verticalDirection_, {.write = 5});
        rows(c, {{Row::VerticalSpacing, 4}});
        declareColumns(c, &C::Add);
    });
    return info;
}

// A vertical table reduces its directions to UP/DOWN and RIGHT/LEFT; a horizontal one writes them
// as held. The keywords keep their blanks: the generator reads fixed columns.
void CLUserDefined::ExportMLD(ExportLines& lines) const {
    // The layout is recognised by the words it contains, in any letter case. A text with neither
    // HORIZONTAL nor MULTIPLE is therefore a single vertical table.
    const std::string words = text::upper(layout_);
    const bool horizontal = words.find("HORIZONTAL") != std::string::npos;
    const bool multiple = words.find("MULTIPLE") != std::string::npos;
    // ACROSS/DOWN counts only for a multiple vertical table; with HORIZONTAL in the text it has no
    // effect.
    const bool acrossDown = !horizontal && multiple && words.find("ACROSS/DOWN") != std::string::npos;
    auto scaled = [&](float value, std::string_view setting) { return unitText(Variant(value), setting); };
    auto verticalSpacing = [&] { lines.append("VERTICAL-SPACING   " + scaled(verticalSpacing_, "VerticalSpacing")); };
    auto horizontalSpacing = [&] {
        lines.append("HORIZONTAL-SPACING   " + scaled(horizontalSpacing_, "HorizontalSpacing"));
    };

    lines.append("CUT-LIST-CONTROLS");
    if (acrossDown) lines.append("TABLE-LAYOUT HORIZONTAL");
    lines.append("START-POSITION  " + scaled(startX_, "StartX") + "  " + scaled(startY_, "StartY"));
    lines.append("TEXT-HEIGHT  " + scaled(textHeight_, "TextHeight"));
    // Zero, or an empty font name, means not set: the line is left out rather than written with a
    // zero.
    if (drawingLayer_ != 0) lines.append("DRAWING-LAYER  " + plain(drawingLayer_));
    if (textWeight_ != 0) lines.append("TEXT-THICKNESS  " + plain(textWeight_));
    if (!textFont_.empty()) lines.append("TEXT-FONT  " + Variant(fontHandler()->FontNumber(textFont_)).toString());
    if (textWidthFactor_ != 0) lines.append("TEXT-WIDTH-FACTOR  " + plain(textWidthFactor_));
    if (!allowOverflowDrawings_) lines.append("CUT-LIST-OVERFLOW  NO");
    if (showEnclosure_) lines.append("CUT-PIECE-ENCLOSURE YES");
    if (!horizontal) {
        lines.append(std::string("VERTICAL-TABLE-DIRECTION   ") + (text::upper(verticalDirection_) == "UP" ? "UP" : "DOWN"));
        verticalSpacing();
        if (multiple) {
            horizontalSpacing();
            lines.append(std::string("HORIZONTAL-TABLE-DIRECTION   ") +
                         (text::upper(horizontalDirection_) == "RIGHT" ? "RIGHT" : "LEFT"));
        }
    } else {
        lines.append("HORIZONTAL-TABLE-DIRECTION   " + text::upper(horizontalDirection_));
        horizontalSpacing();
        if (multiple) {
            verticalSpacing();
            lines.append("VERTICAL-TABLE-DIRECTION   " + text::upper(verticalDirection_));
        }
    }
    if (multiple) {
        lines.append("MAXIMUM-COLUMNS  " + plain(maxColumns_));
        lines.append("MAXIMUM-ROWS  " + plain(maxRows_));
    } else {
        // A single table has no column limit, so maxColumns_ is not written and maxRows_ serves as
        // the number of entries.
        lines.append("MAXIMUM-ENTRIES  " + plain(maxRows_));
    }

    if (!columns_.empty()) {
        // A horizontal table places its columns downwards from the start.
        const float base = horizontal ? -startY_ : startX_;
        // Room is claimed before anything of this block is written: two lines ahead of the columns
        // for the advance and the heading, one behind for the closing advance. Five columns thus
        // need 8 lines.
        lines.requireRoom({.members = static_cast<int64_t>(columns_.size()), .what = "columns", .before = 2, .after = 1});
        lines.advance();
        lines.append("CUT-LIST-DATA-ITEMS");
        // The absolute value undoes the negated start of a horizontal table: with StartY 50 and an
        // offset of 20 the sum is -30 and the column goes to 30, below the start. A vertical table
        // with StartX 10 and the same offset gives 30 directly.
        for (const auto& column : orderedColumns())
            lines.append(text::trimRight(dataItem(*column, std::fabs(column->Offset() + base))));
    }
    lines.advance();
}

}  // namespace kestrium
