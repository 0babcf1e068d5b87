// The variable layout of a style's weld list: a weld box whose heading is a free text of lines
// separated by backslashes, and whose data items are an ordered list of text columns of the
// domain "WeldListStyles" (the VARIABLE-LAYOUT element; the WELD-BOX sections of the welding
// definition file). Reading takes HeaderLines and the columns of the COLUMNS child, each on its
// own: a missing attribute leaves what it would have set, and an element without COLUMNS empties
// the list.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/TextColumn.h"

#include <memory>
#include <string>

namespace kestrium {

class KESTRIUM_API WLVariableLayout : public ColumnOwner<TextColumn> {
public:
    WLVariableLayout();

    // HeaderLines (not validated), then the column list: GetMemberObject, AddMemberObject, Add,
    // Remove, Count, Item (positions only; any text is a key that names no column).
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute at `iStart`, `iWidth` characters wide: 22019 when the
    // attribute is not valid for weld lists; the column's own setters validate the rest.
    std::shared_ptr<TextColumn> Add(const std::string& strWLAtt, int16_t iStart, int16_t iWidth,
                                    const std::string& strJustification);

    // Internal.
    // WELD-BOX-HEADINGS with one line per backslash-separated piece, then WELD-BOX-DATA-ITEMS
    // with one line per column in ascending Start.
    void ExportWDF(ExportLines& lines) const override;

private:
    std::string headerLines_;
};

}  // namespace kestrium
