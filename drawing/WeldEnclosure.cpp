/*
 * Holds one enclosure rule for a weld attribute: its shape, position, width and category. The
 * attribute column underneath translates between host and generator names, so the object needs its
 * map before a name can be translated.
 */
#include "kestrium/WeldEnclosure.h"

namespace kestrium {
namespace {

constexpr const char* kListPath = "Drawing.Welds.WeldEnclosures";
// WeldEnclosures.cpp has its own copy of this text for the test in Add; the two must stay equal,
// or list and member would look a name up in different domains.
constexpr const char* kDomain = "WeldEnclosures";

}  // namespace

WeldEnclosure::WeldEnclosure() { setObjectPath(kListPath); }

// The file keeps the generator's name of the attribute, not the host's that the property shows.
const ClassInfo& WeldEnclosure::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WeldEnclosure>("WeldEnclosure", [](auto& c) {
        c.setting("AttributeName", &WeldEnclosure::AttributeName, &WeldEnclosure::setAttributeName,
                  {.write = 7, .validated = false});
        c.writtenAs("AttributeName", &WeldEnclosure::vortanAttribute);
        c.setting("Category", &WeldEnclosure::category_, {.write = 2});
        c.setting("EnclosureType", &WeldEnclosure::enclosureType_, {.write = 6});
        c.setting("ForceAllWeldsAsSpecial", &WeldEnclosure::forceAllWeldsAsSpecial_, {.write = 1});
        c.setting("NonSpecialPosition", &WeldEnclosure::nonSpecialPosition_, {.write = 3});
        c.setting("SpecialPosition", &WeldEnclosure::specialPosition_, {.write = 5});
        c.setting("Width", &WeldEnclosure::width_, {.write = 4});
    });
    return info;
}

void WeldEnclosure::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) {
    AttributeColumn::SetAttributeMap(map, kDomain);
}

}  // namespace kestrium
