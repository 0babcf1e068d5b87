/*
 * Holds one text of the drawing frame and turns it into a positioned-text line for the generator.
 * A host name goes through the shared attribute map and is stored as the generator's name; reading
 * the property maps it back. Colour and layer share one field of the line, so each setter checks
 * its new value against the other's stored one. For export, placement scales position and
 * character size, the caller fills in the table and rotation parts, and PositionedTextLine joins
 * them with the attribute's catalogue row. The map must be set before the name is read or written.
 */
#include "kestrium/DFAttribute.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kDFAttributeClass = "DFAttribute";
constexpr const char* kDFAttributeDomain = "DrawingFrame";
constexpr int16_t kLargestLayerWithColour = 999;

// Layer with at least three digits, leading zeros.
std::string threeDigits(int16_t layer) {
    // Layer 7 gives 007 and 42 gives 042; four or more digits would stay as they are. It is used
    // for a layer that follows a colour, where the setters admit 0 to 999, so no minus sign ends
    // up behind the zeros.
    std::string digits = text::formatInteger(layer);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

}  // namespace

DFAttribute::DFAttribute() : SettingsObject("DrawingFrame.Attributes.DFAttribute") {}

// The element's order: AttributeName, XPos, YPos, CharHeight, CharWidth, Justification,
// RotationAngle, Layer, Colour, TextWeight, Font, BarCode, TruncationLength.
const ClassInfo& DFAttribute::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFAttribute>(kDFAttributeClass, [](auto& c) {
        constexpr ReadAs number = ReadAs::LeadingSingle;
        c.setting("AttributeName", &DFAttribute::AttributeName, &DFAttribute::setAttributeName,
                  RowOptions{.write = 1, .validated = false});
        // The property gives the host's name, but the element is written from the generator's
        // name, so it does not depend on the host's map.
        c.writtenAs("AttributeName", &DFAttribute::VORTANAttribute);
        c.setting("Barcode", &DFAttribute::barcode_, {.write = 12, .attribute = "BarCode"});
        c.setting("CharHeight", &DFAttribute::charHeight_, {.write = 4, .readAs = number, .validated = false});
        c.setting("CharWidth", &DFAttribute::charWidth_, {.write = 5, .readAs = number, .validated = false});
        c.setting("Font", &DFAttribute::font_, {.write = 11});
        c.setting("Justification", &DFAttribute::justification_, {.write = 6});
        c.setting("Layer", &DFAttribute::layer_, {.write = 8}, &DFAttribute::setLayer);
        c.setting("Colour", &DFAttribute::colour_, {.write = 9}, &DFAttribute::setColour);
        c.setting("RotationAngle", &DFAttribute::rotationAngle_, {.write = 7});
        c.setting("TextWeight", &DFAttribute::textWeight_, {.write = 10});
        c.setting("TruncationLength", &DFAttribute::truncationLength_, {.write = 13});
        c.setting("XPos", &DFAttribute::xPos_, {.write = 2, .readAs = number, .validated = false});
        c.setting("YPos", &DFAttribute::yPos_, {.write = 3, .readAs = number, .validated = false});
    });
    return info;
}

// ---- Attribute name ----

std::string DFAttribute::frameAttribute(const std::shared_ptr<kestrium::AttributeMap>& map, const std::string& hostName,
                                        int message, const char* source) {
    // A name the map does not translate is taken as it stands, so a caller may also pass a
    // generator name directly. Either way the result must be valid in the DrawingFrame domain. The
    // caller chooses message and source, because the setter and the collection's add report the
    // same failure differently.
    if (!map) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
    std::string name = map->GetVortanAttribute(hostName);
    if (name.empty()) name = hostName;
    if (!map->IsValidVortanAttribute(name, kDFAttributeDomain)) raiseMessage(message, source);
    return name;
}

std::string DFAttribute::AttributeName() const {
    if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
    // Looked up at each read rather than stored; without a host name the generator's name is given
    // instead.
    std::string host = map_->GetHostAttribute(vortanName_);
    return host.empty() ? vortanName_ : host;
}

void DFAttribute::setAttributeName(const std::string& hostName) {
    // frameAttribute has already checked the name, hence the store without validation. If it
    // raises, the old name stays.
    storeUnvalidated(vortanName_, frameAttribute(map_, hostName, 22102, kDFAttributeClass));
}

// ---- Colour and layer ----

void DFAttribute::requireExpressible(std::string_view property, int16_t colour, int16_t layer) const {
    // Without a colour the layer is written alone and may carry a sign; with one it must fit the
    // three digits behind the colour. Colour 0 with layer -5 passes, colour 3 with layer -5 raises
    // 22000.
    if (colour == 0 && layer >= -kLargestLayerWithColour && layer <= kLargestLayerWithColour) return;
    if (colour != 0 && layer >= 0 && layer <= kLargestLayerWithColour) return;
    raiseMessage(22000, "Check",
                 attributeId(property) + ": colour " + text::formatInteger(colour) + " with layer " +
                     text::formatInteger(layer) +
                     (colour == 0 ? " (without a colour the layer lies in -999 to 999)"
                                  : " (with a colour the layer lies in 0 to 999)"));
}

void DFAttribute::setColour(const int16_t& value) {
    validate("Colour", Variant(value));
    // Checked against the layer held now, so the order of two changes matters. From colour 0,
    // layer -5 to colour 3, layer 7 the layer has to be set first; colour 3 would be refused
    // beside -5.
    requireExpressible("Colour", value, layer_);
    storeUnvalidated(colour_, value);
}

void DFAttribute::setLayer(const int16_t& value) {
    validate("Layer", Variant(value));
    // The reverse case: a negative layer is accepted once the colour is back at 0.
    requireExpressible("Layer", colour_, value);
    storeUnvalidated(layer_, value);
}

// ---- Look of a new text ----

void DFAttribute::applyLook(SettingsObject& text, const Look& look) {
    // The values are set one after the other, so one that raises leaves those before it changed.
    // Callers should apply a look before the text is listed.
    text.set("Justification", look.justification);
    text.set("RotationAngle", look.rotationAngle);
    text.set("Layer", look.layer);
    text.set("TextWeight", look.textWeight);
    text.set("Font", look.font);
    text.set("Barcode", look.barcode);
    text.set("TruncationLength", look.truncationLength);
}

// ---- Positioned-text line ----

DFAttribute::Placement DFAttribute::placement(const std::string& prefix) const {
    return Placement{
        .x = wholeScaled(xPos_, prefix + "XPos"),
        .y = wholeScaled(yPos_, prefix + "YPos"),
        .width = wholeScaled(charWidth_, prefix + "CharWidth"),
        .height = wholeScaled(charHeight_, prefix + "CharHeight"),
        .table = {},
        .rotation = {},
    };
}

std::string DFAttribute::wholeScaled(double value, const std::string& attributeId) {
    // The prefixed name tells ApplyFactor which setting is being scaled. The result is rounded to
    // a whole number with halves going to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const Variant scaled = Globals::ApplyFactor(Variant(value), attributeId, 0);
    return text::formatInteger(static_cast<int64_t>(text::roundHalfEven(scaled.toDouble(), 0)));
}

// A generator name that the catalogue does not know gives an empty line: taking the row that an
// earlier lookup left current would write another attribute's text number.
std::string DFAttribute::PositionedTextLine(const Placement& placement) const {
    if (!apartment().table(CatalogueTable::AttMapValidation)) return {};
    db::Recordset* found = apartment().attributeMapRow(vortanName_);
    if (!found) return {};
    db::Recordset& rows = *found;
    // A null column counts as not set. The row must be marked for the drawing frame or as a user
    // attribute, otherwise the line stays empty.
    auto flag = [&](const char* column) {
        const Variant value = rows.field(column);
        return !value.isNull() && value.toBoolean();
    };
    if (!flag(kDFAttributeDomain) && !flag("User")) return {};

    std::string line = textOrEmpty(rows.field("TextID"));
    line += "   " + placement.x;
    line += "  " + placement.y;
    line += "      ";
    line += placement.width;
    line += "      ";
    line += placement.height;
    // Appended without a separator, so the caller's table text has to bring its own leading blank.
    line += placement.table;
    line += text::upper(justification_) == "RIGHT" ? " 1" : " 0";
    line += ' ';
    line += placement.rotation;
    line += ' ';
    // Colour and layer form one number: colour 3 with layer 7 gives 3007, while colour 0 with
    // layer 7 gives just 7.
    line += (colour_ != 0 ? text::formatInteger(colour_) + threeDigits(layer_) : text::formatInteger(layer_));
    line += ' ';
    line += text::formatInteger(textWeight_);
    line += ' ';
    line += text::formatInteger(fontHandler()->FontNumber(font_));
    line += ' ';
    line += text::formatInteger(barcode_);
    line += ' ';
    line += text::formatInteger(truncationLength_);
    return text::trimRight(line);
}

}  // namespace kestrium
