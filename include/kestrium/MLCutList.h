// The cut list of a style (the CUT-LIST element under MATERIAL-LIST): whether it is drawn, which
// layout is active, cut-piece numbering and sequence, weld allowances, length and inch flags,
// additional material, and whether the project's weld-gap and bend-length tables are exported;
// three children: the fixed layout, the user-defined table and the cut pipe report.
//
// The style's export asks the cut list directly for the WELD-GAPS section of the welding
// definitions and the STANDARD-BEND-LENGTHS section of the drawing definitions, built from the
// project's weld-gap and elbow-conversion data.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrium {

class CLFixedLayout;
class CLSummaryFile;
class CLUserDefined;
class ReportFiles;

class KESTRIUM_API MLCutList : public SettingsObject {
public:
    MLCutList();
    ~MLCutList() override;
    MLCutList(const MLCutList&) = delete;
    MLCutList& operator=(const MLCutList&) = delete;

    // The 12 settings and three children as rows; reading takes each attribute and each child on
    // its own, and a child without its element is still asked to read.
    const ClassInfo& classInfo() const override;

    const std::shared_ptr<CLFixedLayout>& FixedLayout() const { return fixedLayout_; }
    const std::shared_ptr<CLUserDefined>& UserDefined() const { return userDefined_; }
    const std::shared_ptr<CLSummaryFile>& SummaryFile() const { return summaryFile_; }

    // Internal.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // CutPieceSequence when shown (else the False of Visible), the fixed layout's switch, the
    // numbering and flags, the allowances in the generator's unit, IncludeAdditionalMaterial.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The user-defined table when shown and active (USERDEFINED in any case), then the report.
    void ExportMLD(ExportLines& lines) const override;
    // WELD-GAPS from the project's weld-gap data (asked of `weldGaps` only when UseWeldGapData is
    // set), when there are data; 22132 when the data cannot be read or the section does not fit,
    // and then nothing is written.
    void ExportWDF(ExportLines& lines, const std::function<std::string()>& weldGaps) const;
    // STANDARD-BEND-LENGTHS from the project's elbow-conversion data (asked of `elbowConversion`
    // only when UseTangentData is set), when there are data, followed by one empty line; 22133
    // likewise.
    void ExportDDF(ExportLines& lines, const std::function<std::string()>& elbowConversion) const;
    using SettingsObject::ExportDDF;
    using SettingsObject::ExportWDF;

private:
    std::string activeList_;
    std::string includeAdditionalMaterial_;
    std::string cutPieceID_;
    std::string cutPieceSequence_;
    bool decimalInchOutput_ = false;
    bool lengthToCL_ = false;
    float offShoreAllowance_ = 0;
    float onShoreAllowance_ = 0;
    float shopWeldAllowance_ = 0;
    bool useWeldGapData_ = false;
    bool useTangentData_ = false;
    bool visible_ = false;

    std::shared_ptr<CLFixedLayout> fixedLayout_;
    std::shared_ptr<CLUserDefined> userDefined_;
    std::shared_ptr<CLSummaryFile> summaryFile_;
};

}  // namespace kestrium
