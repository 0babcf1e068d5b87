// The spool attributes of a style (the SpoolAttributes element of the supplementary section): a
// data file (its Enabled flag and Path kept in the owning style's data-file list), the reference ID
// location, and an ordered list of enclosures without keys. The drawing-definition file gets the
// spool reference location while the data file is enabled and the enclosures whenever there are
// any.
//
// Every enclosure the list creates or receives holds the list's attribute map. Removing one marks
// the style changed, so the drawing-definition file is written again.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/SpoolAttEnclosure.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;
class FileList;

class KESTRIUM_API SpoolAttributes : public SettingsObject {
public:
    SpoolAttributes();

    const ClassInfo& classInfo() const override;

    bool Enabled() const { return file_.enabled(); }
    void SetEnabled(bool value) { file_.setEnabled(value); }
    std::string Path() const { return file_.path(); }
    void SetPath(const std::string& value) { file_.setPath(value); }

    // A new enclosure with the attribute and type set through their setters (their errors reach
    // the caller and nothing is added), appended.
    std::shared_ptr<SpoolAttEnclosure> Add(const std::string& AttributeName, const std::string& EnclosureType);
    // Hands the list's map to the enclosure and appends it; no duplicate test, no change state.
    AddMemberReturn AddMemberObject(const std::shared_ptr<SpoolAttEnclosure>& SpoolAttEnc);
    // A new enclosure with the list's map, not in the list.
    std::shared_ptr<SpoolAttEnclosure> GetMemberObject() const;
    std::shared_ptr<SpoolAttEnclosure> Item(const Variant& vntIndexKey) const { return enclosures_.Item(vntIndexKey); }
    int32_t Count() const { return enclosures_.Count(); }
    void Remove(const Variant& vntIndexKey) { enclosures_.Remove(vntIndexKey); }
    std::vector<std::shared_ptr<SpoolAttEnclosure>> NewEnum() const { return enclosures_.NewEnum(); }

    // Internal.
    // The data-file list of the section that owns the object.
    void AttachFileList(const std::shared_ptr<FileList>& dataFiles);
    // Enclosures already in the list keep the map they have.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { map_ = map; }
    // The reference location, then the ENCLOSURES child, each enclosure on its own: one whose
    // attribute is missing or refused is kept with that property empty. Never raises.
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    void ExportDDF(ExportLines& lines) const override;

private:
    FileEntry file_;
    SettingsList<SpoolAttEnclosure> enclosures_;
    std::string referenceIDLocation_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
