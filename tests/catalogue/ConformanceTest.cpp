// The file lists, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"

namespace kestrium::test {
namespace {

// The adding lambda casts without a check, which holds because the objects it gets are made by the
// first lambda and so are of type List. A name starting with 'D' selects Kestrium.DataFiles, any
// other letter Kestrium.ReportFiles.
template <class List>
CollectionCase fileList(const char* name) {
    return {name,
            [] { return std::static_pointer_cast<SettingsObject>(std::make_shared<List>()); },
            [](SettingsObject& list) { static_cast<List&>(list).Add("FONT-FILE", "/srv/fonts/Fontstd.fif"); },
            name[0] == 'D' ? "Kestrium.DataFiles" : "Kestrium.ReportFiles",
            false,
            true};
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CollectionContract,
                         ::testing::Values(fileList<DataFiles>("DataFiles"), fileList<ReportFiles>("ReportFiles")),
                         collectionCaseName);

}  // namespace
}  // namespace kestrium::test
