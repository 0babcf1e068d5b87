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

void SettingsObject::markChanged() { globalCheck()->setStyleState(kExportAndSavePending); }

void SettingsObject::validate(std::string_view property, const Variant& value) const {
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

void SettingsObject::ReadXML(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    xml::Element::AttributeCursor cursor;
    for (const auto& row : info.readOrder()) {
        // A missing attribute leaves its setting as it is; it is passed over here rather than
        // raised and caught, since older attributes are missing from nearly every file.
        const Variant text = element.attribute(row.attribute, cursor);
        if (text.isNull()) continue;
        tryStep([&] { readRow(info, row, convertAttribute(text, row.readAs)); });
    }
    readChildren(*this, info, element);
}

void SettingsObject::readEveryAttribute(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    xml::Element::AttributeCursor cursor;
    for (const auto& row : info.readOrder()) {
        const Variant text = element.attribute(row.attribute, cursor);
        if (text.isNull()) raiseRuntime(RuntimeError::InvalidUseOfNull, row.attribute);
        readRow(info, row, convertAttribute(text, row.readAs));
    }
}

void SettingsObject::WriteXML(xml::Element& element) const {
    const SettingsClass& info = settingsClass();
    for (const auto& row : info.writeOrder()) element.setAttribute(row.attribute, writtenValue(*this, info, row));
    for (const auto& row : info.children()) {
        xml::Element child = element.appendChild(row.element);
        row.child(*this)->WriteXML(child);
    }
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
