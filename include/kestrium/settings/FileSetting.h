// What a file-bearing setting offers besides its own settings: its Enabled flag and Path, kept in
// the entry of its object path in one of its style's file lists (see FileEntry), and, for a file
// the generator may append to, the Append mode whose entry the flag and path are. The class
// declares them with one row (`c.fileEntry(...)`), which gives hosts and the importer the same
// properties by name.
#pragma once

#include "kestrium/settings/FileEntry.h"

#include <memory>
#include <string>

namespace kestrium {

class FileEntryList;

template <class C>
class SettingsBuilder;

class KESTRIUM_API FileSetting {
public:
    bool Enabled() const { return file_.enabled(append_); }
    void SetEnabled(bool value) { file_.setEnabled(value, append_); }
    std::string Path() const { return file_.path(append_); }
    void SetPath(const std::string& value) { file_.setPath(value, append_); }

    // Internal.
    // The file list of the section that owns the setting.
    void AttachFileList(const std::shared_ptr<FileEntryList>& list) { file_.attach(list); }

protected:
    FileSetting(FileEntry::List list, std::string KSObject) : file_(list, std::move(KSObject)) {}
    ~FileSetting() = default;

    // A new mode moves the entry to the keyword of that mode with its path and flag, so a file
    // switched off stays switched off, and marks the style changed.
    void setAppend(bool value);

    FileEntry file_;
    bool append_ = false;

    template <class C>
    friend class SettingsBuilder;
};

}  // namespace kestrium
