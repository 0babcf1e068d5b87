#include "kestrium/SiteWeldFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "SiteWeldFile";
constexpr const char* kKeyword = "SITE-WELD-INFORMATION";

}  // namespace

SiteWeldFile::SiteWeldFile()
    : ColumnReportFile({.className = kClass, .objectPath = "Supplementary.SiteWeldFile", .domain = "SiteWeldFile"}) {}

const ClassInfo& SiteWeldFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SiteWeldFile>(kClass, [](auto& c) {
        declareFileRows(c, 2, 3, 1);
        declareColumns(c, &SiteWeldFile::Add);
    });
    return info;
}

std::shared_ptr<TextColumn> SiteWeldFile::Add(const std::string& strSWAtt, int16_t iStart, int16_t iWidth, const std::string& strJustification) {
    return columns_.add(strSWAtt, iStart, iWidth, strJustification);
}

void SiteWeldFile::ExportWDF(ExportLines& lines) const {
    if (!Enabled()) return;
    requireColumns();
    exportHeadings(lines, kKeyword);
    // The data-items keyword takes the empty line the headings end on; the next line stays empty.
    lines.setLine(lines.count(), std::string(kKeyword) + "-DATA-ITEMS");
    lines.advance();
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
