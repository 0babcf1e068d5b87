#include "kestrium/CLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"

namespace kestrium {

// Reading an element without COLUMNS (or no element) leaves the list empty and fails.
CLSummaryFile::CLSummaryFile()
    : ColumnReportFile({.className = "CLSummaryFile",
                        .objectPath = "MaterialList.CutList.SummaryFile",
                        .domain = "CutListSummary",
                        .noColumns = 22130,
                        .withoutColumns = WithoutColumns::Raise}) {}

const ClassInfo& CLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<CLSummaryFile>("CLSummaryFile", [](auto& c) {
        using C = CLSummaryFile;
        c.fileEntry({.list = FileEntry::List::Report, .append = RowOptions{.write = 6}, .pathAfter = "ShowHeaders"});
        rows(c, {{Row::HeaderLines, 1, 3}, {Row::ShowHeaders, 3, 2}, {Row::TitleText, 4}, {Row::ShowTitles, 2, 1}});
        c.setting("UserDefined", &C::userDefined_, {.write = 5, .validated = false});
        declareColumns(c, &C::Add);
        rows(c, {{Row::FileFormat, 7}, {Row::Delimiter, 8}});
    });
    return info;
}

// The title and heading keywords take the line after the one before without a blank line; with
// neither, one empty line stands before the data items.
void CLSummaryFile::ExportMLD(ExportLines& lines) const {
    if (!userDefined_ || !Enabled()) return;
    lines.append("CUT-PIPE-REPORT");
    lines.advance();
    exportTitlesAndHeadings(lines, {"CUT-PIPE-REPORT-TITLE-HEADINGS", true}, {"CUT-PIPE-REPORT-COLUMN-HEADINGS", true});
    // The user asked for a report the generator cannot lay out; telling them beats an empty file.
    requireColumns();
    lines.append("CUT-PIPE-REPORT-DATA-ITEMS");
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
