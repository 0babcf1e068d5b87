// The spool information file: a report the generator writes as a table of spool attributes, with
// column headings, a file format and delimiter, and one column per attribute (domain
// "SpoolInformationFile"), and its SPOOL-INFORMATION section of the drawing definition file. Its
// columns carry no width.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

namespace kestrium {

class KESTRIUM_API SpoolInformation : public ColumnReportFile {
public:
    SpoolInformation();

    // Enabled, Path, FileFormat, Delimiter and HeaderLines as rows, then the column collection (errors
    // under "Kestrium.SpoolInformation", positions only).
    const ClassInfo& classInfo() const override;

    // Internal.
    // SPOOL-INFORMATION-FILE and the headings when the file is enabled; the data items, the delimiter
    // when delimited and the column lines only when it has columns.
    void ExportDDF(ExportLines& lines) const override;
};

}  // namespace kestrium
