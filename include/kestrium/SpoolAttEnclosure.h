// One spool-attribute enclosure: a drawing-generator attribute (named by the host through the
// project's attribute map, checked in the domain "SpoolAttEnclosure") and the enclosure type the
// drawings show it in. A refused attribute raises 22102 with the object path
// "Supplementary.SpoolAttributes.SpoolAttEnclosure" as its source.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/AttributeColumn.h"

#include <string>

namespace kestrium {

class KESTRIUM_API SpoolAttEnclosure : public AttributeColumn {
public:
    SpoolAttEnclosure() = default;

    const ClassInfo& classInfo() const override;

    const std::string& EnclosureType() const { return enclosureType_; }
    // Internal: the generator name as stored (not mapped back).
    const std::string& VORTANAttribute() const { return vortanAttribute(); }

protected:
    std::string invalidAttributeSource() const override { return ObjectPath(); }

private:
    std::string enclosureType_;
};

}  // namespace kestrium
