#include "kestrium/IsometricDirs.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/Projects.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"
#include "repository/NameRoom.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/CollectionIndex.h"

#include <optional>

namespace kestrium {
namespace {

constexpr const char* kIsometricDirsClass = "IsometricDirs";
constexpr const char* kListFileName = "IsoDirList.xml";
constexpr const char* kRootElement = "TALVORIN-ISODIRLIST";

[[noreturn]] void raiseWriteError(const std::string& listFile, const ComError& cause) {
    raiseMessage(22048, kIsometricDirsClass, "[" + listFile + "]" + kCrLf + cause.description());
}

// The list file as a document, through its one reading (found again where a save of it was cut
// short). One that cannot be read or parsed raises 22049 with the reason: it is never taken for a
// list without entries. `missing`, where given, is set instead where there is no list file.
xml::Document loadList(const std::string& path, bool* missing = nullptr) {
    xml::Document list;
    xml::ParseError parseError;
    std::string from;
    bool loaded = false;
    try {
        loaded = list.loadSaved(path, &parseError, &from);
    } catch (const ComError& unread) {
        // A list the file system could not read (an I/O error) is told under the list's error, with why.
        parseError = {unread.description(), {}, 0, 0};
        raiseMessage(22049, kIsometricDirsClass, parseError.reason + kCrLf + parseError.sourceText);
    }
    if (loaded) return list;
    // Missing at the reading's last look: one made meanwhile by another host is made under the lock.
    if (missing && xml::Document::foundNoFile(parseError, from)) {
        *missing = true;
        return list;
    }
    raiseMessage(22049, kIsometricDirsClass, parseError.reason + kCrLf + parseError.sourceText);
}

// The list as loadList reads it, or nothing where there is no list file: none yet, or one that
// went while it was being read.
std::optional<xml::Document> loadIfThere(const std::string& path) {
    bool missing = false;
    xml::Document list = loadList(path, &missing);
    if (missing) return std::nullopt;
    return list;
}

}  // namespace

IsometricDirs::IsometricDirs(std::shared_ptr<const StyleImporter> importer) : importer_(std::move(importer)) {}

const ClassInfo& IsometricDirs::classInfo() const {
    static const ClassInfo info = ClassInfo::build<IsometricDirs>("IsometricDirs", [](auto& c) {
        c.method("Add", &IsometricDirs::Add);
        c.method("Remove", &IsometricDirs::Remove);
        c.readOnly("Count", &IsometricDirs::Count);
        c.method("Item", &IsometricDirs::Item);
        c.readOnly("ChangeIsoDirList", &IsometricDirs::ChangeIsoDirList);
    });
    return info;
}

std::string IsometricDirs::listFilePath() { return listFileIn(apartment().appDataPath()); }

std::string IsometricDirs::listFileIn(const std::string& applicationDataFolder) {
    return fs::join(applicationDataFolder, kListFileName);
}

std::vector<std::shared_ptr<IsometricDir>> IsometricDirs::NewEnum() const { return membersOf(members_); }

bool IsometricDirs::ChangeIsoDirList() const { return globalCheck()->CanWriteToFile(listFilePath()); }

// ---- Reading the list ----

// The first list file is plain text, so that it can be read and edited before any directory
// exists; every later change goes through the document. Hosts that start at once may all find no
// list: the first to take the list's lock makes it, whole and only where there is still none, and
// the others, waiting for the lock, then read the list it made. The list is read under the lock
// too, so that nothing can take it away between its making and its reading.
xml::Document IsometricDirs::createListFile() const {
    const std::string path = listFilePath();
    std::optional<FileLock> lock;
    try {
        lock.emplace(path);
    } catch (const ComError& error) {
        raiseWriteError(path, error);
    }
    // A list whose replace was cut short is put in place first: it is never made afresh over that.
    if (auto made = loadIfThere(path)) return std::move(*made);
    try {
        fs::writeNewFile(path, TextFileWriter::encodeLines(path, {std::string("<") + kRootElement + ">",
                                                                 std::string("</") + kRootElement + ">"}));
    } catch (const ComError& error) {
        raiseWriteError(path, error);
    }
    return loadList(path);
}

// Entries that cannot be used are skipped and stay in the file: nothing is written while reading.
void IsometricDirs::ReadIsoDirList() {
    const std::string path = listFilePath();
    // Something else under the list's name (a folder, a FIFO) is the list gone wrong: creating a
    // list in its place would start without the directories, or replace what stands there.
    if (auto other = fs::notAFile(path))
        raiseMessage(22049, kIsometricDirsClass, "[" + path + "]" + kCrLf + "The list file is " + *other + ", not a file");
    std::optional<xml::Document> read = loadIfThere(path);
    const xml::Document list = read ? std::move(*read) : createListFile();
    for (const xml::Element& entry : list.root().children("ISODIR")) {
        const std::string dirPath = entry.child("PATH").text();
        const std::string name = entry.child("NAME").text();
        if (!IsValidIsoDirEntry(dirPath, name)) continue;
        auto dir = std::make_shared<IsometricDir>();
        try {
            dir->Initialise(dirPath, name, importer_);
        } catch (const ComError& error) {
            // A look the file system could not answer says nothing of the directory: told as it is.
            if (FolderHandle::unanswered(error)) throw;
            raiseMessage(22042, kIsometricDirsClass, error.description());
        }
        if (dir->DirExists()) members_.add(dir, dir->Name());
    }
}

bool IsometricDirs::IsValidIsoDirEntry(const std::string& path, const std::string& name) const {
    if (name.empty() && path.empty()) return false;
    if (!fs::folderExists(path)) return false;
    return !members_.contains(name);
}

// ---- Adding ----

std::shared_ptr<IsometricDir> IsometricDirs::Add(const std::string& strPath, const std::string& strName) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    if (!ChangeIsoDirList()) raiseMessage(22047, kIsometricDirsClass);
    if (const std::string why = NameRoom::notUtf8("path", strPath); !why.empty())
        raiseMessage(22040, kIsometricDirsClass, why);
    if (const std::string why = NameRoom::notUtf8("name", strName); !why.empty())
        raiseMessage(22041, kIsometricDirsClass, why);
    ClsAbsPath folder;
    if (!folder.SetPath(strPath)) raiseMessage(22040, kIsometricDirsClass);
    // The name is shown in lists and written into the list file; a line break in it would split
    // an entry as soon as anything reads the list line by line.
    if (text::holdsControlCharacter(strName))
        raiseMessage(22041, kIsometricDirsClass, "The name holds a control character: " + text::escapeControls(strName));
    return addFor(folder.Path(), strName.empty() ? folder.Path() : strName);
}

std::shared_ptr<IsometricDir> IsometricDirs::addFor(const std::string& path, const std::string& name) {
    auto dir = std::make_shared<IsometricDir>();
    dir->Initialise(path, name, importer_);

    for (const auto& entry : members_) {
        const auto& member = entry.value;
        const bool sameName = member->Name() == dir->Name();
        const bool samePath = member->AbsPath().IsSame(dir->AbsPath());
        if (sameName && samePath) return member;
        if (sameName) raiseMessage(22046, kIsometricDirsClass);
        if (samePath) raiseMessage(22045, kIsometricDirsClass);
    }
    // A name that differs from a member's only in letter case cannot be a second key; refusing
    // it here, before any folder is made, keeps a failed Add from leaving one behind.
    if (members_.contains(dir->Name())) raiseMessage(22046, kIsometricDirsClass);

    if (dir->DirExists()) {
        AddIsoDir(dir);
        dir->Projects()->writePendingData();
        return dir;
    }
    // The folder is ours from here on: a failure to list it takes it away again, so that a retry
    // does not find a folder nobody knows about.
    dir->SetupDir();
    try {
        AddIsoDir(dir);
    } catch (const ComError&) {
        dir->DeleteDir();
        throw;
    }
    if (!dir->ChangeProjectList()) raiseMessage(22059, kIsometricDirsClass);
    return dir;
}

void IsometricDirs::AddIsoDir(const std::shared_ptr<IsometricDir>& dir) {
    if (members_.contains(dir->Name())) raiseMessage(22046, kIsometricDirsClass);
    members_.add(dir, dir->Name());
    WriteIsoDirEntry(dir);
    const std::string projectList = dir->projectListPath();
    if (fs::fileExists(projectList)) return;
    try {
        CreateProjectListFile(projectList);
    } catch (const ComError&) {
        // A listed directory without its project list would be refused at the next start-up.
        tryStep([&] { RemoveIsoDirEntry(dir); });
        removeMember(dir);
        throw;
    }
}

// A list file that cannot be loaded has no root to append to, so the entry is refused and the
// file is left as it is.
void IsometricDirs::WriteIsoDirEntry(const std::shared_ptr<IsometricDir>& dir) {
    const std::string path = listFilePath();
    try {
        const FileLock lock(path);
        xml::Document list = loadList(path);
        xml::Element entry = list.root().appendChild("ISODIR");
        entry.appendChild("NAME").setText(dir->Name());
        entry.appendChild("PATH").setText(dir->Path());
        list.save(path);
    } catch (const ComError& error) {
        removeMember(dir);
        raiseWriteError(path, error);
    }
}

// Under the list's lock, and only where no list is there, nor one whose replace was cut short.
void IsometricDirs::CreateProjectListFile(const std::string& path) {
    const FileLock lock(path);
    xml::Document list;
    std::string from;
    if (list.loadSaved(path, nullptr, &from) || fs::fileExists(from)) return;
    list.createRoot("TALVORIN-PROJECTLIST");
    list.save(path);
}

// ---- Removing ----

void IsometricDirs::Remove(const Variant& varIndex) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    if (!ChangeIsoDirList()) raiseMessage(22047, kIsometricDirsClass);
    if (!varIndex.isString()) {
        auto position = validPosition(varIndex, members_.count());
        if (!position) raiseMessage(22030, kIsometricDirsClass);
        auto dir = members_.item(*position);
        RemoveIsoDirEntry(dir);
        dir->DeleteDir();
        removeMember(dir);
        return;
    }

    const std::string name = varIndex.toString();
    const std::shared_ptr<IsometricDir>* found = members_.find(name);
    if (!found) raiseMessage(22030, kIsometricDirsClass);
    auto dir = *found;
    try {
        RemoveIsoDirEntry(dir);
        dir->DeleteDir();
    } catch (const ComError& error) {
        // The list still names the directory, and its folder is kept: the message says to remove
        // it by hand, and why the list could not be changed.
        removeMember(dir);
        raiseMessage(22044, kIsometricDirsClass, "[" + listFilePath() + "]" + kCrLf + error.description());
    }
    removeMember(dir);
}

void IsometricDirs::removeMember(const std::shared_ptr<IsometricDir>& dir) {
    if (size_t position = positionOfMember(members_, dir)) members_.remove(position);
}

// The entry is found by its PATH text, exactly as the directory holds its path.
bool IsometricDirs::RemoveIsoDirEntry(const std::shared_ptr<IsometricDir>& dir) {
    const std::string path = listFilePath();
    const FileLock lock(path);
    xml::Document list = loadList(path);
    for (const xml::Element& entryPath : list.documentNode().selectNodes(".//PATH")) {
        if (entryPath.text() != dir->Path()) continue;
        list.root().removeChild(entryPath.parent());
        list.save(path);
        return true;
    }
    return false;
}

// ---- Looking up ----

std::shared_ptr<IsometricDir> IsometricDirs::Item(const Variant& varIndex) const {
    if (varIndex.isString()) {
        const std::shared_ptr<IsometricDir>* found = members_.find(varIndex.toString());
        if (!found) raiseMessage(22031, kIsometricDirsClass);
        return *found;
    }
    auto position = validPosition(varIndex, members_.count());
    if (!position) raiseMessage(22031, kIsometricDirsClass);
    return members_.item(*position);
}

}  // namespace kestrium
