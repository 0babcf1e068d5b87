// The reference planes of a style: a data file (its Enabled flag and Path kept in the owning
// style's data-file list) and the styles of location points and of the coordinates shown at them
// (the ReferencePlanes element of the supplementary section). CoordStyle is held, read, written and
// exported but offered to no host: the importer still reaches it by name.
//
// The three styles are not validated; any value that differs from the stored one is stored, also
// one that differs only in letter case or surrounding blanks.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API ReferencePlanes : public SettingsObject, public FileSetting {
public:
    ReferencePlanes();

    const ClassInfo& classInfo() const override;

    // Internal.
    // Adds the three styles only while the data file is enabled.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    std::string locationPtStyle_;
    std::string coordStyleAtLocationPts_;
    std::string coordStyle_;
};

}  // namespace kestrium
