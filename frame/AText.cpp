#include "kestrium/AText.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

AText::AText() : SettingsObject("AlternativeTexts.AText") {}

const ClassInfo& AText::classInfo() const {
    static const SettingsClass info = SettingsClass::build<AText>("AText", [](auto& c) {
        c.setting("AlternateText", &AText::alternateText_, {.write = 2, .validated = false});
        c.setting("VORTANTextID", &AText::number_, {.write = 1, .validated = false}, &AText::setNumber);
        c.readOnly("DefaultText", &AText::DefaultText);
    });
    return info;
}

std::optional<std::string> AText::defaultTextOf(int16_t number) {
    db::Recordset& rows = apartment().rows(CatalogueTable::AtextDefaults, "AtextDefaults");
    rows.setFilter("VORTANTextID = " + text::formatInteger(number));
    std::optional<std::string> found;
    if (!rows.isEOF()) found = textOrEmpty(rows.field("DefaultText"));
    rows.clearFilter();
    return found;
}

std::string AText::DefaultText() const { return defaultTextOf(number_).value_or(""); }

// The number is only looked up when it changes, and only while validation is on. Its error names
// the collection, also for a text on its own.
void AText::setNumber(const int16_t& value) {
    if (!differs(number_, value)) return;
    if (globalCheck()->ValidateDBOnRead() && !defaultTextOf(value)) raiseMessage(22061, "AlternativeTexts");
    number_ = value;
    markChanged();
}

}  // namespace kestrium
