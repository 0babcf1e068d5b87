#include "kestrium/Format.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "drawing/Clamp.h"
#include "kestrium/platform/Text.h"

#include <array>
#include <utility>

namespace kestrium {
namespace {

constexpr const char* kFormatPath = "Drawing.Format";
// The generator fills the digits of this switch from the part-number and weld enclosures itself.
constexpr int16_t kEnclosureSwitch = 73;

// Only these enclosures have a size of their own for the generator.
bool isRoundStyle(const std::string& style) {
    const std::string name = text::upper(text::trim(style));
    return name == "CIRCLE" || name == "DOUBLE CIRCLE" || name == "ELLIPSE";
}

bool isUserTextSize(const std::string& size) { return text::upper(size) == "USER"; }

}  // namespace

Format::Format() : SettingsObject(kFormatPath) {}

// The rows in the interface order, each with its place in the element (written and read in the
// same order). Floats are read by their leading number with a full stop, whatever the locale.
const ClassInfo& Format::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Format>("Format", [](auto& c) {
        constexpr auto leading = ReadAs::LeadingSingle;
        c.setting("CptAttributesEnclStyle", &Format::cptAttributesEnclStyle_, {.write = 48});
        c.setting("AdditionalEnclosureStyle", &Format::additionalEnclosureStyle_, {.write = 49});
        c.setting("AdditionalWeldEnclosure", &Format::additionalWeldEnclosure_, {.write = 50});
        c.setting("AdditionalWeldEnclSpaces", &Format::additionalWeldEnclSpaces_, {.write = 51});
        c.setting("BendRadius", &Format::bendRadius_, {.write = 22, .readAs = leading});
        c.setting("BendRepresentation", &Format::bendRepresentation_, {.write = 21});
        c.setting("ComponentLegLength", &Format::componentLegLength_, {.write = 46, .readAs = leading});
        c.setting("ComputeNozzleAxis", &Format::computeNozzleAxis_, {.write = 29});
        c.setting("CptTagsStyle", &Format::cptTagsStyle_, {.write = 4});
        c.setting("CutPieceEnclosureStyle", &Format::cutPieceEnclosureStyle_, {.write = 57},
                  &Format::setCutPieceEnclosureStyle);
        c.setting("ElbowRadius", &Format::elbowRadius_, {.write = 20, .readAs = leading});
        c.setting("ElbowRepresentation", &Format::elbowRepresentation_, {.write = 19});
        c.setting("FallCutOff", &Format::fallCutOff_, {.write = 44, .readAs = leading});
        c.setting("FallRepresentation", &Format::fallRepresentation_, {.write = 45});
        c.setting("FlangeRotationStyle", &Format::flangeRotationStyle_, {.write = 1});
        c.setting("FlowArrowScale", &Format::flowArrowScale_, {.write = 27, .readAs = leading});
        c.setting("GhostGapDimension", &Format::ghostGapDimension_, {.write = 18, .readAs = leading});
        c.setting("InstIDEnclosureSize", &Format::instIDEnclosureSize_, {.write = 7});
        c.setting("InstIDEnclosureStyle", &Format::instIDEnclosureStyle_, {.write = 6});
        c.setting("InstIdentification", &Format::instIdentification_, {.write = 5});
        c.setting("InsulationStyle", &Format::insulationStyle_, {.write = 3});
        c.setting("MessageCircleEnclosure", &Format::messageCircleEnclosure_, {.write = 78});
        c.setting("MessageDiamondEnclosure", &Format::messageDiamondEnclosure_, {.write = 77});
        c.setting("MessagePointedEnclosure", &Format::messagePointedEnclosure_, {.write = 74});
        c.setting("MessageRoundEnclosure", &Format::messageRoundEnclosure_, {.write = 75});
        c.setting("MessageSquareEnclosure", &Format::messageSquareEnclosure_, {.write = 73});
        c.setting("MessageTriangleEnclosure", &Format::messageTriangleEnclosure_, {.write = 76});
        c.setting("MultiPortConnections", &Format::multiPortConnections_, {.write = 52});
        c.setting("NorthArrowBox", &Format::northArrowBox_, {.write = 61});
        c.setting("OrientationFrom", &Format::orientationFrom_, {.write = 53});
        c.setting("PartNoEnclosureStyle", &Format::partNoEnclosureStyle_, {.write = 55},
                  &Format::setPartNoEnclosureStyle);
        c.setting("PartNoEnclSize", &Format::partNoEnclSize_, {.write = 58});
        c.setting("PartNoSpaces", &Format::partNoSpaces_, {.write = 47});
        c.setting("PartNoVisible", &Format::partNoVisible_, {.write = 60});
        c.setting("SeparateSpoolUnion", &Format::separateSpoolUnion_, {.write = 10});
        c.setting("ShowFlowArrows", &Format::showFlowArrows_, {.write = 28});
        c.setting("SiteAssemblyIDEnclosure", &Format::siteAssemblyIDEnclosure_, {.write = 70});
        c.setting("SiteAssemblyIDEnclSize", &Format::siteAssemblyIDEnclSize_, {.write = 71});
        c.setting("SiteAssemblyIDs", &Format::siteAssemblyIDs_, {.write = 68});
        c.setting("SiteAssemblyIDsPerDrawing", &Format::siteAssemblyIDsPerDrawing_, {.write = 69});
        c.setting("SkewDimStandout", &Format::skewDimStandout_, {.write = 38, .readAs = leading},
                  &Format::setSkewDimStandout);
        c.setting("SkewDimStyle", &Format::skewDimStyle_, {.write = 39});
        c.setting("SkewHatchCptGap", &Format::skewHatchCptGap_, {.write = 31, .readAs = leading},
                  &Format::setSkewHatchCptGap);
        c.setting("SkewHatchCutOff", &Format::skewHatchCutOff_, {.write = 33, .readAs = leading});
        c.setting("SkewHatchDimText", &Format::skewHatchDimText_, {.write = 30, .readAs = leading},
                  &Format::setSkewHatchDimText);
        c.setting("SkewHatching", &Format::skewHatching_, {.write = 35});
        c.setting("SkewHatchPipeGap", &Format::skewHatchPipeGap_, {.write = 32, .readAs = leading},
                  &Format::setSkewHatchPipeGap);
        c.setting("SkewHatchSpacing", &Format::skewHatchSpacing_, {.write = 34, .readAs = leading},
                  &Format::setSkewHatchSpacing);
        c.setting("SkewInVerticalBranch", &Format::skewInVerticalBranch_, {.write = 41});
        c.setting("SkewMinCpts", &Format::skewMinCpts_, {.write = 36});
        c.setting("SkewMixed", &Format::skewMixed_, {.write = 37});
        c.setting("SkewOverall", &Format::skewOverall_, {.write = 40});
        c.setting("SkewRepresentation", &Format::skewRepresentation_, {.write = 42});
        c.setting("SkewAngleStyle", &Format::skewAngleStyle_, {.write = 43});
        c.setting("SpecBrkRepresentation", &Format::specBrkRepresentation_, {.write = 26});
        c.setting("SpoolIDAllocation", &Format::spoolIDAllocation_, {.write = 11});
        c.setting("SpoolIDContinuation", &Format::spoolIDContinuation_, {.write = 16});
        c.setting("SpoolIDEnclosure", &Format::spoolIDEnclosure_, {.write = 14},
                  &Format::setSpoolIDEnclosure);
        c.setting("SpoolIDSize", &Format::spoolIDSize_, {.write = 15});
        c.setting("SpoolIDEnclosureStyle", &Format::spoolIDEnclosureStyle_, {.write = 72});
        c.setting("SpoolDrawingID", &Format::spoolDrawingID_, {.write = 13});
        c.setting("SpoolIDType", &Format::spoolIDType_, {.write = 17});
        c.setting("SupportIdentification", &Format::supportIdentification_, {.write = 9});
        c.setting("TapBranchInlineScale", &Format::tapBranchInlineScale_, {.write = 24, .readAs = leading});
        c.setting("TapBranchPipeScale", &Format::tapBranchPipeScale_, {.write = 23, .readAs = leading});
        c.setting("TeeCrossNS", &Format::teeCrossNS_, {.write = 54});
        c.setting("TestIso", &Format::testIso_, {.write = 62});
        c.setting("TextFont", &Format::textFont_, {.write = 67});
        c.setting("TextSize", &Format::textSize_, {.write = 63});
        c.setting("UserTextSize", &Format::userTextSize_, {.write = 64, .readAs = leading},
                  &Format::setUserTextSize);
        c.setting("TextWeight", &Format::textWeight_, {.write = 66});
        c.setting("TextWidth", &Format::textWidth_, {.write = 65, .readAs = leading});
        c.setting("TracingStyle", &Format::tracingStyle_, {.write = 2});
        c.setting("AngleStyle", &Format::angleStyle_, {.write = 79});
        c.setting("TapBranchSuppression", &Format::tapBranchSuppression_, {.write = 25});
        c.setting("CutPieceNoLength", &Format::cutPieceNoLength_, {.write = 56});
        c.setting("PartNoLength", &Format::partNoLength_, {.write = 59});
        c.setting("SpoolIDLength", &Format::spoolIDLength_, {.write = 12});
        c.setting("SpoolPrefix", &Format::spoolPrefix_, {.write = 8});
        // Never in the element: after a read each equals its owner, which copied it.
        c.setting("CutPieceEnclosureLS", &Format::cutPieceEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("PartNoEnclosureLS", &Format::partNoEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("SpoolIDEnclosureLS", &Format::spoolIDEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
    });
    return info;
}

// ---- Setters with rules of their own ----

void Format::setCutPieceEnclosureStyle(const std::string& value) {
    storeWithCompanion("CutPieceEnclosureStyle", cutPieceEnclosureStyle_, cutPieceEnclosureLS_, value);
}
void Format::setPartNoEnclosureStyle(const std::string& value) {
    storeWithCompanion("PartNoEnclosureStyle", partNoEnclosureStyle_, partNoEnclosureLS_, value);
}
// The spool companion follows the spool identifier's enclosure, not the enclosure-box style.
void Format::setSpoolIDEnclosure(const std::string& value) {
    storeWithCompanion("SpoolIDEnclosure", spoolIDEnclosure_, spoolIDEnclosureLS_, value);
}

// Sizes and gaps from 10 up to the next tenth are held as 9.9, the stand-out from 100 up to the
// next tenth as 99.9. The change test compares the value passed, so setting 10 over a held 9.9
// is a change again.
void Format::setSkewDimStandout(float value) {
    storeHeld("SkewDimStandout", skewDimStandout_, value, clampAtLimit(value, 10, 1000, 99.9f));
}
void Format::setSkewHatchCptGap(float value) {
    storeHeld("SkewHatchCptGap", skewHatchCptGap_, value, clampAtLimit(value, 10, 100, 9.9f));
}
void Format::setSkewHatchDimText(float value) {
    storeHeld("SkewHatchDimText", skewHatchDimText_, value, clampAtLimit(value, 10, 100, 9.9f));
}
void Format::setSkewHatchPipeGap(float value) {
    storeHeld("SkewHatchPipeGap", skewHatchPipeGap_, value, clampAtLimit(value, 10, 100, 9.9f));
}
void Format::setSkewHatchSpacing(float value) {
    storeHeld("SkewHatchSpacing", skewHatchSpacing_, value, clampAtLimit(value, 10, 100, 9.9f));
}
void Format::setUserTextSize(float value) {
    storeHeld("UserTextSize", userTextSize_, value, clampAtLimit(value, 10, 100, 9.9f));
}

// ---- Option switches ----

void Format::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    // A user text size replaces the named sizes.
    if (isUserTextSize(textSize_))
        addFactoredSwitches<"UserTextSize">(*this, switches);
    else
        addSwitches<"TextSize">(*this, switches);
    addFactoredSwitches<"TextWidth">(*this, switches);
    addSwitches<"TextWeight">(*this, switches);
    // The generator knows fonts by number; a font the font table does not list is 0.
    if (!textFont_.empty()) addSwitch<"TextFont">(*this, switches, Variant(fontHandler()->FontNumber(textFont_)));
    addFactoredSwitches<"GhostGapDimension">(*this, switches);
    addSwitches<"TestIso", "NorthArrowBox">(*this, switches);

    addPartNumbers(switches);
    // The weld enclosure's spaces count whether part numbers are shown or not.
    if (additionalWeldEnclosure_) OptionSwitch::SetDigits(switches, additionalWeldEnclSpaces_, kEnclosureSwitch, 6, 7);

    addSwitches<"MultiPortConnections", "TeeCrossNS", "OrientationFrom", "CutPieceNoLength", "CutPieceEnclosureStyle",
                "CutPieceEnclosureLS", "ComponentLegLength", "FallRepresentation", "FallCutOff", "SkewRepresentation",
                "SkewAngleStyle", "SkewInVerticalBranch", "SkewOverall", "SkewDimStyle">(*this, switches);
    addFactoredSwitches<"SkewDimStandout">(*this, switches);
    addSwitches<"SkewMixed", "SkewMinCpts">(*this, switches);
    // Without hatching the spacing is 0, whatever is stored.
    if (skewHatching_)
        addFactoredSwitches<"SkewHatchSpacing">(*this, switches);
    else
        addSwitch<"SkewHatchSpacing">(*this, switches, Variant(int16_t(0)));
    addFactoredSwitches<"SkewHatchCutOff", "SkewHatchPipeGap", "SkewHatchCptGap", "SkewHatchDimText">(*this, switches);
    addSwitches<"ComputeNozzleAxis">(*this, switches);
    // Without flow arrows the scale's digit holds a plain 1, outside the scale's value list.
    if (showFlowArrows_)
        addSwitches<"FlowArrowScale">(*this, switches);
    else
        OptionSwitch::AddNumericValue(switchId<"FlowArrowScale">(*this), Variant(int16_t(1)), switches);

    addSwitches<"SpecBrkRepresentation", "TapBranchInlineScale", "TapBranchPipeScale", "SpoolIDType",
                "SpoolIDContinuation", "SpoolIDEnclosure", "SpoolIDEnclosureLS">(*this, switches);
    if (isRoundStyle(spoolIDEnclosure_)) addSwitches<"SpoolIDSize">(*this, switches);
    addSwitches<"SpoolIDLength", "SpoolDrawingID", "SpoolIDAllocation", "SeparateSpoolUnion", "SupportIdentification",
                "InstIDEnclosureSize", "InstIDEnclosureStyle", "InstIdentification", "CptTagsStyle",
                "FlangeRotationStyle", "TracingStyle", "InsulationStyle", "SiteAssemblyIDs",
                "SiteAssemblyIDsPerDrawing", "SiteAssemblyIDEnclosure">(*this, switches);
    if (isRoundStyle(siteAssemblyIDEnclosure_)) addSwitches<"SiteAssemblyIDEnclSize">(*this, switches);
    addSwitches<"AngleStyle">(*this, switches);
}

// Hidden part numbers are only a flag. Shown ones give their enclosure (and its companion) and
// length; a round enclosure its size, any other the additional enclosure in the digits of switch
// 73. "NONE" there clears the whole switch, also what earlier contributors placed in it: that is
// the generator's own convention for "no additional enclosure", so it is kept.
void Format::addPartNumbers(SwitchArray& switches) const {
    if (!partNoVisible_) {
        addSwitches<"PartNoVisible">(*this, switches);
        return;
    }
    addSwitches<"PartNoEnclosureStyle", "PartNoEnclosureLS", "PartNoLength">(*this, switches);
    if (isRoundStyle(partNoEnclosureStyle_)) {
        addSwitches<"PartNoEnclSize">(*this, switches);
        return;
    }
    const std::string additional = text::upper(additionalEnclosureStyle_);
    const std::string type = text::left(additional, 5);
    if (type == "NONE") {
        switches.at(kEnclosureSwitch) = 0;
    } else if (type == "TYPE1") {
        OptionSwitch::SetDigits(switches, partNoSpaces_, kEnclosureSwitch, 1, 2);
        // A diamond wins over a round shape when the style names both.
        if (additional.find("DIAMOND") != std::string::npos)
            OptionSwitch::SetDigits(switches, 2, kEnclosureSwitch, 5, 0);
        else if (additional.find("ROUND") != std::string::npos)
            OptionSwitch::SetDigits(switches, 1, kEnclosureSwitch, 5, 0);
    } else if (type == "TYPE2") {
        OptionSwitch::SetDigits(switches, partNoSpaces_, kEnclosureSwitch, 3, 4);
    }
}

// ---- Drawing definition ----

// "SQUARE" in any case (not trimmed) draws square corners; anything else round ones, with the
// radius in the generator's unit when one is given.
std::string Format::bendLine(const char* kind, const std::string& representation, float radius,
                             const char* radiusSetting) const {
    const std::string line = kind;
    if (text::upper(representation) == "SQUARE") return line + " SQUARE";
    if (radius <= 0) return line + " ROUND";
    return line + " ROUND  RADIUS  " + factored(radiusSetting).toString();
}

// The generator expects blank lines between the sections exactly as laid out here: one after the
// elbow line, and two after each later section.
void Format::ExportDDF(ExportLines& lines) const {
    lines.append("BEND/ELBOW-REPRESENTATION");
    lines.append(bendLine("BEND", bendRepresentation_, bendRadius_, "BendRadius"));
    lines.append(bendLine("ELBOW", elbowRepresentation_, elbowRadius_, "ElbowRadius"));
    lines.advance();
    lines.advance();

    // Each key padded to 17 characters, the value right after it.
    const std::array<std::pair<const char*, const std::string*>, 7> enclosures = {{
        {"SPOOL-ID         ", &spoolIDEnclosureStyle_},
        {"MESSAGE-SQUARE   ", &messageSquareEnclosure_},
        {"MESSAGE-POINTED  ", &messagePointedEnclosure_},
        {"MESSAGE-ROUND    ", &messageRoundEnclosure_},
        {"MESSAGE-TRIANGLE ", &messageTriangleEnclosure_},
        {"MESSAGE-DIAMOND  ", &messageDiamondEnclosure_},
        {"MESSAGE-CIRCLE   ", &messageCircleEnclosure_},
    }};
    bool any = false;
    for (const auto& entry : enclosures) any = any || !entry.second->empty();
    if (any) {
        lines.storeThenAdvance("ENCLOSURE-BOX-VARIATION");
        for (const auto& [key, value] : enclosures)
            if (!value->empty()) lines.storeThenAdvance(key + *value);
        lines.advance();
    }

    const std::array<std::pair<const char*, const std::string*>, 3> sections = {{
        {"COMPONENT-ATTRIBUTE-ENCLOSURES", &cptAttributesEnclStyle_},
        {"TEE-BRANCH-SUPPRESSION", &tapBranchSuppression_},
        {"SPOOL-PREFIX", &spoolPrefix_},
    }};
    for (const auto& [keyword, value] : sections) {
        if (value->empty()) continue;
        lines.append(keyword);
        lines.append(*value);
        lines.advance();
        lines.advance();
    }
}

}  // namespace kestrium
