// What the tables the generator draws on the drawing with their columns placed by offset have in
// common (the user-defined material list, cut list and weld list): an ordered list of XY columns,
// each naming a generator attribute valid in the table's domain, written in the order the
// generator expects, one data-item line per column; and the table's place and text settings,
// which each table declares in its own row table at its own positions (see `row`).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/XYColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API XYColumnTable : public ColumnOwner<XYColumn> {
public:
    // A new column for the host attribute at the offset, with its width (22019 when the name maps
    // to no generator attribute valid in the domain); appended, and the change state 3.
    std::shared_ptr<XYColumn> Add(const std::string& strAtt, int16_t iOffset, int16_t iWidth);

protected:
    // Reading an element without COLUMNS (or no element) leaves the list empty.
    XYColumnTable(const char* className, const char* objectPath, std::string domain);

    // The settings held here, each asking the catalogue. The start, the text height and the
    // spacing are read with a full stop whatever the locale, as the style file writes them.
    enum class Row { DrawingLayer, StartX, StartY, TextFont, TextHeight, TextWeight, TextWidthFactor, VerticalSpacing };
    // Declares one of them in the derived class's row table, at the given write and read positions.
    template <class C>
    static void row(SettingsBuilder<C>& c, Row which, int write, int read);

    // The columns in the order the generator expects them (xyColumnOrder).
    std::vector<std::shared_ptr<XYColumn>> orderedColumns() const;
    // The start of a column's data-item line: the quoted generator code of its attribute and the
    // position, in the catalogue's unit of XY-column offsets.
    std::string dataItem(const XYColumn& column, float position) const;

    int16_t drawingLayer_ = 0;
    float startX_ = 0;
    float startY_ = 0;
    std::string textFont_;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    int16_t textWidthFactor_ = 0;
    float verticalSpacing_ = 0;
};

template <class C>
void XYColumnTable::row(SettingsBuilder<C>& c, Row which, int write, int read) {
    using B = XYColumnTable;
    auto plain = [&]<class T>(const char* name, T B::*member) {
        c.setting(name, static_cast<T C::*>(member), {.write = write, .read = read});
    };
    auto leading = [&](const char* name, float B::*member) {
        c.setting(name, static_cast<float C::*>(member), {.write = write, .read = read, .readAs = ReadAs::LeadingSingle});
    };
    switch (which) {
    case Row::DrawingLayer: plain("DrawingLayer", &B::drawingLayer_); break;
    case Row::StartX: leading("StartX", &B::startX_); break;
    case Row::StartY: leading("StartY", &B::startY_); break;
    case Row::TextFont: plain("TextFont", &B::textFont_); break;
    case Row::TextHeight: leading("TextHeight", &B::textHeight_); break;
    case Row::TextWeight: plain("TextWeight", &B::textWeight_); break;
    case Row::TextWidthFactor: plain("TextWidthFactor", &B::textWidthFactor_); break;
    case Row::VerticalSpacing: leading("VerticalSpacing", &B::verticalSpacing_); break;
    }
}

}  // namespace kestrium
