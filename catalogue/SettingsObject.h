// The common ground of every settings object of a style: its object path (the prefix of its
// attribute IDs), the one setter rule that about 700 properties share, and the reading and
// writing of its XML attributes from one declaration.
//
// The setter rule: validate the value under the attribute ID (object path, ".", property name)
// through the object model's Check; store it and set the change state to 3 only when it passes and
// differs from the stored value (texts compared exactly). A setter body is then one line:
//
//     void Controls::setIsoScale(int16_t value) { store("IsoScale", isoScale_, value); }
//
// Settings with special rules use validate(), differs() and markChanged() around their own steps.
#pragma once

#include "platform/Dispatch.h"
#include "platform/Xml.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrium {

// How the text of an XML attribute becomes the property's value when a style is read.
enum class ReadAs {
    Text,         // unchanged
    Boolean,      // "True"/"False" in any case, or a number (0 is False); anything else fails
    Integer,      // 16-bit: a locale number rounded half to even; not a number or out of range fails
    Long,         // 32-bit, likewise
    LocaleSingle, // a locale number as a 32-bit float; not a number fails
    LeadingSingle // the leading number of the text with "." as separator; never fails (no number is 0)
};

// One attribute read into one property (they differ for legacy attributes such as "Width").
struct XmlRead {
    std::string_view attribute;
    std::string_view property;
    ReadAs readAs;
};

class SettingsObject : public Dispatch {
public:
    const std::string& ObjectPath() const { return objectPath_; }
    void setObjectPath(std::string path) { objectPath_ = std::move(path); }

    // The attribute ID of one of this object's properties.
    std::string attributeId(std::string_view property) const;

    // Sets the change state of the object model's Check to 3 ("Export and Save Pending").
    static void markChanged();

protected:
    explicit SettingsObject(std::string objectPath = {}) : objectPath_(std::move(objectPath)) {}

    // Check.bValidate under the attribute ID; raises 22000 (or a conversion error) when refused.
    void validate(std::string_view property, const Variant& value) const;

    template <class T>
    static bool differs(const T& stored, const T& value) {
        return !(stored == value);
    }

    // The common setter rule; true when the value was stored.
    template <class T>
    bool store(std::string_view property, T& field, const T& value) {
        validate(property, Variant(value));
        if (!differs(field, value)) return false;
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

private:
    std::string objectPath_;
};

// The attribute's value converted as `readAs` says; raises when the attribute is missing or its
// text does not convert.
Variant readAttribute(const xml::Element& element, std::string_view attribute, ReadAs readAs);

// Reads each attribute in turn through the object's property setter (by name, so validation and
// the setter's own rules apply). With `ignoreErrors`, a missing, unconvertible or refused attribute
// is skipped and reading goes on; without, the first failure stops the reading and reaches the
// caller, keeping what was set before it.
void readAttributes(Dispatch& object, const xml::Element& element, std::initializer_list<XmlRead> reads,
                    bool ignoreErrors = true);

// Writes the named properties as attributes, in the given order, with their own typed values.
void writeAttributes(Dispatch& object, xml::Element& element, std::initializer_list<std::string_view> properties);

}  // namespace kestrium
