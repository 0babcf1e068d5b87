// The user-defined cut-list table (the USER-DEFINED element under CUT-LIST): columns placed by
// offset, the table's start, text, direction, spacing and size controls, and its
// CUT-LIST-CONTROLS and CUT-LIST-DATA-ITEMS section of the .mld file. It is at the same time the
// collection of its XY columns, whose attributes must be valid in "CutListStyles".
//
// Every setter follows the common rule (ShowEnclosure without the catalogue's test). ShowEnclosure
// is kept in the style file with the other settings, as an attribute older readers pass over.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnList.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/XYColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API CLUserDefined : public SettingsObject {
public:
    CLUserDefined();

    // The 16 settings as rows, then the column collection (errors under "Kestrium.CLUserDefined",
    // positions only).
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute at the offset, with its width (22019 when the name maps
    // to no generator attribute valid in the domain); appended, and the change state 3.
    std::shared_ptr<XYColumn> Add(const std::string& strCutListAtt, int16_t iStart, int16_t iWidth);
    std::vector<std::shared_ptr<XYColumn>> NewEnum() const { return columns_.NewEnum(); }
    int32_t Count() const { return columns_.Count(); }

    // Internal.
    // Every attribute on its own; the columns are replaced by the element's (none without one).
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    // The controls by the Layout's words (HORIZONTAL, MULTIPLE, ACROSS/DOWN), then the data items
    // in XY-column order; the count is left one line beyond the last line.
    void ExportMLD(ExportLines& lines) const override;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

private:
    bool allowOverflowDrawings_ = false;
    int16_t drawingLayer_ = 0;
    std::string horizontalDirection_;
    float horizontalSpacing_ = 0;
    std::string layout_;
    int16_t maxColumns_ = 0;
    int16_t maxRows_ = 0;
    bool showEnclosure_ = false;
    float startX_ = 0;
    float startY_ = 0;
    std::string textFont_;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    int16_t textWidthFactor_ = 0;
    std::string verticalDirection_;
    float verticalSpacing_ = 0;
    ColumnList<XYColumn> columns_;
};

}  // namespace kestrium
