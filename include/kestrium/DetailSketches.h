// How the generator places detail sketches and information notes on a drawing (the
// DETAIL-SKETCHES element): where the sketch files are and their format, the sizes of a sketch and
// a note, the sketch's cross-reference label with its text settings, and the placement rules. It
// writes the DETAIL-SKETCH and INFORMATION-NOTE sections of the drawing definition file on every
// export, and the file-list entry of the sketch folder when one is set.
//
// Sketches and notes share one file format under two names: setting either sets both. The sizes
// are held in millimetres and go to the generator in inches when the style's drawing is made as
// DXF or DWG in other units; the output format and the DXF units are those of the style that owns
// this section, not of whichever style was read last.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class ExportLines;
class Style;

class KESTRIUM_API DetailSketches : public SettingsObject {
public:
    DetailSketches();

    // The 17 settings as rows in the interface's order; every one but Path is validated.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The drawing controls and frame of the style that owns the section (held weakly).
    void setDrawing(const std::shared_ptr<SettingsObject>& controls, const std::shared_ptr<SettingsObject>& frame);
    // CR LF, the keyword, a blank and the sketch folder (with a closing separator unless the
    // format is exactly "CEL"); "" when no folder is set.
    std::string ExportFLS(const OwningStyle& style) const override;
    // Both sections; the count ends two lines after the last line written.
    void ExportDDF(ExportLines& lines) const override;

private:
    void setFileFormat(const std::string& value);
    void setNoteFormat(const std::string& value);
    // The sketch height and width and the note height and width, in drawing units.
    struct Sizes {
        float sketchHeight, sketchWidth, noteHeight, noteWidth;
    };
    Sizes GetSizesInDrawingUnits() const;
    static std::string GetDDFFileFormat(const std::string& format);
    std::string factoredText(const char* setting, float value) const;

    std::string path_;
    std::string fileFormat_;
    float sketchHeight_ = 0;
    float sketchWidth_ = 0;
    float labelX_ = 0;
    float labelY_ = 0;
    std::string labelType_;
    float textHeight_ = 0;
    int16_t textWeight_ = 0;
    std::string textFont_;
    int16_t labelLayer_ = 0;
    int16_t colour_ = 0;
    std::string sketchPosition_;
    std::string notePosition_;
    std::string noteFormat_;
    float noteHeight_ = 0;
    float noteWidth_ = 0;
    std::weak_ptr<SettingsObject> controls_;
    std::weak_ptr<SettingsObject> frame_;
};

}  // namespace kestrium
