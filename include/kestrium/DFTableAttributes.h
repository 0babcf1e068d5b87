// The table texts of a style (the DFTABLE-ATTRIBUTES element of the supplementary section): an
// ordered list of DFTableAttribute without keys, each written as one line of the positioned-text
// file after the drawing frame's own texts.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/DFTableAttribute.h"

#include <memory>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API DFTableAttributes : public SettingsCollection<DFTableAttribute> {
public:
    DFTableAttributes();

    // GetMemberObject, AddMemberObject, Add, Remove, Count, Item. Add and Remove mark the change
    // state; AddMemberObject does not.
    const ClassInfo& classInfo() const override;

    // Creates, fills (through the member's setters), appends and returns a new member; the
    // position and the character size are taken to whole numbers as the member's setters take
    // them; the optional arguments default to "Left", 0 and "", and the colour stays 0. 22019 when the name
    // does not map to a generator attribute of the drawing frame; a setter's refusal leaves the
    // list as it was.
    std::shared_ptr<DFTableAttribute> Add(const std::string& strAttribute, float sXpos, float sYPos, float sCharWidth,
                                          float sCharHeight, float sXSpacing, float sYSpacing, int16_t iColumnsNumber,
                                          int16_t iLinesNumber, const std::string& strDirection,
                                          const std::string& strJustification = "Left", int16_t iRotationAngle = 0,
                                          int16_t iLayer = 0, int16_t iTextWeight = 0, const std::string& strFont = "",
                                          int16_t iBarCode = 0, int16_t iTruncationLength = 0);

    // Internal.
    // The style file holds one DFTABLE-ATTRIBUTE element per member; an entry that lacks one of
    // the table's settings is passed over when read and the others are kept.
    // One line per member at the line count (an empty one for a member the catalogue does not
    // place on the frame); a line past the end of the buffer fails the export.
    void ExportPOS(ExportLines& lines) const override;
    // Members already in the list keep the map they were given.
    void SetAttributeMap(const std::shared_ptr<kestrium::AttributeMap>& map) override { map_ = map; }
    const std::shared_ptr<kestrium::AttributeMap>& AttributeMap() const { return map_; }
    void Release() {}

private:
    std::shared_ptr<DFTableAttribute> add(const std::string& strAttribute, float sXpos, float sYPos, float sCharWidth,
                                          float sCharHeight, float sXSpacing, float sYSpacing, int16_t iColumnsNumber,
                                          int16_t iLinesNumber, const std::string& strDirection,
                                          const DFAttribute::Look& look);

    std::shared_ptr<kestrium::AttributeMap> map_;
};

}  // namespace kestrium
