#include "kestrium/DrawingFrame.h"

namespace kestrium {

DrawingFrame::DrawingFrame()
    : StandInSettings("DrawingFrame", "DrawingFrame"),
      attributes_(std::make_shared<StandInSettings>("DFAttributes", "DrawingFrame.Attributes")) {}

const ClassInfo& DrawingFrame::classInfo() const {
    static const ClassInfo info = ClassInfo::build<DrawingFrame>("DrawingFrame", [](auto& c) {
        c.readOnly("Attributes", &DrawingFrame::Attributes);
    });
    return info;
}

}  // namespace kestrium
