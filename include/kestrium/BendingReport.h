// The bending report that the generator writes: its Enabled flag and Path (kept in the owning
// style's report-file list, in the entry of its append mode), whether the generator appends to it,
// and its contents (the BendingReport element of the supplementary section).
//
// Changing Append moves the report's entry to the keyword of the new mode with its path and its
// flag, so a switched-off report stays switched off. ReportContents is validated only when it
// changes.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API BendingReport : public SettingsObject, public FileSetting {
public:
    BendingReport();

    const ClassInfo& classInfo() const override;

    // Internal.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    void setReportContents(const std::string& value);

    std::string reportContents_;
};

}  // namespace kestrium
