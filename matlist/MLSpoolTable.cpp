/*
 * Registers the settings of the spool table and holds their values; the export lines are written
 * by MLUserDefined, which reads them through accessors. Most settings are bound straight to a
 * field, but the text weight passes through a setter because it is offered as a float and kept as
 * a whole number.
 */
#include "kestrium/MLSpoolTable.h"

#include "kestrium/platform/Text.h"

namespace kestrium {

MLSpoolTable::MLSpoolTable() : SettingsObject("MaterialList.UserDefined.SpoolTable") {}

// TextWeight is read by the locale's number rule; every other float with a full stop.
const ClassInfo& MLSpoolTable::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLSpoolTable>("MLSpoolTable", [](auto& c) {
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        // MLUserDefined tests this flag to choose between its STYLE3 and STYLE4 keywords and to
        // decide whether the spool block is written.
        c.setting("Enabled", &MLSpoolTable::enabled_, {.write = 1});
        c.setting("HeaderOffsetX", &MLSpoolTable::headerOffsetX_, {.write = 2, .readAs = leading});
        c.setting("HeaderOffsetY", &MLSpoolTable::headerOffsetY_, {.write = 3, .readAs = leading});
        c.setting("ColumnOffset", &MLSpoolTable::columnOffset_, {.write = 4, .readAs = leading});
        c.setting("NoColumns", &MLSpoolTable::noColumns_, {.write = 5});
        c.setting("TableOverflow", &MLSpoolTable::tableOverflow_, {.write = 6});
        c.setting("TextHeight", &MLSpoolTable::textHeight_, {.write = 7, .readAs = leading});
        c.setting("TextWeight", &MLSpoolTable::TextWeight, &MLSpoolTable::setTextWeight,
                  {.write = 8, .readAs = ReadAs::LocaleSingle});
        c.setting("DrawingLayer", &MLSpoolTable::drawingLayer_, {.write = 9});
        c.setting("DataOffsetX", &MLSpoolTable::dataOffsetX_, {.write = 10, .readAs = leading});
        c.setting("DataOffsetY", &MLSpoolTable::dataOffsetY_, {.write = 11, .readAs = leading});
        c.setting("OutputLinesTube", &MLSpoolTable::outputLinesTube_, {.write = 12});
        c.setting("TextHeightMultiple", &MLSpoolTable::textHeightMultiple_, {.write = 13, .readAs = leading});
    });
    return info;
}

// A weight that rounds outside 16 bits fails with overflow before anything is stored.
void MLSpoolTable::setTextWeight(float value) {
    // Validation sees the value as given, before rounding.
    validate("TextWeight", Variant(value));
    // The held whole number is widened to float for the comparison, so setting 2.0 while 2 is held
    // returns here and does not mark the object as changed.
    if (!differs(static_cast<float>(textWeight_), value)) return;
    textWeight_ = text::toInteger(static_cast<double>(value));
    // Marking comes last, so a value refused by the validation or the conversion leaves both the
    // weight and the changed state alone.
    markChanged();
}

}  // namespace kestrium
