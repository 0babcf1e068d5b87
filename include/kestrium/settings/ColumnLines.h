// The column lines of a generator file that a list or report whose layout the user chooses
// writes: one line per column in ascending Start (equal starts keep list order), then one empty
// line (also for an empty list). A line holds the quoted export code of the column's generator
// attribute, its Start and the first letter of its Justification, the flags the generator name
// carries, and the host's name as a remark when it differs from the code.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/KeyedList.h"

#include <memory>
#include <span>

namespace kestrium {

class AttributeMap;
class ExportLines;
class TextColumn;

KESTRIUM_API void AddColumnLines(std::span<const std::shared_ptr<TextColumn>> columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines);
KESTRIUM_API void AddColumnLines(const KeyedList<std::shared_ptr<TextColumn>>& columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines);

}  // namespace kestrium
