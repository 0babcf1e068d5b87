// The common ground of every settings object of a style: its object path (the prefix of its
// attribute IDs), the one setter rule that about 700 properties share, the reading and writing of
// its element from its class's rows, and the export steps a section may take part in.
//
// The setter rule: validate the value under the attribute ID (object path, ".", property name)
// through the object model's Check; store it and set the change state to 3 only when it passes and
// differs from the stored value (texts compared exactly). A class declares each setting once:
//
//     const ClassInfo& Sample::classInfo() const {
//         static const SettingsClass info = SettingsClass::build<Sample>("Sample", [](auto& c) {
//             c.setting("IsoScale", &Sample::isoScale_, {.write = 2, .read = 1});
//             c.setting("MinAngle", &Sample::minAngle_, {.write = 1, .read = 2}, &Sample::setMinAngle);
//             c.setting("Visible", &Sample::visible_, {.write = 3});  // read at 3 as well
//             c.child("Controls", &Sample::controls_, {.element = "CONTROLS", .position = 1});
//         });
//         return info;
//     }
//
// and a setter with rules of its own (a clamp, a coupling) names itself on its row and uses
// validate(), differs() and markChanged() around its own steps.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsClass.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/XmlWriter.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrium {

class AttributeMap;
class ExportLines;
class OwningStyle;

// The name of a setting as a template argument (a switch step's name).
template <size_t N>
struct KESTRIUM_API SettingName {
    char text[N]{};
    constexpr SettingName(const char (&name)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = name[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// The setting names the code of class C gives its switch steps. Each step's name is added as the
// program starts (when the static data below is initialised), whether or not the step ever runs.
template <class C>
std::vector<std::string_view>& switchStepNames() {
    static std::vector<std::string_view> names;
    return names;
}

template <class C, SettingName Name>
struct KESTRIUM_API SwitchStepName {
    static const std::string_view value;
};
template <class C, SettingName Name>
KESTRIUM_API const std::string_view SwitchStepName<C, Name>::value = (switchStepNames<C>().push_back(Name.view()), Name.view());

template <class C, SettingName Name>
std::string_view switchStep() {
    return SwitchStepName<C, Name>::value;
}

class KESTRIUM_API SettingsObject : public Dispatch {
public:
    const std::string& ObjectPath() const { return objectPath_; }
    virtual void setObjectPath(const std::string& path) { objectPath_ = path; }

    // The attribute ID of one of this object's properties.
    std::string attributeId(std::string_view property) const;

    // The class's rows; every settings class is described by a SettingsClass.
    const SettingsClass& settingsClass() const { return static_cast<const SettingsClass&>(classInfo()); }

    // Sets the change state of the object model's Check to 3 ("Export and Save Pending").
    static void markChanged();

    // Typed access by name, for C++ callers that have no typed member of their own.
    template <class T>
    T get(std::string_view name) const {
        return VariantCast<T>::from(const_cast<SettingsObject*>(this)->getProperty(name));
    }
    template <class T>
    void set(std::string_view name, const T& value) {
        setProperty(name, Variant(value));
    }

    // Internal: a list member read whole or not at all: every attribute of its read order must be
    // there before the first is set through its setter; one that does not convert or is refused
    // raises, and the settings set before it keep their values. The list decides what a bad member
    // costs.
    void readWhole(const xml::Element& element);

    // The element of the object: the settings as attributes in their read order (each on its own:
    // one that is missing, does not convert or is refused leaves its setting as it was, unless its
    // row says the element must have it), then the field attributes, then the child elements as
    // the class's child search says, then the members of its collection row. A class overrides
    // this only for a rule of its own, said where it does.
    virtual void ReadXML(const xml::Element& element);
    // Internal: ReadXML for a container that contains the object's errors: false where the
    // reading failed. A class that can tell such a failure without raising one says so here.
    virtual bool readContained(const xml::Element& element);
    // The settings as attributes in their write order and the field attributes, then every child
    // element in its order, then one element per member of its collection, written into the
    // element opened last: a style save writes the whole tree as text this way, without building
    // it first. A class overrides this only for a rule of its own, said where it does.
    virtual void writeXml(xml::XmlWriter& out) const;
    // The two halves of that, for a writer that puts attributes or content of its own between them:
    // the attributes, and the child elements with the collection's members.
    void writeAttributes(xml::XmlWriter& out) const;
    void writeContent(xml::XmlWriter& out) const;
    // The same into an element of a document: the settings replace attributes of the same name in
    // place, the others and the child elements are appended.
    void WriteXML(xml::Element& element) const;

    // The export steps; a settings object takes part in those its section fans out to it, and
    // adds nothing where it has nothing to add.
    virtual void AddOptionSwitches(SwitchArray&) const {}
    virtual void ExportDDF(ExportLines&) const {}
    virtual void ExportMLD(ExportLines&) const {}
    virtual void ExportWDF(ExportLines&) const {}
    virtual void ExportPOS(ExportLines&) const {}
    virtual void ExportTIB(ExportLines&) const {}
    virtual void ExportSIN(ExportLines&) const {}
    virtual std::string ExportFLS(const OwningStyle&) const { return {}; }
    // The project's attribute map, for the objects that check attribute names against it: by
    // default handed on to every child the class's child rows list. A class that keeps the map
    // (a column list, a list whose new members get it) overrides this.
    virtual void SetAttributeMap(const std::shared_ptr<AttributeMap>& map);

protected:
    explicit SettingsObject(std::string objectPath = {}) : objectPath_(std::move(objectPath)) {}

    // What the base's setObjectPath does, for a path the caller has built.
    void takeObjectPath(std::string&& path) { objectPath_ = std::move(path); }

    // One setting set through its row's member, without a look-up by name.
    void setRow(const SettingsClass& info, const SettingRow& row, const Variant& value);
    // One setting as reading sets it: through its setter, or into its field where the row says so.
    void readRow(const SettingsClass& info, const SettingRow& row, const Variant& value);
    // The same from the attribute's text, converted as the row reads it.
    void readRowText(const SettingsClass& info, const SettingRow& row, std::string_view text);
    // The settings as ReadXML reads them (each on its own, in the read order), except the rows
    // that are required: such a row that is missing, does not convert or is refused raises, and
    // the rows after it are not read.
    void readRows(const xml::Element& element);

    // Runs `step` on each child the class's child rows list, in element order: the export steps
    // that reach every child that takes part in them, in that order.
    template <class Step>
    void eachChild(Step&& step) const {
        for (const ChildRow& row : settingsClass().children())
            if (const auto child = row.child(*this)) step(*child);
    }

    // Check.bValidate under the attribute ID; raises 22000 (or a conversion error) when refused.
    void validate(std::string_view property, const Variant& value) const;
    // The same for a typed value; while validation is off (a style being read) only the one-line
    // rule of a text remains, and a value that passes it is never copied into a variant.
    template <class T>
    void validate(std::string_view property, const T& value) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!validationEnabled() && !holdsLineBreak(value)) return;
        } else if constexpr (!std::is_same_v<T, Variant>) {
            if (!validationEnabled()) return;
        }
        validate(property, Variant(value));
    }

    template <class T>
    static bool differs(const T& stored, const T& value) {
        return !(stored == value);
    }

    // The common setter rule; true when the value was stored.
    template <class T>
    bool store(std::string_view property, T& field, const T& value) {
        validate(property, value);
        return storeUnvalidated(field, value);
    }

    // Compare first, then validate: a stored value the catalogue would now refuse may be set again.
    template <class T>
    bool storeChanged(std::string_view property, T& field, const T& value) {
        if (!differs(field, value)) return false;
        validate(property, value);
        field = value;
        markChanged();
        return true;
    }

    // For settings that are not validated: store when different and mark the change state.
    template <class T>
    static bool storeUnvalidated(T& field, const T& value) {
        if (!differs(field, value)) return false;
        field = value;
        markChanged();
        return true;
    }

    // The same two steps for a text read from a file, without a copy of it: validate as a
    // std::string is validated, and store into the field's own buffer.
    void validateText(std::string_view property, std::string_view text) const {
        if (!validationEnabled() && !holdsLineBreak(text)) return;
        validate(property, Variant(text));
    }
    static void storeText(std::string& field, std::string_view text) {
        if (field == text) return;
        field.assign(text);
        markChanged();
    }

    // The setter rule for a setting that holds another value than the one passed (a clamp): the
    // change test compares the value passed, so passing the clamped value's source over the
    // clamped value still counts as a change.
    template <class T>
    bool storeHeld(std::string_view property, T& field, const T& value, const T& held) {
        validate(property, value);
        if (!differs(field, value)) return false;
        field = held;
        markChanged();
        return true;
    }

    // The setter rule for a setting with a companion value that follows it: a stored value is
    // copied to the companion without a validation or change mark of its own.
    template <class T>
    bool storeWithCompanion(std::string_view property, T& field, T& companion, const T& value) {
        if (!store(property, field, value)) return false;
        companion = value;
        return true;
    }

public:
    // The steps of an option-switch contribution. Each names its setting as a template argument,
    // and `self` is the object itself (it gives the class): every name the code of a class gives
    // a step is gathered as the program starts and resolved against the class's rows when the
    // class is sealed, so a misspelt step fails at once, also one that runs only under a
    // condition.
    //
    // Each setting named adds its own value, in the order given.
    template <SettingName... Names, class C>
    static void addSwitches(const C& self, SwitchArray& switches) {
        (self.addSwitchValue(switches, switchStep<C, Names>(), std::nullopt), ...);
    }
    // The setting adds the value given for it.
    template <SettingName Name, class C>
    static void addSwitch(const C& self, SwitchArray& switches, const Variant& value) {
        self.addSwitchValue(switches, switchStep<C, Name>(), value);
    }
    // Each setting adds its value times the catalogue's unit factor of its attribute ID, rounded
    // to a whole number; the generator takes lengths in its own unit.
    template <SettingName... Names, class C>
    static void addFactoredSwitches(const C& self, SwitchArray& switches) {
        (self.addSwitchValue(switches, switchStep<C, Names>(), self.factored(switchStep<C, Names>())), ...);
    }
    // The attribute ID of a setting a step hands to the option switches by other means.
    template <SettingName Name, class C>
    static std::string switchId(const C& self) {
        return self.attributeId(self.settingsClass().setting(switchStep<C, Name>()).name);
    }

protected:
    // The setting's value times the catalogue's unit factor of its attribute ID, rounded to a whole
    // number; the generator takes lengths in its own unit.
    Variant factored(std::string_view setting) const;
    // A value in the generator's unit as the text of a generator line: `value` through the unit
    // factor of the attribute ID this object's path and `suffix` form ("StartX",
    // "XYColumn.Offset"), rounded to `decimals` places.
    std::string unitText(const Variant& value, std::string_view suffix, int16_t decimals = 2) const;

    template <class C>
    friend class SettingsBuilder;

private:
    // Whether the object model's Check validates now (it does not while a style is read).
    static bool validationEnabled();
    static bool holdsLineBreak(std::string_view text);

    // One switch step through the class's rows: the setting's own value, or the value given.
    void addSwitchValue(SwitchArray& switches, std::string_view setting, const std::optional<Variant>& value) const;

    std::string objectPath_;
};

// The children a container fans an export step out to, in that step's order, where that order is
// not the element order (eachChild gives that one).
using ChildList = std::initializer_list<const SettingsObject*>;

// The attribute's value converted as `readAs` says; raises when the attribute is missing or its
// text does not convert.
KESTRIUM_API Variant readAttribute(const xml::Element& element, std::string_view attribute, ReadAs readAs);
// The text of an attribute converted as a row reads it (a conversion that fails raises).
KESTRIUM_API Variant convertAttribute(const Variant& text, ReadAs readAs);

// The leading number of the text, with a full stop as separator, as a float (ReadAs::LeadingSingle).
KESTRIUM_API float leadingSingle(std::string_view text);

// The conversion a setting of this C++ type gets when it is read, unless its row says otherwise.
template <class T>
constexpr ReadAs defaultReadAs() {
    if constexpr (std::is_same_v<T, bool>) return ReadAs::Boolean;
    else if constexpr (std::is_same_v<T, int16_t>) return ReadAs::Integer;
    else if constexpr (std::is_same_v<T, int32_t>) return ReadAs::Long;
    else if constexpr (std::is_same_v<T, float>) return ReadAs::LocaleSingle;
    else return ReadAs::Text;
}

// An attribute's text as a setting of type T reads it: exactly convertAttribute followed by the
// variant's coercion to T, without the variants where the conversion is the type's own.
template <class T>
T readAttributeText(std::string_view text, ReadAs readAs) {
    if (readAs == defaultReadAs<T>()) {
        if constexpr (std::is_same_v<T, std::string>) return std::string(text);
        else if constexpr (std::is_same_v<T, bool>) return Variant::textToBoolean(text);
        else if constexpr (std::is_same_v<T, int16_t>) return Variant::textToInteger(text);
        else if constexpr (std::is_same_v<T, int32_t>) return Variant::textToLong(text);
        else if constexpr (std::is_same_v<T, float>) return Variant::textToSingle(text);
    }
    if constexpr (std::is_same_v<T, float>) {
        if (readAs == ReadAs::LeadingSingle) return leadingSingle(text);
    }
    return VariantCast<T>::from(convertAttribute(Variant(text), readAs));
}

// What a child row declares besides its property and field.
struct KESTRIUM_API ChildOptions {
    const char* element = "";
    int position = 0;
    WhenMissing whenMissing = WhenMissing::Keep;
    const char* olderElement = "";  // read where the element is missing (see ChildRow)
};

// How a collection row meets the style file: the members' elements and what reading does besides
// filling the list. Reading empties the list first, then reads one member per member element; a
// member whose reading fails is passed over (one bad entry must not cost a style its list) unless
// the collection says its errors end the reading.
enum class MemberReading {
    Element,  // the member reads its element as every settings object does
    Whole,    // every attribute of the member's read order must be there (SettingsObject::readWhole)
};
struct CollectionOptions {
    const char* element = "";      // each member's element
    const char* within = nullptr;  // the element that holds the members (the first of that name is read)
    MemberReading members = MemberReading::Element;
    bool emptyingMarksChanged = false;  // emptying a list that held members marks the change state 3
    bool needsElement = false;  // reading without an element raises the runtime's object error (91),
                                // after the list was emptied
    bool memberErrorsRaise = false;  // a member whose reading fails ends the reading
    bool listedAsAdded = false;  // each member read is listed through AddMemberObject (its checks,
                                 // its copy, its change mark), not appended as it is
};

// What a file-entry row declares: the list the entry lives in, and the Append setting where the
// file has one (its positions in the element's orders, and whether reading stores it in the field
// as it stands or passes it through the setter, which moves the entry). The row's properties
// stand in the interface as Enabled, Append, Path unless Append or Path is placed right after
// another property of the class.
struct FileEntryOptions {
    FileEntry::List list = FileEntry::List::Data;
    std::optional<RowOptions> append = {};
    const char* appendAfter = nullptr;
    const char* pathAfter = nullptr;
};

// Declares the members and rows of settings class C; used inside SettingsClass::build (not
// exported, like ClassBuilder).
template <class C>
class SettingsBuilder : public ClassBuilder<C> {
public:
    explicit SettingsBuilder(SettingsClass& info) : ClassBuilder<C>(info), info_(info) {}

    // A setting held in a field, with the common setter rule (without the catalogue check when
    // the row says it is not validated).
    template <class T>
    SettingsBuilder& setting(std::string name, T C::*field, RowOptions options = {}) {
        auto getter = [field](const C& self) -> const T& { return self.*field; };
        auto setter = [field, name, validated = options.validated](C& self, const T& value) {
            if (validated)
                static_cast<SettingsObject&>(self).store(name, self.*field, value);
            else
                SettingsObject::storeUnvalidated(self.*field, value);
        };
        addSetting<T>(name, getter, setter, options);
        // A text read as it stands goes from the file into the field without a copy in between;
        // the steps are the setter's.
        if constexpr (std::is_same_v<T, std::string>) {
            if (lastRow().readAs == ReadAs::Text)
                lastRow().readText = [field, name, validated = options.validated](Dispatch& self, std::string_view text) {
                    C& object = static_cast<C&>(self);
                    if (validated) static_cast<const SettingsObject&>(object).validateText(name, text);
                    SettingsObject::storeText(object.*field, text);
                };
        }
        return *this;
    }
    // A setting held in a field whose setter has rules of its own.
    template <class T, class S>
    SettingsBuilder& setting(std::string name, T C::*field, RowOptions options, S C::*setter) {
        auto getter = [field](const C& self) -> const T& { return self.*field; };
        auto set = [setter](C& self, const T& value) { (self.*setter)(value); };
        addSetting<T>(name, getter, set, options);
        if (options.readIntoField)
            lastRow().readInto = [field](Dispatch& self, const Variant& value) {
                static_cast<C&>(self).*field = VariantCast<T>::from(value);
            };
        return *this;
    }
    // A setting with its own getter and setter (a value held elsewhere, such as a file entry).
    template <class G, class S>
    SettingsBuilder& setting(std::string name, G getter, S setter, RowOptions options) {
        using T = std::decay_t<std::invoke_result_t<G, const C&>>;
        auto get = [getter](const C& self) -> T { return std::invoke(getter, self); };
        auto set = [setter](C& self, const T& value) { std::invoke(setter, self, value); };
        return addSetting<T>(std::move(name), get, set, options);
    }
    // An older attribute name read into a setting, at its own place in the read order.
    SettingsBuilder& olderAttribute(std::string attribute, std::string setting, int read, ReadAs readAs) {
        SettingRow row;
        row.name = std::move(setting);
        row.attribute = std::move(attribute);
        row.read = read;
        row.readAs = readAs;
        row.internal = true;
        row.older = true;
        row.inElement = InElement::ReadOnly;
        info_.addSetting(std::move(row));
        return *this;
    }
    // The setting's attribute takes another value than its getter's (a stored name behind a shown
    // one).
    template <class G>
    SettingsBuilder& writtenAs(std::string_view name, G getter) {
        for (auto& row : const_cast<std::vector<SettingRow>&>(info_.settings()))
            if (row.name == name && !row.older) {
                row.written = [getter](const Dispatch& self) {
                    return toVariant(std::invoke(getter, static_cast<const C&>(self)));
                };
                row.writeTyped = typedWriter<std::decay_t<std::invoke_result_t<G, const C&>>>(getter);
            }
        return *this;
    }

    // The setting forwards to an object inside (`of` hands it out) whose class has `row` for it:
    // it is written as that row writes it, through its `written` or its typed way where it has
    // them, else through the setting's own getter.
    template <class Of>
    SettingsBuilder& writtenAsRow(std::string_view name, const SettingRow& row, Of of) {
        for (auto& own : const_cast<std::vector<SettingRow>&>(info_.settings())) {
            if (own.name != name || own.older) continue;
            own.written = nullptr;
            own.writeTyped = nullptr;
            if (row.written)
                own.written = [written = row.written, of](const Dispatch& self) {
                    return written(of(static_cast<const C&>(self)));
                };
            if (row.writeTyped)
                own.writeTyped = [typed = row.writeTyped, of](const Dispatch& self, xml::XmlWriter& out,
                                                              xml::XmlWriter::CheckedName attribute) {
                    typed(of(static_cast<const C&>(self)), out, attribute);
                };
        }
        return *this;
    }

    // A child settings object: a read-only property and its element.
    template <class T>
    SettingsBuilder& child(std::string name, std::shared_ptr<T> C::*field, ChildOptions options) {
        this->readOnly(name, [field](const C& self) { return self.*field; });
        info_.addChild(ChildRow{std::move(name), options.element, options.olderElement, options.position,
                                options.whenMissing, [field](const Dispatch& self) -> std::shared_ptr<SettingsObject> {
                                    return static_cast<const C&>(self).*field;
                                }});
        return *this;
    }
    // An attribute of the element that is no property: the field is written after the settings
    // and read into as it stands (see FieldAttributeRow).
    template <class T>
    SettingsBuilder& fieldAttribute(std::string attribute, T C::*field) {
        info_.addFieldAttribute(FieldAttributeRow{
            std::move(attribute), defaultReadAs<T>(),
            [field](const Dispatch& self) { return toVariant(static_cast<const C&>(self).*field); },
            [field](Dispatch& self, const Variant& value) { static_cast<C&>(self).*field = VariantCast<T>::from(value); }});
        return *this;
    }
    void children(ChildSearch search, ChildErrors errors) { info_.setChildSearch(search, errors); }

    // The collection row of a SettingsList field (which may be a field of a base of C, a
    // SettingsCollection's): its reading and writing, and the members GetMemberObject,
    // AddMemberObject, Add (the class's own, where it has one; `optional` says which of its
    // trailing arguments a caller may leave out, by default none), Remove, Count and Item, in that order.
    template <class L, class B>
    SettingsBuilder& collection(L B::*list, CollectionOptions options) {
        return collection(list, options, static_cast<void (C::*)()>(nullptr));
    }
    template <class L, class B, class A>
    SettingsBuilder& collection(L B::*field, CollectionOptions options, A add,
                                OptionalArguments optional = {SIZE_MAX}) {
        static_assert(std::is_base_of_v<B, C>);
        L C::*list = field;
        info_.setCollection(CollectionRow{
            options.element, options.within ? options.within : "",
            [list, options](Dispatch& self, const xml::Element& element) {
                (static_cast<C&>(self).*list).readFrom(element, options);
            },
            [list, options](const Dispatch& self, xml::XmlWriter& out) {
                (static_cast<const C&>(self).*list).writeTo(out, options);
            }});
        return collectionMembers(field, add, optional);
    }
    // Only the members of a list that its owner reads and writes by a rule of its own (a column
    // list).
    template <class L, class B, class A>
    SettingsBuilder& collection(L B::*field, A add) {
        return collectionMembers(field, add, OptionalArguments{SIZE_MAX});
    }

private:
    template <class L, class B, class A>
    SettingsBuilder& collectionMembers(L B::*field, A add, const OptionalArguments& optional) {
        static_assert(std::is_base_of_v<B, C>);
        L C::*list = field;
        auto of = [list](Dispatch& self) -> L& { return static_cast<C&>(self).*list; };
        auto call = [](auto body) {
            return [body](Dispatch& self, const std::vector<Variant>& arguments) -> Variant {
                if (arguments.size() != 1) raiseRuntime(RuntimeError::InvalidArgument);
                return body(self, arguments[0]);
            };
        };
        const Parameters byPosition{{VariantCast<Variant>::kTypeName}, 1};
        info_.add(Member{"GetMemberObject", {}, {}, [of](Dispatch& self, const std::vector<Variant>& arguments) {
                             if (!arguments.empty()) raiseRuntime(RuntimeError::InvalidArgument);
                             return Variant(of(self).GetMemberObject());
                         }});
        info_.add(Member{"AddMemberObject", {}, {}, call([of](Dispatch& self, const Variant& member) {
                             return Variant(static_cast<int32_t>(
                                 of(self).AddMemberObject(VariantCast<typename L::Member>::from(member))));
                         }), false, Parameters{{VariantCast<typename L::Member>::kTypeName}, 1}});
        if constexpr (!std::is_same_v<A, void (C::*)()>) {
            if (optional.required == SIZE_MAX)
                this->method("Add", add);
            else
                this->method("Add", add, optional);
        }
        info_.add(Member{"Remove", {}, {}, call([of](Dispatch& self, const Variant& index) {
                             of(self).Remove(index);
                             return Variant();
                         }), false, byPosition});
        info_.add(Member{"Count", [of](Dispatch& self) { return Variant(of(self).Count()); }, {}, {}});
        info_.add(Member{"Item", {}, {}, call([of](Dispatch& self, const Variant& index) {
                             return Variant(of(self).Item(index));
                         }), false, byPosition});
        return *this;
    }

public:
    // The file-entry row of a FileSetting: Enabled, then Append where the file has one (never
    // validated), then Path. Enabled and Path are not validated and have no attribute: their values
    // live in the file list.
    SettingsBuilder& fileEntry(FileEntryOptions options) {
        static_assert(std::is_base_of_v<FileSetting, C>);
        info_.setFileEntry(FileEntryRow{options.list == FileEntry::List::Data, options.append.has_value()});
        const RowOptions inList{.inElement = InElement::NoAttribute, .validated = false};
        setting("Enabled", [](const C& self) { return self.Enabled(); }, [](C& self, bool value) { self.SetEnabled(value); },
                inList);
        if (options.append) {
            RowOptions append = *options.append;
            append.validated = false;
            setting("Append", [](const C& self) { return self.append_; }, [](C& self, bool value) { self.setAppend(value); },
                    append);
            if (append.readIntoField)
                lastRow().readInto = [](Dispatch& self, const Variant& value) {
                    static_cast<C&>(self).append_ = VariantCast<bool>::from(value);
                };
            if (options.appendAfter) info_.placeAfter("Append", options.appendAfter);
        }
        setting("Path", [](const C& self) { return self.Path(); },
                [](C& self, const std::string& value) { self.SetPath(value); }, inList);
        if (options.pathAfter) info_.placeAfter("Path", options.pathAfter);
        return *this;
    }

private:
    template <class T, class G, class S>
    SettingsBuilder& addSetting(std::string name, G getter, S setter, const RowOptions& options) {
        Member member{name,
                      [getter](Dispatch& self) { return toVariant(T(getter(static_cast<const C&>(self)))); },
                      [setter](Dispatch& self, const Variant& v) { setter(static_cast<C&>(self), VariantCast<T>::from(v)); },
                      {}};
        member.internal = options.internal;
        info_.add(std::move(member));
        const ReadAs readAs = options.readAs.value_or(defaultReadAs<T>());
        SettingRow row;
        row.readText = [setter, readAs](Dispatch& self, std::string_view text) {
            setter(static_cast<C&>(self), readAttributeText<T>(text, readAs));
        };
        if (options.writeAs == WriteAs::Value) row.writeTyped = typedWriter<T>(getter);
        row.name = name;
        row.attribute = options.attribute ? options.attribute : name;
        row.write = options.write;
        row.read = options.read.value_or(options.inElement == InElement::ReadAndWritten ? options.write : 0);
        row.required = options.required;
        row.readAs = readAs;
        row.writeAs = options.writeAs;
        row.internal = options.internal;
        row.validated = options.validated;
        row.inElement = options.inElement;
        info_.addSetting(std::move(row));
        return *this;
    }
    // Writing's own way for the value of type T that `getter` gives (SettingRow::writeTyped): the
    // types XmlWriter writes as they are, exactly as it writes their variants. Empty for any other
    // type.
    template <class T, class G>
    static std::function<void(const Dispatch&, xml::XmlWriter&, xml::XmlWriter::CheckedName)> typedWriter(G getter) {
        constexpr bool typed = std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                               std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>;
        if constexpr (!typed) {
            return {};
        } else {
            return [getter](const Dispatch& self, xml::XmlWriter& out, xml::XmlWriter::CheckedName attribute) {
                decltype(auto) value = std::invoke(getter, static_cast<const C&>(self));
                if constexpr (std::is_same_v<T, std::string>)
                    out.attribute(attribute, std::string_view(value));
                else
                    out.attribute(attribute, value);
            };
        }
    }
    SettingRow& lastRow() { return const_cast<std::vector<SettingRow>&>(info_.settings()).back(); }

    SettingsClass& info_;
};

template <class C, class Declare>
SettingsClass SettingsClass::build(std::string name, Declare&& declare) {
    SettingsClass info(std::move(name));
    SettingsBuilder<C> builder(info);
    declare(builder);
    info.seal(switchStepNames<C>());
    return info;
}

}  // namespace kestrium
