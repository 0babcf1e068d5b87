// One table text of a style: a drawing-frame text that the generator repeats as a table, so a
// positioned text (held inside, with its thirteen settings and their checks) plus the table's
// layout: the spacing in X and Y, the number of columns and of lines, and the direction.
//
// The frame-text settings are forwarded to the text inside: they are checked there under the
// frame text's attribute IDs, and every call marks the change state, also for an unchanged value.
// The five table settings follow the common setter rule under this object's own path.
//
// Positions and character sizes (XPos, YPos, CharWidth, CharHeight) are whole numbers in a table
// text, unlike a frame text: whatever number comes in (Add, a host's set, the style file, the
// import) is taken to the nearest whole number, halves to even (10.5 gives 10, 11.5 gives 12), and
// the host reads back a 32-bit integer. The positioned-text file gets that whole number times the
// unit factor.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/DFAttribute.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;

class KESTRIUM_API DFTableAttribute : public SettingsObject {
public:
    DFTableAttribute();

    // The eighteen settings in the interface order: the thirteen of the frame text, then
    // ColumnsNumber, Direction, LinesNumber, XSpacing, YSpacing. Reading takes the frame-text
    // settings each on its own, passed over when missing or unreadable, as a frame text reads
    // them; then the five table settings, which an entry must have: the first that is missing or
    // unreadable raises, so that the list can pass the entry over.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The stored generator name, not mapped back.
    const std::string& VORTANAttribute() const { return text_->VORTANAttribute(); }
    // Also hands the map to the text inside.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override;
    // The member's line of the positioned-text file: the frame text's line with the table's
    // layout where a frame text has zeros; empty when the catalogue does not place the text.
    std::string PositionedTextLine() const;

private:
    std::shared_ptr<DFAttribute> text_;
    float xSpacing_ = 0;
    float ySpacing_ = 0;
    int16_t columnsNumber_ = 0;
    int16_t linesNumber_ = 0;
    std::string direction_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
