// The map between the host's attribute names and the drawing generator's, one per project. The
// project creates it empty; the host loads it.
#pragma once

#include "platform/Dispatch.h"

namespace kestrium {

class AttributeMap : public Dispatch {
public:
    const ClassInfo& classInfo() const override;
};

}  // namespace kestrium
