// The shared components of the settings: the file entry and the file lists, the column objects.
#include "support/SettingsConformance.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/TextColumn.h"
#include "kestrium/VORTANFile.h"
#include "kestrium/XYColumn.h"

namespace kestrium::test {
namespace {

// A column as its owner sets it up: under the owner's object path, with the project's map.
template <class Column>
void ownedColumn(Column& column) {
    column.setObjectPath("MaterialList.SummaryFile");
    column.SetAttributeMap(std::make_shared<AttributeMap>(), "MaterialListSummary");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SettingsConformance,
                         ::testing::Values(settingsCase<VORTANFile>("VORTANFile"), settingsCase<DataFiles>("DataFiles"),
                                           settingsCase<ReportFiles>("ReportFiles"),
                                           settingsCase<TextColumn>("TextColumn", ownedColumn<TextColumn>),
                                           settingsCase<XYColumn>("XYColumn", ownedColumn<XYColumn>)),
                         settingsCaseName);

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
