/*
 * Writes a column list as export lines, one line per column in order of start position. The
 * keyed-list overload copies its entries into a vector in list order and hands them to the span
 * overload, which asks for room, sorts, and has columnLine build each text. What the line advanced
 * to already holds is kept, between the quoted code and the start.
 */
#include "kestrium/settings/ColumnLines.h"

#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/TextColumn.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrium {
namespace {

// One line of a column list; see AddColumnLines.
std::string columnLine(const TextColumn& column, const AttributeMap& map, const std::string& heldBefore) {
    const std::string host = column.AttributeName();
    std::string vortan = map.GetVortanAttribute(host);
    if (vortan.empty()) vortan = host;
    const std::string code = Globals::AttributeCode(vortan);
    const std::string quoted = "'" + code + "'";

    std::string line = quoted + heldBefore;
    line += "  " + text::formatInteger(column.Start());
    line += "  " + text::upper(text::left(column.Justification(), 1));
    // Flags ride on the generator's attribute name; the generator wants them after the columns.
    for (std::string_view flag : {"OPTIONAL", "OUTPUT-UNITS"}) {
        std::string marker = "(";
        marker += flag;
        marker += ")";
        if (quoted.find(marker) == std::string::npos) continue;
        // The marker sits inside the quoted code, so it is cut out there and the bare word goes to
        // the end: 'X(OPTIONAL)' is left as 'X', and OPTIONAL follows the justification letter.
        line = text::replaceAll(line, marker, "");
        line += " ";
        line += flag;
    }
    // The host name is noted only where it differs from the code by more than case and outer
    // blanks. The code is compared with its markers still in it.
    if (text::upper(text::trim(host)) != text::upper(text::trim(code))) line += "\t! <" + host + ">";
    return text::trimRight(line);
}

}  // namespace

void AddColumnLines(std::span<const std::shared_ptr<TextColumn>> columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines) {
    lines.requireRoom({.members = static_cast<int64_t>(columns.size()), .what = "columns", .after = 1});
    // Equal starts keep list order, so the order is a stable sort by Start.
    std::vector<std::pair<int16_t, const TextColumn*>> ordered;
    for (const auto& column : columns) {
        // A null entry is refused here, before the first line is written.
        if (!column) raiseRuntime(RuntimeError::ObjectNotSet, "TextColumn");
        ordered.emplace_back(column->Start(), column.get());
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [start, column] : ordered) {
        // Tested inside the loop, so an empty list needs no map.
        if (!map) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
        lines.advance();
        lines.setLine(lines.count(), columnLine(*column, *map, lines.line(lines.count())));
    }
    // Moves on past the last column, and does so for an empty list too.
    lines.advance();
}

void AddColumnLines(const KeyedList<std::shared_ptr<TextColumn>>& columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines) {
    std::vector<std::shared_ptr<TextColumn>> list;
    for (const auto& entry : columns) list.push_back(entry.value);
    AddColumnLines(list, map, lines);
}

}  // namespace kestrium
