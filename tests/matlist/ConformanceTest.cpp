// The material list's collections, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/CLSummaryFile.h"
#include "kestrium/CLUserDefined.h"
#include "kestrium/MLSummaryFile.h"
#include "kestrium/MLTransfers.h"
#include "kestrium/MLUserDefined.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/ReportFiles.h"

namespace kestrium::test {
namespace {

// The project's map, as the material list hands it down when a style is read.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

// A summary file as a style's material list holds it: with the map and the style's report files.
template <class Summary>
void ownedSummaryFile(Summary& summary) {
    static const auto reportFiles = std::make_shared<ReportFiles>();
    withMap(summary);
    summary.AttachFileList(reportFiles);
}

template <class List>
CollectionCase columns(const char* name, const char* source, std::function<void(List&)> add) {
    return {name,
            [] {
                auto list = std::make_shared<List>();
                withMap(*list);
                return std::static_pointer_cast<SettingsObject>(list);
            },
            [add](SettingsObject& list) { add(static_cast<List&>(list)); },
            source,
            true,
            true};
}

INSTANTIATE_TEST_SUITE_P(
    MatList, CollectionContract,
    ::testing::Values(
        columns<MLVariableLayout>("MLVariableLayout", "Kestrium.MLVariableLayout",
                                  [](MLVariableLayout& list) { list.Add("DESCRIPTION", 5, 30, "Left"); }),
        columns<MLSummaryFile>("MLSummaryFile", "Kestrium.MLSummaryFile",
                               [](MLSummaryFile& list) { list.Add("QUANTITY", 40, "Right"); }),
        columns<CLSummaryFile>("CLSummaryFile", "Kestrium.CLSummaryFile",
                               [](CLSummaryFile& list) { list.Add("LENGTH", 1, "Left"); }),
        columns<MLUserDefined>("MLUserDefined", "Kestrium.MLUserDefined",
                               [](MLUserDefined& list) { list.Add("DESCRIPTION", 20, 30); }),
        columns<CLUserDefined>("CLUserDefined", "Kestrium.CLUserDefined",
                               [](CLUserDefined& list) { list.Add("LENGTH", 40, 8); }),
        columns<MLTransfers>("MLTransfers", "Kestrium.MLTransfers", [](MLTransfers& list) { list.Add(3, "PIPE"); })),
    collectionCaseName);

}  // namespace
}  // namespace kestrium::test
