/*
 * Holds a data-file entry with three style settings, and turns those settings into option switches
 * while the file is enabled.
 */
#include "kestrium/ReferencePlanes.h"

#include "kestrium/FileList.h"
#include "catalogue/Globals.h"

namespace kestrium {

ReferencePlanes::ReferencePlanes()
    : SettingsObject("Supplementary.ReferencePlanes"), FileSetting(FileEntry::List::Data, "Supplementary.ReferencePlanes") {}

const ClassInfo& ReferencePlanes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<ReferencePlanes>("ReferencePlanes", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Data});
        c.setting("LocationPtStyle", &ReferencePlanes::locationPtStyle_, {.write = 1, .validated = false});
        c.setting("CoordStyleAtLocationPts", &ReferencePlanes::coordStyleAtLocationPts_,
                  {.write = 2, .validated = false});
        // CoordStyle is the one setting here marked internal, yet it still has a write position
        // and an option switch.
        c.setting("CoordStyle", &ReferencePlanes::coordStyle_, {.write = 3, .internal = true, .validated = false});
    });
    return info;
}

void ReferencePlanes::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    // The context has been set by now even if the file is disabled; only the switches are held
    // back.
    if (!Enabled()) return;
    addSwitches<"LocationPtStyle", "CoordStyleAtLocationPts", "CoordStyle">(*this, switches);
}


}  // namespace kestrium
