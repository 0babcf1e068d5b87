/*
 * A fixed-column report file whose columns are exported as the SITE-WELD-INFORMATION section, with
 * the columns passed on as required.
 */
#include "kestrium/SiteWeldFile.h"

namespace kestrium {

SiteWeldFile::SiteWeldFile()
    : FixedColumnReportFile({.className = "SiteWeldFile", .objectPath = "Supplementary.SiteWeldFile", .domain = "SiteWeldFile"}) {}

const ClassInfo& SiteWeldFile::classInfo() const { return fileRowsClassInfo<SiteWeldFile>("SiteWeldFile", 2, 3, 1); }

void SiteWeldFile::ExportWDF(ExportLines& lines) const { exportColumnSection(lines, "SITE-WELD-INFORMATION", Columns::Required); }

}  // namespace kestrium
