// One column of a list that the drawing generator draws on the drawing: which attribute it shows,
// its X offset and its width in characters. Owned, in order, by the user-defined list settings;
// stored as an XY-COLUMN element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/AttributeColumn.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API XYColumn : public AttributeColumn {
public:
    // The element a column is stored as in its list's COLUMNS.
    static constexpr const char* kElement = "XY-COLUMN";

    XYColumn() = default;

    const ClassInfo& classInfo() const override;

    // AttributeName and MaxChars (from AttributeColumn) and Offset are the class's rows; reading
    // skips every attribute that is missing, unconvertible or refused. Typed access for the
    // lists that export their columns:
    float Offset() const { return offset_; }

private:
    float offset_ = 0;
};

}  // namespace kestrium
