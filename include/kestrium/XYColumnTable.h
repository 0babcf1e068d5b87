// What the tables the generator draws on the drawing with their columns placed by offset have in
// common (the user-defined material list, cut list and weld list): an ordered list of XY columns,
// each naming a generator attribute valid in the table's domain, written in the order the
// generator expects, one data-item line per column; and the place and text settings of a drawn
// table, which each table declares in its own row table at its own positions.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/settings/DrawnTable.h"
#include "kestrium/XYColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API XYColumnTable : public DrawnTable<ColumnOwner<XYColumn>> {
public:
    // A new column for the host attribute at the offset, with its width (22019 when the name maps
    // to no generator attribute valid in the domain); appended, and the change state 3.
    std::shared_ptr<XYColumn> Add(const std::string& strAtt, int16_t iOffset, int16_t iWidth);

protected:
    // Reading an element without COLUMNS (or no element) leaves the list empty.
    XYColumnTable(const char* className, const char* objectPath, std::string domain);

    // The columns in the order the generator expects them (xyColumnOrder).
    std::vector<std::shared_ptr<XYColumn>> orderedColumns() const;
    // The start of a column's data-item line: the quoted generator code of its attribute and the
    // position, in the catalogue's unit of XY-column offsets.
    std::string dataItem(const XYColumn& column, float position) const;
};

}  // namespace kestrium
