// The spool table of a user-defined material list: where the blocks of spool identifiers and
// spool quantities go beside the list, their columns, text and layer (the SPOOL-TABLE element
// under USER-DEFINED). The user-defined layout reads these values for its option switch and its
// .mld lines; the table writes nothing itself. A host may also create one of its own, which
// belongs to no style.
//
// Every setter follows the common rule, the Booleans validated too. TextWeight is exchanged as a
// float and held as a 16-bit integer (halves to even); the comparison is made on the float given,
// so a value with a fraction always counts as a change.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>

namespace kestrium {

class KESTRIUM_API MLSpoolTable : public SettingsObject {
public:
    MLSpoolTable();

    // The 13 settings as rows, in the interface order; reading takes each attribute on its own.
    const ClassInfo& classInfo() const override;

    // Typed access for the user-defined layout's export.
    bool Enabled() const { return enabled_; }
    float HeaderOffsetX() const { return headerOffsetX_; }
    float HeaderOffsetY() const { return headerOffsetY_; }
    float ColumnOffset() const { return columnOffset_; }
    int16_t NoColumns() const { return noColumns_; }
    bool TableOverflow() const { return tableOverflow_; }
    float TextHeight() const { return textHeight_; }
    float TextWeight() const { return static_cast<float>(textWeight_); }
    int16_t DrawingLayer() const { return drawingLayer_; }
    float DataOffsetX() const { return dataOffsetX_; }
    float DataOffsetY() const { return dataOffsetY_; }
    int16_t OutputLinesTube() const { return outputLinesTube_; }
    float TextHeightMultiple() const { return textHeightMultiple_; }

private:
    void setTextWeight(float value);

    bool enabled_ = false;
    float headerOffsetX_ = 0;
    float headerOffsetY_ = 0;
    float columnOffset_ = 0;
    int16_t noColumns_ = 0;
    bool tableOverflow_ = false;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    int16_t drawingLayer_ = 0;
    float dataOffsetX_ = 0;
    float dataOffsetY_ = 0;
    int16_t outputLinesTube_ = 0;
    float textHeightMultiple_ = 0;
};

}  // namespace kestrium
