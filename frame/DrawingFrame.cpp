#include "kestrium/DrawingFrame.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/SymbolTable.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/settings/FrameControls.h"
#include "kestrium/settings/OwningStyle.h"
#include "kestrium/platform/FileSystem.h"

namespace kestrium {
namespace {

constexpr const char* kDrawingFrameClass = "DrawingFrame";
// The sizes and margins: the leading number of the stored text.
constexpr ReadAs kNumber = ReadAs::LeadingSingle;

// The stored template text with its extension replaced: the sibling file keeps the folder as it
// was given, path macros included, so it still follows the style when the style is copied.
std::string withExtension(const std::string& path, const std::string& extension) {
    const size_t folderEnd = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd);
    return (hasExtension ? path.substr(0, dot) : path) + "." + extension;
}

// The style fragment that lies beside an expanded template: same folder and base name, ".xml".
std::string fragmentBeside(const std::string& expandedTemplate) {
    return fs::join(fs::parentFolder(expandedTemplate), fs::baseName(expandedTemplate) + ".xml");
}

thread_local std::string runningTemplateMerge;

}  // namespace

DrawingFrame::DrawingFrame()
    : SettingsObject(kDrawingFrameClass),
      attributes_(std::make_shared<DFAttributes>()),
      symbolTable_(std::make_shared<kestrium::SymbolTable>()) {}

// The rows in the interface order; the element's order is Visible, TemplateFile, the custom size,
// TemplateFormat, the margins, the reserved areas and DXFUnits.
const ClassInfo& DrawingFrame::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DrawingFrame>(kDrawingFrameClass, [](auto& c) {
        auto margin = [&c](const char* name, float DrawingFrame::*field, int position) {
            c.setting(
                name, [field](const DrawingFrame& self) { return self.*field; },
                [field, name](DrawingFrame& self, float value) { self.setMargin(name, self.*field, value); },
                RowOptions{.write = position, .readAs = kNumber});
        };
        margin("BottomMargin", &DrawingFrame::bottomMargin_, 9);
        margin("TopMargin", &DrawingFrame::topMargin_, 8);
        margin("LeftMargin", &DrawingFrame::leftMargin_, 6);
        margin("RightMargin", &DrawingFrame::rightMargin_, 7);
        c.setting("CustomHeight", &DrawingFrame::customHeight_, {.write = 3, .readAs = kNumber});
        c.setting("CustomWidth", &DrawingFrame::customWidth_, {.write = 4, .readAs = kNumber});
        c.setting("DXFUnits", &DrawingFrame::dxfUnits_, {.write = 13});
        c.setting("ReservedAreaDrawing", &DrawingFrame::reservedAreaDrawing_, {.write = 10, .readAs = kNumber});
        c.setting("ReservedAreaMatList", &DrawingFrame::reservedAreaMatList_, {.write = 12, .readAs = kNumber});
        c.setting("TemplateFile", &DrawingFrame::templateFile_, {.write = 2, .validated = false},
                  &DrawingFrame::setTemplateFile);
        c.setting("TemplateFormat", &DrawingFrame::templateFormat_, {.write = 5},
                  &DrawingFrame::setTemplateFormat);
        c.setting("Visible", &DrawingFrame::visible_, {.write = 1});
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
        c.child("Attributes", &DrawingFrame::attributes_, {.element = "DRAWING-FRAME-ATTRIBUTES", .position = 1});
        c.child("SymbolTable", &DrawingFrame::symbolTable_, {.element = "SYMBOL-TABLE", .position = 2});
        c.setting("ReservedAreaDrawingTop", &DrawingFrame::reservedAreaDrawingTop_,
                  {.write = 11, .readAs = kNumber});
    });
    return info;
}

// ---- Setters with rules of their own ----

// A margin set to the value it holds is not asked about, so it never raises.
void DrawingFrame::setMargin(std::string_view name, float& field, float value) {
    if (!differs(field, value)) return;
    validate(name, Variant(value));
    field = value;
    markChanged();
}

// The new template stays stored when the couplings cannot follow it (no style to expand its
// macros, for one); the caller then gets that error and the style is not marked changed.
void DrawingFrame::setTemplateFile(const std::string& value) {
    if (!differs(templateFile_, value)) return;
    if (TemplateMergeRunning()) refuseMergeWithinMerge(*ownerStyle(), value);
    templateFile_ = value;
    auto style = ownerStyle();
    const std::string extension = fs::extension(expandedTemplate(*style));
    std::string templateFormat;
    std::string outputFormat;
    globalCheck()->FormatsForTemplateExtension(extension, templateFormat, outputFormat);
    ownerControls()->SetOutputFormat(outputFormat);
    SetTemplateFormat(templateFormat);
    ImportTemplateFragment();
    markChanged();
}

void DrawingFrame::setTemplateFormat(const std::string& value) {
    validate("TemplateFormat", Variant(value));
    if (!differs(templateFormat_, value)) return;
    std::string outputFormat;
    std::string extension;
    globalCheck()->OutputFormatForTemplateFormat(value, outputFormat, extension);
    RefuseTemplateExtensionWithinMerge(extension);
    templateFormat_ = value;
    ownerControls()->SetOutputFormat(outputFormat);
    ApplyTemplateExtension(extension);
    markChanged();
}

void DrawingFrame::ApplyTemplateExtension(const std::string& extension) {
    if (extension.empty()) {
        templateFile_.clear();
        return;
    }
    const std::string sibling = withExtension(templateFile_, extension);
    auto style = ownerStyle();
    if (!style->FileThere(fs::nativeSeparators(style->MacroSubstitution(sibling)))) {
        templateFile_.clear();
        return;
    }
    templateFile_ = sibling;
    ImportTemplateFragment();
}

// ---- Template merges ----

bool DrawingFrame::TemplateMergeRunning() { return !runningTemplateMerge.empty(); }

const std::string& DrawingFrame::RunningTemplateMerge() { return runningTemplateMerge; }

void DrawingFrame::setRunningTemplateMerge(const std::string& fragment) { runningTemplateMerge = fragment; }

// Raised before anything changes, so the merge that made the change keeps the style as its own
// fragment left it, and its log says why the template stayed.
void DrawingFrame::refuseMergeWithinMerge(const OwningStyle& style, const std::string& candidate) const {
    const std::string& running = runningTemplateMerge;
    if (running.empty()) return;
    const std::string fragment = fragmentBeside(fs::nativeSeparators(style.MacroSubstitution(candidate)));
    if (!fs::fileExists(fragment)) return;
    raiseComError(kNestedTemplateMerge, kDrawingFrameClass,
                  "the template " + candidate + " was not taken: its fragment " + fragment +
                      " would be merged from within the merge of " + running +
                      ", and a template merge never starts another");
}

void DrawingFrame::RefuseTemplateExtensionWithinMerge(const std::string& extension) const {
    if (!TemplateMergeRunning() || extension.empty()) return;
    const std::string sibling = withExtension(templateFile_, extension);
    auto style = ownerStyle();
    if (fs::fileExists(fs::nativeSeparators(style->MacroSubstitution(sibling)))) refuseMergeWithinMerge(*style, sibling);
}

// ---- Owner ----

std::shared_ptr<OwningStyle> DrawingFrame::ownerStyle() const {
    auto style = owner_.lock();
    if (!style) style = globalCheck()->CurrentOwningStyle();
    if (!style) raiseRuntime(RuntimeError::ObjectNotSet);
    return style;
}

std::shared_ptr<FrameControls> DrawingFrame::ownerControls() const {
    if (auto controls = controls_.lock()) return controls;
    return ownerStyle()->DrawingControls();
}

std::string DrawingFrame::expandedTemplate(const OwningStyle& style) const {
    return fs::nativeSeparators(style.MacroSubstitution(templateFile_));
}

// The merge itself belongs to the importer; the frame only finds the fragment and hands it over.
// The importer reports by its result and its log (in the user's private folder), which the frame
// does not look at; a merge that no host asked for cannot change what the generator runs.
void DrawingFrame::ImportTemplateFragment() const {
    auto style = ownerStyle();
    const std::string fragment = fragmentBeside(expandedTemplate(*style));
    if (!fs::fileExists(fragment)) return;
    style->MergeTemplateFragment(fragment);
}

// ---- Children ----

void DrawingFrame::ReleaseAttributes() { attributes_.reset(); }

// ---- Export ----

void DrawingFrame::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    addSwitches<"Visible", "TemplateFormat">(*this, switches);
    // The generator takes the sizes in its own unit, as whole numbers.
    addFactoredSwitches<"CustomHeight", "CustomWidth", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
                        "ReservedAreaDrawing", "ReservedAreaDrawingTop", "ReservedAreaMatList">(*this, switches);
    addSwitches<"DXFUnits">(*this, switches);
}

void DrawingFrame::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    symbolTable_->ExportDDF(lines);
}

std::string DrawingFrame::ExportFLS(const OwningStyle& style) const {
    Globals::SetContext("+.", *this);
    const std::string expanded = expandedTemplate(style);
    std::string outputFormat;
    std::string extension;
    globalCheck()->OutputFormatForTemplateFormat(templateFormat_, outputFormat, extension);
    if (!templateFile_.empty() && style.FileThere(expanded))
        return kCrLf + globalCheck()->FLSNameForObject(ObjectPath(), false) + " " + expanded;
    if (!extension.empty()) raiseMessage(22110, kDrawingFrameClass);
    return {};
}

}  // namespace kestrium
