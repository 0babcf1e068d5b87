// The drawing cross-reference file: a report the generator writes as a table of drawing attributes,
// with column headings (HeaderLines) and one column per attribute (domain "DwgInfoFile"), and its
// DRAWING-CROSS-REF section of the drawing definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

namespace kestrium {

class KESTRIUM_API DwgInfoFile : public ColumnReportFile {
public:
    DwgInfoFile();

    // Enabled, Path and HeaderLines as rows, then the column collection (errors
    // under "Kestrium.DwgInfoFile", positions only).
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain) with its start, width and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strSWAtt, int16_t iStart, int16_t iWidth, const std::string& strJustification);

    // Internal.
    // DRAWING-CROSS-REF-FILE, the headings and the data items with the column lines, when the file is
    // enabled; 22120 when it has no column.
    void ExportDDF(ExportLines& lines) const override;
};

}  // namespace kestrium
