/*
 * Builds the six sections of a style's settings tree, wires them together, describes them to the
 * settings reader and writer, and takes them down in a chosen order. The constructor makes the
 * links once, so sections that depend on each other work on the same shared objects from then on.
 */
#include "repository/StyleData.h"

#include "kestrium/AlternativeTexts.h"
#include "kestrium/Controls.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/MatList.h"
#include "kestrium/Supplementary.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/WLSummaryFile.h"
#include "kestrium/WeldList.h"

namespace kestrium {

StyleData::StyleData(std::weak_ptr<Style> owner)
    : alternativeTexts_(std::make_shared<kestrium::AlternativeTexts>()),
      drawingFrame_(std::make_shared<kestrium::DrawingFrame>()),
      matList_(std::make_shared<MatList>()),
      weldList_(std::make_shared<kestrium::WeldList>()),
      drawing_(std::make_shared<kestrium::Drawing>()),
      supplementary_(std::make_shared<kestrium::Supplementary>()) {
    // The owner is passed on as a weak_ptr, so this call does not prolong the style's life; with
    // the default argument it is empty.
    drawingFrame_->setOwner(std::move(owner));
    drawingFrame_->setControls(drawing_->Controls());
    drawing_->Controls()->setDrawingFrame(drawingFrame_);
    // The summary files keep their Enabled and Path among this style's report files, whichever style
    // is current when a host uses them.
    matList_->setReportFiles(supplementary_->ReportFiles());
    weldList_->SummaryFile()->AttachFileList(supplementary_->ReportFiles());
    // The detail sketches' sizes follow this style's output format and DXF units.
    supplementary_->DetailSketches()->setDrawing(drawing_->Controls(), drawingFrame_);
}

const ClassInfo& StyleData::classInfo() const {
    // Built on the first call and shared by all trees, so it names sections by member pointer, not
    // by instance.
    static const SettingsClass info = SettingsClass::build<StyleData>("StyleData", [](auto& c) {
        c.children(ChildSearch::DocumentOrder, ChildErrors::Raised);
        c.child("DrawingFrame", &StyleData::drawingFrame_, {.element = "DRAWING-FRAME", .position = 1});
        c.child("AlternativeTexts", &StyleData::alternativeTexts_, {.element = "ALTERNATIVE-TEXTS", .position = 2});
        c.child("Drawing", &StyleData::drawing_, {.element = "DRAWING", .position = 3});
        // Position 4 puts this element after DRAWING, although matList_ is declared before
        // drawing_.
        c.child("MaterialList", &StyleData::matList_, {.element = "MATERIAL-LIST", .position = 4});
        c.child("WeldList", &StyleData::weldList_, {.element = "WELD-LIST", .position = 5});
        c.child("Supplementary", &StyleData::supplementary_, {.element = "SUPPLEMENTARY", .position = 6});
    });
    return info;
}

StyleData::~StyleData() {
    // Must come before the reset, which leaves drawingFrame_ null.
    drawingFrame_->ReleaseAttributes();
    // Each reset drops only this tree's reference, so a section that a host still holds lives on.
    // Without these calls the members would go in reverse order of declaration, supplementary_
    // first.
    drawingFrame_.reset();
    alternativeTexts_.reset();
    matList_.reset();
    weldList_.reset();
    drawing_.reset();
    supplementary_.reset();
}

}  // namespace kestrium
