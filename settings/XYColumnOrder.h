// The order in which the generator expects the columns of a user-defined list: one column per
// round, the first unwritten column in list order being overtaken by every later unwritten column
// whose offset lies strictly below the candidate's offset rounded to a whole number (halves to
// even). Whole offsets thus come out ascending and equal ones in list order, while offsets that
// round alike keep list order (20.4 before 20.2). An offset that rounds beyond 16 bits raises
// overflow.
#pragma once

#include "kestrium/XYColumn.h"
#include "kestrium/platform/KeyedList.h"

#include <memory>
#include <vector>

namespace kestrium {

std::vector<std::shared_ptr<XYColumn>> xyColumnOrder(const KeyedList<std::shared_ptr<XYColumn>>& columns);

}  // namespace kestrium
