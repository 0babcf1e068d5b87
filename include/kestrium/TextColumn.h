// One column of a fixed-width text output that the drawing generator writes (a summary file, a
// variable-layout list, a report file): which attribute it shows, where it starts, how wide it is
// and how it is justified. Owned, in order, by the list and report settings; stored as a
// TEXT-COLUMN element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/AttributeColumn.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API TextColumn : public AttributeColumn {
public:
    // The element a column is stored as in its list's COLUMNS.
    static constexpr const char* kElement = "TEXT-COLUMN";

    TextColumn() = default;

    const ClassInfo& classInfo() const override;

    // AttributeName and MaxChars (from AttributeColumn), Justification and Start are the class's
    // rows; reading skips every attribute that is missing, unconvertible or refused. Typed access
    // for the export of column lists:
    const std::string& Justification() const { return justification_; }
    int16_t Start() const { return start_; }

private:
    std::string justification_;
    int16_t start_ = 0;
};

}  // namespace kestrium
