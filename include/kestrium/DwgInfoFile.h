// The drawing cross-reference file: a report the generator writes as a table of drawing attributes,
// with column headings (HeaderLines) and one column per attribute (domain "DwgInfoFile"), and its
// DRAWING-CROSS-REF section of the drawing definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/FixedColumnReportFile.h"

namespace kestrium {

class KESTRIUM_API DwgInfoFile : public FixedColumnReportFile {
public:
    DwgInfoFile();

    // Enabled, Path and HeaderLines as rows, then the column collection (errors under
    // "Kestrium.DwgInfoFile", positions only).
    const ClassInfo& classInfo() const override;

    // Internal: DRAWING-CROSS-REF-FILE, the headings and the data items with the column lines,
    // when the file is enabled; 22120 when it has no column.
    void ExportDDF(ExportLines& lines) const override;
};

}  // namespace kestrium
