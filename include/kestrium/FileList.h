// What the style's two file lists, DataFiles and ReportFiles, share: an ordered list of file
// entries without keys, the settings-collection members a host and the importer use, the keyed
// accessors through which every file-bearing setting keeps its Enabled flag and Path in the list,
// the DATA-FILES / REPORT-FILES element and the list's lines of the generator's file list.
//
// A file-bearing setting finds its entry by its object path (its KSObject key in the catalogue):
// the catalogue gives the keyword (FLS name) of that object for an append mode, and the entry is
// the first whose FileType, trimmed and upper-cased, is that keyword trimmed and upper-cased.
// The keyed accessors never raise; their failures end in False, -1, "" or no effect.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntryList.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/AddMemberReturn.h"
#include "kestrium/VORTANFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class OwningStyle;

class KESTRIUM_API FileList : public SettingsCollection<VORTANFile>, public FileEntryList {
public:
    // The collection's members (GetMemberObject, AddMemberObject, Remove, Count, Item) are those of
    // every settings collection; an Item index that names no entry gives no entry, and Remove
    // raises 22030 for any index but a position (entries have no keys).
    // Appends a new entry with the keyword and path and marks the change state 3.
    std::shared_ptr<VORTANFile> Add(const std::string& strFileType, const std::string& strFilePath);

    // Internal.
    // Whether the object has an entry (looked up with append False in both lists).
    bool HasFile(const std::string& KSObject) const;
    // The style file holds one VORTAN-FILE element per entry. Reading empties the list first (a
    // change when it held entries); no element raises the runtime's object error.
    // The list's lines of the file list: CR LF, FileType, a blank and the path with the style's
    // macros replaced, for each enabled entry whose file (data files) or folder (report files)
    // exists; "" when none qualifies.
    std::string ExportFLS(const OwningStyle& style) const override;
    // The enabled entries that ExportFLS leaves out because their file (data files) or folder
    // (report files) is not there: each one's FileType and path as ExportFLS expands it, in the
    // list's order.
    struct LeftOut {
        std::string fileType;
        std::string path;
    };
    std::vector<LeftOut> LeftOutOfFLS(const OwningStyle& style) const;

protected:
    FileList(const char* className, std::string objectPath);

    // The members a host and the importer reach by name, the same for both lists.
    static SettingsClass describe(std::string className);

    // The keyed accessors, through which the settings that keep their file in the list reach it.
    // SetFile gives False when the catalogue names no file-list keyword for the object, and raises
    // the entry's error for a path it refuses (one holding a line break), nothing stored.
    bool SetFile(const std::string& KSObject, const std::string& path, bool bAppend) override;
    // Whether the object has an entry for the append mode.
    bool HasEntry(const std::string& KSObject, bool bAppend) const { return FindFile(KSObject, bAppend) != -1; }
    bool RemoveFile(const std::string& KSObject, bool bAppend) override;
    bool GetFileEnabled(const std::string& KSObject, bool bAppend) const override;
    void SetFileEnabled(bool enabled, const std::string& KSObject, bool bAppend) override;
    std::string GetFilePath(const std::string& KSObject, bool bAppend) const override;
    void SetFilePath(const std::string& path, const std::string& KSObject, bool bAppend) override;
    int32_t FindFile(const std::string& KSObject, bool bAppend) const override;

    // Whether an entry whose path expands to `path` (in native form) goes into the file list.
    virtual bool fileQualifies(const std::string& path) const = 0;

private:
    // Each enabled entry with its path expanded as the file list names it, and whether it goes
    // into the list.
    void forEachEnabled(const OwningStyle& style,
                        const std::function<void(const VORTANFile&, const std::string&, bool)>& visit) const;
    int32_t findKeyword(const std::string& keyword) const;
    // Positions from 1, as the keyed accessors give them.
    VORTANFile& entryAt(int32_t position) const;
    void removeAt(int32_t position);

};

}  // namespace kestrium
