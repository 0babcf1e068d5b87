#include "kestrium/platform/CollectionIndex.h"

#include "kestrium/platform/ComError.h"

namespace kestrium {

std::optional<size_t> validPosition(const Variant& index, size_t count) {
    if (index.isString()) return std::nullopt;
    int32_t position = 0;
    try {
        position = index.toLong();
    } catch (const ComError&) {
        return std::nullopt;  // an index that is no 32-bit number (an object, Null, too large) names no member
    }
    if (position < 1 || static_cast<size_t>(position) > count) return std::nullopt;
    return static_cast<size_t>(position);
}

}  // namespace kestrium
