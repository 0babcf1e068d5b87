// The projects of one isometric directory, kept in step with the directory's ProjectList.xml:
// the list is read whole at start-up; every later change loads the file, changes one PROJECT
// entry and saves it at once, so edits others made in between stay.
//
// ProjectList.xml: the root TALVORIN-PROJECTLIST holds one PROJECT element per project with the
// attributes Name and Directory (the project folder, one level below the directory folder); the
// project's styles are STYLE children of its PROJECT element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/KeyedList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

namespace xml {
class Element;
}
class IsometricDir;
class Project;
class StyleImporter;

class KESTRIUM_API Projects : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    std::shared_ptr<IsometricDir> ParentIsoDirectory() const { return parent_.lock(); }
    // The members in position order.
    std::vector<std::shared_ptr<Project>> NewEnum() const;
    // Adds the project in the folder `strDirName` (created when missing) under `strName`, or
    // under the folder name when `strName` is "". A name already used, in any letter case, gives
    // no object and changes nothing. A folder name holding a separator raises 22056, a folder
    // that another project of the directory uses 22054.
    std::shared_ptr<Project> Add(const std::string& strDirName, const std::string& strName = {});
    // Copies a project (of this or another directory) with its folder, its styles and its list
    // entry into the new folder `newProjectFolder`, named `newProjectName` (the folder name when
    // that is "", which the caller's variable then receives). Every failure raises 22058; one of
    // the copying itself, once the names are taken, says which file and why after the message.
    // Links are copied as links; special files are left out, and said in CopyWarnings().
    std::shared_ptr<Project> Copy(const std::shared_ptr<Project>& existingProject, std::string& newProjectFolder,
                                  std::string& newProjectName);
    // What the last Copy left out, and whether it may not survive a power cut (a file system
    // that offers no folder sync), one sentence each.
    const std::vector<std::string>& CopyWarnings() const { return copyWarnings_; }
    // Removes the project by 1-based position or by name, with its folder and everything in it,
    // and its list entry. A list that cannot be read or written raises its error, and a lock of the
    // project's files that cannot be had (a change of another's that goes on) raises 22055, before
    // anything is removed; a folder that cannot be deleted whole raises 22055 with what stands,
    // the project no longer listed.
    void Remove(const Variant& varIndex);
    int32_t Count() const { return static_cast<int32_t>(members_.count()); }
    // The project by 1-based position or by name (any letter case); 22031 when there is none.
    std::shared_ptr<Project> Item(const Variant& varIndex) const;

    // Internal.
    // The directory, and the importer that the styles of every project receive.
    void Initialise(const std::shared_ptr<IsometricDir>& parent, std::shared_ptr<const StyleImporter> importer) {
        parent_ = parent;
        importer_ = std::move(importer);
    }
    // Writes the data files that reading the list made for new projects (Project::writePendingData).
    void writePendingData() const;
    void ReadProjectList();
    bool ProjectNameExists(const std::string& name) const;
    void AddProject(const std::shared_ptr<Project>& project, const std::string& name, bool deleteFolderOnFailure);
    void WriteProjectEntry(const std::string& folderName, const std::string& name, bool deleteFolderOnFailure);
    // Whether the list file names the project now.
    bool lists(const Project& project) const;

    // The directory folder and its list file.
    std::string directoryPath() const;
    std::string listFilePath() const;

private:
    // Copy for hosts that call by name, whose arguments are values.
    std::shared_ptr<Project> copyByValue(std::shared_ptr<Project> existingProject, std::string newProjectFolder,
                                         std::string newProjectName);
    std::shared_ptr<Project> copyProject(const std::shared_ptr<Project>& existingProject,
                                         const std::string& newProjectFolder, const std::string& newProjectName);
    // The project's styles come from `listEntry` when given, else from the list file.
    std::shared_ptr<Project> newProject(const std::string& folderName, const std::string& name,
                                        const xml::Element* listEntry = nullptr);
    bool folderInUse(const std::string& folderName) const;
    // Refuses, with 22058 and why, a copy whose folder name or project name (in bytes) leaves no
    // room for the names made from it in the directory's file system.
    void requireRoomFor(const std::string& folderName, const std::string& name) const;
    [[noreturn]] void raiseUnlistedFolder(const std::string& folder, const std::string& folderName) const;
    void removeProject(std::shared_ptr<Project> project);
    static std::vector<std::string> lockedFilesOf(const Project& project, const xml::Element& entry);
    void deleteFolderQuietly(const std::string& folderName) const;

    KeyedList<std::shared_ptr<Project>> members_;
    std::weak_ptr<IsometricDir> parent_;
    std::shared_ptr<const StyleImporter> importer_;
    std::vector<std::string> copyWarnings_;
};

}  // namespace kestrium
