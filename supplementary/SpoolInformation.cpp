#include "kestrium/SpoolInformation.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "SpoolInformation";
constexpr const char* kKeyword = "SPOOL-INFORMATION";

}  // namespace

SpoolInformation::SpoolInformation() : ColumnReportFile(kClass, "Supplementary.SpoolInformation", "SpoolInformationFile") {}

const ClassInfo& SpoolInformation::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SpoolInformation>(kClass, [](auto& c) {
        declareFileRows(c, 2, 3, 1);
        c.collection(field<SpoolInformation>(&SpoolInformation::columns_), &SpoolInformation::Add);
    });
    return info;
}

std::shared_ptr<TextColumn> SpoolInformation::Add(const std::string& strSummaryAtt, int16_t iStart, const std::string& strJustification) {
    return columns_.add(strSummaryAtt, iStart, std::nullopt, strJustification);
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
