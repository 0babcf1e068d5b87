#include "kestrium/Definition.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

Definition::Definition() : SettingsObject("Drawing.Definitions.Definition") {}

// Four of the floats are read with a full stop whatever the locale; the logical thickness by the
// user's locale, so it is also written in the locale's form.
const ClassInfo& Definition::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Definition>("Definition", [](auto& c) {
        c.setting("AppliesTo", &Definition::appliesTo_, {.write = 8, .validated = false},
                  &Definition::setAppliesTo);
        c.setting("Category", &Definition::category_, {.write = 10});
        c.setting("Colour", &Definition::colour_, {.write = 9});
        c.setting("DScale", &Definition::dScale_, {.write = 2, .readAs = ReadAs::LeadingSingle},
                  &Definition::setDScale);
        c.setting("Layer", &Definition::layer_, {.write = 3});
        c.setting("LowerBore", &Definition::lowerBore_, {.write = 7, .readAs = ReadAs::LeadingSingle});
        c.setting("ThicknessActual", &Definition::thicknessActual_,
                  {.write = 4, .readAs = ReadAs::LeadingSingle});
        c.setting("ThicknessLogical", &Definition::thicknessLogical_,
                  {.write = 5, .writeAs = WriteAs::LocaleText});
        c.setting("UpperBore", &Definition::upperBore_, {.write = 6, .readAs = ReadAs::LeadingSingle});
        c.setting("DefinitionType", &Definition::definitionType_, {.write = 1, .internal = true});
    });
    return info;
}

// A list of definitions repeats its classes, and every reading of a style asks for them again.
std::optional<std::string> Definition::listedKind(const std::string& appliesTo) {
    Apartment& state = apartment();
    db::Recordset& rows = state.rows(CatalogueTable::DefinitionList);
    return knownAnswer(state.known().definitionKinds, appliesTo, [&] {
        rows.setFilter("AppliesTo = '" + text::replaceAll(appliesTo, "'", "''") + "'");
        std::optional<std::string> kind;
        if (rows.RecordCount() > 0) {
            rows.MoveFirst();
            kind = textOrEmpty(rows.field("DefinitionType"));
        }
        rows.clearFilter();
        return kind;
    });
}

void Definition::setAll(const std::string& definitionType, float dScale, int16_t layer, float lowerBore,
                        float thicknessActual, float thicknessLogical, float upperBore, const std::string& appliesTo,
                        int16_t colour, const std::string& category) {
    store("DefinitionType", definitionType_, definitionType);
    setDScale(dScale);
    store("Layer", layer_, layer);
    store("LowerBore", lowerBore_, lowerBore);
    store("ThicknessActual", thicknessActual_, thicknessActual);
    store("ThicknessLogical", thicknessLogical_, thicknessLogical);
    store("UpperBore", upperBore_, upperBore);
    setAppliesTo(appliesTo);
    store("Colour", colour_, colour);
    store("Category", category_, category);
}

// The class is checked against the catalogue's own list, not a Validation row; the text is kept
// in the letter case given.
void Definition::setAppliesTo(const std::string& value) {
    if (!differs(appliesTo_, value)) return;
    if (globalCheck()->ValidateDBOnRead() && !listedKind(value)) raiseMessage(22081, TypeName());
    appliesTo_ = value;
    markChanged();
}

// A scale is never 0: a 0 given is held as 100, and that is what is validated and compared.
void Definition::setDScale(float value) {
    if (value == 0) value = 100;
    store("DScale", dScale_, value);
}

}  // namespace kestrium
