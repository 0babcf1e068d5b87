#include "kestrium/Controls.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "drawing/Clamp.h"
#include "kestrium/Check.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/settings/OwningStyle.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

constexpr const char* kControlsPath = "Drawing.Controls";

// Where the generator writes its plot files when the style names no folder of its own: the
// style's Drawings folder, which the style creates with its other output folders (its name as
// created, since names here are told apart by letter case).
std::string defaultPlotFolder() { return std::string("$STYLE$") + fs::kSeparator + "Drawings" + fs::kSeparator; }


}  // namespace

Controls::Controls() : SettingsObject(kControlsPath) {}

// The rows in the interface order, each with its place in the element's write and read orders.
const ClassInfo& Controls::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Controls>("Controls", [](auto& c) {
        c.setting("AppendStandardExts", &Controls::appendStandardExts_, {.write = 24});
        c.setting("AutoDrawingSplit", &Controls::autoDrawingSplit_, {.write = 22, .read = 20});
        c.setting("DateFormat", &Controls::dateFormat_, {.write = 7});
        c.setting("DateSource", &Controls::dateSource_, {.write = 8});
        c.setting("DiagnosticLevel", &Controls::diagnosticLevel_, {.write = 10});
        c.setting("DisconnectionMessage", &Controls::disconnectionMessage_, {.write = 11});
        c.setting("DrawingSize", &Controls::drawingSize_, {.write = 26});
        c.setting("FourDigitYear", &Controls::fourDigitYear_, {.write = 9});
        c.setting("IgnoreUserSplitPoints", &Controls::ignoreUserSplitPoints_, {.write = 20, .read = 18});
        c.setting("IsometricType", &Controls::isometricType_, {.write = 18, .read = 16});
        c.setting("IsoScale", &Controls::isoScale_, {.write = 5});
        c.setting("MinAngleOffset", &Controls::minAngleOffset_,
                  {.write = 13, .readAs = ReadAs::LeadingSingle}, &Controls::setMinAngleOffset);
        c.setting("NoOfDrawings", &Controls::noOfDrawings_, {.write = 21, .read = 19});
        c.setting("NorthDirection", &Controls::northDirection_, {.write = 17, .read = 21});
        c.setting("DrawingsPerFile", &Controls::drawingsPerFile_, {.write = 3});
        c.setting("OutputFormat", &Controls::outputFormat_, {.write = 25}, &Controls::setOutputFormat);
        c.setting("OverwritePlotFile", &Controls::overwritePlotFile_, {.write = 4});
        c.setting("PipeLineScale", &Controls::pipeLineScale_, {.write = 6});
        c.setting("PipeLineSplitting", &Controls::pipeLineSplitting_, {.write = 19, .read = 17});
        c.setting("PipeLineSplittingInTube", &Controls::pipeLineSplittingInTube_, {.write = 16, .read = 22});
        c.setting("PipeNameInContMessages", &Controls::pipeNameInContMessages_, {.write = 31});
        // Read back by the user locale's number rule, so written in the locale's form; every other
        // float is read with a full stop and is written that way by the document.
        c.setting("PlotFileLength", &Controls::plotFileLength_, {.write = 2, .writeAs = WriteAs::LocaleText});
        c.setting("PlotFilePath", &Controls::plotFilePath_, {.write = 30});
        c.setting("PostScriptSize", &Controls::postScriptSize_, {.write = 1});
        c.setting("PrintedOutputPageLen", &Controls::printedOutputPageLen_, {.write = 15});
        c.setting("SetPipeLineDisconnected", &Controls::setPipeLineDisconnected_, {.write = 12});
        c.setting("ShowVORTANVer", &Controls::showVORTANVer_, {.write = 14});
        c.setting("TrueScale", &Controls::trueScale_, {.write = 32});
        c.setting("Units", &Controls::units_, {.write = 27});
        c.setting("UseI01TypeExts", &Controls::useI01TypeExts_, {.write = 23});
        c.setting("WeightOutput", &Controls::weightOutput_, {.write = 28});
        c.setting("LinearWeightDenominator", &Controls::linearWeightDenominator_, {.write = 29});
        c.setting("SupportAdditionsWeight", &Controls::supportAdditionsWeight_, {.write = 33});
    });
    return info;
}

// ---- Setters with rules of their own ----

// A value that only differs from the stored one before the clamp still counts as a change, so
// setting 10 over a stored 9.99 marks the style changed again.
void Controls::setMinAngleOffset(float value) {
    // An offset from 10 up to (not including) 10.1 is held as 9.99.
    storeHeld("MinAngleOffset", minAngleOffset_, value, clampAtLimit(value, 10, 100, 9.99f));
}

// The new format stays stored when the frame cannot follow it (no style read yet, for one); the
// style is then not marked changed, and the caller gets the frame's error.
void Controls::setOutputFormat(const std::string& value) {
    validate("OutputFormat", Variant(value));
    if (!differs(outputFormat_, value)) return;
    if (DrawingFrame::TemplateMergeRunning()) {
        std::string templateFormat;
        std::string templateExtension;
        globalCheck()->TemplateFormatForOutputFormat(value, templateFormat, templateExtension);
        coupledFrame()->RefuseTemplateExtensionWithinMerge(templateExtension);
    }
    outputFormat_ = value;
    coupleDrawingFrame();
    markChanged();
}

std::shared_ptr<DrawingFrame> Controls::coupledFrame() const {
    if (auto frame = frame_.lock()) return frame;
    auto style = globalCheck()->CurrentOwningStyle();
    if (!style) raiseRuntime(RuntimeError::ObjectNotSet);
    return style->DrawingFrame();
}

// The frame is the one of the style that owns these controls, so a host holding two styles
// changes the right one; controls outside a style fall back on the style read last.
void Controls::coupleDrawingFrame() const {
    std::string templateFormat;
    std::string templateExtension;
    globalCheck()->TemplateFormatForOutputFormat(outputFormat_, templateFormat, templateExtension);
    auto frame = coupledFrame();
    frame->SetTemplateFormat(templateFormat);
    frame->ApplyTemplateExtension(templateExtension);
}

// ---- Style file ----

void Controls::ReadXML(const xml::Element& element) {
    readFromElement_ = true;
    SettingsObject::ReadXML(element);
    if (drawingsPerFile_.empty()) readOneFilePerDrawing(element);
}

void Controls::completeReadingWithoutElement() {
    if (!readFromElement_) ReadXML(xml::Element());
}

// Older styles said "one file per drawing" as a flag; the catalogue lists the two choices that
// replaced it, the one for several drawings per file first.
void Controls::readOneFilePerDrawing(const xml::Element& element) {
    bool oneFilePerDrawing = false;
    tryStep([&] { oneFilePerDrawing = readAttribute(element, "OneFilePerDrawing", ReadAs::Boolean).toBoolean(); });
    tryStep([&] {
        Variant min;
        Variant max;
        std::vector<std::string> values;
        globalCheck()->ValidValues(attributeId("DrawingsPerFile"), min, max, values);
        const size_t entry = oneFilePerDrawing ? 1 : 0;
        if (entry >= values.size()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
        setProperty("DrawingsPerFile", Variant(values[entry]));
    });
}

// ---- Export ----

void Controls::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"TrueScale", "PipeNameInContMessages", "PlotFileLength", "DrawingsPerFile", "OverwritePlotFile",
                "IsoScale", "PipeLineScale", "PostScriptSize", "FourDigitYear", "DiagnosticLevel",
                "DisconnectionMessage", "SetPipeLineDisconnected">(*this, switches);
    // The generator takes the offset in its own unit, as a whole number.
    addFactoredSwitches<"MinAngleOffset">(*this, switches);
    addSwitches<"ShowVORTANVer", "PrintedOutputPageLen", "NorthDirection">(*this, switches);
    // Switch 42 is never left at 0: when nothing has set it by now it takes 3.
    if (switches[42] == 0) switches[42] = 3;
    addSwitches<"IgnoreUserSplitPoints", "PipeLineSplitting", "PipeLineSplittingInTube", "UseI01TypeExts">(*this,
                                                                                                          switches);
    // Standard extensions are only appended to numbered ones.
    if (useI01TypeExts_ && appendStandardExts_) addSwitches<"AppendStandardExts">(*this, switches);
    addSwitches<"OutputFormat", "DrawingSize">(*this, switches);
    // An isometric type that an earlier contributor coded in the lowest three bits of switch 21
    // wins over this one.
    if ((switches[21] & 7) == 0) addSwitches<"IsometricType">(*this, switches);
    // A fixed number of drawings only counts when the generator does not split by itself.
    if (autoDrawingSplit_)
        addSwitches<"AutoDrawingSplit">(*this, switches);
    else
        addSwitches<"NoOfDrawings">(*this, switches);
    addSwitches<"Units", "WeightOutput">(*this, switches);
    if (text::upper(weightOutput_) != "NONE") addSwitches<"LinearWeightDenominator">(*this, switches);
    addSwitches<"DateFormat", "DateSource", "SupportAdditionsWeight">(*this, switches);
}

// The folder is kept with its path macros: the file list expands them when it is written. A
// path that ends in a separator names the folder itself, and is given in its expanded form.
// Paths written on Windows use backslashes; here they are separators, both for the test and in
// the line the generator reads.
std::string Controls::ExportFLS(const OwningStyle& style) const {
    Globals::SetContext("+.", *this);
    std::string folder;
    if (!plotFilePath_.empty()) {
        const std::string expanded = fs::nativeSeparators(style.MacroSubstitution(plotFilePath_));
        const std::string parent = fs::parentFolder(expanded);
        if (fs::folderExists(parent))
            folder = fs::baseName(expanded).empty() ? Globals::AddBackslash(parent) : fs::nativeSeparators(plotFilePath_);
    }
    if (folder.empty()) folder = defaultPlotFolder();
    const std::string keyword = globalCheck()->FLSNameForObject(ObjectPath(), false);
    return kCrLf + keyword + " " + folder;
}

std::string Controls::GetBoreUnits() const {
    return text::upper(text::right(units_, 10)) == "INCH BORES" ? "INCH" : "MM";
}

}  // namespace kestrium
