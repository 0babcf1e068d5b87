#include "kestrium/IsometricDir.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/FileSystem.h"

namespace kestrium {

IsometricDir::IsometricDir() : projects_(std::make_shared<kestrium::Projects>()) {}

const ClassInfo& IsometricDir::classInfo() const {
    static const ClassInfo info = ClassInfo::build<IsometricDir>("IsometricDir", [](auto& c) {
        c.readOnly("Path", &IsometricDir::Path);
        c.readOnly("Name", &IsometricDir::Name);
        c.readOnly("Projects", &IsometricDir::Projects);
        c.readOnly("ChangeProjectList", &IsometricDir::ChangeProjectList);
    });
    return info;
}

std::string IsometricDir::projectListPath() const { return fs::join(Path(), "ProjectList.xml"); }

bool IsometricDir::ChangeProjectList() const {
    if (Path().empty()) return false;
    return globalCheck()->CanWriteToFile(projectListPath());
}

void IsometricDir::SetName(const std::string& name) {
    if (name_.empty()) name_ = name;
}

bool IsometricDir::DirExists() const { return folder_.Exists(); }

bool IsometricDir::SetupDir() const {
    if (!folder_.Exists()) folder_.CreateFolders();
    return true;
}

// A listed path that is no valid folder path leaves the folder empty; reading a project list
// then would look for it at the file-system root, so the directory stays without projects (it is
// not added to the collection either, since its folder does not exist).
void IsometricDir::Initialise(const std::string& path, const std::string& name,
                              std::shared_ptr<const StyleImporter> importer) {
    const bool valid = folder_.SetPath(path);
    SetName(name);
    projects_->Initialise(std::static_pointer_cast<IsometricDir>(shared_from_this()), std::move(importer));
    if (valid) projects_->ReadProjectList();
}

bool IsometricDir::DeleteDir() const { return folder_.Delete(); }

}  // namespace kestrium
