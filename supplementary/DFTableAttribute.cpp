#include "kestrium/DFTableAttribute.h"

#include "kestrium/platform/Text.h"

#include <string_view>

namespace kestrium {
namespace {

constexpr const char* kDFTableAttributeClass = "DFTableAttribute";

// The frame text's own rows: the table text forwards each of them, at the same places in the
// element and in the interface.
const SettingsClass& frameTextRows() {
    static const SettingsClass& rows = DFAttribute().settingsClass();
    return rows;
}

// The frame-text settings that a table text holds as whole numbers.
bool heldWhole(std::string_view name) {
    return name == "XPos" || name == "YPos" || name == "CharWidth" || name == "CharHeight";
}

}  // namespace

DFTableAttribute::DFTableAttribute()
    : SettingsObject("Supplementary.TableAttributes.DFTableAttribute"), text_(std::make_shared<DFAttribute>()) {}

// The element's order: the thirteen of the frame text, then XSpacing, YSpacing, ColumnsNumber,
// LinesNumber, Direction.
const ClassInfo& DFTableAttribute::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFTableAttribute>(kDFTableAttributeClass, [](auto& c) {
        for (const SettingRow& row : frameTextRows().settings()) {
            if (row.older) continue;
            const std::string name = row.name;
            // Checked by the text inside, under its own attribute ID; the change state is marked
            // on every call that the text accepts. The text's setter is reached through its row,
            // without a look-up by name.
            const Member* textMember = &frameTextRows().memberOf(row);
            // A position or size is taken to a whole number (halves to even, as the runtime turns
            // any number into a 32-bit integer) before the text inside stores it as a float, so
            // every way in (Add, a host's set, the style file, the import) keeps the number that
            // the export writes and the host reads back.
            const bool whole = heldWhole(name);
            c.setting(
                name,
                [name, whole](const DFTableAttribute& self) {
                    const Variant value = self.text_->getProperty(name);
                    return whole ? Variant(value.toLong()) : value;
                },
                [textMember, whole](DFTableAttribute& self, const Variant& value) {
                    textMember->set(*self.text_, whole ? Variant(static_cast<float>(value.toLong())) : value);
                    markChanged();
                },
                RowOptions{.write = row.write,
                           .read = row.read,
                           .inElement = row.inElement,
                           .readAs = row.readAs,
                           .writeAs = row.writeAs,
                           .validated = false,
                           .attribute = row.attribute.c_str()});
            c.writtenAsRow(name, row, [](const DFTableAttribute& self) -> const Dispatch& { return *self.text_; });
        }
        // The frame text's rows are read each on its own; the table's own rows must all be there
        // and convert.
        constexpr ReadAs number = ReadAs::LeadingSingle;
        constexpr bool required = true;
        c.setting("ColumnsNumber", &DFTableAttribute::columnsNumber_, {.write = 16, .required = required});
        c.setting("Direction", &DFTableAttribute::direction_, {.write = 18, .required = required});
        c.setting("LinesNumber", &DFTableAttribute::linesNumber_, {.write = 17, .required = required});
        c.setting("XSpacing", &DFTableAttribute::xSpacing_, {.write = 14, .readAs = number, .required = required});
        c.setting("YSpacing", &DFTableAttribute::ySpacing_, {.write = 15, .readAs = number, .required = required});
    });
    return info;
}

void DFTableAttribute::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) {
    map_ = map;
    text_->SetAttributeMap(map);
}

// ---- Positioned-text line ----

// Spacings and rotation go through their unit factors like the position; the direction is a flag
// the generator reads as 1 for a vertical table.
std::string DFTableAttribute::PositionedTextLine() const {
    const std::string prefix = ObjectPath() + ".";
    DFAttribute::Placement placement = text_->placement(prefix);
    std::string& table = placement.table;
    table += ' ';
    table += DFAttribute::wholeScaled(xSpacing_, prefix + "XSpacing");
    table += ' ';
    table += DFAttribute::wholeScaled(ySpacing_, prefix + "YSpacing");
    table += ' ';
    table += text::formatInteger(columnsNumber_);
    table += ' ';
    table += text::formatInteger(linesNumber_);
    table += text::upper(direction_) == "VERTICAL" ? " 1" : " 0";
    placement.rotation = DFAttribute::wholeScaled(text_->get<int16_t>("RotationAngle"), prefix + "RotationAngle");
    return text_->PositionedTextLine(placement);
}

}  // namespace kestrium
