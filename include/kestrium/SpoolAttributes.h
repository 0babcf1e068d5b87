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
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/SpoolAttEnclosure.h"

#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;

class KESTRIUM_API SpoolAttributes : public SettingsCollection<SpoolAttEnclosure>, public FileSetting {
public:
    SpoolAttributes();

    // Enabled and Path (the data file), ReferenceIDLocation, then the collection's members:
    // GetMemberObject gives a new enclosure with the list's map, not in the list; AddMemberObject
    // hands the list's map to the enclosure and appends it (no duplicate test, no change state).
    const ClassInfo& classInfo() const override;

    // A new enclosure with the attribute and type set through their setters (their errors reach
    // the caller and nothing is added), appended.
    std::shared_ptr<SpoolAttEnclosure> Add(const std::string& AttributeName, const std::string& EnclosureType);

    // Internal.
    // The style file holds the reference location, then an ENCLOSURES element with one ENCLOSURE
    // per enclosure, each read on its own: one whose attribute is missing or refused is kept with
    // that property empty.
    //
    // Enclosures already in the list keep the map they have.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { map_ = map; }
    void ExportDDF(ExportLines& lines) const override;

private:
    std::string referenceIDLocation_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
