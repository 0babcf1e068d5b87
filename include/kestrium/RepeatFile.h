// The repeat file that the generator writes: its Enabled flag and Path (kept in the owning style's
// report-file list) and eight options that choose what goes into it (the REPEAT-FILE element of
// the supplementary section). The options follow the common setter rule under
// "Supplementary.RepeatFile." and reach the generator as option switches.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class FileList;

class KESTRIUM_API RepeatFile : public SettingsObject {
public:
    RepeatFile();

    const ClassInfo& classInfo() const override;

    bool Enabled() const { return file_.enabled(); }
    void SetEnabled(bool value) { file_.setEnabled(value); }
    std::string Path() const { return file_.path(); }
    void SetPath(const std::string& value) { file_.setPath(value); }

    // Internal.
    // The report-file list of the section that owns the object.
    void AttachFileList(const std::shared_ptr<FileList>& reportFiles);
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    FileEntry file_;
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
