// One title-block text of a style, public as TText.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ListedText.h"

namespace kestrium {

class KESTRIUM_API TitleText : public ListedText {
public:
    static constexpr const char* kTextProperty = "TText";

    const ClassInfo& classInfo() const override;
};

}  // namespace kestrium
