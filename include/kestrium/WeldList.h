// The weld list of a style (the WELD-LIST section): whether a weld list is drawn, which of its
// three layouts is active, how slip-on flange, reinforcing-pad, Y-type and clamp welds are
// treated, whether tack welds are numbered, and four children: the fixed, variable and
// user-defined layouts and the weld summary file. The children are created with the list and live
// as long as it.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <memory>
#include <string>

namespace kestrium {

class WLFixedLayout;
class WLSummaryFile;
class WLUserDefined;
class WLVariableLayout;

class KESTRIUM_API WeldList : public SettingsObject {
public:
    WeldList();

    // The seven settings and the four children, in the interface order. ActiveList and the four
    // weld treatments are validated; Visible and TackWeldNumbers are not. Reading takes each
    // attribute on its own, then hands each child the first direct child element of its name.
    const ClassInfo& classInfo() const override;

    // Typed access for C++ callers.
    const std::shared_ptr<WLFixedLayout>& FixedLayout() const { return fixedLayout_; }
    const std::shared_ptr<WLVariableLayout>& VariableLayout() const { return variableLayout_; }
    const std::shared_ptr<WLUserDefined>& UserDefined() const { return userDefined_; }
    const std::shared_ptr<WLSummaryFile>& SummaryFile() const { return summaryFile_; }

    // Internal.
    // The active list when the list is drawn, else Visible; the four treatments and tack-weld
    // numbering; clamp welds unless they are 2; the fixed layout's switch when the list is drawn
    // with ActiveList "Fixed" (in any letter case, as every reader of ActiveList compares it).
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The active layout's section when the list is drawn ("Variable" or "UserDefined", in any
    // letter case), then always the summary file's.
    void ExportWDF(ExportLines& lines) const override;

private:
    std::string activeList_;
    int16_t extraRPadWelds_ = 0;
    int16_t slipOnFlangeWelds_ = 0;
    bool visible_ = false;
    int16_t yTypeWelds_ = 0;
    bool tackWeldNumbers_ = false;
    int16_t clampWelds_ = 0;
    std::shared_ptr<WLFixedLayout> fixedLayout_;
    std::shared_ptr<WLVariableLayout> variableLayout_;
    std::shared_ptr<WLUserDefined> userDefined_;
    std::shared_ptr<WLSummaryFile> summaryFile_;
};

}  // namespace kestrium
