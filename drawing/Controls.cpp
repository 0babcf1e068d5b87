#include "kestrium/Controls.h"

#include "catalogue/Globals.h"
#include "catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <cmath>
#include <vector>

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "Drawing.Controls";

// Where the generator writes its plot files when the style names no folder of its own: the
// style's Drawings folder, which the style creates with its other output folders (its name as
// created, since names here are told apart by letter case).
std::string defaultPlotFolder() { return std::string("$STYLE$") + fs::kSeparator + "Drawings" + fs::kSeparator; }


// An offset from 10 up to (not including) 10.1 is held as 9.99. The test works on whole tenths in
// extended precision, so every float below 10.1 is caught while 10.1f itself (slightly above
// 10.1) is not.
float clampedMinAngle(float value) {
    const long double tenths = std::floor(static_cast<long double>(value) * 10.0L);
    if (static_cast<float>(tenths) == 100.0f) return 9.99f;
    return value;
}

}  // namespace

Controls::Controls() : SettingsObject(kObjectPath) {}

const ClassInfo& Controls::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Controls>("Controls", [](auto& c) {
        c.property("AppendStandardExts", &Controls::AppendStandardExts, &Controls::setAppendStandardExts);
        c.property("AutoDrawingSplit", &Controls::AutoDrawingSplit, &Controls::setAutoDrawingSplit);
        c.property("DateFormat", &Controls::DateFormat, &Controls::setDateFormat);
        c.property("DateSource", &Controls::DateSource, &Controls::setDateSource);
        c.property("DiagnosticLevel", &Controls::DiagnosticLevel, &Controls::setDiagnosticLevel);
        c.property("DisconnectionMessage", &Controls::DisconnectionMessage, &Controls::setDisconnectionMessage);
        c.property("DrawingSize", &Controls::DrawingSize, &Controls::setDrawingSize);
        c.property("FourDigitYear", &Controls::FourDigitYear, &Controls::setFourDigitYear);
        c.property("IgnoreUserSplitPoints", &Controls::IgnoreUserSplitPoints, &Controls::setIgnoreUserSplitPoints);
        c.property("IsometricType", &Controls::IsometricType, &Controls::setIsometricType);
        c.property("IsoScale", &Controls::IsoScale, &Controls::setIsoScale);
        c.property("MinAngleOffset", &Controls::MinAngleOffset, &Controls::setMinAngleOffset);
        c.property("NoOfDrawings", &Controls::NoOfDrawings, &Controls::setNoOfDrawings);
        c.property("NorthDirection", &Controls::NorthDirection, &Controls::setNorthDirection);
        c.property("DrawingsPerFile", &Controls::DrawingsPerFile, &Controls::setDrawingsPerFile);
        c.property("OutputFormat", &Controls::OutputFormat, &Controls::setOutputFormat);
        c.property("OverwritePlotFile", &Controls::OverwritePlotFile, &Controls::setOverwritePlotFile);
        c.property("PipeLineScale", &Controls::PipeLineScale, &Controls::setPipeLineScale);
        c.property("PipeLineSplitting", &Controls::PipeLineSplitting, &Controls::setPipeLineSplitting);
        c.property("PipeLineSplittingInTube", &Controls::PipeLineSplittingInTube,
                   &Controls::setPipeLineSplittingInTube);
        c.property("PipeNameInContMessages", &Controls::PipeNameInContMessages, &Controls::setPipeNameInContMessages);
        c.property("PlotFileLength", &Controls::PlotFileLength, &Controls::setPlotFileLength);
        c.property("PlotFilePath", &Controls::PlotFilePath, &Controls::setPlotFilePath);
        c.property("PostScriptSize", &Controls::PostScriptSize, &Controls::setPostScriptSize);
        c.property("PrintedOutputPageLen", &Controls::PrintedOutputPageLen, &Controls::setPrintedOutputPageLen);
        c.property("SetPipeLineDisconnected", &Controls::SetPipeLineDisconnected,
                   &Controls::setSetPipeLineDisconnected);
        c.property("ShowVORTANVer", &Controls::ShowVORTANVer, &Controls::setShowVORTANVer);
        c.property("TrueScale", &Controls::TrueScale, &Controls::setTrueScale);
        c.property("Units", &Controls::Units, &Controls::setUnits);
        c.property("UseI01TypeExts", &Controls::UseI01TypeExts, &Controls::setUseI01TypeExts);
        c.property("WeightOutput", &Controls::WeightOutput, &Controls::setWeightOutput);
        c.property("LinearWeightDenominator", &Controls::LinearWeightDenominator,
                   &Controls::setLinearWeightDenominator);
        c.property("SupportAdditionsWeight", &Controls::SupportAdditionsWeight, &Controls::setSupportAdditionsWeight);
    });
    return info;
}

// ---- Setters with rules of their own ----

// A value that only differs from the stored one before the clamp still counts as a change, so
// setting 10 over a stored 9.99 marks the style changed again.
void Controls::setMinAngleOffset(float value) {
    validate("MinAngleOffset", Variant(value));
    if (!differs(minAngleOffset_, value)) return;
    minAngleOffset_ = clampedMinAngle(value);
    markChanged();
}

// The new format stays stored when the frame cannot follow it (no style read yet, for one); the
// style is then not marked changed, and the caller gets the frame's error.
void Controls::setOutputFormat(const std::string& value) {
    validate("OutputFormat", Variant(value));
    if (!differs(outputFormat_, value)) return;
    outputFormat_ = value;
    coupleDrawingFrame();
    markChanged();
}

// The frame belongs to the style read last, which is the owner of these controls while a style
// is being read and in every ordinary use afterwards.
void Controls::coupleDrawingFrame() const {
    std::string templateFormat;
    std::string templateExtension;
    auto check = globalCheck();
    check->TemplateFormatForOutputFormat(outputFormat_, templateFormat, templateExtension);
    auto style = check->CurrentStyle();
    if (!style) raiseRuntime(RuntimeError::ObjectNotSet);
    style->DrawingFrame()->SetTemplateFormat(templateFormat);
    style->DrawingFrame()->ApplyTemplateExtension(templateExtension);
}

// ---- Style file ----

bool Controls::ReadXML(const xml::Element& element) {
    readAttributes(*this, element,
                   {{"PostScriptSize", "PostScriptSize", ReadAs::Text},
                    {"PlotFileLength", "PlotFileLength", ReadAs::LocaleSingle},
                    {"DrawingsPerFile", "DrawingsPerFile", ReadAs::Text},
                    {"OverwritePlotFile", "OverwritePlotFile", ReadAs::Boolean},
                    {"IsoScale", "IsoScale", ReadAs::Integer},
                    {"PipeLineScale", "PipeLineScale", ReadAs::Integer},
                    {"DateFormat", "DateFormat", ReadAs::Text},
                    {"DateSource", "DateSource", ReadAs::Text},
                    {"FourDigitYear", "FourDigitYear", ReadAs::Boolean},
                    {"DiagnosticLevel", "DiagnosticLevel", ReadAs::Text},
                    {"DisconnectionMessage", "DisconnectionMessage", ReadAs::Boolean},
                    {"SetPipeLineDisconnected", "SetPipeLineDisconnected", ReadAs::Boolean},
                    {"MinAngleOffset", "MinAngleOffset", ReadAs::LeadingSingle},
                    {"ShowVORTANVer", "ShowVORTANVer", ReadAs::Boolean},
                    {"PrintedOutputPageLen", "PrintedOutputPageLen", ReadAs::Integer},
                    {"IsometricType", "IsometricType", ReadAs::Text},
                    {"PipeLineSplitting", "PipeLineSplitting", ReadAs::Integer},
                    {"IgnoreUserSplitPoints", "IgnoreUserSplitPoints", ReadAs::Boolean},
                    {"NoOfDrawings", "NoOfDrawings", ReadAs::Integer},
                    {"AutoDrawingSplit", "AutoDrawingSplit", ReadAs::Boolean},
                    {"NorthDirection", "NorthDirection", ReadAs::Text},
                    {"PipeLineSplittingInTube", "PipeLineSplittingInTube", ReadAs::Text},
                    {"UseI01TypeExts", "UseI01TypeExts", ReadAs::Boolean},
                    {"AppendStandardExts", "AppendStandardExts", ReadAs::Boolean},
                    {"OutputFormat", "OutputFormat", ReadAs::Text},
                    {"DrawingSize", "DrawingSize", ReadAs::Text},
                    {"Units", "Units", ReadAs::Text},
                    {"WeightOutput", "WeightOutput", ReadAs::Text},
                    {"LinearWeightDenominator", "LinearWeightDenominator", ReadAs::Text},
                    {"PlotFilePath", "PlotFilePath", ReadAs::Text},
                    {"PipeNameInContMessages", "PipeNameInContMessages", ReadAs::Boolean},
                    {"TrueScale", "TrueScale", ReadAs::Boolean},
                    {"SupportAdditionsWeight", "SupportAdditionsWeight", ReadAs::Text}});
    if (drawingsPerFile_.empty()) readOneFilePerDrawing(element);
    return false;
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
        setDrawingsPerFile(values[entry]);
    });
}

// PlotFileLength is read back by the user locale's number rule, so it is written in the locale's
// form; every other float is read with a full stop and is written that way by the document.
bool Controls::WriteXML(xml::Element& element) {
    writeAttributes(*this, element, {"PostScriptSize"});
    element.setAttribute("PlotFileLength", Variant(Variant(plotFileLength_).toString()));
    writeAttributes(*this, element,
                    {"DrawingsPerFile",         "OverwritePlotFile",     "IsoScale",
                     "PipeLineScale",           "DateFormat",            "DateSource",
                     "FourDigitYear",           "DiagnosticLevel",       "DisconnectionMessage",
                     "SetPipeLineDisconnected", "MinAngleOffset",        "ShowVORTANVer",
                     "PrintedOutputPageLen",    "PipeLineSplittingInTube", "NorthDirection",
                     "IsometricType",           "PipeLineSplitting",     "IgnoreUserSplitPoints",
                     "NoOfDrawings",            "AutoDrawingSplit",      "UseI01TypeExts",
                     "AppendStandardExts",      "OutputFormat",          "DrawingSize",
                     "Units",                   "WeightOutput",          "LinearWeightDenominator",
                     "PlotFilePath",            "PipeNameInContMessages", "TrueScale",
                     "SupportAdditionsWeight"});
    return false;
}

// ---- Export ----

void Controls::AddOptionSwitches(SwitchArray& switches) const {
    auto add = [&](std::string_view property, const Variant& value) {
        OptionSwitch::AddValue(attributeId(property), value, switches);
    };
    add("TrueScale", trueScale_);
    add("PipeNameInContMessages", pipeNameInContMessages_);
    add("PlotFileLength", plotFileLength_);
    add("DrawingsPerFile", drawingsPerFile_);
    add("OverwritePlotFile", overwritePlotFile_);
    add("IsoScale", isoScale_);
    add("PipeLineScale", pipeLineScale_);
    add("PostScriptSize", postScriptSize_);
    add("FourDigitYear", fourDigitYear_);
    add("DiagnosticLevel", diagnosticLevel_);
    add("DisconnectionMessage", disconnectionMessage_);
    add("SetPipeLineDisconnected", setPipeLineDisconnected_);
    // The generator takes the offset in its own unit, as a whole number.
    add("MinAngleOffset", Globals::ApplyFactor(Variant(minAngleOffset_), attributeId("MinAngleOffset"), 0));
    add("ShowVORTANVer", showVORTANVer_);
    add("PrintedOutputPageLen", printedOutputPageLen_);
    add("NorthDirection", northDirection_);
    // Switch 42 is never left at 0: when nothing has set it by now it takes 3.
    if (switches[42] == 0) switches[42] = 3;
    add("IgnoreUserSplitPoints", ignoreUserSplitPoints_);
    add("PipeLineSplitting", pipeLineSplitting_);
    add("PipeLineSplittingInTube", pipeLineSplittingInTube_);
    add("UseI01TypeExts", useI01TypeExts_);
    // Standard extensions are only appended to numbered ones.
    if (useI01TypeExts_ && appendStandardExts_) add("AppendStandardExts", true);
    add("OutputFormat", outputFormat_);
    add("DrawingSize", drawingSize_);
    // An isometric type that an earlier contributor coded in the lowest three bits of switch 21
    // wins over this one.
    if ((switches[21] & 7) == 0) add("IsometricType", isometricType_);
    // A fixed number of drawings only counts when the generator does not split by itself.
    if (autoDrawingSplit_)
        add("AutoDrawingSplit", true);
    else
        add("NoOfDrawings", noOfDrawings_);
    add("Units", units_);
    add("WeightOutput", weightOutput_);
    if (text::upper(weightOutput_) != "NONE") add("LinearWeightDenominator", linearWeightDenominator_);
    add("DateFormat", dateFormat_);
    add("DateSource", dateSource_);
    add("SupportAdditionsWeight", supportAdditionsWeight_);
}

// The folder is kept with its path macros: the file list expands them when it is written. A
// path that ends in a separator names the folder itself, and is given in its expanded form.
// Paths written on Windows use backslashes; here they are separators, both for the test and in
// the line the generator reads.
std::string Controls::ExportFLS(const Style& style) const {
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
