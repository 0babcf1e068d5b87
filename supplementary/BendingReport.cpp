#include "kestrium/BendingReport.h"

#include "kestrium/FileList.h"

namespace kestrium {

BendingReport::BendingReport()
    : SettingsObject("Supplementary.BendingReport"), file_(FileEntry::List::Report, "Supplementary.BendingReport") {}

const ClassInfo& BendingReport::classInfo() const {
    static const SettingsClass info = SettingsClass::build<BendingReport>("BendingReport", [](auto& c) {
        c.setting("Enabled", &BendingReport::Enabled, &BendingReport::SetEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        // Append is read into its field as it stands: the report-file list, read from its own
        // element, already holds the entry of that mode, and the style is not marked changed.
        c.setting("Append", &BendingReport::append_, {.write = 1, .read = 1, .validated = false, .readIntoField = true},
                  &BendingReport::setAppend);
        c.setting("Path", &BendingReport::Path, &BendingReport::SetPath, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("ReportContents", &BendingReport::reportContents_, {.write = 2, .read = 2},
                  &BendingReport::setReportContents);
    });
    return info;
}

void BendingReport::setAppend(bool value) {
    if (!differs(append_, value)) return;
    file_.moveTo(append_, value);
    append_ = value;
    markChanged();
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

void BendingReport::AttachFileList(const std::shared_ptr<FileList>& reportFiles) { file_.attach(reportFiles); }

}  // namespace kestrium
