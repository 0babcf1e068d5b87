// The symbol key table that the generator can draw on a drawing (the SYMBOL-TABLE element inside
// DRAWING-FRAME): whether it is drawn, the symbol keys with their texts, and the table's layout,
// position, text style, spacing, scale and size limits. It writes the SYMBOL-KEYS section of the
// drawing-definition file and nothing else. One per drawing frame, for its life.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/DrawnTable.h"

#include <cstdint>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API SymbolTable : public DrawnTable<SettingsObject> {
public:
    SymbolTable();

    // The nineteen settings in the interface order. Visible is not validated and marks the style
    // changed on every call; the others follow the common rule.
    const ClassInfo& classInfo() const override;

    // Internal: the SYMBOL-KEYS section after the line count, only while Visible.
    void ExportDDF(ExportLines& lines) const override;

private:
    void setVisible(const bool& value);
    // A length through its unit factor, to two decimals, with a full stop.
    std::string scaled(std::string_view setting, float value) const;

    bool visible_ = false;
    float horizontalSpacing_ = 0;
    std::string layout_;
    int16_t maxColumns_ = 0;
    int16_t maxRows_ = 0;
    float pipeLength_ = 0;
    float symbolScale_ = 0;
    std::string symbolSelect_;
    std::string symbolList_;
    float textOffsetX_ = 0;
    float textOffsetY_ = 0;
};

}  // namespace kestrium
