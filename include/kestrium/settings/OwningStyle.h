// What the settings of a style ask of the style that owns them: its macros, the file lists of its
// current supplementary section, the two drawing sections that keep each other in step (the
// drawing frame and the drawing controls) and the merge of a template's style fragment. The
// style, in a higher layer, implements it, so that the settings and sections never include the
// style itself.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/settings/FileEntry.h"

#include <memory>
#include <string>

namespace kestrium {

class DrawingFrame;
class FileEntryList;
class FrameControls;

class KESTRIUM_API OwningStyle {
public:
    virtual ~OwningStyle() = default;

    // The text with the style's macros ($INSTALL$, $ISODIR$, $PROJECT$, $STYLE$) replaced.
    virtual std::string MacroSubstitution(const std::string& strIn) const = 0;
    // The DataFiles (List::Data) or ReportFiles of the style's current supplementary section; none
    // when the style holds no section.
    virtual std::shared_ptr<FileEntryList> FileEntries(FileEntry::List kind) const = 0;
    // The drawing frame and the drawing controls of the style's current settings tree; the
    // runtime's error 91 before the first reading.
    virtual std::shared_ptr<kestrium::DrawingFrame> DrawingFrame() const = 0;
    virtual std::shared_ptr<FrameControls> DrawingControls() const = 0;
    // Hands the merge of the style fragment that lies beside the drawing frame's template to the
    // importer; false when the merge fails or the style has no importer. Never raises.
    virtual bool MergeTemplateFragment(const std::string& fragmentFile) = 0;
    // Whether a regular file is at `path` (a setting's value with the macros expanded), or the
    // style's next save places one there.
    virtual bool FileThere(const std::string& path) const { return fs::fileExists(path); }
};

}  // namespace kestrium
