#include "kestrium/Styles.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/Project.h"

namespace kestrium {

const ClassInfo& Styles::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Styles>("Styles", [](auto& c) {
        c.readOnly("ParentProject", &Styles::ParentProject);
        c.readOnly("Count", &Styles::Count);
    });
    return info;
}

void Styles::Initialise(const std::shared_ptr<Project>& project, std::string listFilePath,
                        std::shared_ptr<kestrium::AttributeMap> attributeMap) {
    SetParentProject(project);
    listFilePath_ = std::move(listFilePath);
    attributeMap_ = std::move(attributeMap);
}

void Styles::ReadStyleList() {}

void Styles::ClearStyles() {
    parent_.reset();
    attributeMap_.reset();
}

}  // namespace kestrium
