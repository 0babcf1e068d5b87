#include "kestrium/DwgInfoFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "DwgInfoFile";
constexpr const char* kKeyword = "DRAWING-CROSS-REF";

}  // namespace

DwgInfoFile::DwgInfoFile()
    : ColumnReportFile({.className = kClass, .objectPath = "Supplementary.DwgInfoFile", .domain = "DwgInfoFile"}) {}

const ClassInfo& DwgInfoFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DwgInfoFile>(kClass, [](auto& c) {
        declareFileRows(c, 0, 0, 1);
        declareColumns(c, &DwgInfoFile::Add);
    });
    return info;
}

std::shared_ptr<TextColumn> DwgInfoFile::Add(const std::string& strSWAtt, int16_t iStart, int16_t iWidth, const std::string& strJustification) {
    return columns_.add(strSWAtt, iStart, iWidth, strJustification);
}

void DwgInfoFile::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (!Enabled()) return;
    requireColumns();
    exportHeadings(lines, kKeyword);
    // The data-items keyword takes the empty line the headings end on; the next line stays empty.
    lines.setLine(lines.count(), std::string(kKeyword) + "-DATA-ITEMS");
    lines.advance();
    columns_.exportLines(lines);
}

}  // namespace kestrium
