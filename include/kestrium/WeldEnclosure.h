// One weld attribute that the drawing generator shows inside an enclosure: the attribute (named by
// the host through the project's attribute map, stored as the generator's name), the enclosure
// type, its position (a word for the special kind, a number for the ordinary one), its width, a
// weld category and whether every weld number counts as special. A member of WeldEnclosures,
// stored as a WELD-ENCLOSURE element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/AttributeColumn.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class KESTRIUM_API WeldEnclosure : public AttributeColumn {
public:
    // A member under "Drawing.Welds.WeldEnclosures.WeldEnclosure" without a map; its list gives it
    // the project's map.
    WeldEnclosure();

    // AttributeName (host name shown, generator name stored, 22102 when the generator attribute
    // is not valid for weld enclosures), Category, EnclosureType, ForceAllWeldsAsSpecial,
    // NonSpecialPosition, SpecialPosition and Width. Typed access for the list's export:
    const std::string& Category() const { return category_; }
    const std::string& EnclosureType() const { return enclosureType_; }
    bool ForceAllWeldsAsSpecial() const { return forceAllWeldsAsSpecial_; }
    int16_t NonSpecialPosition() const { return nonSpecialPosition_; }
    const std::string& SpecialPosition() const { return specialPosition_; }
    int16_t Width() const { return width_; }

    const ClassInfo& classInfo() const override;

    // Internal.
    // The map the member translates names with, in the weld-enclosure domain.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override;

private:
    std::string category_;
    std::string enclosureType_;
    bool forceAllWeldsAsSpecial_ = false;
    int16_t nonSpecialPosition_ = 0;
    std::string specialPosition_;
    int16_t width_ = 0;
};

}  // namespace kestrium
