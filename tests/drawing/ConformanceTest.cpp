// The drawing section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/Content.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Controls.h"
#include "kestrium/Dimensions.h"
#include "kestrium/Drawing.h"
#include "kestrium/Format.h"
#include "kestrium/WeldEnclosure.h"
#include "kestrium/WeldEnclosures.h"
#include "kestrium/Welds.h"

namespace kestrium::test {
namespace {

// Weld enclosures translate names with the project's map, which their owner hands them.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

INSTANTIATE_TEST_SUITE_P(Drawing, SettingsConformance,
                         ::testing::Values(settingsCase<Drawing>("Drawing"), settingsCase<Controls>("Controls"),
                                           settingsCase<Dimensions>("Dimensions"), settingsCase<Format>("Format"),
                                           settingsCase<Content>("Content"),
                                           settingsCase<Welds>("Welds", withMap<Welds>),
                                           settingsCase<WeldEnclosures>("WeldEnclosures", withMap<WeldEnclosures>),
                                           settingsCase<WeldEnclosure>("WeldEnclosure", withMap<WeldEnclosure>)),
                         settingsCaseName);

CollectionCase weldEnclosures() {
    return {"WeldEnclosures",
            [] {
                auto list = std::make_shared<WeldEnclosures>();
                withMap(*list);
                return std::static_pointer_cast<SettingsObject>(list);
            },
            [](SettingsObject& list) {
                static_cast<WeldEnclosures&>(list).Add("WELD-NUMBER", "Circle", "", 0, 0, "", false);
            },
            "Kestrium.WeldEnclosures",
            true,
            true};
}

INSTANTIATE_TEST_SUITE_P(Drawing, CollectionContract, ::testing::Values(weldEnclosures()), collectionCaseName);

}  // namespace
}  // namespace kestrium::test
