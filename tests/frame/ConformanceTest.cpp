// The drawing frame's collections, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/AlternativeTexts.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/DFAttributes.h"

namespace kestrium::test {
namespace {

// A positioned text or list as the drawing frame sets it up: with the project's map.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

INSTANTIATE_TEST_SUITE_P(
    Frame, CollectionContract,
    ::testing::Values(CollectionCase{"DFAttributes",
                                     [] {
                                         auto list = std::make_shared<DFAttributes>();
                                         withMap(*list);
                                         return std::static_pointer_cast<SettingsObject>(list);
                                     },
                                     [](SettingsObject& list) {
                                         list.invoke("Add", {Variant("DRAWING-NUMBER"), Variant(10.0f), Variant(20.0f),
                                                             Variant(3.0f), Variant(4.0f)});
                                     },
                                     "Kestrium.DFAttributes", true, true, true},
                      // The contract's catalogue has no default texts, which Add asks for: the
                      // member is added the importer's way, its number set through its setter.
                      CollectionCase{"AlternativeTexts",
                                     [] { return std::static_pointer_cast<SettingsObject>(std::make_shared<AlternativeTexts>()); },
                                     [](SettingsObject& list) {
                                         auto member = list.invoke("GetMemberObject").toObject();
                                         member->setProperty("VORTANTextID", Variant(int16_t(-201)));
                                         list.invoke("AddMemberObject", {Variant(member)});
                                     },
                                     "Kestrium.AlternativeTexts", true, true}),
    collectionCaseName);

}  // namespace
}  // namespace kestrium::test
