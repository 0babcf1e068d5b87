// One drawing definition of a style: how the drawing generator draws one class of item (named by
// AppliesTo, a class of the catalogue's DefinitionList), for a range of nominal bores where the
// class has one: line thickness (actual and logical), layer, scale, colour and category. Its kind
// (DefinitionType, internal) comes from the catalogue with the class and decides, with the class,
// where the definition is exported. A member of Definitions, stored as a DEFINITION element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrium {

class KESTRIUM_API Definition : public SettingsObject {
public:
    Definition();

    // AppliesTo, Category, Colour, DScale, Layer, LowerBore, ThicknessActual, ThicknessLogical,
    // UpperBore, then the internal DefinitionType. A scale of 0 is held as 100; a changed class
    // must be listed in DefinitionList while validation is on (22081). Typed access for the export:
    const std::string& AppliesTo() const { return appliesTo_; }
    const std::string& Category() const { return category_; }
    int16_t Colour() const { return colour_; }
    float DScale() const { return dScale_; }
    int16_t Layer() const { return layer_; }
    float LowerBore() const { return lowerBore_; }
    float ThicknessActual() const { return thicknessActual_; }
    float ThicknessLogical() const { return thicknessLogical_; }
    float UpperBore() const { return upperBore_; }
    const std::string& DefinitionType() const { return definitionType_; }

    const ClassInfo& classInfo() const override;

    // Internal.
    // The kind of the first DefinitionList row whose class matches (letter case aside); none when
    // the class is not listed.
    static std::optional<std::string> listedKind(const std::string& appliesTo);
    // Sets the ten settings one after another through their setters, in the order Definitions.Add
    // gives them to a new definition.
    void setAll(const std::string& definitionType, float dScale, int16_t layer, float lowerBore, float thicknessActual,
                float thicknessLogical, float upperBore, const std::string& appliesTo, int16_t colour,
                const std::string& category);

private:
    void setAppliesTo(const std::string& value);
    void setDScale(float value);

    std::string definitionType_;
    float dScale_ = 0;
    int16_t layer_ = 0;
    float thicknessActual_ = 0;
    float thicknessLogical_ = 0;
    float upperBore_ = 0;
    float lowerBore_ = 0;
    std::string appliesTo_;
    int16_t colour_ = 0;
    std::string category_;
};

}  // namespace kestrium
