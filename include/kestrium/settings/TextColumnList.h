// The columns of a list or report whose layout the user chooses (a variable material list, a
// summary file): an ordered list of TextColumn without keys that is at the same time the
// settings collection its owner publishes. Every column it makes carries the owner's object path,
// the project's attribute map and the owner's attribute domain, so a host name is mapped and
// tested the same way whether the column comes from Add, GetMemberObject or the style file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/TextColumn.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrium {

class AttributeMap;
class ExportLines;

class KESTRIUM_API TextColumnList : public SettingsList<TextColumn> {
public:
    // Errors carry the owner's class as source; columns are checked against `domain`.
    TextColumnList(const char* className, std::string domain);

    void setOwnerPath(std::string path) { ownerPath_ = std::move(path); }
    // Columns made afterwards get the new map; columns already in the list keep theirs.
    void setMap(std::shared_ptr<AttributeMap> map) { map_ = std::move(map); }
    const std::shared_ptr<AttributeMap>& map() const { return map_; }

    // A new column, set up as the owner's, not in the list.
    Member GetMemberObject() const;

    // The owner's Add: the host name must map to a generator attribute valid in the domain (22019
    // under the owner's source otherwise, and nothing is made); the column's own setters then
    // take the name, the start, the width when given and the justification, and a column one of
    // them refuses is not appended. Appending marks the change state 3.
    Member add(const std::string& hostAttribute, int16_t start, std::optional<int16_t> width,
               const std::string& justification);

    // The COLUMNS child of the owner's element: the list is emptied (a change when it held
    // columns) and refilled with one column per TEXT-COLUMN, each read on its own. An element
    // without COLUMNS leaves the list empty and raises the runtime's object error.
    void read(const xml::Element& ownerElement);
    // Appends COLUMNS with a TEXT-COLUMN per column, in list order (also when there is none).
    void write(xml::Element& ownerElement) const;
    // The column lines of a generator file (see settings/ColumnLines.h).
    void exportLines(ExportLines& lines) const;

private:
    const char* className_;
    std::string domain_;
    std::string ownerPath_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
