// The attributes of a settings object's element as a save writes them, and as its rows' values
// converted to variants would write them. A row writes its value straight from its getter where it
// can; the bytes must be those of the variant, whatever the value.
#pragma once

#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/XmlWriter.h"

#include <string>

namespace kestrium::test {

// The start tag of an element "S" holding the object's attributes, as a save writes them.
inline std::string writtenAttributes(const SettingsObject& object) {
    xml::XmlWriter out;
    out.startElement("S");
    object.writeAttributes(out);
    return std::string(out.written());
}

// The same through a variant per row: the one `written` gives, else its getter's, as text in the
// locale's form where the row says so; then the field attributes.
inline std::string attributesThroughVariants(SettingsObject& object) {
    xml::XmlWriter out;
    out.startElement("S");
    for (const SettingRow& row : object.settingsClass().writeOrder()) {
        Variant value = row.written ? row.written(object) : object.getProperty(row.name);
        if (!row.written && row.writeAs == WriteAs::LocaleText) value = Variant(value.toString());
        out.attribute(xml::XmlWriter::CheckedName{row.attribute}, value);
    }
    for (const FieldAttributeRow& field : object.settingsClass().fieldAttributes())
        out.attribute(xml::XmlWriter::CheckedName{field.attribute}, field.value(object));
    return std::string(out.written());
}

}  // namespace kestrium::test
