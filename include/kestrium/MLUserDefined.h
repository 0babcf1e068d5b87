// The user-defined material-list layout (the USER-DEFINED element under MATERIAL-LIST): columns
// placed by X offset from the list's start, the list's text controls, group and category headings,
// accumulated-pipe data, and five children: the one-, two- and three-section arrangements (the one
// ActiveSection names is exported), the remarks box and the spool table. It is at the same time
// the collection of its XY columns, whose attributes must be valid in "MaterialListStyles".
//
// Every setter follows the common rule (the six flags without the catalogue's test).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/XYColumnTable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class MLOneSection;
class MLTwoSection;
class MLThreeSection;
class MLRemarks;
class MLSpoolTable;

class KESTRIUM_API MLUserDefined : public XYColumnTable {
public:
    MLUserDefined();
    ~MLUserDefined() override;
    MLUserDefined(const MLUserDefined&) = delete;
    MLUserDefined& operator=(const MLUserDefined&) = delete;

    // The 23 settings and five children as rows, then the column collection (errors under
    // "Kestrium.MLUserDefined", positions only).
    const ClassInfo& classInfo() const override;

    const std::shared_ptr<MLSpoolTable>& SpoolTable() const { return spoolTable_; }

    // MLType, and 400 on switch 23 when the spool table is enabled.
    void ExportOptions(SwitchArray& switches) const { AddOptionSwitches(switches); }

    // Internal.
    // Reading takes every attribute, every column and every child element on its own: a fault in
    // one costs only that one. The columns are replaced by the element's (none without one).
    // Writing gives the attributes, COLUMNS, then the three arrangements, REMARKS and SPOOL-TABLE.
    void writeXml(xml::XmlWriter& out) const override;
    void AddOptionSwitches(SwitchArray& switches) const override;
    // STYLE3 (STYLE4 with a spool table) controls, the active arrangement's section blocks, the
    // spool block, the remarks box and the data items in XY-column order. `listFont` is the
    // material list's font, used when the layout has none. An ActiveSection other than 1..3
    // raises 22131 after the control lines.
    void ExportMLD(ExportLines& lines, const std::string& listFont) const;
    using SettingsObject::ExportMLD;

private:
    void exportControls(ExportLines& lines, const std::string& listFont) const;
    void exportSpoolBlock(ExportLines& lines) const;
    void exportDataItems(ExportLines& lines) const;

    int16_t activeSection_ = 0;
    int16_t defaultDescriptionWidth_ = 0;
    int16_t drawingColour_ = 0;
    std::string mlType_;
    bool showRemarks_ = false;
    bool showGroupHeadings_ = false;
    float groupHeadingX_ = 0;
    bool groupUnderline_ = false;
    bool showCategoryHeadings_ = false;
    float categoryHeadingX_ = 0;
    bool categoryUnderline_ = false;
    bool showAccumulatedPipeData_ = false;
    int16_t accumulatedPipePosition_ = 0;
    int16_t accumulatedPipeQuantity_ = 0;
    int16_t accumulatedPipeDesc_ = 0;

    std::shared_ptr<MLOneSection> oneSection_;
    std::shared_ptr<MLTwoSection> twoSection_;
    std::shared_ptr<MLThreeSection> threeSection_;
    std::shared_ptr<MLRemarks> remarksBox_;
    std::shared_ptr<MLSpoolTable> spoolTable_;
};

}  // namespace kestrium
