// The alternative texts of a style: the generator's texts replaced by the style's own (the
// ALTERNATIVE-TEXTS section). Until its own collection is built it is a stand-in: it keeps its
// element as read and writes it back unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

namespace kestrium {

class AlternativeTexts : public StandInSettings {
public:
    AlternativeTexts();

    // The alternative-text lines of the export; none from the stand-in.
    void ExportATexts(ExportLines&) const {}
};

}  // namespace kestrium
