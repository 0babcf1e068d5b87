/*
 * Holds an ordered list of file entries, each with a keyword, a path and an enabled flag, and
 * offers two ways into it. Collection members address entries by position, while the keyed
 * accessors turn a setting's name into a keyword through the global Check object and search for
 * that keyword. Positions count from 1 in both, with -1 for a failed keyword search. The style
 * file fills and saves the list through ReadXML and WriteXML, and ExportFLS turns the enabled
 * entries whose files qualify into lines of text.
 */
#include "catalogue/FileList.h"

#include "catalogue/Globals.h"
#include "catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "kestrium/VORTANFile.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "repository/CollectionIndex.h"

namespace kestrium {
namespace {

// Both sides of a comparison go through this, so " abc" matches "ABC"; the keyword stored in the
// entry keeps its own spelling.
std::string comparable(const std::string& keyword) { return text::upper(text::trim(keyword)); }

}  // namespace

FileList::FileList(std::string className, std::string objectPath)
    : SettingsObject(std::move(objectPath)), className_(std::move(className)) {}

// Only the collection members are registered here; the keyed accessors, the XML methods and
// ExportFLS are reached from C++ alone.
ClassInfo FileList::describe(std::string className) {
    return ClassInfo::build<FileList>(std::move(className), [](auto& c) {
        c.method("GetMemberObject", &FileList::GetMemberObject);
        c.method("AddMemberObject", &FileList::AddMemberObject);
        c.method("Add", &FileList::Add);
        c.method("Remove", &FileList::Remove);
        c.readOnly("Count", &FileList::Count);
        c.method("Item", &FileList::Item);
    });
}

// ---- Collection members ----

std::shared_ptr<VORTANFile> FileList::GetMemberObject() const { return std::make_shared<VORTANFile>(); }

// Appending cannot conflict (entries have no keys); anything that fails is raised again.
AddMemberReturn FileList::AddMemberObject(const std::shared_ptr<VORTANFile>& entry) {
    // The searches and the export dereference every entry without a test, so a null one must not
    // get into the list.
    if (!entry) raiseRuntime(RuntimeError::ObjectNotSet);
    entries_.push_back(entry);
    return cmAddOK;
}

std::shared_ptr<VORTANFile> FileList::Add(const std::string& strFileType, const std::string& strFilePath) {
    auto entry = std::make_shared<VORTANFile>();
    entry->setObjectPath(ObjectPath() + ".VORTANFile");
    entry->Init(strFilePath, strFileType);
    entries_.push_back(entry);
    markChanged();
    return entry;
}

void FileList::Remove(const Variant& varIndex) {
    auto position = validPosition(varIndex, entries_.size());
    if (!position) raiseMessage(22030, className_);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*position - 1));
    markChanged();
}

std::shared_ptr<VORTANFile> FileList::Item(const Variant& varIndex) const {
    // An index that names no entry gives null here, whereas Remove raises a message for it.
    auto position = validPosition(varIndex, entries_.size());
    if (!position) return nullptr;
    return entries_[*position - 1];
}

// ---- Keyed accessors ----

int32_t FileList::findKeyword(const std::string& keyword) const {
    const std::string wanted = comparable(keyword);
    // The first match wins, so a later entry with the same keyword is not reached by the keyed
    // accessors, though it is still exported.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (comparable(entries_[i]->FileType()) == wanted) return static_cast<int32_t>(i + 1);
    return -1;
}

int32_t FileList::FindFile(const std::string& KSObject, bool bAppend) const {
    try {
        return findKeyword(globalCheck()->FLSNameForObject(KSObject, bAppend));
    } catch (const ComError&) {
        // A failed name lookup looks the same as a missing entry, so the getters answer with their
        // defaults instead of raising.
        return -1;
    }
}

// Callers must rule out -1 first: it would become a huge index, and at() would throw a standard
// exception that the ComError handlers here do not catch.
VORTANFile& FileList::entryAt(int32_t position) const { return *entries_.at(static_cast<size_t>(position - 1)); }

// Later entries move down by one, so a position found before this call may name another entry
// after it.
void FileList::removeAt(int32_t position) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position - 1));
}

bool FileList::HasFile(const std::string& KSObject) const { return FindFile(KSObject, false) != -1; }

// A new entry goes through the public setters, so adding one marks the change state 3 as setting
// the path of an existing one does.
bool FileList::SetFile(const std::string& KSObject, const std::string& path, bool bAppend) {
    try {
        const std::string keyword = globalCheck()->FLSNameForObject(KSObject, bAppend);
        if (keyword.empty()) return false;
        if (int32_t position = findKeyword(keyword); position != -1) {
            entryAt(position).setFilePath(path);
            return true;
        }
        auto entry = std::make_shared<VORTANFile>();
        entry->setFilePath(path);
        entry->setFileType(keyword);
        // The entry joins the list only after both setters have succeeded, so an error raised by
        // either leaves the list as it was.
        entries_.push_back(entry);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

bool FileList::RemoveFile(const std::string& KSObject, bool bAppend) {
    if (int32_t position = FindFile(KSObject, bAppend); position != -1) removeAt(position);
    // A setting without an entry also counts as removed.
    return true;
}

bool FileList::GetFileEnabled(const std::string& KSObject, bool bAppend) const {
    const int32_t position = FindFile(KSObject, bAppend);
    return position != -1 && entryAt(position).Enabled();
}

// Switching on a setting without an entry adds one with an empty path, which the file list then
// leaves out until a path is set.
void FileList::SetFileEnabled(bool enabled, const std::string& KSObject, bool bAppend) {
    const int32_t position = FindFile(KSObject, bAppend);
    if (position != -1)
        entryAt(position).setEnabled(enabled);
    else if (enabled)
        SetFile(KSObject, "", bAppend);
}

std::string FileList::GetFilePath(const std::string& KSObject, bool bAppend) const {
    const int32_t position = FindFile(KSObject, bAppend);
    return position == -1 ? std::string() : entryAt(position).FilePath();
}

// An empty path removes the setting's entry, so the setting then reads as switched off.
void FileList::SetFilePath(const std::string& path, const std::string& KSObject, bool bAppend) {
    const int32_t position = FindFile(KSObject, bAppend);
    if (position == -1) {
        if (!path.empty()) SetFile(KSObject, path, bAppend);
        return;
    }
    if (path.empty())
        removeAt(position);
    else
        entryAt(position).setFilePath(path);
}

// ---- Style file ----

void FileList::ReadXML(const xml::Element& element) {
    // The old entries go before the element is tested, so a null element raises with the list
    // already empty.
    if (!entries_.empty()) {
        entries_.clear();
        markChanged();
    }
    if (!element) raiseRuntime(RuntimeError::ObjectNotSet, className_);
    for (const xml::Element& child : element.children("VORTAN-FILE")) {
        auto entry = std::make_shared<VORTANFile>();
        entry->ReadXML(child);
        AddMemberObject(entry);
    }
}

void FileList::WriteXML(xml::Element& element) const {
    // Disabled entries are written too, in list order.
    for (const auto& entry : entries_) {
        xml::Element child = element.appendChild("VORTAN-FILE");
        entry->WriteXML(child);
    }
}

// ---- File list ----

// Paths written on Windows use backslashes; here they are separators, for the existence test and
// for the generator that reads the list.
std::string FileList::ExportFLS(const Style& style) const {
    Globals::SetContext("+.", *this);
    std::string lines;
    for (const auto& entry : entries_) {
        // Macros are replaced before the separators are converted, so backslashes that come from a
        // macro's value are converted as well. The test below and the written line both use this
        // final path.
        const std::string path = fs::nativeSeparators(style.MacroSubstitution(entry->FilePath()));
        if (!entry->Enabled() || !fileQualifies(path)) continue;
        // The line break comes first, so the result can be appended straight to preceding text,
        // and a list with nothing to export adds nothing, not even an empty line.
        lines += kCrLf + entry->FileType() + " " + path;
    }
    return lines;
}

}  // namespace kestrium
