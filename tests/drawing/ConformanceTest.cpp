// The drawing section's collection, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/WeldEnclosures.h"

namespace kestrium::test {
namespace {

// Weld enclosures translate names with the project's map, which their owner hands them.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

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
