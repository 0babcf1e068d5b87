// The repeat file that the generator writes: its Enabled flag and Path (kept in the owning style's
// report-file list) and eight options that choose what goes into it (the REPEAT-FILE element of
// the supplementary section). The options follow the common setter rule under
// "Supplementary.RepeatFile." and reach the generator as option switches.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API RepeatFile : public SettingsObject, public FileSetting {
public:
    RepeatFile();

    const ClassInfo& classInfo() const override;

    // Internal.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    std::string componentInfo_;
    std::string spoolID_;
    std::string content_;
    bool matList_ = false;
    bool weldNos_ = false;
    bool byPass_ = false;
    bool splitPoints_ = false;
    bool startPoint_ = false;
};

}  // namespace kestrium
