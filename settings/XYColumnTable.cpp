/*
 * Adds columns placed by offset to a drawn table, and gives the table their output order and the
 * text of each data item. The order is worked out afresh from the list at each call, so columns
 * may be added in any order.
 */
#include "kestrium/XYColumnTable.h"

#include "settings/XYColumnOrder.h"

namespace kestrium {

XYColumnTable::XYColumnTable(const char* className, const char* objectPath, std::string domain)
    : DrawnTable(className, objectPath, std::move(domain)) {}

std::shared_ptr<XYColumn> XYColumnTable::Add(const std::string& strAtt, int16_t iOffset, int16_t iWidth) {
    auto column = columns_.columnFor(strAtt);
    column->set<float>("Offset", static_cast<float>(iOffset));
    column->set<int16_t>("MaxChars", iWidth);
    return columns_.append(column);
}

std::vector<std::shared_ptr<XYColumn>> XYColumnTable::orderedColumns() const { return xyColumnOrder(columns_.list()); }

std::string XYColumnTable::dataItem(const XYColumn& column, float position) const {
    // Appended piece by piece: the chain of temporaries draws a false overlap warning from g++.
    std::string line = "'";
    // The position passed in is printed, not the column's own offset; the factor applied to it is
    // the one found under the attribute ID ending in XYColumn.Offset.
    line.append(columns_.codeOf(column)).append("'  ").append(unitText(Variant(position), "XYColumn.Offset"));
    return line;
}

}  // namespace kestrium
