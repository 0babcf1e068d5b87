// The user-defined cut-list table (the USER-DEFINED element under CUT-LIST): columns placed by
// offset, the table's start, text, direction, spacing and size controls, and its
// CUT-LIST-CONTROLS and CUT-LIST-DATA-ITEMS section of the .mld file. It is at the same time the
// collection of its XY columns, whose attributes must be valid in "CutListStyles".
//
// Every setter follows the common rule (ShowEnclosure without the catalogue's test). ShowEnclosure
// is kept in the style file with the other settings, as an attribute older readers pass over.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/XYColumnTable.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API CLUserDefined : public XYColumnTable {
public:
    CLUserDefined();

    // The 16 settings as rows, then the column collection (errors under "Kestrium.CLUserDefined",
    // positions only).
    const ClassInfo& classInfo() const override;

    // Internal.
    // The controls by the Layout's words (HORIZONTAL, MULTIPLE, ACROSS/DOWN), then the data items
    // in XY-column order; the count is left one line beyond the last line.
    void ExportMLD(ExportLines& lines) const override;

private:
    bool allowOverflowDrawings_ = false;
    std::string horizontalDirection_;
    float horizontalSpacing_ = 0;
    std::string layout_;
    int16_t maxColumns_ = 0;
    int16_t maxRows_ = 0;
    bool showEnclosure_ = false;
    std::string verticalDirection_;
};

}  // namespace kestrium
