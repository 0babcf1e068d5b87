// The bending report that the generator writes: its Enabled flag and Path (kept in the owning
// style's report-file list, in the entry of its append mode), whether the generator appends to it,
// and its contents (the BendingReport element of the supplementary section).
//
// Changing Append moves the report's entry to the keyword of the new mode with its path and its
// flag, so a switched-off report stays switched off. ReportContents is validated only when it
// changes.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class FileList;

class KESTRIUM_API BendingReport : public SettingsObject {
public:
    BendingReport();

    const ClassInfo& classInfo() const override;

    bool Enabled() const { return file_.enabled(append_); }
    void SetEnabled(bool value) { file_.setEnabled(value, append_); }
    std::string Path() const { return file_.path(append_); }
    void SetPath(const std::string& value) { file_.setPath(value, append_); }

    // Internal.
    // The report-file list of the section that owns the object.
    void AttachFileList(const std::shared_ptr<FileList>& reportFiles);
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    void setAppend(bool value);
    void setReportContents(const std::string& value);

    FileEntry file_;
    bool append_ = false;
    std::string reportContents_;
};

}  // namespace kestrium
