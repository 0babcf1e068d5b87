// What the one-, two- and three-section arrangements of a user-defined material list share: the
// block each section writes into the .mld file, and the export call the layout makes on whichever
// arrangement is active.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API MLListSection : public SettingsObject {
public:
    // Writes the arrangement's blocks from the line the count names on (the count then names the
    // line after the last one). X and Y are the list's start position as stored.
    virtual void ExportMLD(ExportLines& lines, float x, float y) const = 0;
    using SettingsObject::ExportMLD;

protected:
    using SettingsObject::SettingsObject;

    // One section: its content keyword with the direction, its start position and its largest
    // number of entries. The keywords keep their blanks: the generator reads fixed columns.
    static void writeBlock(ExportLines& lines, const std::string& content, bool down, float x, const std::string& y,
                           int16_t maxEntries) {
        lines.storeThenAdvance(content + (down ? "-DOWN" : "-UP"));
        lines.storeThenAdvance("START-POSITION     " + Variant(x).toString() + "  " + y);
        lines.storeThenAdvance("MAXIMUM-ENTRIES    " + std::to_string(maxEntries));
    }
    // The first section starts at Y as it is; a later one at Y less its offset, in the
    // generator's unit.
    static std::string firstY(float y) { return Variant(y).toString(); }
    std::string laterY(float y, float offset, std::string_view offsetSetting) const {
        return unitText(Variant(y - offset), offsetSetting);
    }
};

}  // namespace kestrium
