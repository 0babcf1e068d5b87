// The supplementary section's collections, held to the collection contract.
#include "support/CollectionContract.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolAttributes.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/TitleTexts.h"
#include "kestrium/Traceability.h"

namespace kestrium::test {
namespace {

// A table text or list as the supplementary section sets it up: with the project's map.
template <class T>
void withMap(T& object) {
    object.SetAttributeMap(std::make_shared<AttributeMap>());
}

// A report file with columns as its section hands it out: with the project's map and the report
// files of its style.
template <class T>
void ownedReportFile(T& file) {
    // A static in a template exists once for each T, so all files of one type made during the run
    // share this list, while each file gets a map of its own.
    static const auto reportFiles = std::make_shared<ReportFiles>();
    file.SetAttributeMap(std::make_shared<AttributeMap>());
    file.AttachFileList(reportFiles);
}

// Members told apart by their text, since a text already in the list is refused.
template <class List>
CollectionCase textList(const char* name, const char* source) {
    // The case holds functions instead of a list, so each call of the first one builds a fresh,
    // empty list. The second casts back to List without a check, and must therefore only be given
    // objects that the first one made.
    return {name,
            [] { return std::static_pointer_cast<SettingsObject>(std::make_shared<List>()); },
            [](SettingsObject& list) {
                // The counter is never reset, not even for a new list, so the texts run Text 1,
                // Text 2 and so on without a repeat. Restarting it within a list would run into
                // the refusal of duplicates.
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
                // The numbers are, in order, the position 600 and 40, a character width of 2 and
                // height of 3, spacings of 0 and 5, then 1 column and 5 lines. The same entry is
                // added at each call, with no counter as in textList.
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

// The report files' Add methods take different arguments, so the caller supplies the adding step.
// It is captured by copy because the returned case calls it long after this function has ended. T
// must be named at the call, since it cannot be deduced from a lambda passed as a std::function.
template <class T>
CollectionCase reportColumns(const char* name, const char* source, std::function<void(T&)> add) {
    return {name,
            [] {
                auto file = std::make_shared<T>();
                // The map and the file list are attached inside the factory, so the file is fully
                // set up before the contract adds its first column.
                ownedReportFile(*file);
                return std::static_pointer_cast<SettingsObject>(file);
            },
            [add](SettingsObject& file) { add(static_cast<T&>(file)); },
            source,
            true,
            true};
}

// Each value runs the whole contract once for its collection. Building the values creates no
// settings object, because they only carry the functions that do so later, inside a running test.
// A further collection belongs with textList if it refuses repeated texts, and with reportColumns
// if it needs a map and a file list. GoogleTest requires the names returned by collectionCaseName
// to be distinct within this suite.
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
