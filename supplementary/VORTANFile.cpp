#include "kestrium/VORTANFile.h"

#include "settings/OneLineValue.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

const ClassInfo& VORTANFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<VORTANFile>("VORTANFile", [](auto& c) {
        c.setting("FilePath", &VORTANFile::filePath_, {.write = 2, .validated = false},
                  &VORTANFile::setFilePath);
        c.setting("FileType", &VORTANFile::fileType_, {.write = 1, .validated = false},
                  &VORTANFile::setFileType);
        c.setting("FileText", &VORTANFile::fileText_, {.inElement = InElement::NoAttribute, .validated = false},
                  &VORTANFile::setFileText);
        // Enabled is no property: it is read and written beside the two that are.
        c.fieldAttribute("Enabled", &VORTANFile::enabled_);
    });
    return info;
}

// The keyword and the path make one line of the file list, so neither may hold a line break.
void VORTANFile::setFilePath(const std::string& value) {
    refuseLineBreak("FilePath", value);
    filePath_ = value;
    markChanged();
}

void VORTANFile::setFileType(const std::string& value) {
    refuseLineBreak("FileType", value);
    fileType_ = value;
    markChanged();
}

// The attribute ID is formed only for a value that holds a line break.
void VORTANFile::refuseLineBreak(std::string_view property, const std::string& value) const {
    if (text::holdsLineBreak(value)) requireOneLine(attributeId(property), Variant(value));
}

void VORTANFile::setFileText(const std::string&) {
    fileText_ = kEditText;
    markChanged();
}

bool VORTANFile::Init(const std::string& filePath, const std::string& fileType) {
    refuseLineBreak("FilePath", filePath);
    refuseLineBreak("FileType", fileType);
    filePath_ = filePath;
    fileType_ = fileType;
    return true;
}

}  // namespace kestrium
