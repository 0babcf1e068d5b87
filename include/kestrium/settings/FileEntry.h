// Where a file-bearing setting keeps its Enabled flag and Path: the entry of its object path (its
// KSObject key) in one of the two file lists of the style that owns the setting. The setting holds
// no copy of either value; it asks the list each time.
//
// The owner is fixed when the setting is attached: a section's children are attached to their own
// section's lists when the section creates them, so a setting of a style read earlier never acts on
// the lists of a style read later. A host-created setting (the font file) is attached to a style
// and follows that style's current section, which every reading of the style creates afresh.
// Before it is attached a setting has no list to act on, and every call raises the runtime's
// object error (91).
#pragma once

#include "kestrium/Export.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrium {

class FileEntryList;
class OwningStyle;

class KESTRIUM_API FileEntry {
public:
    enum class List { Data, Report };

    FileEntry(List list, std::string KSObject) : kind_(list), ksObject_(std::move(KSObject)) {}

    // The lists of the section that owns the setting.
    void attach(const std::shared_ptr<FileEntryList>& list);
    // The lists of whatever section the style holds at the time of each call.
    void attach(const std::weak_ptr<const OwningStyle>& style);
    bool attached() const { return static_cast<bool>(list_); }

    // The entry's flag and path for the append mode; False and "" when there is no entry.
    bool enabled(bool append = false) const;
    std::string path(bool append = false) const;
    // Change the entry (enabling a missing one adds it with an empty path; an empty path removes
    // it), then mark the style changed, whether or not anything changed.
    void setEnabled(bool value, bool append = false);
    void setPath(const std::string& value, bool append = false);
    // Moves the entry from one append mode to the other with its path. An entry of the new mode
    // keeps its own flag; a new one takes the old entry's flag.
    void moveTo(bool from, bool to);

private:
    FileEntryList& list() const;

    List kind_;
    std::string ksObject_;
    std::function<std::shared_ptr<FileEntryList>()> list_;
};

}  // namespace kestrium
