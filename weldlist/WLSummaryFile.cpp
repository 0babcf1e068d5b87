#include "kestrium/WLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"

namespace kestrium {

// Reading an element without COLUMNS (or no element) leaves the list empty.
WLSummaryFile::WLSummaryFile()
    : ColumnReportFile({.className = "WLSummaryFile", .objectPath = "WeldList.SummaryFile", .domain = "WeldListSummary"}) {}

const ClassInfo& WLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLSummaryFile>("WLSummaryFile", [](auto& c) {
        row(c, Row::Enabled);
        row(c, Row::Path);
        row(c, Row::Append, 3, 3);
        row(c, Row::FileFormat, 6, 6);
        row(c, Row::Delimiter, 7, 7);
        row(c, Row::HeaderLines, 5, 4);
        row(c, Row::ShowHeaders, 2, 2);
        row(c, Row::TitleText, 4, 5);
        row(c, Row::ShowTitles, 1, 1);
        row(c, Row::Columns);
    });
    return info;
}

// ---- Welding definition file ----

void WLSummaryFile::ExportWDF(ExportLines& lines) const {
    if (!Enabled()) return;
    lines.advance();
    exportTitlesAndHeadings(lines, {"WELD-SUMMARY-TITLES", true}, {"WELD-SUMMARY-COLUMN-HEADINGS"});
    requireColumns();
    lines.storeThenAdvance("WELD-SUMMARY-DATA-ITEMS");
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
