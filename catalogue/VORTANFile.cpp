/*
 * Keeps one file entry (path, type, text and an enabled flag), offers the first three as named
 * properties and carries path, type and flag to and from XML attributes. The setters and Init put
 * path and type through the same one-line test before storing them. The setters then mark the
 * object changed, which Init does not do.
 */
#include "kestrium/VORTANFile.h"

#include "catalogue/OneLineValue.h"

namespace kestrium {

const ClassInfo& VORTANFile::classInfo() const {
    static const ClassInfo info = ClassInfo::build<VORTANFile>("VORTANFile", [](auto& c) {
        c.property("FilePath", &VORTANFile::FilePath, &VORTANFile::setFilePath);
        c.property("FileType", &VORTANFile::FileType, &VORTANFile::setFileType);
        c.property("FileText", &VORTANFile::FileText, &VORTANFile::setFileText);
    });
    return info;
}

// The keyword and the path make one line of the file list, so neither may hold a line break.
void VORTANFile::setFilePath(const std::string& value) {
    requireOneLine(attributeId("FilePath"), Variant(value));
    filePath_ = value;
    markChanged();
}

void VORTANFile::setFileType(const std::string& value) {
    requireOneLine(attributeId("FileType"), Variant(value));
    fileType_ = value;
    markChanged();
}

void VORTANFile::setFileText(const std::string&) {
    fileText_ = kEditText;
    markChanged();
}

void VORTANFile::ReadXML(const xml::Element& element) {
    readAttributes(*this, element, {{"FileType", "FileType", ReadAs::Text}, {"FilePath", "FilePath", ReadAs::Text}});
    // The flag is assigned last, so a failed read or conversion leaves it as it was.
    tryStep([&] { enabled_ = readAttribute(element, "Enabled", ReadAs::Boolean).toBoolean(); });
}

void VORTANFile::WriteXML(xml::Element& element) const {
    element.setAttribute("FileType", fileType_);
    element.setAttribute("FilePath", filePath_);
    element.setAttribute("Enabled", enabled_);
}

bool VORTANFile::Init(const std::string& filePath, const std::string& fileType) {
    // Both values are tested before either is stored, so a refused type leaves the old path too.
    requireOneLine(attributeId("FilePath"), Variant(filePath));
    requireOneLine(attributeId("FileType"), Variant(fileType));
    filePath_ = filePath;
    fileType_ = fileType;
    return true;
}

}  // namespace kestrium
