// The weld list of a style with its layouts and summary file (the WELD-LIST section). Until its
// own settings are built it is a stand-in: it keeps its element as read and writes it back
// unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

namespace kestrium {

class WeldList : public StandInSettings {
public:
    WeldList();
};

}  // namespace kestrium
