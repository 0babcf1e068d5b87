// What the generator shows on an isometric drawing (the CONTENT element of the DRAWING section):
// seventeen flags for supports, coordinates, vents and drains, nozzles, continuations, flange
// rotation and the like. One per Drawing.
//
// Every setter follows the common rule (validate under "Drawing.Content." and the property name,
// store and mark the style changed only when the value differs). Reading takes each attribute on
// its own, like the other readers: one that is missing or unreadable keeps its flag, the later
// ones are still read, so a save never writes False over flags the file held.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

namespace kestrium {

class KESTRIUM_API Content : public SettingsObject {
public:
    Content();

    // The 17 flags, as rows in the interface order.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The flags in the generator's order; hidden supports set switch 40 to 2 outright, replacing
    // whatever it held, and are never encoded.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    bool showBIP_ = false;
    bool showClosedEnd_ = false;
    bool showCoordAtRefItem_ = false;
    bool showCoordAtSplitPts_ = false;
    bool showCptFlowArrows_ = false;
    bool showDrainPosition_ = false;
    bool showEquipConn_ = false;
    bool showFlangeRotation_ = false;
    bool showMiscPosition_ = false;
    bool showNozzles_ = false;
    bool showOpenEnd_ = false;
    bool showPipeLineCont_ = false;
    bool showRPads_ = false;
    bool showSiteAssemblyTable_ = false;
    bool showSupports_ = false;
    bool showTapBrnchCoords_ = false;
    bool showVentPosition_ = false;
};

}  // namespace kestrium
