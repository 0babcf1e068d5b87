// One isometric directory: a root folder that holds the project list file ProjectList.xml and the
// project folders, with its Projects collection.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/ClsAbsPath.h"
#include "kestrium/platform/Dispatch.h"

#include <memory>
#include <string>

namespace kestrium {

class Projects;
class StyleImporter;

class KESTRIUM_API IsometricDir : public Dispatch {
public:
    IsometricDir();

    const ClassInfo& classInfo() const override;

    const std::string& Path() const { return folder_.Path(); }
    const std::string& Name() const { return name_; }
    std::shared_ptr<kestrium::Projects> Projects() const { return projects_; }
    // The directory's ProjectList.xml can be written.
    bool ChangeProjectList() const;

    // Internal.
    const ClsAbsPath& AbsPath() const { return folder_; }
    // Sets the name only while it is still "".
    void SetName(const std::string& name);
    bool DirExists() const;
    // Creates every missing level of the folder; a level that cannot be made raises.
    bool SetupDir() const;
    // Sets the folder and the name and reads the project list; the styles of every project receive
    // the importer. A path that is not a valid folder path leaves the folder "" and reads no
    // project list.
    void Initialise(const std::string& path, const std::string& name, std::shared_ptr<const StyleImporter> importer);
    // Deletes the folder with everything in it; False when that cannot be done.
    bool DeleteDir() const;

    std::string projectListPath() const;

private:
    ClsAbsPath folder_;
    std::string name_;
    std::shared_ptr<kestrium::Projects> projects_;
};

}  // namespace kestrium
