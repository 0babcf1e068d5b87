// What a file-bearing setting asks of the list that keeps its Enabled flag and Path (a style's
// DataFiles or ReportFiles): the entry of the setting's object path (its KSObject key) for an
// append mode. The accessors never raise; their failures end in False, -1, "" or no effect.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API FileEntryList {
public:
    virtual ~FileEntryList() = default;

    virtual bool SetFile(const std::string& KSObject, const std::string& path, bool bAppend) = 0;
    virtual bool RemoveFile(const std::string& KSObject, bool bAppend) = 0;
    virtual bool GetFileEnabled(const std::string& KSObject, bool bAppend) const = 0;
    virtual void SetFileEnabled(bool enabled, const std::string& KSObject, bool bAppend) = 0;
    virtual std::string GetFilePath(const std::string& KSObject, bool bAppend) const = 0;
    virtual void SetFilePath(const std::string& path, const std::string& KSObject, bool bAppend) = 0;
    // Position of the object's entry from 1, or -1.
    virtual int32_t FindFile(const std::string& KSObject, bool bAppend) const = 0;
};

}  // namespace kestrium
