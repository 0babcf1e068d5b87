// The font file that the generator uses: a view of the font file's entry in a style's data-file
// list, holding nothing itself (the Fonts element of the style file is written empty and never
// read). When a style is read without such an entry, the style adds the default font file.
//
// The section's own Fonts acts on its section's list. A host may create a Fonts of its own; it
// acts on the style it is attached to (AttachToStyle), that style's current section included after
// the style is read again, and before it is attached its members raise the runtime's object error.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsObject.h"

#include <memory>
#include <string>

namespace kestrium {

class OwningStyle;

class KESTRIUM_API Fonts : public SettingsObject, public FileSetting {
public:
    Fonts();

    const ClassInfo& classInfo() const override;

    // A host-created Fonts follows the data files of this style.
    void AttachToStyle(const std::shared_ptr<const OwningStyle>& style);
};

}  // namespace kestrium
