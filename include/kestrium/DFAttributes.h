// The positioned texts of the drawing frame (the DRAWING-FRAME-ATTRIBUTES element): an ordered
// list of DFAttribute without keys, each written as one line of the positioned-text file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/DFAttribute.h"

#include <memory>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API DFAttributes : public SettingsCollection<DFAttribute> {
public:
    DFAttributes();

    // GetMemberObject, AddMemberObject, Add, Remove, Count, Item. Add and Remove mark the change
    // state, and so does AddMemberObject.
    const ClassInfo& classInfo() const override;

    // Creates, fills (through the member's setters), appends and returns a new member; the
    // optional arguments default to "Left", 0 and "". 22019 when the name does not map to a
    // generator attribute of the drawing frame.
    std::shared_ptr<DFAttribute> Add(const std::string& strAttribute, float sXpos, float sYPos, float sCharWidth,
                                     float sCharHeight, const std::string& strJustification = "Left",
                                     int16_t iRotationAngle = 0, int16_t iLayer = 0, int16_t iTextWeight = 0,
                                     const std::string& strFont = "", int16_t iBarCode = 0, int16_t iTruncationLength = 0);

    // Internal.
    // The style file holds one DFATTRIBUTE element per member, each read attribute by attribute
    // and listed through AddMemberObject.
    // One line per member at the line count (an empty one for a member the catalogue does not
    // place on the frame); a line past the end of the buffer fails the export.
    void ExportPOS(ExportLines& lines) const override;
    // Members already in the list keep the map they were given.
    void SetAttributeMap(const std::shared_ptr<kestrium::AttributeMap>& map) override { map_ = map; }
    const std::shared_ptr<kestrium::AttributeMap>& AttributeMap() const { return map_; }
    void Release() {}

private:
    std::shared_ptr<DFAttribute> add(const std::string& strAttribute, float sXpos, float sYPos, float sCharWidth,
                                     float sCharHeight, const DFAttribute::Look& look);

    std::shared_ptr<kestrium::AttributeMap> map_;
};

}  // namespace kestrium
