// What the settings of a style ask of the style that owns them: its macros and the file lists of
// its current supplementary section. The style, in a higher layer, implements it, so that the
// settings and sections never include the style itself.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"

#include <memory>
#include <string>

namespace kestrium {

class FileEntryList;

class KESTRIUM_API OwningStyle {
public:
    virtual ~OwningStyle() = default;

    // The text with the style's macros ($INSTALL$, $ISODIR$, $PROJECT$, $STYLE$) replaced.
    virtual std::string MacroSubstitution(const std::string& strIn) const = 0;
    // The DataFiles (List::Data) or ReportFiles of the style's current supplementary section; none
    // when the style holds no section.
    virtual std::shared_ptr<FileEntryList> FileEntries(FileEntry::List kind) const = 0;
};

}  // namespace kestrium
