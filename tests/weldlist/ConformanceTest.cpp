// The weld list's collections, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/WLSummaryFile.h"
#include "kestrium/WLUserDefined.h"
#include "kestrium/WLVariableLayout.h"

namespace kestrium::test {
namespace {

// A layout as its weld list sets it up: with the project's map (and, for the summary file, the
// style's report-file list).
template <class Layout>
void withMap(Layout& layout) {
    // Each layout gets a new map of its own, so entries put in one case's map cannot show up in
    // another's.
    layout.SetAttributeMap(std::make_shared<AttributeMap>());
}

void summaryFile(WLSummaryFile& file) {
    // Built on the first call and held until the process ends: every summary file made here shares
    // this one list, unlike the map, so a change to it would carry over into later cases.
    static const auto reportFiles = std::make_shared<ReportFiles>();
    file.SetAttributeMap(std::make_shared<AttributeMap>());
    file.AttachFileList(reportFiles);
}

// Runs `prepare` while the concrete type is still known, since callers get only the SettingsObject
// base.
template <class Layout>
std::shared_ptr<SettingsObject> made(void (*prepare)(Layout&)) {
    auto layout = std::make_shared<Layout>();
    prepare(*layout);
    return layout;
}

// Each case's add function casts the base back with an unchecked static_cast, so it must name the
// same class as the factory beside it; a mismatch would compile and be undefined behaviour.
INSTANTIATE_TEST_SUITE_P(
    WeldList, CollectionContract,
    ::testing::Values(
        CollectionCase{"WLVariableLayout", [] { return made<WLVariableLayout>(withMap<WLVariableLayout>); },
                       [](SettingsObject& list) { static_cast<WLVariableLayout&>(list).Add("WELD-NO", 5, 6, "L"); },
                       "Kestrium.WLVariableLayout", true, true},
        CollectionCase{"WLUserDefined", [] { return made<WLUserDefined>(withMap<WLUserDefined>); },
                       [](SettingsObject& list) { static_cast<WLUserDefined&>(list).Add("WELD-NO", 5, 6); },
                       "Kestrium.WLUserDefined", true, true},
        CollectionCase{"WLSummaryFile", [] { return made<WLSummaryFile>(summaryFile); },
                       [](SettingsObject& list) { static_cast<WLSummaryFile&>(list).Add("WELD-NO", 5, "L"); },
                       "Kestrium.WLSummaryFile", true, true}),
    collectionCaseName);

}  // namespace
}  // namespace kestrium::test
