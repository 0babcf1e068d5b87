// One member of a text list (a title text, an instrument SKEY): one text, written unchanged into
// the generator's file (no trimming, no change of case). Not validated; any text that differs from
// the stored one is stored. Each member class names the property under which the text is public.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API ListedText : public SettingsObject {
public:
    const std::string& text() const { return text_; }

protected:
    ListedText() = default;

    void setText(const std::string& value) { storeUnvalidated(text_, value); }

private:
    std::string text_;
};

}  // namespace kestrium
