/*
 * Describes the detail sketches and information notes of a drawing and exports them in two ways.
 * ExportFLS gives the line that names the sketch folder or cell library; ExportDDF writes a sketch
 * section followed by a note section. Before that, GetSizesInDrawingUnits brings the four sizes
 * into the units of the drawing, which it learns from the two objects handed over by setDrawing.
 * Each size and label position then passes through factoredText on its way into a line.
 */
#include "kestrium/DetailSketches.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr float kMillimetresPerInch = 25.4f;

}  // namespace

DetailSketches::DetailSketches() : SettingsObject("Supplementary.DetailSketches") {}

const ClassInfo& DetailSketches::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DetailSketches>("DetailSketches", [](auto& c) {
        using D = DetailSketches;
        constexpr auto leading = ReadAs::LeadingSingle;
        c.setting("FileFormat", &D::fileFormat_, {.write = 2}, &D::setFileFormat);
        c.setting("Path", &D::path_, {.write = 1, .validated = false});
        c.setting("Colour", &D::colour_, {.write = 12});
        c.setting("LabelLayer", &D::labelLayer_, {.write = 11});
        c.setting("LabelType", &D::labelType_, {.write = 7});
        c.setting("LabelX", &D::labelX_, {.write = 5, .readAs = leading});
        c.setting("LabelY", &D::labelY_, {.write = 6, .readAs = leading});
        c.setting("SketchHeight", &D::sketchHeight_, {.write = 3, .readAs = leading});
        c.setting("SketchPosition", &D::sketchPosition_, {.write = 13});
        c.setting("SketchWidth", &D::sketchWidth_, {.write = 4, .readAs = leading});
        c.setting("TextHeight", &D::textHeight_, {.write = 8, .readAs = leading});
        c.setting("TextWeight", &D::textWeight_, {.write = 9});
        c.setting("TextFont", &D::textFont_, {.write = 10});
        c.setting("NoteFormat", &D::noteFormat_, {.write = 15}, &D::setNoteFormat);
        c.setting("NoteHeight", &D::noteHeight_, {.write = 16, .readAs = leading});
        c.setting("NotePosition", &D::notePosition_, {.write = 14});
        c.setting("NoteWidth", &D::noteWidth_, {.write = 17, .readAs = leading});
    });
    return info;
}

// ---- Settings ----

void DetailSketches::setFileFormat(const std::string& value) { storeWithCompanion("FileFormat", fileFormat_, noteFormat_, value); }
// Mirrors setFileFormat with the two fields exchanged: the setting's own field comes first and its
// companion second. Swapping them would store the value under the wrong format.
void DetailSketches::setNoteFormat(const std::string& value) { storeWithCompanion("NoteFormat", noteFormat_, fileFormat_, value); }

// The references are weak and are locked at each use, so this section does not keep the controls
// or the frame alive. Once either is gone, the sizes are exported as entered.
void DetailSketches::setDrawing(const std::shared_ptr<SettingsObject>& controls, const std::shared_ptr<SettingsObject>& frame) {
    controls_ = controls;
    frame_ = frame;
}

// ---- Export ----

std::string DetailSketches::ExportFLS(const OwningStyle&) const {
    Globals::SetContext("+.", *this);
    // Without a path there is no line, not even the keyword.
    if (path_.empty()) return {};
    const std::string keyword = globalCheck()->FLSNameForObject(ObjectPath(), false);
    // A cell library is named as a file, every other format as a folder.
    const std::string path = fileFormat_ == "CEL" ? path_ : Globals::AddBackslash(path_);
    // The line break leads, as in FileList::ExportFLS, so the result can be added straight after
    // earlier text.
    return kCrLf + keyword + " " + path;
}

// A cell library is announced as DGN, whatever the case or outer blanks of the setting. Any other
// format is returned exactly as entered.
std::string DetailSketches::GetDDFFileFormat(const std::string& format) {
    return text::upper(text::trim(format)) == "CEL" ? "DGN" : format;
}

// The sizes are entered in millimetres; a DXF or DWG drawing in other units takes inches.
DetailSketches::Sizes DetailSketches::GetSizesInDrawingUnits() const {
    const Sizes held{sketchHeight_, sketchWidth_, noteHeight_, noteWidth_};
    auto controls = controls_.lock();
    auto frame = frame_.lock();
    // A section outside a style has no drawing whose units could differ.
    if (!controls || !frame) return held;
    // The name is searched, not compared whole, so a longer output format that contains DXF or DWG
    // counts as well.
    const std::string format = text::upper(controls->get<std::string>("OutputFormat"));
    if (format.find("DXF") == std::string::npos && format.find("DWG") == std::string::npos) return held;
    // A frame without the DXF units setting draws in millimetres.
    if (!frame->hasMember("DXFUnits")) return held;
    if (text::upper(text::trim(frame->get<std::string>("DXFUnits"))) == "MM") return held;
    // A sketch height of 254 mm becomes 10 inches. Only these four sizes are converted; the label
    // position and the text height are exported from their fields without this step.
    return {sketchHeight_ / kMillimetresPerInch, sketchWidth_ / kMillimetresPerInch, noteHeight_ / kMillimetresPerInch,
            noteWidth_ / kMillimetresPerInch};
}

// Takes the value apart from the setting's name because a size may already be in inches by now,
// while its factor still goes by the attribute ID of the setting.
std::string DetailSketches::factoredText(const char* setting, float value) const {
    return Globals::ApplyFactor(Variant(value), attributeId(setting), 2).toString();
}

void DetailSketches::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    const Sizes sizes = GetSizesInDrawingUnits();
    lines.append("DETAIL-SKETCH");
    lines.append("FILE-FORMAT   " + GetDDFFileFormat(fileFormat_));
    lines.append("SKETCH-SIZE   " + factoredText("SketchHeight", sizes.sketchHeight) + "  " +
                 factoredText("SketchWidth", sizes.sketchWidth));
    lines.append("CROSS-REFERENCE  " + factoredText("LabelX", labelX_) + "  " + factoredText("LabelY", labelY_) + "  " +
                 labelType_);
    // The optional lines are stored at the count, starting on the line after the cross-reference.
    lines.advance();
    // Zero, or an empty font name, means that the setting is not given, and its line is left out.
    if (textHeight_ != 0) lines.storeThenAdvance("TEXT-HEIGHT   " + factoredText("TextHeight", textHeight_));
    if (textWeight_ != 0) lines.storeThenAdvance("TEXT-THICKNESS   " + std::to_string(textWeight_));
    if (!textFont_.empty()) lines.storeThenAdvance("TEXT-FONT        " + std::to_string(fontHandler()->FontNumber(textFont_)));
    if (labelLayer_ != 0) lines.storeThenAdvance("DRAWING-LAYER    " + std::to_string(labelLayer_));
    if (colour_ != 0) lines.storeThenAdvance("DRAWING-COLOUR   " + std::to_string(colour_));
    // Any position other than LOCAL or OVERFLOW, an empty one included, writes no line.
    const std::string sketchPosition = text::upper(sketchPosition_);
    if (sketchPosition == "LOCAL")
        lines.storeThenAdvance("SKETCH-POSITION-LOCAL");
    else if (sketchPosition == "OVERFLOW")
        lines.storeThenAdvance("SKETCH-POSITION-OVERFLOW");
    // The count stands on the empty line between the sections.
    lines.append("INFORMATION-NOTE");
    lines.append("FILE-FORMAT   " + GetDDFFileFormat(noteFormat_));
    lines.append("NOTE-SIZE   " + factoredText("NoteHeight", sizes.noteHeight) + "  " +
                 factoredText("NoteWidth", sizes.noteWidth));
    // append leaves the count on the line it has just written. Without this step the note position
    // would overwrite NOTE-SIZE.
    lines.advance();
    const std::string notePosition = text::upper(notePosition_);
    if (notePosition == "LOCAL")
        lines.storeThenAdvance("NOTE-POSITION-LOCAL");
    else if (notePosition == "OVERFLOW")
        lines.storeThenAdvance("NOTE-POSITION-OVERFLOW");
    // Moves past the free line on which the count stands, whether or not a note position was
    // written.
    lines.advance();
}

}  // namespace kestrium
