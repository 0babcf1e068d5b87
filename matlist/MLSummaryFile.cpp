#include "kestrium/MLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

// Digit 1 of this switch says whether the summary leaves bolts out.
constexpr int16_t kBoltSwitch = 65;

}  // namespace

// A new file appends; reading an element without COLUMNS (or no element) leaves the list empty
// and fails.
MLSummaryFile::MLSummaryFile()
    : ColumnReportFile({.className = "MLSummaryFile",
                        .objectPath = "MaterialList.SummaryFile",
                        .domain = "MaterialListSummary",
                        .append = true,
                        .noColumns = 22130,
                        .withoutColumns = WithoutColumns::Raise}) {}

const ClassInfo& MLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLSummaryFile>("MLSummaryFile", [](auto& c) {
        using C = MLSummaryFile;
        constexpr bool no = false;
        c.fileEntry({.list = FileEntry::List::Report, .append = RowOptions{.write = 8}, .pathAfter = "IndividualEntries"});
        rows(c, {{Row::FileFormat, 10}, {Row::Delimiter, 11}, {Row::ShowHeaders, 3, 2}, {Row::HeaderLines, 1, 5}});
        c.setting("MaterialHeadings", &C::materialHeadings_, {.write = 9, .validated = no});
        c.setting("IncludeBolts", &C::includeBolts_, {.write = 4, .read = 3, .validated = no});
        c.setting("IndividualEntries", &C::individualEntries_, {.write = 5, .read = 4, .validated = no});
        rows(c, {{Row::TitleText, 6}, {Row::ShowTitles, 2, 1}});
        c.setting("UserDefined", &C::userDefined_, {.write = 7, .validated = no});
        declareColumns(c, &C::Add);
    });
    return info;
}

// ---- Export ----

void MLSummaryFile::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"UserDefined">(*this, switches);
    if (includeBolts_) return;
    OptionSwitch::SetDigits(switches, 0, kBoltSwitch, 1, 0);
    OptionSwitch::SetDigits(switches, 3, kBoltSwitch, 1, 0);
}

void MLSummaryFile::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (!userDefined_ || !Enabled()) return;
    lines.append("MATERIAL-CONTROL-FILE");
    if (!materialHeadings_.empty()) lines.append("MATERIAL-HEADINGS    " + text::upper(materialHeadings_));
    exportTitlesAndHeadings(lines, {"PRINTED-M/C-TITLES"}, {"PRINTED-M/C-COLUMN-HEADINGS"});
    // The user asked for a file the generator cannot lay out; telling them beats an empty file.
    requireColumns();
    lines.append("PRINTED-M/C-DATA-ITEMS");
    if (individualEntries_) lines.append("'INDIVIDUAL-ENTRIES'");
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
