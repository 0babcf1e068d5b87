#include "kestrium/settings/SettingsObject.h"

#include "catalogue/Globals.h"
#include "settings/OneLineValue.h"
#include "kestrium/Check.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

Variant writtenValue(const SettingsObject& object, const SettingsClass& info, const SettingRow& row) {
    if (row.written) return row.written(object);
    const Member& member = info.memberOf(row);
    if (!member.get) raiseRuntime(RuntimeError::ObjectDoesNotSupport, info.name() + "." + member.name);
    Variant value = member.get(const_cast<SettingsObject&>(object));
    if (row.writeAs == WriteAs::LocaleText) return Variant(value.toString());
    return value;
}

// The first direct child element of that exact name, or no node.
xml::Element directChild(const xml::Element& element, const std::string& name) {
    for (const xml::Element& child : element.children())
        if (child.name() == name) return child;
    return {};
}

void readChildren(const SettingsObject& object, const SettingsClass& info, const xml::Element& element) {
    auto step = [&](auto&& read) {
        if (info.childErrors() == ChildErrors::Contained)
            tryStep(read);
        else
            read();
    };
    if (info.childSearch() == ChildSearch::DocumentOrder) {
        // Names are compared exactly: an element in other letter case, text and comments are passed
        // over.
        for (const xml::Element& node : element.childNodes()) {
            const std::string name = node.localName();
            for (const auto& row : info.children()) {
                if (row.element != name) continue;
                step([&] { row.child(object)->ReadXML(node); });
                break;
            }
        }
        return;
    }
    for (const auto& row : info.children()) {
        if (row.whenMissing == WhenMissing::NotRead) continue;
        step([&] {
            const xml::Element node = directChild(element, row.element);
            auto child = row.child(object);
            if (node || row.whenMissing == WhenMissing::ReadNone)
                child->ReadXML(node);
            else if (row.whenMissing == WhenMissing::Fail)
                raiseRuntime(RuntimeError::ObjectNotSet, child->TypeName());
        });
    }
}

}  // namespace

std::string SettingsObject::attributeId(std::string_view property) const {
    std::string id = objectPath_;
    id += '.';
    id += property;
    return id;
}

void SettingsObject::markChanged() {
    apartment().check()->setStyleState(kExportAndSavePending);
}

bool SettingsObject::validationEnabled() { return apartment().validateDBOnRead(); }

bool SettingsObject::holdsLineBreak(std::string_view text) { return text::holdsLineBreak(text); }

// With validation off (a style being read) the catalogue is not asked, and the attribute ID is
// built only for a text that holds a line break, which the one-line rule may refuse.
void SettingsObject::validate(std::string_view property, const Variant& value) const {
    const std::string* text = value.textIf();
    const bool lineBreak = text && text::holdsLineBreak(*text);
    if (!lineBreak && !validationEnabled()) return;
    const std::string id = attributeId(property);
    requireOneLine(id, value);
    globalCheck()->bValidate(id, value);
}

void SettingsObject::setRow(const SettingsClass& info, const SettingRow& row, const Variant& value) {
    const Member& member = info.memberOf(row);
    if (!member.set) raiseRuntime(RuntimeError::ObjectDoesNotSupport, info.name() + "." + member.name);
    member.set(*this, value);
}

void SettingsObject::readRow(const SettingsClass& info, const SettingRow& row, const Variant& value) {
    if (row.readInto)
        row.readInto(*this, value);
    else
        setRow(info, row, value);
}

void SettingsObject::readRowText(const SettingsClass& info, const SettingRow& row, std::string_view text) {
    if (row.readText && !row.readInto)
        row.readText(*this, text);
    else
        readRow(info, row, convertAttribute(Variant(text), row.readAs));
}

namespace {

// The element's attributes by the place of their rows in the read order: one pass over the
// element, whatever the order of its attributes and however many rows find none. Where a name
// occurs twice the first occurrence counts.
std::vector<std::optional<std::string_view>> attributeTexts(const SettingsClass& info, const xml::Element& element) {
    std::vector<std::optional<std::string_view>> texts(info.readOrder().size());
    element.eachAttribute([&](std::string_view name, std::string_view text) {
        if (const auto position = info.readPosition(name); position && !texts[*position]) texts[*position] = text;
    });
    return texts;
}

}  // namespace

void SettingsObject::ReadXML(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    const auto texts = attributeTexts(info, element);
    const auto& rows = info.readOrder();
    for (size_t position = 0; position < rows.size(); ++position) {
        // A missing attribute leaves its setting as it is; it is passed over here rather than
        // raised and caught, since older attributes are missing from nearly every file.
        if (!texts[position]) continue;
        tryStep([&] { readRowText(info, rows[position], *texts[position]); });
    }
    readChildren(*this, info, element);
    if (const CollectionRow* collection = info.collection()) collection->read(*this, element);
}

void SettingsObject::readWhole(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    const auto texts = attributeTexts(info, element);
    const auto& rows = info.readOrder();
    for (size_t position = 0; position < rows.size(); ++position)
        if (!texts[position]) raiseRuntime(RuntimeError::InvalidUseOfNull, rows[position].attribute);
    for (size_t position = 0; position < rows.size(); ++position) readRowText(info, rows[position], *texts[position]);
}

// A new element gets its attributes appended without a search for one of the same name: the rows'
// attributes are unique (the class was sealed so).
void SettingsObject::WriteXML(xml::Element& element) const {
    const SettingsClass& info = settingsClass();
    const bool fresh = !element.hasAttributes();
    for (const auto& row : info.writeOrder()) {
        if (fresh)
            element.appendAttribute(row.attribute, writtenValue(*this, info, row));
        else
            element.setAttribute(row.attribute, writtenValue(*this, info, row));
    }
    for (const auto& row : info.children()) {
        xml::Element child = element.appendChild(row.element);
        row.child(*this)->WriteXML(child);
    }
    if (const CollectionRow* collection = info.collection()) collection->write(*this, element);
}

void SettingsObject::addSwitchValue(SwitchArray& switches, std::string_view setting,
                                    const std::optional<Variant>& value) const {
    const SettingRow& row = settingsClass().setting(setting);
    OptionSwitch::AddValue(attributeId(row.name),
                           value ? *value : const_cast<SettingsObject*>(this)->getProperty(row.name), switches);
}

Variant SettingsObject::factored(std::string_view setting) const {
    const SettingRow& row = settingsClass().setting(setting);
    return Globals::ApplyFactor(const_cast<SettingsObject*>(this)->getProperty(row.name), attributeId(row.name), 0);
}

std::string SettingsObject::unitText(const Variant& value, std::string_view suffix, int16_t decimals) const {
    return Globals::ApplyFactor(value, attributeId(suffix), decimals).toString();
}


Variant readAttribute(const xml::Element& element, std::string_view attribute, ReadAs readAs) {
    Variant text = element.attribute(attribute);
    if (text.isNull()) raiseRuntime(RuntimeError::InvalidUseOfNull, std::string(attribute));
    return convertAttribute(text, readAs);
}

Variant convertAttribute(const Variant& text, ReadAs readAs) {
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

}  // namespace kestrium
