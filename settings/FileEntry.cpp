#include "kestrium/settings/FileEntry.h"

#include "kestrium/settings/FileEntryList.h"
#include "kestrium/settings/OwningStyle.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/ComError.h"

namespace kestrium {

void FileEntry::attach(const std::shared_ptr<FileEntryList>& list) {
    // The lists hold no reference back to the settings, so the setting may keep its list alive.
    list_ = [list] { return list; };
}

void FileEntry::attach(const std::weak_ptr<const OwningStyle>& style) {
    const List kind = kind_;
    list_ = [style, kind]() -> std::shared_ptr<FileEntryList> {
        auto owner = style.lock();
        if (!owner) return nullptr;
        return owner->FileEntries(kind);
    };
}

FileEntryList& FileEntry::list() const {
    std::shared_ptr<FileEntryList> list = list_ ? list_() : nullptr;
    if (!list) raiseRuntime(RuntimeError::ObjectNotSet, kind_ == List::Data ? "DataFiles" : "ReportFiles");
    // The section keeps its lists for its whole life; the setting only borrows one for a call.
    return *list;
}

bool FileEntry::enabled(bool append) const { return list().GetFileEnabled(ksObject_, append); }

std::string FileEntry::path(bool append) const { return list().GetFilePath(ksObject_, append); }

void FileEntry::setEnabled(bool value, bool append) {
    list().SetFileEnabled(value, ksObject_, append);
    SettingsObject::markChanged();
}

void FileEntry::setPath(const std::string& value, bool append) {
    list().SetFilePath(value, ksObject_, append);
    SettingsObject::markChanged();
}

void FileEntry::moveTo(bool from, bool to) {
    FileEntryList& files = list();
    const bool hadEntry = files.FindFile(ksObject_, from) != -1;
    const bool wasEnabled = files.GetFileEnabled(ksObject_, from);
    const std::string path = files.GetFilePath(ksObject_, from);
    files.RemoveFile(ksObject_, from);
    // Looked for after the removal: where the catalogue gives both modes one file-list keyword,
    // the entry just removed was also the new mode's, and the new entry must take its flag.
    const bool targetExists = files.FindFile(ksObject_, to) != -1;
    files.SetFile(ksObject_, path, to);
    if (hadEntry && !targetExists && files.FindFile(ksObject_, to) != -1) files.SetFileEnabled(wasEnabled, ksObject_, to);
}

}  // namespace kestrium
