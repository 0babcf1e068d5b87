#include "kestrium/Projects.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/Project.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/catalogue/ClsAbsPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileLock.h"
#include "platform/files/PendingFile.h"
#include "platform/files/FolderCopy.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/FileWriting.h"
#include "repository/NameRoom.h"
#include "repository/ProjectFolderRemoval.h"
#include "repository/StyleFolder.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/CollectionIndex.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrium {
namespace {

constexpr const char* kProjectsClass = "Projects";

// This message carries its path directly after the text, without a separator, unlike the other
// list-file messages.
[[noreturn]] void raiseListError(const std::string& listFile, const std::string& detail) {
    raiseComError(messageErrorNumber(22057), messageSource(kProjectsClass),
                  std::string(messageText(22057)) + "[" + listFile + "]" + kCrLf + detail);
}

[[noreturn]] void raiseParseError(const std::string& listFile, const xml::ParseError& error) {
    raiseListError(listFile, error.reason + kCrLf + error.sourceText);
}

// The list through its one reading (found again where a save of it was cut short); `missing`, where
// given, is set instead of raising where no list is there.
xml::Document loadProjectList(const std::string& listFile, bool* missing = nullptr) {
    xml::Document list;
    xml::ParseError error;
    std::string from;
    if (list.loadSaved(listFile, &error, &from)) return list;
    if (missing && xml::Document::foundNoFile(error, from)) *missing = true;
    else raiseParseError(from, error);
    return list;
}

bool holdsSeparator(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

// The directory folder's staging folder, where this program makes copies of projects and sweeps.
bool isStagingName(std::string_view name) { return text::iequals(name, BatchJournal::kStagingFolder); }

// What follows 22056: the folder name or name given (`what`), and why it cannot name a project's
// folder, which lies one level inside the directory.
std::string notOneLevel(const std::string& what, const std::string& given) {
    const std::string shown = "The " + what + " given is \"" + text::escapeControls(given) + "\"";
    if (isStagingName(given)) return shown + ", the folder this program keeps in the directory for its own use.";
    return shown + "; a project's folder lies one level inside the directory, so its name holds neither \"/\" nor "
                   "\"\\\" and is not \".\" or \"..\".";
}

}  // namespace

const ClassInfo& Projects::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Projects>("Projects", [](auto& c) {
        c.readOnly("ParentIsoDirectory", &Projects::ParentIsoDirectory);
        c.method("Add", &Projects::Add);
        c.method("Copy", &Projects::copyByValue);
        c.method("Remove", &Projects::Remove);
        c.readOnly("Count", &Projects::Count);
        c.method("Item", &Projects::Item);
    });
    return info;
}

std::string Projects::directoryPath() const {
    auto parent = ParentIsoDirectory();
    return parent ? parent->Path() : std::string();
}

std::string Projects::listFilePath() const {
    auto parent = ParentIsoDirectory();
    return parent ? parent->projectListPath() : std::string();
}

std::vector<std::shared_ptr<Project>> Projects::NewEnum() const { return membersOf(members_); }

std::shared_ptr<Project> Projects::newProject(const std::string& folderName, const std::string& name,
                                              const xml::Element* listEntry) {
    auto project = std::make_shared<Project>();
    project->Initialise(Globals::AddBackslash(directoryPath()), folderName, name,
                        std::static_pointer_cast<Projects>(shared_from_this()), importer_, listEntry);
    return project;
}

// ---- Reading the list ----

void Projects::ReadProjectList() {
    members_.clear();
    const std::string listFile = listFilePath();
    if (directoryPath().empty()) return;
    // A removal killed before it ended is finished first, so that the list read names no folder it moved aside.
    ProjectFolderRemoval::finishInterrupted(directoryPath(), listFile);
    // Something else under the list's name would read as a directory without projects.
    if (auto other = fs::notAFile(listFile)) raiseListError(listFile, "The list file is " + *other + ", not a file");
    bool missing = false;
    xml::Document list = loadProjectList(listFile, &missing);
    if (missing) return;
    const std::vector<xml::Element> entries = list.documentNode().selectNodes("//PROJECT");
    // The list is read once for all projects: parsing it again for each project's styles would
    // make the start-up grow with the square of the number of projects. A project's styles are
    // those of the first entry of its exact name, where a later read of the list file finds them.
    std::unordered_map<std::string, xml::Element> firstEntryOf;
    for (const xml::Element& entry : entries) firstEntryOf.emplace(entry.attributeText("Name"), entry);
    for (const xml::Element& entry : entries) {
        const std::string folderName = entry.attributeText("Directory");
        const std::string name = entry.attributeText("Name");
        if (folderName.empty()) raiseMessage(22057, kProjectsClass, "Directory not set");
        members_.add(newProject(folderName, name, &firstEntryOf.at(name)), name);
    }
}

// Read without the list's lock, as every reading reads the list: a save replaces the file whole.
bool Projects::lists(const Project& project) const {
    xml::Document list;
    if (!list.load(listFilePath())) return false;
    for (const xml::Element& entry : list.root().children())
        if (entry.attributeText("Name") == project.Name()) return true;
    return false;
}

void Projects::writePendingData() const {
    for (const auto& entry : members_) entry.value->writePendingData();
}

bool Projects::ProjectNameExists(const std::string& name) const {
    for (const auto& entry : members_)
        if (text::iequals(entry.value->Name(), name)) return true;
    return false;
}

// ---- Adding ----

std::shared_ptr<Project> Projects::Add(const std::string& strDirName, const std::string& strName) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    const std::string name = strName.empty() ? strDirName : strName;
    ProjectFolderRemoval::sayInTheWay(directoryPath(), {name, strDirName});
    for (const auto& [what, given] : {std::pair{"folder name", strDirName}, std::pair{"name", name}})
        if (const std::string why = NameRoom::notUtf8(what, given); !why.empty()) raiseMessage(22050, kProjectsClass, why);
    if (ProjectNameExists(name)) return nullptr;
    // The folder is one level below the directory folder: a path would place it elsewhere, and
    // removing the project deletes its folder.
    if (holdsSeparator(strDirName) || isStagingName(strDirName))
        raiseMessage(22056, kProjectsClass, notOneLevel("folder name", strDirName));
    if (isStagingName(name)) raiseMessage(22056, kProjectsClass, notOneLevel("name", name));
    if (folderInUse(strDirName)) raiseMessage(22054, kProjectsClass);
    auto project = newProject(strDirName, name);
    const bool created = !project->DirExists();
    if (created) project->SetupDir();
    AddProject(project, name, created);
    WriteProjectEntry(strDirName, name, created);
    // The new project's data file is written only once the project is listed, so a failed Add
    // leaves no data file behind in a folder that was there before.
    project->writePendingData();
    return project;
}

// Two projects in one folder would share their files, and removing either would delete the
// other's; a folder already listed is therefore refused before anything is read or written in it.
bool Projects::folderInUse(const std::string& folderName) const {
    ClsAbsPath folder;
    if (!folder.SetPath(fs::join(directoryPath(), folderName))) return false;
    for (const auto& entry : members_)
        if (entry.value->AbsPath().IsSame(folder)) return true;
    return false;
}

void Projects::AddProject(const std::shared_ptr<Project>& project, const std::string& name,
                          bool deleteFolderOnFailure) {
    try {
        members_.add(project, name);
    } catch (const ComError& error) {
        if (deleteFolderOnFailure) ClsAbsPath::DeleteFolder(project->Path());
        raiseMessage(22050, kProjectsClass, error.description());
    }
}

void Projects::WriteProjectEntry(const std::string& folderName, const std::string& name,
                                 bool deleteFolderOnFailure) {
    const std::string listFile = listFilePath();
    try {
        const FileLock lock(listFile);
        xml::Document list;
        if (!list.loadSaved(listFile)) raiseMessage(22057, kProjectsClass);
        xml::Element entry = list.root().appendChild("PROJECT");
        entry.setAttribute("Name", name);
        entry.setAttribute("Directory", folderName);
        list.save(listFile);
    } catch (const ComError& error) {
        if (size_t position = members_.positionOf(name)) members_.remove(position);
        if (deleteFolderOnFailure) deleteFolderQuietly(folderName);
        raiseMessage(22052, kProjectsClass, "[" + listFile + "]" + kCrLf + error.description());
    }
}

void Projects::deleteFolderQuietly(const std::string& folderName) const {
    ClsAbsPath::DeleteFolder(fs::join(directoryPath(), folderName));
}

// ---- Copying ----

std::shared_ptr<Project> Projects::Copy(const std::shared_ptr<Project>& existingProject,
                                        std::string& newProjectFolder, std::string& newProjectName) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    if (newProjectName.empty()) newProjectName = newProjectFolder;
    try {
        return copyProject(existingProject, newProjectFolder, newProjectName);
    } catch (const ComError& error) {
        // A refusal that says why already stands as it is.
        if (error.number() == messageErrorNumber(22058)) throw;
        raiseMessage(22058, kProjectsClass);
    }
}

std::shared_ptr<Project> Projects::copyByValue(std::shared_ptr<Project> existingProject, std::string newProjectFolder,
                                               std::string newProjectName) {
    return Copy(existingProject, newProjectFolder, newProjectName);
}

// Every failure here becomes 22058. The new folder and name are checked before anything is
// copied, and a folder that already exists is refused: merging the copy into it could overwrite
// another project's files.
std::shared_ptr<Project> Projects::copyProject(const std::shared_ptr<Project>& existingProject,
                                               const std::string& newProjectFolder,
                                               const std::string& newProjectName) {
    if (!existingProject) raiseRuntime(RuntimeError::ObjectNotSet);
    copyWarnings_.clear();
    std::vector<std::string> names{newProjectName, newProjectFolder};
    if (existingProject->Parent().get() == this)
        names.insert(names.end(), {existingProject->Name(), fs::fileName(existingProject->Path())});
    ProjectFolderRemoval::sayInTheWay(directoryPath(), names);
    for (const auto& [what, given] : {std::pair{"folder name", newProjectFolder}, std::pair{"name", newProjectName}})
        if (const std::string why = NameRoom::notUtf8(what, given); !why.empty()) raiseMessage(22058, kProjectsClass, why);
    for (const auto& [what, given] : {std::pair{"folder name", newProjectFolder}, std::pair{"name", newProjectName}})
        if (!fs::isSingleLevelName(given) || isStagingName(given)) raiseMessage(22056, kProjectsClass, notOneLevel(what, given));
    if (ProjectNameExists(newProjectName)) raiseMessage(22058, kProjectsClass);
    const std::string destination = fs::join(directoryPath(), newProjectFolder);
    if (fs::resolve(destination)) {
        // Another project's folder is that project's; one that no project has is said with what it holds.
        if (folderInUse(newProjectFolder)) raiseRuntime(RuntimeError::FileAlreadyExists, destination);
        raiseUnlistedFolder(destination, newProjectFolder);
    }
    requireRoomFor(newProjectFolder, newProjectName);

    auto sourceProjects = existingProject->Parent();
    auto sourceDirectory = sourceProjects ? sourceProjects->ParentIsoDirectory() : nullptr;
    if (!sourceDirectory) raiseRuntime(RuntimeError::ObjectNotSet);

    // The source entry carries the project's STYLE entries; the last of several with the name wins.
    xml::Document sourceList = loadProjectList(sourceDirectory->projectListPath());
    xml::Element entry;
    for (const xml::Element& candidate : sourceList.root().children())
        if (candidate.attributeText("Name") == existingProject->Name()) entry = candidate;
    if (!entry) raiseMessage(22058, kProjectsClass);
    entry.setAttribute("Name", newProjectName);
    entry.setAttribute("Directory", newProjectFolder);

    // Copies into one directory run one at a time, under its list lock, so that a copy that a kill
    // left half made in the staging folder is no running copy's: the next copy removes it.
    const std::string listFile = listFilePath();
    const FileLock listLock(listFile);
    // Every style of the project is copied under its lock, once an interrupted change of its
    // folder is finished, and without the library's working files (staging folders, locks,
    // temporaries) or its generator output; the locks are taken in one order, so two copies never
    // wait for each other.
    auto styles = existingProject->Styles()->NewEnum();
    std::sort(styles.begin(), styles.end(),
              [](const auto& a, const auto& b) { return a->styleFilePath() < b->styleFilePath(); });
    std::vector<std::unique_ptr<FileLock>> locks;
    std::map<std::string, StyleFolder> folders;
    std::vector<std::string> restored;
    for (const auto& style : styles) {
        if (style->Path().empty() || !fs::folderExists(style->Path())) continue;
        const StyleFolder folder(*style);
        // A style whose name leaves no room for its lock is changed by no one: nothing of a
        // change waits there.
        if (NameRoom::takesLockFile(style->styleFilePath())) {
            locks.push_back(std::make_unique<FileLock>(style->styleFilePath()));
            const auto settled = folder.settleForChange(22058, kProjectsClass, "nothing was copied.");
            restored.insert(restored.end(), settled.restored.begin(), settled.restored.end());
        }
        folders.emplace(style->Name(), folder);
    }
    const std::string source = existingProject->Path();
    // The data file was found again, where a save of it was cut short, as the project was read; its
    // pending name is the one beside the project's files that is the program's. A user's file that
    // merely ends the same way is his, and copied.
    const std::string dataPending = PendingFile::nameFor(fs::fileName(existingProject->dataFilePath()));
    const auto leftOut = [&](const std::string& relative) {
        const size_t slash = relative.find('/');
        if (slash == std::string::npos) {
            // Beside the project's own files: a save's temporary, a lock (or break lock) of a file
            // there, or the data file's pending file.
            const auto guarded = FileLock::guardedFileOf(relative);
            const bool ofFile = guarded && fs::existsAsNamed(fs::join(source, *guarded));
            return fs::isSaveTemporaryName(relative) || ofFile || relative == dataPending ||
                   relative == BatchJournal::kStagingFolder;
        }
        if (relative.find('/', slash + 1) != std::string::npos) return false;
        const auto folder = folders.find(relative.substr(0, slash));
        const std::string inner = relative.substr(slash + 1);
        return folder != folders.end() && (folder->second.names().isOwnName(inner) || StyleFolder::isOutputFolder(inner));
    };

    // The copy is made whole in the directory folder's staging folder and takes its name only
    // then, never over anything; the directory folder is synced before the list names it, and the
    // list names it only once its data file is there too: a listed project without its data file
    // would make every reading of the directory fail.
    std::optional<FolderHandle> staging;
    std::optional<FolderCopy> copy;
    std::shared_ptr<Project> project;
    try {
        const FolderHandle directory(directoryPath());
        staging.emplace(FileBatch::stagingFolder(directory));
        const FolderHandle from(source);
        copy.emplace(*staging, from.info(), destination);
        copy->copyTree(from, leftOut);
        // The copied styles start without the generator output of the original.
        for (const auto& [name, folder] : folders)
            for (const std::string& output : StyleFolder::outputFolders()) copy->makeFolder(name + "/" + output);
        if (!copy->place(directory, newProjectFolder)) raiseRuntime(RuntimeError::FileAlreadyExists, destination);
        copyWarnings_ = std::move(restored);
        copyWarnings_.insert(copyWarnings_.end(), copy->warnings().begin(), copy->warnings().end());
        project = newProject(newProjectFolder, newProjectName, &entry);
        project->writePendingDataOrRaise();
        xml::Document list = loadProjectList(listFile);
        list.root().appendCopy(entry);
        list.save(listFile);
    } catch (const ComError& error) {
        // What failed is the copy itself, whose reason the message carries (the file and why); a
        // copy that was placed goes again, so that a retry finds the name free.
        project.reset();
        if (copy && copy->placed()) ClsAbsPath::DeleteFolder(destination);
        copy.reset();
        raiseMessage(22058, kProjectsClass, error.description());
    }

    members_.add(project, newProjectName);
    return project;
}

// The copy's folder, and its data file named after it, must fit the directory's file system with
// the working names beside them.
void Projects::requireRoomFor(const std::string& folderName, const std::string& name) const {
    const size_t folderLimit = fs::maxNameLength(directoryPath());
    if (folderName.size() > folderLimit)
        raiseMessage(22058, kProjectsClass,
                     "The folder name \"" + folderName + "\" is " + text::formatInteger(static_cast<int64_t>(folderName.size())) +
                         " bytes long: " + directoryPath() + " takes names of up to " +
                         text::formatInteger(static_cast<int64_t>(folderLimit)) + " bytes.");
    if (const NameRoom room = NameRoom::forProject(fs::join(directoryPath(), folderName)); !room.fits(name))
        raiseMessage(22058, kProjectsClass, room.tooLong(name));
}

// A folder under the copy's name that no listed project has (the user's, or a project's that a
// list lost) is never merged into: what stands is said, and what the user may do.
void Projects::raiseUnlistedFolder(const std::string& folder, const std::string& folderName) const {
    auto parent = ParentIsoDirectory();
    const std::string holds = ProjectFolderRemoval::standing(folder);
    raiseMessage(22058, kProjectsClass,
                 "The folder " + folder + " stands" + (holds.empty() ? ", empty," : " (it holds " + holds + ")") +
                     ", and no project of the list is in it: add it back to the list as a project (kestrium "
                     "projects add " + (parent ? parent->Name() : std::string("DIR")) + " NAME " + folderName +
                     "), or move it aside to copy to this name.");
}

// ---- Removing ----

void Projects::Remove(const Variant& varIndex) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    if (varIndex.isString()) {
        const std::string name = varIndex.toString();
        const std::shared_ptr<Project>* found = ProjectNameExists(name) ? members_.find(name) : nullptr;
        if (!found || !(*found)->DirExists()) raiseMessage(22030, kProjectsClass);
        removeProject(*found);
        return;
    }
    // By position, a project whose folder has gone can be removed too.
    auto position = validPosition(varIndex, members_.count());
    if (!position) raiseMessage(22030, kProjectsClass);
    removeProject(members_.item(*position));
}

// The list's lock is held throughout, so that a copy to the same name waits until the folder has
// gone. The locks of the project's files are taken before the list loses the entry: a reading
// seeds a missing data file only under that file's lock and only while the list names the
// project, so that once the entry is gone no reading writes into the folder, and what one wrote
// before is deleted with the rest. A list that cannot be read or written raises its own error
// before anything is deleted.
void Projects::removeProject(std::shared_ptr<Project> project) {
    ProjectFolderRemoval::sayInTheWay(directoryPath(), {project->Name(), fs::fileName(project->Path())});
    const std::string listFile = listFilePath();
    const FileLock listLock(listFile);
    xml::Document list = loadProjectList(listFile);
    xml::Element root = list.root();
    xml::Element entry;
    for (const xml::Element& candidate : root.children()) {
        if (candidate.attributeText("Name") != project->Name()) continue;
        entry = candidate;
        break;
    }

    const std::string name = project->Name();
    const std::string folder = project->Path();
    // A step that fails is told with what it left: the project's state first, then why.
    const auto step = [&](const std::string& state, const std::function<void()>& act) {
        try {
            act();
        } catch (const ComError& error) {
            raiseMessage(22055, kProjectsClass, state + error.description());
        }
    };
    ProjectFolderRemoval removal(folder, lockedFilesOf(*project, entry), name);
    step("Nothing was removed: the project " + name + " stays listed with its folder " + folder +
             ", as a lock of its files could not be had: ",
         [&] { removal.lock(); });
    // Moved aside first, the folder frees its name at once; a kill from here on is finished by the
    // next command, and a list that cannot be written has the folder put back.
    step("Nothing was removed: the project " + name + " stays listed with its folder " + folder +
             ", as the folder could not be moved aside: ",
         [&] { removal.moveAside(directoryPath()); });
    if (entry) {
        root.removeChild(entry);
        try {
            list.save(listFile);
        } catch (const ComError&) {
            removal.putBack();
            throw;
        }
    }
    if (const size_t position = positionOfMember(members_, project)) members_.remove(position);
    step("The project " + name + " is no longer listed, but its folder " + folder +
             " stays with what could not be deleted: ",
         [&] { removal.deleteFolder(); });
}

// The data file and the style files, whose locks the changes in the folder take, in the order they
// are taken: the data file, then the style files by path, as a copy takes them. The styles are
// those the list names now (a style added since this list was read is there too), or, where the
// list names the project no more, those it named when it was read.
std::vector<std::string> Projects::lockedFilesOf(const Project& project, const xml::Element& entry) {
    std::vector<std::string> styles;
    if (entry)
        for (const xml::Element& style : entry.children("STYLE")) styles.push_back(style.attributeText("Name"));
    else
        for (const auto& style : project.Styles()->NewEnum()) styles.push_back(style->Name());
    std::vector<std::string> files{project.dataFilePath()};
    for (const std::string& style : styles) {
        if (!fs::isSingleLevelName(style)) continue;
        const std::string file = fs::join(fs::join(project.Path(), style), style + ".xml");
        // A style whose name leaves no room for its lock file is changed by no one.
        if (NameRoom::takesLockFile(file)) files.push_back(file);
    }
    std::sort(files.begin() + 1, files.end());
    return files;
}

// ---- Looking up ----

std::shared_ptr<Project> Projects::Item(const Variant& varIndex) const {
    if (varIndex.isString()) {
        const std::string name = varIndex.toString();
        const std::shared_ptr<Project>* found = ProjectNameExists(name) ? members_.find(name) : nullptr;
        if (!found) raiseMessage(22031, kProjectsClass);
        return *found;
    }
    auto position = validPosition(varIndex, members_.count());
    if (!position) raiseMessage(22031, kProjectsClass);
    return members_.item(*position);
}

}  // namespace kestrium
