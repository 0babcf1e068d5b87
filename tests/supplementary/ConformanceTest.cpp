// The supplementary section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/AdditionalData.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/BendingReport.h"
#include "kestrium/CentreOfGravity.h"
#include "kestrium/DataFiles.h"
#include "kestrium/EquipmentTrim.h"
#include "kestrium/Fonts.h"
#include "kestrium/HeatTreatment.h"
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/PipeSpecs.h"
#include "kestrium/PipelineAtts.h"
#include "kestrium/ReferencePlanes.h"
#include "kestrium/RepeatFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SpoolAttributes.h"
#include "kestrium/Supplementary.h"
#include "kestrium/TitleTexts.h"

namespace kestrium::test {
namespace {

// A file-bearing child as its section sets it up: with a file list of its own.
template <class T, class List>
SettingsCase fileBearing(const char* name) {
    return settingsCase<T>(name, [](T& object) { object.AttachFileList(std::make_shared<List>()); });
}

void ownedEnclosure(SpoolAttEnclosure& enclosure) {
    enclosure.setObjectPath("Supplementary.SpoolAttributes");
    enclosure.SetAttributeMap(std::make_shared<AttributeMap>(), "SpoolAttEnclosure");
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
                                           settingsCase<SpoolAttEnclosure>("SpoolAttEnclosure", ownedEnclosure)),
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

INSTANTIATE_TEST_SUITE_P(Supplementary, CollectionContract,
                         ::testing::Values(textList<TitleTexts>("TitleTexts", "Kestrium.TitleTexts"),
                                           textList<InstrumentSKEYS>("InstrumentSKEYS", "Kestrium.InstrumentSKEYS"),
                                           spoolAttributes()),
                         collectionCaseName);

}  // namespace
}  // namespace kestrium::test
