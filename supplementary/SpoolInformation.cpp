#include "kestrium/SpoolInformation.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "SpoolInformation";
constexpr const char* kKeyword = "SPOOL-INFORMATION";

}  // namespace

SpoolInformation::SpoolInformation()
    : ColumnReportFile({.className = kClass, .objectPath = "Supplementary.SpoolInformation", .domain = "SpoolInformationFile"}) {}

const ClassInfo& SpoolInformation::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SpoolInformation>(kClass, [](auto& c) {
        declareFileRows(c, 2, 3, 1);
        declareColumns(c, &SpoolInformation::Add);
    });
    return info;
}

void SpoolInformation::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (!Enabled()) return;
    exportHeadings(lines, kKeyword);
    if (columns_.empty()) return;
    lines.append(std::string(kKeyword) + "-DATA-ITEMS");
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

}  // namespace kestrium
