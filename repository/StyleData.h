// The settings tree of one reading of a style: its six sections, created afresh (with their
// defaults) for every ReadStyle, so that what a host still holds of an earlier reading is detached
// from the style.
#pragma once

#include "kestrium/settings/SettingsObject.h"

#include <memory>
#include <string>

namespace kestrium {

class AlternativeTexts;
class Drawing;
class DrawingFrame;
class MatList;
class Style;
class Supplementary;
class WeldList;

class StyleData : public SettingsObject {
public:
    // Creates the sections in the order alternative texts, drawing frame, material list, weld
    // list, drawing, supplementary, and links the drawing frame and the drawing controls to each
    // other and to the owning style, whose couplings they then act on.
    explicit StyleData(std::weak_ptr<Style> owner = {});

    // The six sections as children of the style file's root: each child element goes to its
    // section's reader by its exact name in document order (anything else, also a name in other
    // letter case, is passed over, and an element that occurs twice is read twice); a section that
    // fails ends the reading. Writing gives all six in the order DRAWING-FRAME, ALTERNATIVE-TEXTS,
    // DRAWING, MATERIAL-LIST, WELD-LIST, SUPPLEMENTARY.
    const ClassInfo& classInfo() const override;
    // Lets the drawing frame release its positioned texts first.
    ~StyleData();
    StyleData(const StyleData&) = delete;
    StyleData& operator=(const StyleData&) = delete;

    const std::shared_ptr<kestrium::AlternativeTexts>& AlternativeTexts() const { return alternativeTexts_; }
    const std::shared_ptr<kestrium::Drawing>& Drawing() const { return drawing_; }
    const std::shared_ptr<kestrium::DrawingFrame>& DrawingFrame() const { return drawingFrame_; }
    const std::shared_ptr<MatList>& MaterialList() const { return matList_; }
    const std::shared_ptr<kestrium::WeldList>& WeldList() const { return weldList_; }
    const std::shared_ptr<kestrium::Supplementary>& Supplementary() const { return supplementary_; }

    // The style file the tree was read from, or was last saved under another name to.
    void setFilePath(std::string path) { filePath_ = std::move(path); }
    const std::string& filePath() const { return filePath_; }

private:
    std::shared_ptr<kestrium::AlternativeTexts> alternativeTexts_;
    std::shared_ptr<kestrium::DrawingFrame> drawingFrame_;
    std::shared_ptr<MatList> matList_;
    std::shared_ptr<kestrium::WeldList> weldList_;
    std::shared_ptr<kestrium::Drawing> drawing_;
    std::shared_ptr<kestrium::Supplementary> supplementary_;
    std::string filePath_;
};

}  // namespace kestrium
