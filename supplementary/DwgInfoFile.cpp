/*
 * Exports the drawing cross-reference report under DRAWING-CROSS-REF, leaving the settings table
 * and the writing of columns to the fixed-column base and telling it that columns are required.
 */
#include "kestrium/DwgInfoFile.h"

#include "catalogue/Globals.h"

namespace kestrium {

DwgInfoFile::DwgInfoFile()
    : FixedColumnReportFile({.className = "DwgInfoFile", .objectPath = "Supplementary.DwgInfoFile", .domain = "DwgInfoFile"}) {}

const ClassInfo& DwgInfoFile::classInfo() const { return fileRowsClassInfo<DwgInfoFile>("DwgInfoFile", 0, 0, 1); }

void DwgInfoFile::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    exportColumnSection(lines, "DRAWING-CROSS-REF", Columns::Required);
}

}  // namespace kestrium
