#include "kestrium/BendingReport.h"

#include "kestrium/FileList.h"

namespace kestrium {

BendingReport::BendingReport()
    : SettingsObject("Supplementary.BendingReport"), FileSetting(FileEntry::List::Report, "Supplementary.BendingReport") {}

const ClassInfo& BendingReport::classInfo() const {
    static const SettingsClass info = SettingsClass::build<BendingReport>("BendingReport", [](auto& c) {
        // Append is read into its field as it stands: the report-file list, read from its own
        // element, already holds the entry of that mode, and reading does not mark the style changed.
        c.fileEntry({.list = FileEntry::List::Report, .append = RowOptions{.write = 1, .readIntoField = true}});
        c.setting("ReportContents", &BendingReport::reportContents_, {.write = 2},
                  &BendingReport::setReportContents);
    });
    return info;
}

void BendingReport::setReportContents(const std::string& value) {
    if (!differs(reportContents_, value)) return;
    validate("ReportContents", Variant(value));
    reportContents_ = value;
    markChanged();
}

void BendingReport::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"ReportContents">(*this, switches);
}


}  // namespace kestrium
