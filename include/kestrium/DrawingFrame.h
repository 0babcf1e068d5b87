// The drawing frame of a style (the DRAWING-FRAME section): whether the generator draws its own
// frame, the frame template file and its format, a custom sheet size, four margins, three reserved
// areas and the DXF units, with two children: the positioned texts (Attributes) and the symbol
// table. It is the first contributor to the option-switch array, lets the symbol table write its
// drawing-definition section and gives the file list its template line.
//
// The template file, the template format and the drawing controls' output format keep each other
// in step through the catalogue's Formats table. The couplings act on the style that owns the
// frame (the settings tree links them when it is created); a frame without an owner falls back
// on the catalogue's current style.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/SymbolTable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class ExportLines;
class FrameControls;
class OwningStyle;

// The error a change raises, before anything changes, when it would start a template merge from
// within another.
inline constexpr int32_t kNestedTemplateMerge = kObjectErrorBase + 1;

class KESTRIUM_API DrawingFrame : public SettingsObject {
public:
    DrawingFrame();

    // The thirteen settings and the two children, declared once in the interface order.
    const ClassInfo& classInfo() const override;

    // Typed access for the classes that read the frame.
    const std::shared_ptr<DFAttributes>& Attributes() const { return attributes_; }
    const std::shared_ptr<kestrium::SymbolTable>& SymbolTable() const { return symbolTable_; }
    const std::string& TemplateFile() const { return templateFile_; }
    const std::string& TemplateFormat() const { return templateFormat_; }
    const std::string& DXFUnits() const { return dxfUnits_; }
    float CustomHeight() const { return customHeight_; }
    float CustomWidth() const { return customWidth_; }

    // Internal.
    // The style whose macros, drawing controls and fragment merge the couplings use, and the
    // controls they keep in step. Set by the settings tree that holds the frame.
    void setOwner(std::weak_ptr<OwningStyle> owner) { owner_ = std::move(owner); }
    void setControls(std::weak_ptr<FrameControls> controls) { controls_ = std::move(controls); }

    // Visible, TemplateFormat, the nine sizes (each through its unit factor, to whole numbers)
    // and DXFUnits, whether or not the frame is visible.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The symbol table's SYMBOL-KEYS section; the frame writes no line of its own.
    void ExportDDF(ExportLines& lines) const override;
    // The template line (CR LF, the catalogue's keyword, a blank and the expanded path) when the
    // template exists; nothing when the format needs no template; 22110 when it needs one and
    // the file is missing.
    std::string ExportFLS(const OwningStyle& style) const override;
    // Drops the positioned texts when the settings tree ends.
    void ReleaseAttributes();

    // Stores the template format derived from the controls' output format: no validation, no
    // change state, no coupling.
    void SetTemplateFormat(const std::string& templateFormat) { templateFormat_ = templateFormat; }
    // Points the template file at the file with this extension beside it (kept in its stored form,
    // path macros included) when that file exists, else clears it; an empty extension clears it.
    // No validation and no change state: the callers set it.
    void ApplyTemplateExtension(const std::string& extension);
    // A template merge never starts another. While one runs, these raise (kNestedTemplateMerge)
    // before anything changes when applying the extension would merge the fragment beside the
    // sibling template.
    static bool TemplateMergeRunning();
    // The fragment whose template merge runs on this thread; "" when none does. The importer,
    // which runs the merge, marks it here while it runs ("" when it ends), so that the frame and
    // the controls refuse a change that would start another.
    static const std::string& RunningTemplateMerge();
    static void setRunningTemplateMerge(const std::string& fragment);
    void RefuseTemplateExtensionWithinMerge(const std::string& extension) const;

private:
    void setMargin(std::string_view name, float& field, float value);
    void setTemplateFile(const std::string& value);
    void setTemplateFormat(const std::string& value);
    std::shared_ptr<OwningStyle> ownerStyle() const;
    std::shared_ptr<FrameControls> ownerControls() const;
    // The stored template file with its path macros expanded, in native separators.
    std::string expandedTemplate(const OwningStyle& style) const;
    // Raises when a template merge runs and the fragment beside `candidate` (a template in its
    // stored form) exists: taking the template would merge it from within the running merge.
    void refuseMergeWithinMerge(const OwningStyle& style, const std::string& candidate) const;
    // Merges the style fragment that lies beside the template (same base name, ".xml").
    void ImportTemplateFragment() const;

    float bottomMargin_ = 0;
    float topMargin_ = 0;
    float leftMargin_ = 0;
    float rightMargin_ = 0;
    float customHeight_ = 0;
    float customWidth_ = 0;
    std::string dxfUnits_;
    float reservedAreaDrawing_ = 0;
    float reservedAreaMatList_ = 0;
    std::string templateFile_;
    std::string templateFormat_;
    bool visible_ = false;
    float reservedAreaDrawingTop_ = 0;
    std::shared_ptr<DFAttributes> attributes_;
    std::shared_ptr<kestrium::SymbolTable> symbolTable_;
    std::weak_ptr<OwningStyle> owner_;
    std::weak_ptr<FrameControls> controls_;
};

}  // namespace kestrium
