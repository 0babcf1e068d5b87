// The style's data files: the supplementary files the drawing generator reads (font file, pipeline
// attributes, heat treatment, reference planes, the option-switch override, ...). Kept by the
// style's Supplementary section and stored in the style file as DATA-FILES. Data files have one
// entry per object: every lookup uses the catalogue's keyword for append False.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/FileList.h"

namespace kestrium {

class KESTRIUM_API DataFiles : public FileList {
public:
    DataFiles();

    const ClassInfo& classInfo() const override;

    // Internal: the keyed accessors of the file-bearing settings. The list's own accessors, which
    // take the append mode, stay reachable beside them.
    using FileList::GetFileEnabled;
    using FileList::GetFilePath;
    using FileList::RemoveFile;
    using FileList::SetFile;
    using FileList::SetFileEnabled;
    using FileList::SetFilePath;
    bool SetFile(const std::string& KSObject, const std::string& path) { return FileList::SetFile(KSObject, path, false); }
    bool RemoveFile(const std::string& KSObject) { return FileList::RemoveFile(KSObject, false); }
    bool GetFileEnabled(const std::string& KSObject) const { return FileList::GetFileEnabled(KSObject, false); }
    void SetFileEnabled(bool enabled, const std::string& KSObject) { FileList::SetFileEnabled(enabled, KSObject, false); }
    std::string GetFilePath(const std::string& KSObject) const { return FileList::GetFilePath(KSObject, false); }
    void SetFilePath(const std::string& path, const std::string& KSObject) { FileList::SetFilePath(path, KSObject, false); }

private:
    // A data file is listed only when it exists.
    bool fileQualifies(const std::string& path) const override;
};

}  // namespace kestrium
