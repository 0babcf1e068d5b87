// The drawing settings of a style: controls, dimensions, format, content, welds, definitions and
// layers (the DRAWING section). Until its own settings are built it is a stand-in: it keeps its
// element as read and writes it back unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

namespace kestrium {

class Drawing : public StandInSettings {
public:
    Drawing();
};

}  // namespace kestrium
