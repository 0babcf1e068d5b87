// The supplementary section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Supplementary.h"
#include "kestrium/Traceability.h"

namespace kestrium::test {
namespace {

// A report file with columns as its section hands it out: with the project's map and the report
// files of its style.
template <class T>
void ownedReportFile(T& file) {
    static const auto reportFiles = std::make_shared<ReportFiles>();
    file.SetAttributeMap(std::make_shared<AttributeMap>());
    file.setReportFiles(reportFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Supplementary, SettingsConformance,
    ::testing::Values(settingsCase<Supplementary>("Supplementary"),
                      settingsCase<DwgInfoFile>("DwgInfoFile", ownedReportFile<DwgInfoFile>),
                      settingsCase<SpoolInformation>("SpoolInformation", ownedReportFile<SpoolInformation>),
                      settingsCase<SiteWeldFile>("SiteWeldFile", ownedReportFile<SiteWeldFile>),
                      settingsCase<Traceability>("Traceability", ownedReportFile<Traceability>),
                      settingsCase<BendingSimulator>("BendingSimulator"),
                      settingsCase<DetailSketches>("DetailSketches")),
    settingsCaseName);

template <class T>
CollectionCase reportColumns(const char* name, const char* source, std::function<void(T&)> add) {
    return {name,
            [] {
                auto file = std::make_shared<T>();
                ownedReportFile(*file);
                return std::static_pointer_cast<SettingsObject>(file);
            },
            [add](SettingsObject& file) { add(static_cast<T&>(file)); },
            source,
            true,
            true};
}

INSTANTIATE_TEST_SUITE_P(
    Supplementary, CollectionContract,
    ::testing::Values(
        reportColumns<DwgInfoFile>("DwgInfoFile", "Kestrium.DwgInfoFile", [](DwgInfoFile& file) { file.Add("DRAWING-NUMBER", 1, 20, "Left"); }),
        reportColumns<SpoolInformation>("SpoolInformation", "Kestrium.SpoolInformation",
                                        [](SpoolInformation& file) { file.Add("SPOOL-IDENTIFIER", 1, "Left"); }),
        reportColumns<SiteWeldFile>("SiteWeldFile", "Kestrium.SiteWeldFile", [](SiteWeldFile& file) { file.Add("WELD-NUMBER", 5, 10, "Right"); }),
        reportColumns<Traceability>("Traceability", "Kestrium.Traceability", [](Traceability& file) { file.Add("ITEM-CODE", 1, "Left"); })),
    collectionCaseName);

}  // namespace
}  // namespace kestrium::test
