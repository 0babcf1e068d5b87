#include "kestrium/Project.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/Check.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/Projects.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Environment.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLock.h"
#include "repository/CSHA256.h"
#include "repository/NameRoom.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <cerrno>
#include <optional>
#include <vector>

namespace kestrium {
namespace {

constexpr const char* kProjectClass = "Project";
constexpr const char* kDefaultSource = "Morvane";
constexpr const char* kAppsPath = "//ProjectAppList/App";

// The elements of a data file, in the order a new file gets them below PROJECT-DATA.
constexpr const char* kDataElements[] = {"ProjectAppList", "WeldGaps", "ElbowConversion", "ProjectAccess"};

// A project name becomes part of the data file's name, so it must stay one name in the folder,
// and leave room there for the names made from it: a project whose data file cannot exist has no
// data.
// Why the folder name or the name given for a project cannot be its (`folder` is the project's
// folder): the name names the data file in that folder as well; "" where both can.
std::string whyNoProjectAt(const std::string& folderName, const std::string& name, const std::string& folder) {
    if (!fs::isSingleLevelName(folderName))
        return "The folder name \"" + text::escapeControls(folderName) +
               "\" is not one folder name: a project's folder lies one level inside the directory.";
    if (name.empty()) return {};
    if (!fs::isSingleLevelName(name))
        return "The project name \"" + text::escapeControls(name) + "\" is not one folder name: the name also names "
               "the project's data file (NAME_Data.xml) in its folder, so it holds no \"/\", \"\\\" or control "
               "character and is not \".\" or \"..\".";
    const NameRoom room = NameRoom::forProject(folder);
    return room.fits(name) ? std::string() : room.tooLong(name);
}

}  // namespace

// Loading, changing and saving the data file happen under its lock, starting from what the file
// holds now: another process (another user of the project) may have saved it since we read it,
// and saving our old copy would undo that change. While a new project is seeded nothing is locked
// or read: there is no file yet, and nothing is written until the project is listed.
class Project::DataFileChange {
public:
    explicit DataFileChange(Project& project) {
        if (project.seeding_ || project.dataFilePath_.empty()) return;
        if (!fs::folderExists(fs::parentFolder(project.dataFilePath_))) return;
        lock_.emplace(project.dataFilePath_);
        project.reloadDataDocument();
    }

private:
    std::optional<FileLock> lock_;
};

Project::Project()
    : styles_(std::make_shared<kestrium::Styles>()), attributeMap_(std::make_shared<kestrium::AttributeMap>()) {}

Project::~Project() {
    if (styles_) styles_->ClearStyles();
}

const ClassInfo& Project::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Project>("Project", [](auto& c) {
        c.readOnly("Name", &Project::Name);
        c.readOnly("Path", &Project::Path);
        c.readOnly("Source", &Project::Source);
        c.readOnly("AppList", &Project::AppList);
        c.readOnly("AppCount", &Project::AppCount);
        c.property("WeldGaps", &Project::WeldGaps, &Project::setWeldGaps);
        c.property("ElbowConversion", &Project::ElbowConversion, &Project::setElbowConversion);
        c.readOnly("AttributeMap", &Project::AttributeMap);
        c.readOnly("Styles", &Project::Styles);
        c.method("SetSource", &Project::SetSource);
        c.method("AddApp", &Project::AddApp);
        c.method("GetApp", &Project::GetApp);
        c.method("GetAppData", &Project::GetAppData);
        c.method("GetAppXMLData", &Project::GetAppXMLData);
        c.method("SetAppXMLData", &Project::SetAppXMLData);
        c.method("SetAppData", &Project::SetAppData);
        c.method("SetAppAttribute", &Project::SetAppAttribute);
        c.method("GetAppAttribute", &Project::GetAppAttribute);
        c.method("GetAppIndex", &Project::GetAppIndex);
        c.method("WriteProjectDataXML", &Project::WriteProjectDataXML);
        c.readOnly("AccessRights", &Project::AccessRights);
        c.readOnly("LockedBy", &Project::LockedBy);
        c.method("SetReadAccess", &Project::SetReadAccess);
        c.method("SetWriteAccess", &Project::SetWriteAccess);
        c.method("ChangePassword", &Project::ChangePassword);
        c.readOnly("ChangeStyleList", &Project::ChangeStyleList);
    });
    return info;
}

// ---- Set-up ----

bool Project::Initialise(const std::string& parentPath, const std::string& folderName, const std::string& name,
                         const std::shared_ptr<kestrium::Projects>& parent,
                         std::shared_ptr<const StyleImporter> importer, const xml::Element* listEntry) {
    // A folder name that is not one level could name a folder outside the directory, which
    // removing the project would then delete.
    const std::string path = parentPath + folderName;
    if (const std::string why = whyNoProjectAt(folderName, name, path); !why.empty())
        raiseMessage(22051, kProjectClass, "[" + text::escapeControls(path) + "]" + kCrLf + why);
    if (!folder_.SetPath(path))
        raiseMessage(22051, kProjectClass,
                     "[" + text::escapeControls(path) + "]" + kCrLf + "The path cannot be used as a project's folder.");
    SetName(name);
    parent_ = parent;
    ReadProjectData();
    styles_->Initialise(std::static_pointer_cast<Project>(shared_from_this()),
                        parent ? parent->listFilePath() : std::string(), attributeMap_, std::move(importer));
    if (listEntry)
        styles_->ReadStyleList(*listEntry);
    else
        styles_->ReadStyleList();
    return true;
}

void Project::SetName(const std::string& name) {
    if (name_.empty()) name_ = name;
}

bool Project::SetupDir() {
    std::string detail;
    try {
        if (folder_.IsValid()) {
            if (folder_.Exists()) return true;
            detail = "Creating Project Directory [" + Path() + "]";
            folder_.CreateFolders();
            return true;
        }
    } catch (const ComError& error) {
        raiseMessage(22050, kProjectClass, detail + kCrLf + error.description());
    }
    raiseMessage(22050, kProjectClass, detail + kCrLf);
}

bool Project::IsSameProject(const Project& other) const { return Path() == other.Path() && name_ == other.name_; }

// A data file that cannot be parsed is kept aside as the bad-data copy, and the project goes on
// with a fresh skeleton, which its first write puts in place. Nothing here is reported, but for a
// file over the reading's bound. A data file that cannot be read, or whose bad-data copy cannot be
// made, is held: the project's writes would otherwise replace the only copy of what the user had.
void Project::ReadProjectData() {
    dataFilePath_ = fs::join(Path(), name_ + "_Data.xml");
    dataFileHeld_ = true;
    try {
        std::string from;
        xml::ParseError error;
        const bool read = dataDocument_.loadSaved(dataFilePath_, &error, &from);
        // Missing at the reading's last look; one made meanwhile by another command was read.
        const bool isNew = !read && xml::Document::foundNoFile(error, from);
        if (!read && !isNew) {
            // A file over the reading's bound is not read, so not copied either: it is held, and said.
            if (error.systemError == EFBIG) {
                fs::warn("The data file of the project " + name_ + " is not used: " + error.reason + ".");
                raiseRuntime(RuntimeError::PathFileAccess, error.reason);
            }
            fs::copyFile(from, fs::join(Path(), name_ + "_BadData.xml"), true);
        }
        dataFileHeld_ = false;
        CreateProjectDataNodes();
        if (isNew) seedNewProject();
    } catch (const ComError&) {
        // A project is made also from a data file it cannot use; the document stays as far as it
        // was built, and a file that was neither read nor set aside stays held.
    }
    seeding_ = false;
}

// A new project takes its applications and their source from AppList.xml in its folder, when
// there is one; every element below a ProjectAppList names an application.
void Project::seedNewProject() {
    seeding_ = true;
    std::string source = kDefaultSource;
    xml::Document seed;
    if (seed.load(fs::join(Path(), "AppList.xml"))) {
        for (const xml::Element& app : seed.documentNode().selectNodes("//ProjectAppList/*")) AddApp(app.localName());
        xml::Element list = seed.documentNode().selectSingleNode("//ProjectAppList");
        if (list.hasAttribute("Source")) source = list.attributeText("Source");
    }
    SetSource(source);
}

// A project's removal takes the data file's lock before the list loses the project, and deletes
// the folder after: the seed is written under that lock only while the list still names the
// project, and a folder that went while its lock was being taken wants no seed.
void Project::writePendingData() {
    if (!seedPending_) return;
    try {
        const DataFileChange change(*this);
        auto parent = Parent();
        if (parent && !parent->lists(*this)) return;
        WriteProjectDataXML();
    } catch (const FileError& error) {
        // A folder found missing went meanwhile (its project removed), whatever a share's client
        // still shows of it for a moment: nothing waits to be seeded there.
        if (error.systemError() != ENOENT && DirExists()) throw;
    } catch (const ComError&) {
        if (DirExists()) throw;
    }
}

void Project::writePendingDataOrRaise() {
    if (!seedPending_) {
        // Nothing waits where the folder said, as the project was read, that it takes no file.
        if (auto other = fs::notAFile(dataFilePath_)) fs::raiseNotAFile(dataFilePath_, *other);
        if (!fs::fileExists(dataFilePath_)) fs::raiseFileError(EACCES, dataFilePath_);
        return;
    }
    const DataFileChange change(*this);
    // Someone may have written the file meanwhile: then it is read, and nothing waits.
    if (!seedPending_ || dataFileHeld_) return;
    dataDocument_.save(dataFilePath_);
    seedPending_ = false;
}

// What the file holds now replaces the document, when the file parses; otherwise the document
// stays as it is (a file that does not parse was set aside when the project was read).
void Project::reloadDataDocument() {
    xml::Document current;
    std::string from;
    if (!current.loadSaved(dataFilePath_, nullptr, &from)) {
        if (!fs::fileExists(from)) dataFileHeld_ = false;  // nothing is left that a write could lose
        return;
    }
    dataDocument_ = std::move(current);
    dataFileHeld_ = false;
    // As when the project was read: a file whose root is not PROJECT-DATA gets no elements.
    tryStep([&] { CreateProjectDataNodes(); });
    seedPending_ = false;
}

void Project::CreateProjectDataNodes() {
    xml::Element top = dataDocument_.documentNode();
    xml::Element data = top.selectSingleNode("//PROJECT-DATA");
    if (!data) data = top.appendChild("PROJECT-DATA");
    for (const char* name : kDataElements)
        if (!top.selectSingleNode(std::string("//PROJECT-DATA/") + name)) data.appendChild(name);
}

xml::Element Project::firstElement(const char* name) const {
    return dataDocument_.documentNode().selectSingleNode(std::string("//") + name);
}

// ---- Writing ----

bool Project::WriteProjectDataXML() {
    if (!IsWriteAccess(AccessRights())) return false;
    return saveDataDocument();
}

bool Project::saveDataDocument() {
    if (dataFilePath_.empty() || dataFileHeld_) return false;
    if (seeding_) {
        seedPending_ = true;
        return true;
    }
    try {
        dataDocument_.save(dataFilePath_);
        seedPending_ = false;
        return true;
    } catch (const ComError&) {
        return false;  // the interface answers False: the file keeps what it held
    }
}

// ---- Application list ----

std::string Project::Source() const { return firstElement("ProjectAppList").attributeText("Source"); }

void Project::SetSource(const std::string& newSource) {
    const DataFileChange change(*this);
    xml::Element list = firstElement("ProjectAppList");
    if (!list) return;
    list.setAttribute("Source", newSource);
    WriteProjectDataXML();
}

int32_t Project::AppCount() const {
    return static_cast<int32_t>(dataDocument_.documentNode().selectNodes(kAppsPath).size());
}

// Empty names before the first name leave no trace; later ones leave an empty place between
// semicolons.
std::string Project::AppList() const {
    std::string list;
    for (const xml::Element& app : dataDocument_.documentNode().selectNodes(kAppsPath)) {
        const std::string name = app.attributeText("Name");
        if (list.empty())
            list = name;
        else
            list += ";" + name;
    }
    return list;
}

xml::Element Project::GetAppNode(int32_t index) const {
    if (index < 0) return {};
    const std::vector<xml::Element> apps = dataDocument_.documentNode().selectNodes(kAppsPath);
    if (static_cast<size_t>(index) >= apps.size()) return {};
    return apps[static_cast<size_t>(index)];
}

// The application's AppSpecificData, made when missing; no node when the index selects none.
xml::Element Project::appSpecificData(int32_t index) {
    xml::Element app = GetAppNode(index);
    if (!app) return {};
    xml::Element data = app.child("AppSpecificData");
    return data ? data : app.appendChild("AppSpecificData");
}

// The application stays in the list only when the data file takes it too: a write that is refused
// or fails (a read-only project, a full disk) takes it out of the document again, so that what the
// project reports and what its file holds agree. The caller is told nothing either way.
void Project::AddApp(const std::string& newApp) {
    try {
        const DataFileChange change(*this);
        for (const xml::Element& app : dataDocument_.documentNode().selectNodes(kAppsPath))
            if (app.hasAttribute("Name") && app.attributeText("Name") == newApp) return;
        xml::Element list = firstElement("ProjectAppList");
        xml::Element app = list.appendChild("App");
        bool written = false;
        try {
            app.setAttribute("Name", newApp);
            written = WriteProjectDataXML();
        } catch (...) {
            list.removeChild(app);
            throw;
        }
        if (!written) list.removeChild(app);
    } catch (const ComError&) {
        // The application was not added (the data file's lock or its reading failed, or the
        // document has no application list), or its addition was taken back above: the document
        // and the file agree, and an addition reports nothing.
    }
}

std::string Project::GetApp(int32_t index) const { return GetAppNode(index).attributeText("Name"); }

int32_t Project::GetAppIndex(const std::string& Name) const {
    const std::string wanted = text::upper(text::trim(Name));
    int32_t index = 0;
    for (const xml::Element& app : dataDocument_.documentNode().selectNodes(kAppsPath)) {
        if (text::upper(text::trim(app.attributeText("Name"))) == wanted) return index;
        ++index;
    }
    return -1;
}

std::string Project::GetAppData(int32_t index) const {
    return GetAppNode(index).child("AppSpecificData").text();
}

bool Project::SetAppData(int32_t index, const std::string& AppData) {
    const DataFileChange change(*this);
    xml::Element data = appSpecificData(index);
    if (!data) return false;
    data.setText(AppData);
    return WriteProjectDataXML();
}

std::string Project::GetAppAttribute(int32_t index, const std::string& AppAttribute) const {
    return GetAppNode(index).child("AppSpecificData").attributeText(AppAttribute);
}

bool Project::SetAppAttribute(int32_t index, const std::string& AppAttribute, const std::string& AttVal) {
    const DataFileChange change(*this);
    xml::Element data = appSpecificData(index);
    if (!data) return false;
    data.setAttribute(AppAttribute, AttVal);
    return WriteProjectDataXML();
}

std::string Project::GetAppXMLData(int32_t index) const { return GetInnerXML(GetAppNode(index)); }

bool Project::SetAppXMLData(int32_t index, const std::string& AppData) {
    const DataFileChange change(*this);
    xml::Element data = appSpecificData(index);
    if (!data) return false;
    const bool replaced = replaceInnerXML(data, AppData);
    const bool written = WriteProjectDataXML();
    return replaced && written;
}

// ---- Free XML content ----

std::string Project::GetAttributeValue(const xml::Element& node, const std::string& attributeName,
                                       const std::string& defaultValue) {
    return xml::attributeOr(node, attributeName, defaultValue);
}

std::string Project::GetInnerXML(const xml::Element& node) { return node ? node.innerXml() : std::string(); }

// The text is parsed inside an element of the node's own name; only a text that makes exactly one
// well-formed element there is taken, so content cannot close the wrapper and add elements
// beside it.
bool Project::replaceInnerXML(const xml::Element& node, const std::string& xmlText) {
    if (!node) return false;
    const std::string name = node.localName();
    xml::Document parsed;
    if (!parsed.loadXml("<" + name + ">" + xmlText + "</" + name + ">")) return false;
    if (parsed.documentNode().childNodes().size() != 1) return false;
    const xml::Element wrapper = parsed.root();
    if (!wrapper || wrapper.name() != name) return false;
    xml::Element target = node;
    target.removeChildren();
    for (const xml::Element& child : wrapper.childNodes()) target.appendCopy(child);
    return true;
}

bool Project::SetInnerXML(const xml::Element& node, const std::string& xmlText) {
    if (!replaceInnerXML(node, xmlText)) return false;
    return WriteProjectDataXML();
}

std::string Project::WeldGaps() const { return GetInnerXML(firstElement("WeldGaps")); }
void Project::setWeldGaps(const std::string& value) { setFreeXml("WeldGaps", value); }
std::string Project::ElbowConversion() const { return GetInnerXML(firstElement("ElbowConversion")); }
void Project::setElbowConversion(const std::string& value) { setFreeXml("ElbowConversion", value); }

// The cut-list export reads this content, so any attempt to change it marks the style for export
// and save, even one that left the element unchanged.
void Project::setFreeXml(const char* elementName, const std::string& value) {
    const DataFileChange change(*this);
    replaceInnerXML(firstElement(elementName), value);
    WriteProjectDataXML();
    globalCheck()->setStyleState(kExportAndSavePending);
}

// ---- Access and passwords ----

bool Project::IsWriteAccess(const std::string& accessRights) {
    return text::upper(text::trim(accessRights)) == "WRITE";
}

std::string Project::AccessRights() const {
    const std::string stored = GetAttributeValue(firstElement("ProjectAccess"), "AccessRights", "Write");
    if (!IsWriteAccess(stored)) return stored;
    return !dataFileHeld_ && globalCheck()->CanWriteToFile(dataFilePath_) ? stored : "ReadOnly";
}

std::string Project::LockedBy() const { return firstElement("ProjectAccess").attributeText("LockedBy"); }

bool Project::ChangeStyleList() const {
    if (!IsWriteAccess(AccessRights())) return false;
    auto projects = Parent();
    auto directory = projects ? projects->ParentIsoDirectory() : nullptr;
    return directory && directory->ChangeProjectList();
}

// The stored digest is compared as text; a project without a password takes the first non-empty
// password given as its own (in the document only: the caller saves).
bool Project::CheckPassword(const std::string& password) {
    xml::Element access = firstElement("ProjectAccess");
    const std::string digest = CSHA256().SHA256(password);
    const std::string stored = access.attributeText("Password");
    if (digest == stored) return true;
    if (!stored.empty()) return false;
    if (password.empty()) return true;
    if (!access) return false;
    access.setAttribute("Password", digest);
    return true;
}

bool Project::SetReadAccess(const std::string& strPassword) {
    const DataFileChange change(*this);
    if (!CheckPassword(strPassword)) return false;
    xml::Element access = firstElement("ProjectAccess");
    if (!access) return false;
    access.setAttribute("AccessRights", "ReadOnly");
    access.setAttribute("LockedBy", env::get("USERNAME"));
    return saveDataDocument();
}

bool Project::SetWriteAccess(const std::string& strPassword) {
    const DataFileChange change(*this);
    if (!CheckPassword(strPassword)) return false;
    xml::Element access = firstElement("ProjectAccess");
    if (!access) return false;
    access.setAttribute("AccessRights", "Write");
    access.setAttribute("LockedBy", "");
    if (!changePasswordInDocument(strPassword, "")) return false;
    return saveDataDocument();
}

bool Project::changePasswordInDocument(const std::string& oldPassword, const std::string& newPassword) {
    if (!CheckPassword(oldPassword)) return false;
    xml::Element access = firstElement("ProjectAccess");
    if (!access) return false;
    if (text::trim(newPassword).empty())
        access.removeAttribute("Password");
    else
        access.setAttribute("Password", CSHA256().SHA256(newPassword));
    return true;
}

// The change is saved at once, so a password the host was told is set is the one on disk; when
// the save fails the old password is put back and the answer is False.
bool Project::ChangePassword(const std::string& strOldPassword, const std::string& strNewPassword) {
    const DataFileChange change(*this);
    xml::Element access = firstElement("ProjectAccess");
    const bool hadPassword = access.hasAttribute("Password");
    const std::string oldDigest = access.attributeText("Password");
    if (!changePasswordInDocument(strOldPassword, strNewPassword)) return false;
    if (saveDataDocument()) return true;
    if (hadPassword)
        access.setAttribute("Password", oldDigest);
    else
        access.removeAttribute("Password");
    return false;
}

}  // namespace kestrium
