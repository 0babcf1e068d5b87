#include "kestrium/Styles.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Project.h"
#include "kestrium/Style.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileLock.h"
#include "platform/files/FolderCopy.h"
#include "platform/files/FolderHandle.h"
#include "repository/NameRoom.h"
#include "repository/StyleFolder.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/CollectionIndex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace kestrium {
namespace {

constexpr const char* kStylesClass = "Styles";

// Names the generator keeps for folders of its own.
constexpr const char* kReservedNames[] = {"PIPES", "INPUTS", "EXPORTS"};

}  // namespace

const ClassInfo& Styles::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Styles>("Styles", [](auto& c) {
        c.readOnly("ParentProject", &Styles::ParentProject);
        c.method("Add", &Styles::Add);
        c.method("Copy", &Styles::copyByValue);
        c.method("Remove", &Styles::Remove);
        c.readOnly("Count", &Styles::Count);
        c.method("Item", &Styles::Item);
    });
    return info;
}

void Styles::Initialise(const std::shared_ptr<Project>& project, std::string listFilePath,
                        std::shared_ptr<kestrium::AttributeMap> attributeMap,
                        std::shared_ptr<const StyleImporter> importer) {
    SetParentProject(project);
    listFilePath_ = std::move(listFilePath);
    attributeMap_ = std::move(attributeMap);
    importer_ = std::move(importer);
}

void Styles::ClearStyles() {
    members_.clear();
    parent_.reset();
    attributeMap_.reset();
}

std::vector<std::shared_ptr<Style>> Styles::NewEnum() const { return membersOf(members_); }

std::string Styles::projectFolder() const {
    auto project = ParentProject();
    return project ? project->Path() : std::string();
}

std::string Styles::projectName() const {
    auto project = ParentProject();
    return project ? project->Name() : std::string();
}

std::shared_ptr<Style> Styles::newStyle(const std::string& name) {
    auto style = std::make_shared<Style>();
    style->Initialise(name, projectFolder(), std::static_pointer_cast<Styles>(shared_from_this()), attributeMap_,
                      importer_);
    return style;
}

// ---- The style list ----

void Styles::ReadStyleList() {
    members_.clear();
    xml::Document list;
    if (!list.loadSaved(listFilePath_)) return;
    const std::string project = projectName();
    for (const xml::Element& entry : list.documentNode().selectNodes("//PROJECT")) {
        if (entry.attributeText("Name") != project) continue;
        ReadStyleList(entry);
        return;
    }
}

void Styles::ReadStyleList(const xml::Element& projectEntry) {
    members_.clear();
    for (const xml::Element& style : projectEntry.children("STYLE")) {
        const std::string name = style.attributeText("Name");
        members_.add(newStyle(name), name);
    }
}

void Styles::WriteStyleEntry(const std::string& name) const {
    const FileLock lock(listFilePath_);
    xml::Document list;
    if (!list.loadSaved(listFilePath_)) raiseMessage(22057, kStylesClass);
    const std::string project = projectName();
    for (xml::Element entry : list.documentNode().selectNodes("//PROJECT"))
        if (entry.attributeText("Name") == project) entry.appendChild("STYLE").setAttribute("Name", name);
    list.save(listFilePath_);
}

void Styles::RemoveStyleEntry(const std::string& name) const {
    const FileLock lock(listFilePath_);
    xml::Document list;
    // A list that cannot be read is no list without the entry: the folder it names must stay.
    if (!list.loadSaved(listFilePath_)) raiseMessage(22057, kStylesClass);
    const std::string project = projectName();
    for (xml::Element entry : list.documentNode().selectNodes("//PROJECT")) {
        if (entry.attributeText("Name") != project) continue;
        for (const xml::Element& style : entry.children("STYLE")) {
            if (style.attributeText("Name") != name) continue;
            entry.removeChild(style);
            list.save(listFilePath_);
            return;
        }
    }
}

// ---- Names ----

bool Styles::StyleNameExists(const std::string& name) const {
    for (const auto& entry : members_)
        if (entry.value->Name() == name) return true;
    return false;
}

// The style folder is the project folder joined with the name, and removing the style deletes
// that folder: a name that is not one folder level could reach outside the project (or be the
// project folder itself), so it is refused as a style that cannot be set up. A name too long for
// the style's own files beside it is refused as a name the style cannot have.
void Styles::ValidateNewStyleName(const std::string& name) const {
    const std::string upper = text::upper(name);
    for (const char* reserved : kReservedNames)
        if (upper == reserved) raiseMessage(22074, kStylesClass);
    // The project folder's staging folder, where this program makes copies and sweeps.
    if (text::iequals(name, BatchJournal::kStagingFolder)) raiseMessage(22074, kStylesClass);
    for (const auto& entry : members_)
        if (text::iequals(entry.value->Name(), name)) raiseMessage(22070, kStylesClass);
    if (!fs::isSingleLevelName(name)) raiseMessage(22076, kStylesClass);
    if (const std::string why = NameRoom::notUtf8("name", name); !why.empty()) raiseMessage(22076, kStylesClass, why);
    if (const NameRoom room = NameRoom::forStyle(projectFolder()); !room.fits(name))
        raiseMessage(22074, kStylesClass, room.tooLong(name));
}

// ---- Adding and copying ----

std::shared_ptr<Project> Styles::writableProject() const {
    auto project = ParentProject();
    if (!project) raiseRuntime(RuntimeError::ObjectNotSet);
    if (!project->ChangeStyleList()) raiseMessage(22059, kStylesClass);
    return project;
}

std::shared_ptr<Style> Styles::Add(const std::string& strName, const std::string& strNewName,
                                   const std::string& strStylePath) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    writableProject();
    const std::string name = strNewName.empty() ? strName : strNewName;
    ValidateNewStyleName(name);
    auto style = newStyle(name);
    // A file that cannot be read as a style would be listed, and every command of the style would
    // fail on it: it is refused before anything is made. One that is not there is the set-up's
    // own failure.
    const std::string source = fs::join(strStylePath, (strName.empty() ? name : strName) + ".xml");
    if (fs::existsAsNamed(source))
        if (const std::string why = style->whyNotAStyleFile(source); !why.empty())
            raiseMessage(22100, kStylesClass,
                         "The style file to start from [" + source + "] " + why + "; nothing was added.");
    const bool folderExisted = fs::folderExists(style->Path());
    const bool fileExisted = fs::fileExists(style->styleFilePath());
    try {
        style->CreateStyleFile(strStylePath, strName);
        members_.add(style, name);
        WriteStyleEntry(name);
    } catch (const ComError&) {
        undoAdd(style, folderExisted, fileExisted);
        throw;
    }
    return style;
}

// Takes away what a failed Add or Copy made, and only that: the member, the folder when it is
// new, else the style file when it is new. The list entry is the last step, so it was not written.
void Styles::undoAdd(const std::shared_ptr<Style>& style, bool folderExisted, bool fileExisted) {
    if (size_t position = positionOfMember(members_, style)) members_.remove(position);
    if (!folderExisted) {
        style->DeleteDir();
        return;
    }
    if (!fileExisted) tryStep([&] { fs::deleteFile(style->styleFilePath(), true); });
}

// A copy is made whole in the project folder's staging folder (FolderCopy), its output folders
// made empty there, and only then takes its place, never over anything; the project folder is
// synced before the list names the style. Copies into one project run one at a time, under the
// project's list lock, so that of two copies to one name the second finds the first's folder and
// is refused, and a copy that a kill left half made in the staging folder is no running copy's:
// the next copy removes it.
std::shared_ptr<Style> Styles::Copy(const std::shared_ptr<Style>& existingStyle, std::string& newStyleName) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    writableProject();
    if (!existingStyle) raiseRuntime(RuntimeError::ObjectNotSet);
    if (newStyleName.empty()) newStyleName = existingStyle->Name();
    ValidateNewStyleName(newStyleName);
    auto style = newStyle(newStyleName);
    copyWarnings_.clear();

    const FileLock listLock(listFilePath_);
    // The source is copied under its lock, once an interrupted change of it is finished: never a
    // half-replaced set of generator files, and never its staging folder or lock. A source
    // whose name leaves no room for its lock is changed by no one, and a copy is its way to
    // a name that does.
    std::optional<FileLock> sourceLock;
    const StyleFolder source(*existingStyle);
    std::vector<std::string> restored;
    if (NameRoom::takesLockFile(existingStyle->styleFilePath())) {
        sourceLock.emplace(existingStyle->styleFilePath());
        restored = source.settleForChange(22076, kStylesClass, "nothing was copied.").restored;
    }

    // Merging into a folder that is there already, under any spelling, could overwrite what
    // another style or user left in it.
    const FolderHandle project(projectFolder());
    if (fs::resolve(style->Path())) raiseMessage(22076, kStylesClass);
    const FolderHandle staging = FileBatch::stagingFolder(project);
    const FolderHandle from(existingStyle->Path());
    const std::string sourceFile = fs::fileName(existingStyle->styleFilePath());
    const std::string copyFile = fs::fileName(style->styleFilePath());
    FolderCopy copy(staging, from.info(), style->Path());
    try {
        copy.copyTree(from, [&](const std::string& relative) {
            return relative == sourceFile || source.names().isOwnName(relative) || StyleFolder::isOutputFolder(relative);
        });
        if (copy.holds(copyFile)) raiseRuntime(RuntimeError::FileAlreadyExists, style->styleFilePath());
        copy.copyFile(from, sourceFile, copyFile);
        // The copy starts without the generator output of the original.
        for (const std::string& output : StyleFolder::outputFolders()) copy.makeFolder(output);
        if (!copy.place(project, newStyleName)) raiseMessage(22076, kStylesClass);
        members_.add(style, newStyleName);
        WriteStyleEntry(newStyleName);
    } catch (const ComError&) {
        if (copy.placed()) undoAdd(style, false, false);
        throw;
    }
    copyWarnings_ = std::move(restored);
    copyWarnings_.insert(copyWarnings_.end(), copy.warnings().begin(), copy.warnings().end());
    return style;
}

std::shared_ptr<Style> Styles::copyByValue(std::shared_ptr<Style> existingStyle, std::string newStyleName) {
    return Copy(existingStyle, newStyleName);
}

// ---- Choosing, removing ----

size_t Styles::chosenPosition(const Variant& varIndex) const {
    if (!varIndex.isString()) return validPosition(varIndex, members_.count()).value_or(0);
    const std::string name = varIndex.toString();
    if (!StyleNameExists(name) || !Style::StyleFileExists(fs::join(projectFolder(), name), name)) return 0;
    return members_.positionOf(name);
}

void Styles::Remove(const Variant& varIndex) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    writableProject();
    const size_t position = chosenPosition(varIndex);
    if (!position) raiseMessage(22030, kStylesClass);
    auto style = members_.item(position);
    try {
        RemoveStyleEntry(style->Name());
        style->DeleteDir();
    } catch (const ComError& error) {
        // The list still names the style, and its folder is kept: the message says to remove it
        // by hand, and why the list could not be changed.
        members_.remove(position);
        raiseMessage(22075, kStylesClass, "[" + listFilePath_ + "]" + kCrLf + error.description());
    }
    members_.remove(position);
}

std::shared_ptr<Style> Styles::Item(const Variant& varIndex) const {
    const size_t position = chosenPosition(varIndex);
    if (!position) raiseMessage(22031, kStylesClass);
    return members_.item(position);
}

}  // namespace kestrium
