/*
 * Joins a settings object's properties to the catalogue check and to XML. Reading goes from
 * attribute text through a typed conversion to the property setter by name; writing takes the
 * values back through the property getters.
 */
#include "catalogue/SettingsObject.h"

#include "catalogue/Globals.h"
#include "catalogue/OneLineValue.h"
#include "kestrium/Check.h"
#include "platform/Text.h"

namespace kestrium {

// Path "A.B" and property "Start" give "A.B.Start"; the check finds its rule under this ID, so
// renaming a property changes the lookup.
std::string SettingsObject::attributeId(std::string_view property) const {
    std::string id = objectPath_;
    id += '.';
    id += property;
    return id;
}

void SettingsObject::markChanged() { globalCheck()->setStyleState(kExportAndSavePending); }

void SettingsObject::validate(std::string_view property, const Variant& value) const {
    // Runs first, so a text that fails the one-line rule never reaches the catalogue check.
    requireOneLine(attributeId(property), value);
    globalCheck()->bValidate(attributeId(property), value);
}

Variant readAttribute(const xml::Element& element, std::string_view attribute, ReadAs readAs) {
    Variant text = element.attribute(attribute);
    // A missing attribute raises an error naming it, instead of being converted like a text.
    if (text.isNull()) raiseRuntime(RuntimeError::InvalidUseOfNull, std::string(attribute));
    switch (readAs) {
    case ReadAs::Text: return text;
    case ReadAs::Boolean: return Variant(text.toBoolean());
    case ReadAs::Integer: return Variant(text.toInteger());
    case ReadAs::Long: return Variant(text.toLong());
    case ReadAs::LocaleSingle: return Variant(text.toSingle());
    case ReadAs::LeadingSingle: return Variant(text::toSingle(text::valueOf(text.toString())));
    }
    return text;
}

void readAttributes(Dispatch& object, const xml::Element& element, std::initializer_list<XmlRead> reads,
                    bool ignoreErrors) {
    for (const auto& read : reads) {
        // Conversion and setter form one step, so a failure in either skips just this attribute.
        auto step = [&] { object.setProperty(read.property, readAttribute(element, read.attribute, read.readAs)); };
        if (ignoreErrors)
            tryStep(step);
        else
            step();
    }
}

void writeAttributes(Dispatch& object, xml::Element& element, std::initializer_list<std::string_view> properties) {
    for (auto property : properties) element.setAttribute(property, object.getProperty(property));
}

}  // namespace kestrium
