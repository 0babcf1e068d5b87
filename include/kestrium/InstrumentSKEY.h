// One special-instrument SKEY of a style, public as ISKEYText.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ListedText.h"

namespace kestrium {

class KESTRIUM_API InstrumentSKEY : public ListedText {
public:
    static constexpr const char* kTextProperty = "ISKEYText";

    const ClassInfo& classInfo() const override;
};

}  // namespace kestrium
