// Extra lines for the drawing-definition file, with a switch of their own and no file (the
// ADDITIONAL-DATA element of the supplementary section). Nothing is validated; the object has no
// object path.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API AdditionalData : public SettingsObject {
public:
    AdditionalData();

    const ClassInfo& classInfo() const override;

    // Internal.
    // While enabled: the lines as one entry at the line the cursor stands on (line breaks kept
    // inside it), then the cursor moves on by one.
    void ExportDDF(ExportLines& lines) const override;

private:
    bool enabled_ = false;
    std::string ddfLines_;
};

}  // namespace kestrium
