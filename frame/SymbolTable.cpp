/*
 * Holds the settings of the symbol table in the drawing frame and writes them as a block of
 * keyword lines. ExportDDF does nothing for a table that is not visible. Otherwise it writes the
 * symbols from the list text, then position and text look, then spacings and limits, whose choice
 * and order depend on the layout. Lengths that need the generator's unit pass through scaled;
 * other values are written as stored.
 */
#include "kestrium/SymbolTable.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

constexpr const char* kSymbolTableClass = "SymbolTable";

// "KEY  some text" gives the key and the text; a line without a blank gives nothing.
std::string symbolLine(const std::string& raw) {
    // Trimming first keeps a leading blank from being taken for the end of the key, and makes a
    // key with nothing but blanks behind it count as a line without text. "ELBW  Elbow 90" gives
    // SYMBOL-INFORMATION SKEY ELBW TEXT 'Elbow 90'.
    const std::string line = text::trim(raw);
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return {};
    return "SYMBOL-INFORMATION SKEY " + line.substr(0, blank) + " TEXT '" + text::trim(line.substr(blank)) + "'";
}

}  // namespace

SymbolTable::SymbolTable() : DrawnTable("DrawingFrame.SymbolTable") {}

const ClassInfo& SymbolTable::classInfo() const {
    // The order of the rows is not the order of writing. The positions run from 1 for Layout to 19
    // for PipeLength, each used once across the settings and the shared rows, so a new setting
    // needs a free number.
    static const SettingsClass info = SettingsClass::build<SymbolTable>(kSymbolTableClass, [](auto& c) {
        constexpr ReadAs number = ReadAs::LeadingSingle;
        c.setting("Visible", &SymbolTable::visible_, {.write = 13, .validated = false}, &SymbolTable::setVisible);
        rows(c, {{Row::DrawingLayer, 6}});
        c.setting("HorizontalSpacing", &SymbolTable::horizontalSpacing_, {.write = 5, .readAs = number});
        c.setting("Layout", &SymbolTable::layout_, {.write = 1});
        c.setting("MaxColumns", &SymbolTable::maxColumns_, {.write = 12});
        c.setting("MaxRows", &SymbolTable::maxRows_, {.write = 11});
        rows(c, {{Row::StartX, 7}, {Row::StartY, 8}});
        c.setting("PipeLength", &SymbolTable::pipeLength_, {.write = 19, .readAs = number});
        c.setting("SymbolScale", &SymbolTable::symbolScale_, {.write = 16, .readAs = number});
        c.setting("SymbolSelect", &SymbolTable::symbolSelect_, {.write = 17});
        c.setting("SymbolList", &SymbolTable::symbolList_, {.write = 18});
        c.setting("TextOffsetX", &SymbolTable::textOffsetX_, {.write = 14, .readAs = number});
        c.setting("TextOffsetY", &SymbolTable::textOffsetY_, {.write = 15, .readAs = number});
        rows(c, {{Row::TextFont, 9}, {Row::TextHeight, 2}, {Row::TextWeight, 3}, {Row::TextWidthFactor, 10},
                 {Row::VerticalSpacing, 4}});
    });
    return info;
}

// Every call counts as a change, also one that repeats the stored value.
void SymbolTable::setVisible(const bool& value) {
    visible_ = value;
    markChanged();
}

std::string SymbolTable::scaled(std::string_view setting, float value) const {
    const Variant result = Globals::ApplyFactor(Variant(value), attributeId(setting), 2);
    // ApplyFactor may answer with a string, which is passed on untouched. A number is rounded to
    // two places, so 12.3456 is written as 12.35.
    if (result.isString()) return result.toString();
    return text::formatDouble(text::roundHalfEven(result.toDouble(), 2), ".");
}

void SymbolTable::ExportDDF(ExportLines& lines) const {
    if (!visible_) return;
    // The layout is searched for the two words in either case and independently of each other, so
    // "Multiple Horizontal" sets both flags. A text without HORIZONTAL, an empty one included,
    // gives a vertical table.
    const std::string layout = text::upper(layout_);
    const bool multiple = layout.find("MULTIPLE") != std::string::npos;
    const bool horizontal = layout.find("HORIZONTAL") != std::string::npos;
    auto put = [&](const std::string& line) { lines.storeThenAdvance(line); };
    auto plain = [](float value) { return Variant(value).toString(); };
    auto whole = [](int16_t value) { return text::formatInteger(value); };

    lines.advance();
    put("SYMBOL-KEYS");
    // Lines of the list without both a key and a text are skipped and take no line in the output.
    for (const std::string& raw : Globals::SplitLines(symbolList_))
        if (std::string line = symbolLine(raw); !line.empty()) put(line);
    put(std::string("TABLE-LAYOUT  ") + (horizontal ? "HORIZONTAL" : "VERTICAL"));
    put("START-POSITION  " + scaled("StartX", startX_) + "  " + scaled("StartY", startY_));
    put("TEXT-HEIGHT  " + scaled("TextHeight", textHeight_));
    // From here to PIPE-LENGTH, zero or an empty font means not set and leaves the keyword out.
    // The two text offsets are written unscaled, unlike the start position and the text height.
    if (drawingLayer_ != 0) put("DRAWING-LAYER  " + whole(drawingLayer_));
    if (textWeight_ != 0) put("TEXT-THICKNESS  " + whole(textWeight_));
    if (!textFont_.empty()) put("TEXT-FONT  " + whole(fontHandler()->FontNumber(textFont_)));
    if (textWidthFactor_ != 0) put("TEXT-WIDTH-FACTOR  " + whole(textWidthFactor_));
    if (textOffsetX_ != 0) put("TEXT-OFFSET-X  " + plain(textOffsetX_));
    if (textOffsetY_ != 0) put("TEXT-OFFSET-Y  " + plain(textOffsetY_));
    if (pipeLength_ != 0) put("PIPE-LENGTH  " + scaled("PipeLength", pipeLength_));
    // Unlike the settings above, a scale of zero still writes its line, with 100 in place of the
    // zero.
    put(symbolScale_ == 0 ? std::string("SYMBOL-SCALE  100") : "SYMBOL-SCALE " + plain(symbolScale_));
    put("SYMBOL-SELECT " + symbolSelect_);
    // A vertical table scales its spacings; a horizontal one takes them as they are.
    const std::string vertical = horizontal ? plain(verticalSpacing_) : scaled("VerticalSpacing", verticalSpacing_);
    const std::string across = horizontal ? plain(horizontalSpacing_) : scaled("HorizontalSpacing", horizontalSpacing_);
    // The spacing and the limit along the table's own direction are always written; MULTIPLE adds
    // those of the other direction. "HORIZONTAL" ends with HORIZONTAL-SPACING and MAXIMUM-COLUMNS,
    // and "MULTIPLE HORIZONTAL" puts VERTICAL-SPACING between them and MAXIMUM-ROWS at the end.
    if (horizontal) {
        put("HORIZONTAL-SPACING   " + across);
        if (multiple) put("VERTICAL-SPACING   " + vertical);
        put("MAXIMUM-COLUMNS  " + whole(maxColumns_));
        if (multiple) put("MAXIMUM-ROWS  " + whole(maxRows_));
        return;
    }
    // The vertical form starts with its own spacing, but the columns still come before the rows. A
    // plain "VERTICAL" writes just VERTICAL-SPACING and MAXIMUM-ROWS.
    put("VERTICAL-SPACING   " + vertical);
    if (multiple) {
        put("HORIZONTAL-SPACING   " + across);
        put("MAXIMUM-COLUMNS  " + whole(maxColumns_));
    }
    put("MAXIMUM-ROWS  " + whole(maxRows_));
}

}  // namespace kestrium
