// A data file of the style paired with a block of drawing-definition text: the file's Enabled flag
// and Path are kept in the owning style's data-file list, the text goes into the drawing-definition
// file under the section keyword that the supplementary section gives at creation (SetTexts). The
// pipeline attributes and the heat treatment are built on it; they differ only in their class name,
// object path and keyword.
//
// Text is not validated; any value that differs from the stored one is stored, also one that
// differs only in letter case or surrounding blanks.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/SettingsObject.h"

#include <string>

namespace kestrium {

class KESTRIUM_API TextBlockFile : public SettingsObject, public FileSetting {
public:
    const std::string& Text() const { return text_; }
    // The section keyword put before a text that lacks it; the file-list name has no effect (the
    // catalogue gives the keyword of the file's entry).
    Variant SetTexts(const std::string& strDDFHeader, const std::string& strFLSName);

    // Internal.
    // While the file is enabled and the text is not blank: the keyword line (unless the text holds
    // the keyword already), the text's lines, and one empty line.
    void ExportDDF(ExportLines& lines) const override;

protected:
    explicit TextBlockFile(const std::string& objectPath);

    // The members and rows both classes share, under the class's own name.
    static SettingsClass describe(std::string className);

private:
    void setText(const std::string& value) { storeUnvalidated(text_, value); }

    std::string text_;
    std::string header_;
};

}  // namespace kestrium
