#include "kestrium/BendingReport.h"

namespace kestrium {

BendingReport::BendingReport()
    : SettingsObject("Supplementary.BendingReport"), file_(FileEntry::List::Report, "Supplementary.BendingReport") {}

const ClassInfo& BendingReport::classInfo() const {
    static const SettingsClass info = SettingsClass::build<BendingReport>("BendingReport", [](auto& c) {
        c.setting("Enabled", &BendingReport::Enabled, &BendingReport::SetEnabled, {.validated = false});
        c.setting("Append", &BendingReport::append_, {.write = 1, .validated = false}, &BendingReport::setAppend);
        c.setting("Path", &BendingReport::Path, &BendingReport::SetPath, {.validated = false});
        c.setting("ReportContents", &BendingReport::reportContents_, {.write = 2, .read = 1},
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

void BendingReport::ReadXML(const xml::Element& element) {
    tryStep([&] { append_ = readAttribute(element, "Append", ReadAs::Boolean).toBoolean(); });
    SettingsObject::ReadXML(element);
}

void BendingReport::AddOptionSwitches(SwitchArray& switches) const { addSwitch(switches, "ReportContents"); }

}  // namespace kestrium
