// The remarks box of a user-defined material list (the REMARKS element under USER-DEFINED): where
// the box stands on the drawing (as stored, not from the list's start), its spacing, text and
// layer, and the largest remark and number of remarks. Written as the REMARKS-POSITION block of
// the .mld file when the layout shows remarks.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>

namespace kestrium {

class KESTRIUM_API MLRemarks : public SettingsObject {
public:
    MLRemarks();

    // The eight settings as rows; reading takes each attribute on its own.
    const ClassInfo& classInfo() const override;

    // Internal: leaves the line the count names empty, then the block's nine lines; every line is
    // written whatever its value, and the count names the line after the block.
    void ExportMLD(ExportLines& lines) const override;

private:
    int16_t drawingLayer_ = 0;
    int16_t maxCharacters_ = 0;
    int16_t maxEntries_ = 0;
    float startX_ = 0;
    float startY_ = 0;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    float verticalSpacing_ = 0;
};

}  // namespace kestrium
