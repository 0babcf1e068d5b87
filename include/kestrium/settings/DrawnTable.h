// What the tables the generator draws on the drawing share besides their contents (the symbol key
// table and the tables with their columns placed by offset): where the table starts, on which
// layer, and its text font, height, weight and width factor and its line spacing. Each table
// declares these rows at its own positions (RowGroup::rows) among its own settings.
#pragma once

#include "kestrium/settings/RowGroup.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

// The rows of a drawn table.
enum class DrawnTableRow { DrawingLayer, StartX, StartY, TextFont, TextHeight, TextWeight, TextWidthFactor, VerticalSpacing };

template <class Base>
class KESTRIUM_API DrawnTable : public Base, public RowGroup<DrawnTable<Base>, DrawnTableRow> {
public:
    using Row = DrawnTableRow;

    // Each row asks the catalogue. The start, the text height and the spacing are read with a full
    // stop whatever the locale, as the style file writes them.
    template <class C>
    static void row(SettingsBuilder<C>& c, Row which, RowOptions at) {
        using B = DrawnTable;
        RowOptions leading = at;
        leading.readAs = ReadAs::LeadingSingle;
        switch (which) {
        case Row::DrawingLayer: B::declare(c, "DrawingLayer", &B::drawingLayer_, at); break;
        case Row::StartX: B::declare(c, "StartX", &B::startX_, leading); break;
        case Row::StartY: B::declare(c, "StartY", &B::startY_, leading); break;
        case Row::TextFont: B::declare(c, "TextFont", &B::textFont_, at); break;
        case Row::TextHeight: B::declare(c, "TextHeight", &B::textHeight_, leading); break;
        case Row::TextWeight: B::declare(c, "TextWeight", &B::textWeight_, at); break;
        case Row::TextWidthFactor: B::declare(c, "TextWidthFactor", &B::textWidthFactor_, at); break;
        case Row::VerticalSpacing: B::declare(c, "VerticalSpacing", &B::verticalSpacing_, leading); break;
        }
    }

protected:
    using Base::Base;

    int16_t drawingLayer_ = 0;
    float startX_ = 0;
    float startY_ = 0;
    std::string textFont_;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    int16_t textWidthFactor_ = 0;
    float verticalSpacing_ = 0;
};

}  // namespace kestrium
