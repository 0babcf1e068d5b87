// The supplementary section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/AdditionalData.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/BendingReport.h"
#include "kestrium/CentreOfGravity.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DataFiles.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/EquipmentTrim.h"
#include "kestrium/Fonts.h"
#include "kestrium/HeatTreatment.h"
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/PipeSpecs.h"
#include "kestrium/PipelineAtts.h"
#include "kestrium/ReferencePlanes.h"
#include "kestrium/RepeatFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolAttributes.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Supplementary.h"
#include "kestrium/TitleTexts.h"
#include "kestrium/Traceability.h"

namespace kestrium::test {
namespace {

// A file-bearing child as its section sets it up: with a file list of its own.
template <class T, class List>
SettingsCase fileBearing(const char* name) {
    return settingsCase<T>(name, [](T& object) { object.AttachFileList(std::make_shared<List>()); });
}

// A table text or list as the supplementary section sets it up: with the project's map.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

void ownedEnclosure(SpoolAttEnclosure& enclosure) {
    enclosure.setObjectPath("Supplementary.SpoolAttributes");
    enclosure.SetAttributeMap(std::make_shared<AttributeMap>(), "SpoolAttEnclosure");
}

// A report file with columns as its section hands it out: with the project's map and the report
// files of its style.
template <class T>
void ownedReportFile(T& file) {
    static const auto reportFiles = std::make_shared<ReportFiles>();
    file.SetAttributeMap(std::make_shared<AttributeMap>());
    file.AttachFileList(reportFiles);
}

INSTANTIATE_TEST_SUITE_P(Supplementary, SettingsConformance,
                         ::testing::Values(settingsCase<Supplementary>("Supplementary"),
                                           settingsCase<CentreOfGravity>("CentreOfGravity"),
                                           settingsCase<EquipmentTrim>("EquipmentTrim"),
                                           fileBearing<ReferencePlanes, DataFiles>("ReferencePlanes"),
                                           fileBearing<RepeatFile, ReportFiles>("RepeatFile"),
                                           fileBearing<BendingReport, ReportFiles>("BendingReport"),
                                           fileBearing<PipelineAtts, DataFiles>("PipelineAtts"),
                                           fileBearing<HeatTreatment, DataFiles>("HeatTreatment"),
                                           settingsCase<AdditionalData>("AdditionalData"),
                                           fileBearing<Fonts, DataFiles>("Fonts"),
                                           settingsCase<AuxiliaryPrograms>("AuxiliaryPrograms"),
                                           settingsCase<TitleTexts>("TitleTexts"),
                                           settingsCase<TitleText>("TitleText"),
                                           settingsCase<InstrumentSKEYS>("InstrumentSKEYS"),
                                           settingsCase<InstrumentSKEY>("InstrumentSKEY"),
                                           settingsCase<PipeSpecs>("PipeSpecs"),
                                           fileBearing<SpoolAttributes, DataFiles>("SpoolAttributes"),
                                           settingsCase<SpoolAttEnclosure>("SpoolAttEnclosure", ownedEnclosure),
                                           settingsCase<DwgInfoFile>("DwgInfoFile", ownedReportFile<DwgInfoFile>),
                                           settingsCase<SpoolInformation>("SpoolInformation",
                                                                          ownedReportFile<SpoolInformation>),
                                           settingsCase<SiteWeldFile>("SiteWeldFile", ownedReportFile<SiteWeldFile>),
                                           settingsCase<Traceability>("Traceability", ownedReportFile<Traceability>),
                                           settingsCase<BendingSimulator>("BendingSimulator"),
                                           settingsCase<DetailSketches>("DetailSketches"),
                                           settingsCase<DFTableAttribute>("DFTableAttribute", withMap<DFTableAttribute>),
                                           settingsCase<DFTableAttributes>("DFTableAttributes", withMap<DFTableAttributes>)),
                         settingsCaseName);

// Members told apart by their text, since a text already in the list is refused.
template <class List>
CollectionCase textList(const char* name, const char* source) {
    return {name,
            [] { return std::static_pointer_cast<SettingsObject>(std::make_shared<List>()); },
            [](SettingsObject& list) {
                static int next = 0;
                static_cast<List&>(list).Add("Text " + std::to_string(++next));
            },
            source,
            true,
            true};
}

CollectionCase tableAttributes() {
    return {"DFTableAttributes",
            [] {
                auto list = std::make_shared<DFTableAttributes>();
                withMap(*list);
                return std::static_pointer_cast<SettingsObject>(list);
            },
            [](SettingsObject& list) {
                static_cast<DFTableAttributes&>(list).Add("LINE-NUMBER", 600, 40, 2, 3, 0, 5, 1, 5, "VERTICAL");
            },
            "Kestrium.DFTableAttributes",
            true,
            true};
}

CollectionCase spoolAttributes() {
    return {"SpoolAttributes",
            [] {
                auto list = std::make_shared<SpoolAttributes>();
                list->SetAttributeMap(std::make_shared<AttributeMap>());
                return std::static_pointer_cast<SettingsObject>(list);
            },
            [](SettingsObject& list) { static_cast<SpoolAttributes&>(list).Add("ATTRIBUTE1", "BOX"); },
            "Kestrium.SpoolAttributes",
            true,
            true};
}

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
    ::testing::Values(textList<TitleTexts>("TitleTexts", "Kestrium.TitleTexts"),
                      textList<InstrumentSKEYS>("InstrumentSKEYS", "Kestrium.InstrumentSKEYS"), spoolAttributes(),
                      tableAttributes(),
                      reportColumns<DwgInfoFile>("DwgInfoFile", "Kestrium.DwgInfoFile",
                                                 [](DwgInfoFile& file) { file.Add("DRAWING-NUMBER", 1, 20, "Left"); }),
                      reportColumns<SpoolInformation>("SpoolInformation", "Kestrium.SpoolInformation",
                                                      [](SpoolInformation& file) { file.Add("SPOOL-IDENTIFIER", 1, "Left"); }),
                      reportColumns<SiteWeldFile>("SiteWeldFile", "Kestrium.SiteWeldFile",
                                                  [](SiteWeldFile& file) { file.Add("WELD-NUMBER", 5, 10, "Right"); }),
                      reportColumns<Traceability>("Traceability", "Kestrium.Traceability",
                                                  [](Traceability& file) { file.Add("ITEM-CODE", 1, "Left"); })),
                         collectionCaseName);

}  // namespace
}  // namespace kestrium::test
