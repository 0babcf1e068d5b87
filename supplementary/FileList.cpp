#include "kestrium/FileList.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/settings/OwningStyle.h"
#include "kestrium/VORTANFile.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

std::string comparable(const std::string& keyword) { return text::upper(text::trim(keyword)); }

}  // namespace

FileList::FileList(const char* className, std::string objectPath)
    : SettingsCollection(std::move(objectPath), CollectionPolicy{.className = className, .badItem = BadIndex::NoMember}) {}

SettingsClass FileList::describe(std::string className) {
    return SettingsClass::build<FileList>(std::move(className),
                                          [](auto& c) {
        c.collection(&FileList::list_,
                     {.element = "VORTAN-FILE", .emptyingMarksChanged = true, .needsElement = true, .memberErrorsRaise = true},
                     &FileList::Add);
    });
}

// ---- Collection members ----

std::shared_ptr<VORTANFile> FileList::Add(const std::string& strFileType, const std::string& strFilePath) {
    auto entry = std::make_shared<VORTANFile>();
    entry->setObjectPath(ObjectPath() + ".VORTANFile");
    entry->Init(strFilePath, strFileType);
    return list_.append(entry);
}

// ---- Keyed accessors ----

int32_t FileList::findKeyword(const std::string& keyword) const {
    const std::string wanted = comparable(keyword);
    int32_t position = 0;
    for (const auto& entry : list_) {
        ++position;
        if (comparable(entry.value->FileType()) == wanted) return position;
    }
    return -1;
}

int32_t FileList::FindFile(const std::string& KSObject, bool bAppend) const {
    return findKeyword(globalCheck()->FLSNameForObject(KSObject, bAppend));
}

VORTANFile& FileList::entryAt(int32_t position) const { return *list_.at(static_cast<size_t>(position)); }

void FileList::removeAt(int32_t position) { list_.removeAt(static_cast<size_t>(position)); }

bool FileList::HasFile(const std::string& KSObject) const { return FindFile(KSObject, false) != -1; }

// A new entry goes through the public setters, so adding one marks the change state 3 as setting
// the path of an existing one does, and a path the entry refuses is refused for a new entry too: a
// False would leave a setter of the object's path believing it stored.
bool FileList::SetFile(const std::string& KSObject, const std::string& path, bool bAppend) {
    const std::string keyword = globalCheck()->FLSNameForObject(KSObject, bAppend);
    if (keyword.empty()) return false;
    if (int32_t position = findKeyword(keyword); position != -1) {
        entryAt(position).setFilePath(path);
        return true;
    }
    auto entry = std::make_shared<VORTANFile>();
    entry->setFilePath(path);
    entry->setFileType(keyword);
    list_.add(entry);
    return true;
}

bool FileList::RemoveFile(const std::string& KSObject, bool bAppend) {
    if (int32_t position = FindFile(KSObject, bAppend); position != -1) removeAt(position);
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

// ---- File list ----

// Paths written on Windows use backslashes; here they are separators, for the existence test and
// for the generator that reads the list.
void FileList::forEachEnabled(const OwningStyle& style,
                              const std::function<void(const VORTANFile&, const std::string&, bool)>& visit) const {
    for (const auto& [key, entry] : list_) {
        const std::string path = fs::nativeSeparators(style.MacroSubstitution(entry->FilePath()));
        if (entry->Enabled()) visit(*entry, path, fileQualifies(path));
    }
}

std::string FileList::ExportFLS(const OwningStyle& style) const {
    Globals::SetContext("+.", *this);
    std::string lines;
    forEachEnabled(style, [&](const VORTANFile& entry, const std::string& path, bool qualifies) {
        if (qualifies) lines += kCrLf + entry.FileType() + " " + path;
    });
    return lines;
}

std::vector<FileList::LeftOut> FileList::LeftOutOfFLS(const OwningStyle& style) const {
    std::vector<LeftOut> leftOut;
    forEachEnabled(style, [&](const VORTANFile& entry, const std::string& path, bool qualifies) {
        if (!qualifies) leftOut.push_back({entry.FileType(), path});
    });
    return leftOut;
}

}  // namespace kestrium
