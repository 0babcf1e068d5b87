// The reference planes of a style: a data file (its Enabled flag and Path kept in the owning
// style's data-file list) and the styles of location points and of the coordinates shown at them
// (the ReferencePlanes element of the supplementary section). CoordStyle is held, read, written and
// exported but offered to no host: the importer still reaches it by name.
//
// The three styles are not validated; any value that differs from the stored one is stored, also
// one that differs only in letter case or surrounding blanks.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class FileList;

class KESTRIUM_API ReferencePlanes : public SettingsObject {
public:
    ReferencePlanes();

    const ClassInfo& classInfo() const override;

    bool Enabled() const { return file_.enabled(); }
    void SetEnabled(bool value) { file_.setEnabled(value); }
    std::string Path() const { return file_.path(); }
    void SetPath(const std::string& value) { file_.setPath(value); }

    // Internal.
    // The data-file list of the section that owns the object.
    void AttachFileList(const std::shared_ptr<FileList>& dataFiles);
    // Adds the three styles only while the data file is enabled.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    FileEntry file_;
    std::string locationPtStyle_;
    std::string coordStyleAtLocationPts_;
    std::string coordStyle_;
};

}  // namespace kestrium
