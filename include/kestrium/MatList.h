// The material list of a style (the MATERIAL-LIST section): whether it is shown and which layout
// is active, accumulation, bolt units, overflow and splitting, wastage areas, the text font and a
// few list styles, and six children: the fixed, variable and user-defined layouts, the cut list,
// the material summary file and the transfers.
//
// ActiveList chooses the layout, compared without regard to letter case wherever it is used: a
// text containing FIXED selects the fixed layout, "Variable" the variable one, anything else the
// user-defined one (which, with "UserDefined", also writes the .mld lines).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class MLCutList;
class MLFixedLayout;
class MLSummaryFile;
class MLTransfers;
class MLUserDefined;
class MLVariableLayout;
class ReportFiles;

class KESTRIUM_API MatList : public SettingsObject {
public:
    // Creates the children in the order cut list, fixed layout, variable layout, user-defined
    // layout, summary file, transfers; they live as long as the list.
    MatList();
    ~MatList() override;
    MatList(const MatList&) = delete;
    MatList& operator=(const MatList&) = delete;

    // The 28 settings and the six children as rows. Reading takes each attribute on its own, then
    // gives each child the first direct child element of its name; a child's failure ends only
    // that child's reading. Writing gives the attributes and all six child elements.
    const ClassInfo& classInfo() const override;

    // Typed access for C++ callers.
    const std::shared_ptr<MLFixedLayout>& FixedLayout() const { return fixedLayout_; }
    const std::shared_ptr<MLVariableLayout>& VariableLayout() const { return variableLayout_; }
    const std::shared_ptr<MLUserDefined>& UserDefined() const { return userDefined_; }
    // The cut list, whose drawing- and welding-definition sections the style's export asks for
    // directly.
    const std::shared_ptr<MLCutList>& CutList() const { return cutList_; }
    const std::shared_ptr<MLSummaryFile>& SummaryFile() const { return summaryFile_; }
    const std::shared_ptr<MLTransfers>& Transfers() const { return transfers_; }

    // Internal.
    // The report files of the owning style, for the summary files' Enabled and Path.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // The list's own values, the summary file's and cut list's, then the active layout's; every
    // layout but the fixed one also adds 20 to switch 25. OverflowDrawingID only counts when
    // digit 1 of switch 30 is 1 as the array stands.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The active variable or user-defined layout's lines (only when the list is shown), then the
    // transfers, the summary file and the cut list.
    void ExportMLD(ExportLines& lines) const override;

private:
    enum class Layout { Fixed, Variable, UserDefined };
    // The layout whose switches count.
    Layout switchedLayout() const;

    std::string activeList_;
    std::string boltAccumulation_;
    std::string erectAccumulation_;
    std::string fabAccumulation_;
    std::string gasketAccumulation_;
    std::string offshoreAccumulation_;
    std::string weldAccumulation_;
    std::string boltDiameterUnits_;
    std::string boltLengthUnits_;
    bool drg1of1OnSingleIsos_ = false;
    int16_t itemCodeLength_ = 0;
    std::string linearQuantityStyle_;
    std::string materialListOverflow_;
    std::string materialListSplitting_;
    std::string overflowDrawingID_;
    bool spoolsMatchFull_ = false;
    std::string textFont_;
    bool visible_ = false;
    int16_t wastageArea1_ = 0;
    int16_t wastageArea2_ = 0;
    int16_t wastageArea3_ = 0;
    int16_t wastageArea4_ = 0;
    int16_t wastageArea5_ = 0;
    int16_t wastageArea6_ = 0;
    int16_t wastageArea7_ = 0;
    int16_t wastageArea8_ = 0;
    int16_t wastageArea9_ = 0;
    std::string weightsStyle_;

    // Declared in creation order: members end in the reverse order.
    std::shared_ptr<MLCutList> cutList_;
    std::shared_ptr<MLFixedLayout> fixedLayout_;
    std::shared_ptr<MLVariableLayout> variableLayout_;
    std::shared_ptr<MLUserDefined> userDefined_;
    std::shared_ptr<MLSummaryFile> summaryFile_;
    std::shared_ptr<MLTransfers> transfers_;
};

}  // namespace kestrium
