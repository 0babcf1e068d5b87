#include "kestrium/MatList.h"

namespace kestrium {

MatList::MatList()
    : StandInSettings("MatList", "MaterialList"),
      cutList_(std::make_shared<StandInSettings>("MLCutList", "MaterialList.CutList")) {}

const ClassInfo& MatList::classInfo() const {
    static const ClassInfo info = ClassInfo::build<MatList>("MatList", [](auto& c) {
        c.readOnly("CutList", &MatList::CutList);
    });
    return info;
}

}  // namespace kestrium
