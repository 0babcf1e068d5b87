/*
 * Writes the user-defined weld table into the welding definition file: a block of control lines,
 * then, if there are columns, a block with one line for each. classInfo registers the settings by
 * name and fixes their order in the saved element, while the column list and its ordering come
 * from the base class.
 */
#include "kestrium/WLUserDefined.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kWLUserDefinedPath = "WeldList.UserDefined";

}  // namespace

WLUserDefined::WLUserDefined() : XYColumnTable("WLUserDefined", kWLUserDefinedPath, "WeldListStyles") {}

// In the interface's order; its table of operations keeps TextFont and TextWidthFactor last.
const ClassInfo& WLUserDefined::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLUserDefined>("WLUserDefined", [](auto& c) {
        // The write numbers set the order of the saved attributes, from ListDown at 1 to
        // TextWidthFactor at 11, whatever the order of the calls here.
        rows(c, {{Row::DrawingLayer, 8}});
        c.setting("DrawingColour", &WLUserDefined::drawingColour_, {.write = 9});
        c.setting("ListDown", &WLUserDefined::listDown_, {.write = 1, .validated = false});
        c.setting("MaxEntries", &WLUserDefined::maxEntries_, {.write = 6});
        rows(c, {{Row::StartX, 2}, {Row::StartY, 3}, {Row::TextFont, 10}, {Row::TextHeight, 4}, {Row::TextWeight, 5},
                 {Row::TextWidthFactor, 11}, {Row::VerticalSpacing, 7}});
        declareColumns(c, &WLUserDefined::Add);
    });
    return info;
}

// The keywords keep their trailing blanks: the generator reads their values from fixed columns.
void WLUserDefined::ExportWDF(ExportLines& lines) const {
    lines.append("WELD-INFO-CONTROLS");
    lines.append(listDown_ ? "CONTINUOUS-DOWN" : "CONTINUOUS-UP");
    lines.append("START-POSITION " + unitText(Variant(startX_), "StartX") + "  " + unitText(Variant(startY_), "StartY"));
    lines.append("VERTICAL-SPACING   " + unitText(Variant(verticalSpacing_), "VerticalSpacing"));
    lines.append("TEXT-HEIGHT        " + unitText(Variant(textHeight_), "TextHeight"));
    lines.append("MAXIMUM-ENTRIES    " + std::to_string(maxEntries_));
    // Unlike the lines above, these five are optional: thickness and layer are written from 1 up,
    // colour from 2 up, a font when it is named, and a width factor at any value but 0, so -2 is
    // written.
    if (textWeight_ > 0) lines.append("TEXT-THICKNESS     " + std::to_string(textWeight_));
    if (!textFont_.empty()) lines.append("TEXT-FONT  " + std::to_string(fontHandler()->FontNumber(textFont_)));
    if (textWidthFactor_ != 0) lines.append("TEXT-WIDTH-FACTOR  " + std::to_string(textWidthFactor_));
    if (drawingLayer_ > 0) lines.append("DRAWING-LAYER      " + std::to_string(drawingLayer_));
    if (drawingColour_ > 1) lines.append("DRAWING-COLOUR     " + std::to_string(drawingColour_));
    if (columns_.empty()) return;

    // The 3 matches the moves made before the first column is stored: the blank line, the keyword
    // and the column's own line.
    lines.requireRoom({.members = static_cast<int64_t>(columns_.size()), .what = "columns", .before = 3});
    lines.advance();
    lines.append("WELD-INFO-DATA-ITEMS");
    lines.advance();
    for (const auto& column : orderedColumns()) {
        // Offsets count from StartX: a start of 100 and an offset of 10.6 give 110.6.
        std::string line = dataItem(*column, column->Offset() + startX_);
        if (column->MaxChars() != 0) line += "  " + std::to_string(column->MaxChars());
        lines.storeThenAdvance(text::trimRight(line));
    }
}

}  // namespace kestrium
