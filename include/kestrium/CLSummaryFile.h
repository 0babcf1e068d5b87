// The cut pipe report: a report file about the cut pipe in columns the user chooses (the
// SUMMARY-FILE element under CUT-LIST, its columns in COLUMNS, whose attributes must be valid in
// "CutListSummary"), and its CUT-PIPE-REPORT section of the .mld file. The sibling of the material
// summary file; it adds no option switches.
//
// Enabled and Path are the report's entry in the report files of the style that owns the cut
// list, found by this object's path and Append. Changing Append moves the entry to the other mode
// with its path and its Enabled. FileFormat and Delimiter ask the catalogue only for a value that
// differs from the stored one; the other settings are not validated.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

#include <string>

namespace kestrium {

class KESTRIUM_API CLSummaryFile : public ColumnReportFile {
public:
    CLSummaryFile();

    const ClassInfo& classInfo() const override;

    // Internal.
    // CUT-PIPE-REPORT with its titles, headings, data items and column lines, when the report is
    // enabled and user-defined; 22130 when it has no column.
    void ExportMLD(ExportLines& lines) const override;

private:
    bool userDefined_ = false;
};

}  // namespace kestrium
