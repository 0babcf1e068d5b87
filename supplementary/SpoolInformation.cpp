/*
 * A column report file whose columns are exported as the SPOOL-INFORMATION section and passed on
 * as optional. ExportDDF sets the export context before the shared column export runs.
 */
#include "kestrium/SpoolInformation.h"

#include "catalogue/Globals.h"

namespace kestrium {

SpoolInformation::SpoolInformation()
    : ColumnReportFile({.className = "SpoolInformation", .objectPath = "Supplementary.SpoolInformation", .domain = "SpoolInformationFile"}) {}

const ClassInfo& SpoolInformation::classInfo() const { return fileRowsClassInfo<SpoolInformation>("SpoolInformation", 2, 3, 1); }

void SpoolInformation::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    exportColumnSection(lines, "SPOOL-INFORMATION", Columns::Optional);
}

}  // namespace kestrium
