// The user-defined layout of a style's weld list: a weld information table placed freely on the
// drawing (start position, direction, row spacing, text height and attributes, maximum entries),
// whose data items are an ordered list of XY columns of the domain "WeldListStyles" (the
// USER-DEFINED element; the WELD-INFO sections of the welding definition file).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/XYColumnTable.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API WLUserDefined : public XYColumnTable {
public:
    WLUserDefined();

    // The eleven settings (all validated but ListDown), then the column list: GetMemberObject,
    // AddMemberObject, Add, Remove, Count, Item (positions only).
    const ClassInfo& classInfo() const override;

    // Internal.
    // WELD-INFO-CONTROLS with its six lines and the optional ones, then WELD-INFO-DATA-ITEMS with
    // one line per column by offset.
    void ExportWDF(ExportLines& lines) const override;

private:
    int16_t drawingColour_ = 0;
    bool listDown_ = false;
    int16_t maxEntries_ = 0;
};

}  // namespace kestrium
