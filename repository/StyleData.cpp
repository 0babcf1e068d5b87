#include "repository/StyleData.h"

#include "kestrium/AlternativeTexts.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/MatList.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WeldList.h"

namespace kestrium {

StyleData::StyleData()
    : alternativeTexts_(std::make_shared<kestrium::AlternativeTexts>()),
      drawingFrame_(std::make_shared<kestrium::DrawingFrame>()),
      matList_(std::make_shared<MatList>()),
      weldList_(std::make_shared<kestrium::WeldList>()),
      drawing_(std::make_shared<kestrium::Drawing>()),
      supplementary_(std::make_shared<kestrium::Supplementary>()) {}

StyleData::~StyleData() {
    drawingFrame_->ReleaseAttributes();
    drawingFrame_.reset();
    alternativeTexts_.reset();
    matList_.reset();
    weldList_.reset();
    drawing_.reset();
    supplementary_.reset();
}

void StyleData::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) const {
    matList_->SetAttributeMap(map);
    drawingFrame_->SetAttributeMap(map);
    weldList_->SetAttributeMap(map);
    drawing_->SetAttributeMap(map);
    supplementary_->SetAttributeMap(map);
}

}  // namespace kestrium
