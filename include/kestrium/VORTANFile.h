// One supplementary file of a style: a file the drawing generator reads (a data file) or writes (a
// report file), named in the generator's file list by its keyword (FileType) and its path
// (FilePath, which may hold path macros such as "$STYLE$"). The style keeps its entries in the
// lists DataFiles and ReportFiles; an entry may also be created by the host and added to a list.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>
#include <string_view>

namespace kestrium {

class KESTRIUM_API VORTANFile : public SettingsObject {
public:
    VORTANFile() = default;

    // Its VORTAN-FILE element holds FileType, FilePath (macros unexpanded) and Enabled, in this
    // order; an attribute that is missing or does not convert leaves its field as it was.
    const ClassInfo& classInfo() const override;

    // Setting a path or keyword marks the change state 3 on every call, equal value or not. A value
    // holding CR or LF is refused (22000): it would add a line to the file list.
    const std::string& FilePath() const { return filePath_; }
    void setFilePath(const std::string& value);
    const std::string& FileType() const { return fileType_; }
    void setFileType(const std::string& value);
    // A fixed display text: setting it stores "<Edit>" again (and marks the change state 3).
    void setFileText(const std::string& value);
    const std::string& FileText() const { return fileText_; }

    // Internal: whether the file takes part in the export; setting it leaves the change state.
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value) { enabled_ = value; }
    // Stores both fields without touching the change state; True. Line breaks are refused as by the
    // setters.
    bool Init(const std::string& filePath, const std::string& fileType);

private:
    // Raises 22000 for a value holding CR or LF, as the setters say.
    void refuseLineBreak(std::string_view property, const std::string& value) const;

    std::string filePath_;
    std::string fileType_;
    std::string fileText_ = kEditText;
    bool enabled_ = true;

    static constexpr const char* kEditText = "<Edit>";
};

}  // namespace kestrium
