// The weld attribute enclosures of a style: an ordered list without keys, owned by the weld
// settings and stored as the WELD-ATTRIBUTE-ENCLOSURES element inside WELDS. Its members carry the
// project's attribute map that the list held when they were made; the list writes the
// WELD-ATTRIBUTE-ENCLOSURES section of the drawing definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/WeldEnclosure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;

class KESTRIUM_API WeldEnclosures : public SettingsCollection<WeldEnclosure> {
public:
    WeldEnclosures();

    const ClassInfo& classInfo() const override;

    // The collection's members (GetMemberObject, AddMemberObject, Remove, Count, Item): positions
    // 1..Count only, 22031 and 22030 otherwise; Remove marks the change state 3, AddMemberObject
    // appends the member as it is and does not.
    //
    // Adds a member for the host attribute (mapped to the generator's name, 22019 when that is not
    // valid for weld enclosures) with the enclosure type; an empty category is "All", an empty
    // special position "Top" and a non-special position of 0 is 1. Marks the change state 3.
    std::shared_ptr<WeldEnclosure> Add(const std::string& strWEAtt, const std::string& strEnclosureType,
                                       const std::string& strSpecialPosition, int16_t iNonSpecialPosition,
                                       int16_t iWidth, const std::string& strCategory, bool bForceAllWeldsAsSpecial);

    // Internal.
    // The style file holds one WELD-ENCLOSURE element per member. Reading empties the list first
    // (a change when it held members); a member that is missing an attribute or holds a value
    // that does not convert is left out, and the others are read; no element raises the
    // runtime's object error.
    // WELD-ATTRIBUTE-ENCLOSURES, one line per member and an empty line; nothing for an empty list.
    void ExportDDF(ExportLines& lines) const override;
    // The map for members made from now on (members already listed keep theirs) and for the
    // export.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { map_ = map; }

private:
    // The generator name of a host attribute through the list's map; the name itself when the map
    // has none. Without a map the runtime's object error (91).
    std::string vortanName(const std::string& host) const;
    std::string exportLine(const WeldEnclosure& member) const;

    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
