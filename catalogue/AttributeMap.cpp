#include "kestrium/AttributeMap.h"

namespace kestrium {

const ClassInfo& AttributeMap::classInfo() const {
    static const ClassInfo info = ClassInfo::build<AttributeMap>("AttributeMap", [](auto&) {});
    return info;
}

}  // namespace kestrium
