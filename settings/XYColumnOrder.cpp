/*
 * Orders columns by repeated selection: each round picks one unwritten column and appends it to
 * the result, while the list passed in stays as it is.
 */
#include "settings/XYColumnOrder.h"

#include "kestrium/platform/Variant.h"

namespace kestrium {

std::vector<std::shared_ptr<XYColumn>> xyColumnOrder(const KeyedList<std::shared_ptr<XYColumn>>& columns) {
    std::vector<std::shared_ptr<XYColumn>> pending;
    for (const auto& entry : columns) pending.push_back(entry.value);
    std::vector<std::shared_ptr<XYColumn>> ordered;
    std::vector<bool> written(pending.size(), false);
    for (size_t round = 0; round < pending.size(); ++round) {
        // Each round marks exactly one column, so this search finds an unwritten one before the
        // end.
        size_t candidate = 0;
        while (written[candidate]) ++candidate;
        int16_t least = Variant(pending[candidate]->Offset()).toInteger();
        for (size_t i = 0; i < pending.size(); ++i) {
            // The bound is the rounded offset: with 5.6 before 5.8 it is 6, so 5.8 still overtakes
            // and comes first.
            if (written[i] || !(pending[i]->Offset() < static_cast<float>(least))) continue;
            candidate = i;
            least = Variant(pending[i]->Offset()).toInteger();
        }
        written[candidate] = true;
        ordered.push_back(pending[candidate]);
    }
    return ordered;
}

}  // namespace kestrium
