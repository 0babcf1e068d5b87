#include "kestrium/TextBlockFile.h"

#include "kestrium/FileList.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

TextBlockFile::TextBlockFile(const std::string& objectPath)
    : SettingsObject(objectPath), FileSetting(FileEntry::List::Data, objectPath) {}

SettingsClass TextBlockFile::describe(std::string className) {
    return SettingsClass::build<TextBlockFile>(std::move(className), [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Data});
        c.setting("Text", &TextBlockFile::Text, &TextBlockFile::setText, {.write = 1, .validated = false});
        c.method("SetTexts", &TextBlockFile::SetTexts);
    });
}

Variant TextBlockFile::SetTexts(const std::string& strDDFHeader, const std::string&) {
    header_ = strDDFHeader;
    return Variant();
}

// The keyword is looked for as it is written (letter case counts), so a text that holds it in
// other case still gets the keyword line.
void TextBlockFile::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (!Enabled()) return;
    if (text::trim(text_).empty()) return;
    const bool hasHeader = text_.find(header_) != std::string::npos;
    Globals::AddTextLines(hasHeader ? text_ : header_ + "\r\n" + text_, lines, false);
}


}  // namespace kestrium
