// One positioned text of the drawing frame: the generator attribute whose value is written, and
// where and how it is written (position, character size, justification, rotation, colour and
// layer, weight, font, barcode, truncation). A table attribute holds one inside and forwards to it.
//
// AttributeName is the host's name outside and the generator's inside, through the project's
// attribute map, which the owner hands in before the name is used.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;

class KESTRIUM_API DFAttribute : public SettingsObject {
public:
    DFAttribute();

    // The thirteen settings in the interface order (Barcode's attribute is "BarCode").
    const ClassInfo& classInfo() const override;

    // Typed access for the collections and the table attribute.
    std::string AttributeName() const;
    void setAttributeName(const std::string& hostName);
    float XPos() const { return xPos_; }
    float YPos() const { return yPos_; }
    float CharWidth() const { return charWidth_; }
    float CharHeight() const { return charHeight_; }

    // Internal.
    // The stored generator name, not mapped back.
    const std::string& VORTANAttribute() const { return vortanName_; }
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { map_ = map; }
    const std::shared_ptr<AttributeMap>& attributeMap() const { return map_; }

    // The generator name of a host name (the name itself when the map has none), refused with
    // `message` under `source` unless it is valid in the drawing frame's domain. Raises 91 without
    // a map.
    static std::string frameAttribute(const std::shared_ptr<AttributeMap>& map, const std::string& hostName,
                                       int message, const char* source);

    // How a new text looks, as the Add of the frame texts and of the table texts take it after
    // their own arguments (all optional): justification, rotation, layer, weight, font, barcode
    // and truncation, with their defaults.
    struct Look {
        std::string justification = "Left";
        int16_t rotationAngle = 0;
        int16_t layer = 0;
        int16_t textWeight = 0;
        std::string font;
        int16_t barcode = 0;
        int16_t truncationLength = 0;
    };
    // Sets the look through the text's own setters (a frame text, or a table text that forwards
    // them), in the order the Adds set them.
    static void applyLook(SettingsObject& text, const Look& look);

    // The fields of a positioned-text line that differ between a frame text and a table text,
    // already in their text form.
    struct Placement {
        std::string x, y, width, height;
        std::string table;     // " 0 0 0 0 0" for a frame text
        std::string rotation;
    };
    // Position and character size through the unit factors of the attribute IDs that `prefix`
    // (an object path and ".") forms with their names; the caller adds the table and rotation.
    Placement placement(const std::string& prefix) const;
    // The member's line of the positioned-text file, right-trimmed: empty when the catalogue has no
    // row for the generator name or the row is valid neither on the drawing frame nor as a user
    // attribute.
    std::string PositionedTextLine(const Placement& placement) const;
    // A value through the unit factor of the attribute ID, to a whole number (halves to even).
    static std::string wholeScaled(double value, const std::string& attributeId);

private:
    void setColour(const int16_t& value);
    void setLayer(const int16_t& value);
    // The colour-and-layer field runs the colour into the layer's three digits, so a layer outside
    // 0..999 cannot go with a colour, and a layer of four digits cannot go without one: either
    // would be read back (by the generator and by the importer) as another colour and layer.
    void requireExpressible(std::string_view property, int16_t colour, int16_t layer) const;

    std::string vortanName_;
    float xPos_ = 0;
    float yPos_ = 0;
    float charWidth_ = 0;
    float charHeight_ = 0;
    std::string justification_;
    std::string font_;
    int16_t barcode_ = 0;
    int16_t layer_ = 0;
    int16_t colour_ = 0;
    int16_t rotationAngle_ = 0;
    int16_t textWeight_ = 0;
    int16_t truncationLength_ = 0;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
