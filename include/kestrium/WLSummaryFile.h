// The weld summary file of a style: a report file the generator writes with one record per weld,
// optionally after a title block and a block of column headings, in a fixed or delimited format,
// with an ordered list of text columns of the domain "WeldListSummary" (the SUMMARY-FILE element;
// the WELD-SUMMARY sections of the welding definition file). Whether the file is written, and
// where, is the style's report-file entry of "WeldList.SummaryFile" for the append mode: Enabled
// and Path show and change that entry.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

namespace kestrium {

class KESTRIUM_API WLSummaryFile : public ColumnReportFile {
public:
    WLSummaryFile();

    // Enabled, Path, Append, FileFormat, Delimiter, HeaderLines, ShowHeaders, TitleText,
    // ShowTitles, then the column list (GetMemberObject, AddMemberObject, Add, Remove, Count,
    // Item; positions only). Only FileFormat and Delimiter are validated, and only when they
    // change. Enabled and Path live in the report-file entry, not in the element.
    const ClassInfo& classInfo() const override;

    // Internal.
    // When the entry is enabled: the title and heading blocks as asked, WELD-SUMMARY-DATA-ITEMS,
    // the delimiter for the delimited format and the column lines; 22120 without columns.
    void ExportWDF(ExportLines& lines) const override;
};

}  // namespace kestrium
