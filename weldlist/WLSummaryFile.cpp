/*
 * Writes the weld summary file's section of the welding definition file, provided its report-file
 * entry is switched on: titles, column headings, a delimiter line for delimited files, and the
 * columns.
 */
#include "kestrium/WLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"

namespace kestrium {

// Reading an element without COLUMNS (or no element) leaves the list empty.
WLSummaryFile::WLSummaryFile()
    : ColumnReportFile({.className = "WLSummaryFile", .objectPath = "WeldList.SummaryFile", .domain = "WeldListSummary"}) {}

const ClassInfo& WLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLSummaryFile>("WLSummaryFile", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Report, .append = RowOptions{.write = 3}, .appendAfter = "Path"});
        rows(c, {{Row::FileFormat, 6}, {Row::Delimiter, 7}, {Row::HeaderLines, 5, 4}, {Row::ShowHeaders, 2},
                 {Row::TitleText, 4, 5}, {Row::ShowTitles, 1}});
        declareColumns(c, &WLSummaryFile::Add);
    });
    return info;
}

// ---- Welding definition file ----

void WLSummaryFile::ExportWDF(ExportLines& lines) const {
    if (!Enabled()) return;
    lines.advance();
    exportTitlesAndHeadings(lines, {"WELD-SUMMARY-TITLES", true}, {"WELD-SUMMARY-COLUMN-HEADINGS"});
    // Checked only after the test for Enabled, so a summary file that is switched off may lack
    // columns. When this raises, lines has already been moved on and may hold titles and headings.
    requireColumns();
    lines.storeThenAdvance("WELD-SUMMARY-DATA-ITEMS");
    // append moves on before it stores, so a blank line stands between the keyword and the
    // delimiter.
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
