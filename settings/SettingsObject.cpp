#include "kestrium/settings/SettingsObject.h"

#include "catalogue/Globals.h"
#include "settings/OneLineValue.h"
#include "kestrium/Check.h"
#include "kestrium/platform/Text.h"

#include <algorithm>
#include <memory>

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

// One value for each row of a class, held in place when the class has no more than N rows (as
// nearly every class has) and only the class's own rows made, so that reading an element
// allocates nothing for them.
template <class T, size_t N>
class RowSlots {
public:
    explicit RowSlots(size_t count) : count_(count) {
        if (count_ > N) {
            more_.resize(count_);
            values_ = more_.data();
        } else {
            std::uninitialized_value_construct_n(usual_, count_);
        }
    }
    ~RowSlots() {
        if (values_ == usual_) std::destroy_n(usual_, count_);
    }
    RowSlots(const RowSlots&) = delete;
    RowSlots& operator=(const RowSlots&) = delete;

    T& operator[](size_t row) { return values_[row]; }
    const T& operator[](size_t row) const { return values_[row]; }

private:
    size_t count_;
    union {
        T usual_[N];
    };
    std::vector<T> more_;
    T* values_ = usual_;
};

// For each child row, the first direct child element of its exact name (or no node), found in one
// pass over the children: they nearly always stand in the rows' order, so each is first compared
// with the row after the last one found.
class ChildElements {
public:
    ChildElements(const std::vector<ChildRow>& rows, const xml::Element& element)
        : count_(rows.size()), nodes_(count_) {
        size_t found = 0;
        size_t next = 0;
        for (xml::Element child = element.child({}); child && found < count_; child = child.nextSibling()) {
            const std::string_view name = child.nameView();
            for (size_t tried = 0; tried < count_; ++tried) {
                const size_t row = (next + tried) % count_;
                if (nodes_[row] || rows[row].element != name) continue;
                nodes_[row] = child;
                ++found;
                next = row + 1;
                break;
            }
        }
    }
    const xml::Element& operator[](size_t row) const { return nodes_[row]; }

private:
    size_t count_;
    RowSlots<xml::Element, 24> nodes_;
};

void readChildren(const SettingsObject& object, const SettingsClass& info, const xml::Element& element) {
    // Most settings objects have no children: their elements' content is not walked.
    if (info.children().empty()) return;
    const bool contained = info.childErrors() == ChildErrors::Contained;
    auto step = [&](auto&& read) {
        if (contained)
            tryStep(read);
        else
            read();
    };
    // A contained child's reading is the last thing its step does, so the child may report its
    // failure instead of raising it.
    auto readChild = [contained](SettingsObject& child, const xml::Element& node) {
        if (contained)
            child.readContained(node);
        else
            child.ReadXML(node);
    };
    if (info.childSearch() == ChildSearch::DocumentOrder) {
        // Names are compared exactly: an element in other letter case, text and comments are passed
        // over (only elements can carry a row's element name).
        for (xml::Element node = element.child({}); node; node = node.nextSibling()) {
            const std::string_view name = node.localNameView();
            for (const auto& row : info.children()) {
                if (row.element != name) continue;
                step([&] { readChild(*row.child(object), node); });
                break;
            }
        }
        return;
    }
    const auto& rows = info.children();
    const ChildElements nodes(rows, element);
    for (size_t position = 0; position < rows.size(); ++position) {
        const ChildRow& row = rows[position];
        if (row.whenMissing == WhenMissing::NotRead) continue;
        step([&] {
            xml::Element node = nodes[position];
            if (!node && !row.olderElement.empty()) node = element.child(row.olderElement);
            auto child = row.child(object);
            if (node || row.whenMissing == WhenMissing::ReadNone)
                readChild(*child, node);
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

// The way through a variant stays out of line: nearly every row reads its text straight.
void SettingsObject::readRowText(const SettingsClass& info, const SettingRow& row, std::string_view text) {
    if (row.readText && !row.readInto) {
        row.readText(*this, text);
        return;
    }
    [&]() __attribute__((noinline)) { readRow(info, row, convertAttribute(Variant(text), row.readAs)); }();
}

namespace {

// The element's attributes by the place of their rows in the read order: one pass over the
// element, whatever the order of its attributes and however many rows find none. Where a name
// occurs twice the first occurrence counts. Each attribute is first taken for the one that follows
// the attribute before it in the write order or the declaration order, which it nearly always
// is, and only otherwise looked up by name.
class AttributeTexts {
public:
    AttributeTexts(const SettingsClass& info, const xml::Element& element)
        : info_(info), count_(static_cast<uint32_t>(info.readOrder().size())), last_(count_), texts_(count_) {
        // The visitor holds only `this`, so that it fits in the function object without an
        // allocation.
        if (count_ != 0) element.eachAttribute([this](std::string_view name, std::string_view text) { take(name, text); });
    }
    AttributeTexts(const AttributeTexts&) = delete;
    AttributeTexts& operator=(const AttributeTexts&) = delete;

    // The attribute's text, or a null view (data() == nullptr) where the element has none.
    std::string_view operator[](size_t position) const { return texts_[position]; }

private:
    void take(std::string_view name, std::string_view text) {
        const SettingsClass::ReadKey& after = keys_[last_];
        uint32_t position = after.nextWritten;
        if (!info_.readsAttribute(position, name)) {
            position = after.nextDeclared;
            if (!info_.readsAttribute(position, name)) {
                const auto found = info_.readPosition(name);
                if (!found) return;
                position = static_cast<uint32_t>(*found);
            }
        }
        last_ = position;
        // An attribute's text is never a null view, even when it is empty.
        if (!texts_[last_].data()) texts_[last_] = text.data() ? text : std::string_view("", 0);
    }

    const SettingsClass& info_;
    const SettingsClass::ReadKey* keys_ = info_.readKeys();
    uint32_t count_;
    uint32_t last_;
    RowSlots<std::string_view, 96> texts_;
};

}  // namespace

void SettingsObject::readRows(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    const AttributeTexts texts(info, element);
    const auto& rows = info.readOrder();
    for (size_t position = 0; position < rows.size(); ++position) {
        const bool raises = rows[position].required;
        if (!texts[position].data()) {
            if (raises) raiseRuntime(RuntimeError::InvalidUseOfNull, rows[position].attribute);
            // A missing attribute leaves its setting as it is; it is passed over here rather than
            // raised and caught, since older attributes are missing from nearly every file.
            continue;
        }
        if (raises)
            readRowText(info, rows[position], texts[position]);
        else
            tryStep([&] { readRowText(info, rows[position], texts[position]); });
    }
}

void SettingsObject::ReadXML(const xml::Element& element) {
    readRows(element);
    const SettingsClass& info = settingsClass();
    for (const FieldAttributeRow& field : info.fieldAttributes())
        tryStep([&] { field.store(*this, readAttribute(element, field.attribute, field.readAs)); });
    readChildren(*this, info, element);
    if (const CollectionRow* collection = info.collection()) collection->read(*this, element);
}

bool SettingsObject::readContained(const xml::Element& element) {
    return tryStep([&] { ReadXML(element); });
}

void SettingsObject::readWhole(const xml::Element& element) {
    const SettingsClass& info = settingsClass();
    const AttributeTexts texts(info, element);
    const auto& rows = info.readOrder();
    for (size_t position = 0; position < rows.size(); ++position)
        if (!texts[position].data()) raiseRuntime(RuntimeError::InvalidUseOfNull, rows[position].attribute);
    for (size_t position = 0; position < rows.size(); ++position) readRowText(info, rows[position], texts[position]);
}

void SettingsObject::writeXml(xml::XmlWriter& out) const {
    writeAttributes(out);
    writeContent(out);
}

void SettingsObject::writeAttributes(xml::XmlWriter& out) const {
    const SettingsClass& info = settingsClass();
    for (const auto& row : info.writeOrder()) {
        const xml::XmlWriter::CheckedName attribute{row.attribute};
        if (row.writeTyped)
            row.writeTyped(*this, out, attribute);
        else
            out.attribute(attribute, writtenValue(*this, info, row));
    }
    // The class checked these names as it was built.
    for (const FieldAttributeRow& field : info.fieldAttributes())
        out.attribute(xml::XmlWriter::CheckedName{field.attribute}, field.value(*this));
}

void SettingsObject::writeContent(xml::XmlWriter& out) const {
    const SettingsClass& info = settingsClass();
    for (const auto& row : info.children()) {
        out.startElement(xml::XmlWriter::CheckedName{row.element});
        row.child(*this)->writeXml(out);
        out.endElement();
    }
    if (const CollectionRow* collection = info.collection()) collection->write(*this, out);
}

void SettingsObject::WriteXML(xml::Element& element) const {
    if (!element) raiseRuntime(RuntimeError::ObjectNotSet);
    xml::XmlWriter out;
    out.startElement(element.nameView());
    writeXml(out);
    out.endElement();
    element.takeWritten(out.written());
}

void SettingsObject::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) {
    eachChild([&](SettingsObject& child) { child.SetAttributeMap(map); });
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

float leadingSingle(std::string_view text) { return text::toSingle(text::valueOf(text)); }

Variant convertAttribute(const Variant& text, ReadAs readAs) {
    switch (readAs) {
    case ReadAs::Text: return text;
    case ReadAs::Boolean: return Variant(text.toBoolean());
    case ReadAs::Integer: return Variant(text.toInteger());
    case ReadAs::Long: return Variant(text.toLong());
    case ReadAs::LocaleSingle: return Variant(text.toSingle());
    case ReadAs::LeadingSingle: return Variant(leadingSingle(text.toString()));
    }
    return text;
}

}  // namespace kestrium
