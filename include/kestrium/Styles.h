// The drawing styles of one project, listed as the STYLE entries below the project's PROJECT
// entry in the isometric directory's ProjectList.xml.
#pragma once

#include "platform/Dispatch.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;
class Project;

class Styles : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    std::shared_ptr<Project> ParentProject() const { return parent_.lock(); }
    int32_t Count() const { return 0; }

    // Internal: the project, its directory's list file and the map every style receives.
    void Initialise(const std::shared_ptr<Project>& project, std::string listFilePath,
                    std::shared_ptr<kestrium::AttributeMap> attributeMap);
    void SetParentProject(const std::shared_ptr<Project>& project) { parent_ = project; }
    // Rebuilds the members from the project's STYLE entries.
    void ReadStyleList();
    // Releases the members, the parent and the attribute map when the project ends.
    void ClearStyles();

    const std::string& listFilePath() const { return listFilePath_; }

private:
    std::weak_ptr<Project> parent_;
    std::string listFilePath_;
    std::shared_ptr<kestrium::AttributeMap> attributeMap_;
};

}  // namespace kestrium
