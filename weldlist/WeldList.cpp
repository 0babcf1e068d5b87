#include "kestrium/WeldList.h"

#include "catalogue/Globals.h"
#include "kestrium/WLFixedLayout.h"
#include "kestrium/WLSummaryFile.h"
#include "kestrium/WLUserDefined.h"
#include "kestrium/WLVariableLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

WeldList::WeldList()
    : SettingsObject("WeldList"),
      fixedLayout_(std::make_shared<WLFixedLayout>()),
      variableLayout_(std::make_shared<WLVariableLayout>()),
      userDefined_(std::make_shared<WLUserDefined>()),
      summaryFile_(std::make_shared<WLSummaryFile>()) {}

// A missing FIXED-LAYOUT keeps its setting; the user-defined layout and the summary file empty
// their column lists when they have no element. A missing VARIABLE-LAYOUT keeps the variable
// layout as it is, so that one absent element does not make the whole style unreadable.
const ClassInfo& WeldList::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WeldList>("WeldList", [](auto& c) {
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Raised);
        c.setting("ActiveList", &WeldList::activeList_, {.write = 2});
        c.setting("ExtraRPadWelds", &WeldList::extraRPadWelds_, {.write = 4});
        c.setting("SlipOnFlangeWelds", &WeldList::slipOnFlangeWelds_, {.write = 3});
        c.setting("Visible", &WeldList::visible_, {.write = 1, .validated = false});
        c.setting("YTypeWelds", &WeldList::yTypeWelds_, {.write = 5});
        c.setting("TackWeldNumbers", &WeldList::tackWeldNumbers_, {.write = 6, .validated = false});
        c.setting("ClampWelds", &WeldList::clampWelds_, {.write = 7});
        c.child("FixedLayout", &WeldList::fixedLayout_, {.element = "FIXED-LAYOUT", .position = 1});
        c.child("VariableLayout", &WeldList::variableLayout_, {.element = "VARIABLE-LAYOUT", .position = 2});
        c.child("UserDefined", &WeldList::userDefined_,
                {.element = "USER-DEFINED", .position = 3, .whenMissing = WhenMissing::ReadNone});
        c.child("SummaryFile", &WeldList::summaryFile_,
                {.element = "SUMMARY-FILE", .position = 4, .whenMissing = WhenMissing::ReadNone});
    });
    return info;
}

void WeldList::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    if (visible_)
        addSwitches<"ActiveList">(*this, switches);
    else
        addSwitches<"Visible">(*this, switches);
    addSwitches<"SlipOnFlangeWelds", "ExtraRPadWelds", "YTypeWelds", "TackWeldNumbers">(*this, switches);
    // Clamp welds treated as 2 are the generator's default and take no switch.
    if (clampWelds_ != 2) addSwitches<"ClampWelds">(*this, switches);
    if (visible_ && text::upper(activeList_) == "FIXED") fixedLayout_->AddOptionSwitches(switches);
}

void WeldList::ExportWDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (visible_) {
        const std::string active = text::upper(activeList_);
        if (active == "VARIABLE")
            variableLayout_->ExportWDF(lines);
        else if (active == "USERDEFINED")
            userDefined_->ExportWDF(lines);
    }
    summaryFile_->ExportWDF(lines);
}

}  // namespace kestrium
