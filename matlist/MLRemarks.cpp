/*
 * Registers the settings of the remarks box and writes them as a fixed block of keyword lines. The
 * lines are stored one after another at the buffer's current position, which ends up on the line
 * after the block.
 */
#include "kestrium/MLRemarks.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {

MLRemarks::MLRemarks() : SettingsObject("MaterialList.UserDefined.RemarksBox") {}

const ClassInfo& MLRemarks::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLRemarks>("MLRemarks", [](auto& c) {
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        c.setting("DrawingLayer", &MLRemarks::drawingLayer_, {.write = 7});
        c.setting("MaxCharacters", &MLRemarks::maxCharacters_, {.write = 4});
        c.setting("MaxEntries", &MLRemarks::maxEntries_, {.write = 8});
        c.setting("StartX", &MLRemarks::startX_, {.write = 1, .readAs = leading});
        c.setting("StartY", &MLRemarks::startY_, {.write = 2, .readAs = leading});
        c.setting("TextHeight", &MLRemarks::textHeight_, {.write = 5, .readAs = leading});
        c.setting("TextWeight", &MLRemarks::textWeight_, {.write = 6});
        c.setting("VerticalSpacing", &MLRemarks::verticalSpacing_, {.write = 3, .readAs = leading});
    });
    return info;
}

// Each keyword with its blanks is 20 characters: the generator reads the values from column 21.
void MLRemarks::ExportMLD(ExportLines& lines) const {
    auto scaled = [&](float value, std::string_view setting) { return unitText(Variant(value), setting); };
    // The advance comes first and leaves a line free ahead of the heading, because the calls below
    // store at the current line and then move on.
    lines.advance();
    lines.storeThenAdvance("REMARKS-POSITION");
    // Only this line carries two values. Column 21 holds for the first one; where the second
    // starts depends on how long the first is.
    lines.storeThenAdvance("START-POSITION      " + scaled(startX_, "StartX") + "   " + scaled(startY_, "StartY"));
    lines.storeThenAdvance("VERTICAL-SPACING    " + scaled(verticalSpacing_, "VerticalSpacing"));
    // At 18 characters this is the longest keyword of the block, which leaves two blanks to reach
    // column 21.
    lines.storeThenAdvance("MAXIMUM-CHARACTERS  " + std::to_string(maxCharacters_));
    lines.storeThenAdvance("TEXT-HEIGHT         " + scaled(textHeight_, "TextHeight"));
    lines.storeThenAdvance("MAXIMUM-ENTRIES     " + std::to_string(maxEntries_));
    // Layer and thickness are written even when they are zero, so the block has the same lines for
    // any settings.
    lines.storeThenAdvance("DRAWING-LAYER       " + std::to_string(drawingLayer_));
    lines.storeThenAdvance("TEXT-THICKNESS      " + std::to_string(textWeight_));
}

}  // namespace kestrium
