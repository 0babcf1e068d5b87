// The site weld file: a report the generator writes as a table of site-weld attributes, with column
// headings, a file format and delimiter, and one column per attribute (domain "SiteWeldFile"), and
// its SITE-WELD-INFORMATION section of the welding definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/FixedColumnReportFile.h"

namespace kestrium {

class KESTRIUM_API SiteWeldFile : public FixedColumnReportFile {
public:
    SiteWeldFile();

    // Enabled, Path, FileFormat, Delimiter and HeaderLines as rows, then the column collection
    // (errors under "Kestrium.SiteWeldFile", positions only).
    const ClassInfo& classInfo() const override;

    // Internal: SITE-WELD-INFORMATION-FILE, the headings, the data items, the delimiter when
    // delimited and the column lines, when the file is enabled; 22120 when it has no column.
    void ExportWDF(ExportLines& lines) const override;
};

}  // namespace kestrium
