// The variable material-list layout: text columns at their start positions under heading lines,
// with the list's text size, weight, width, spacing and layout options (the VARIABLE-LAYOUT
// element under MATERIAL-LIST, its columns in COLUMNS). It is at the same time the collection of
// its columns, whose attributes must be valid in the domain "MaterialListStyles".
//
// Every setter follows the common rule (HeaderLines and the flags without the catalogue's test).
// Reading takes every attribute on its own, then the columns, each on its own (a missing
// attribute, the description width among them, does not cost the heading lines and the columns);
// an element without COLUMNS leaves the list empty and fails.
// UserTextSize holds a value from 10.0 up to (not including) 10.1 as 9.9.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/MLListLayout.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/TextColumn.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class KESTRIUM_API MLVariableLayout : public MLListLayout<ColumnOwner<TextColumn>> {
public:
    MLVariableLayout();

    // The 12 settings as rows, then the column collection (GetMemberObject, AddMemberObject, Add,
    // Remove, Count, Item; errors under "Kestrium.MLVariableLayout", positions only).
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain), with its start, width and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strMatListAtt, int16_t iStart, int16_t iWidth,
                                    const std::string& strJustification);

    // Internal.
    // The layout's switches: the scaled user text size in place of TextSize when TextSize is USER
    // in any letter case, ShowDividingLines only for a Layout other than exactly "Standard".
    void AddOptionSwitches(SwitchArray& switches) const override;
    // STYLE2-COLUMN-HEADINGS with one line per heading ("\" separates them, at most 50), then
    // STYLE2-DATA-ITEMS and the column lines. Too many headings fail before a line is written.
    void ExportMLD(ExportLines& lines) const override;

private:
    int16_t defaultDescriptionWidth_ = 0;
    std::string headerLines_;
};

}  // namespace kestrium
