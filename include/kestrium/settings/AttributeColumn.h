// What the two column objects (TextColumn, XYColumn) share: the attribute they show, named by the
// host through the project's attribute map and stored as the drawing generator's name, checked
// against the owner's attribute domain; the width in characters; and an object path formed from
// the owner's.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;

class KESTRIUM_API AttributeColumn : public SettingsObject {
public:
    // The host's name for the stored generator attribute (the stored name when the map has none).
    std::string AttributeName() const;
    // Takes a host name (or, without map entry, a generator name); raises 22102 under the class's
    // own source when the generator attribute is not valid in the owner's domain.
    void setAttributeName(const std::string& value);

    // Internal: the owner's object path followed by "." and the class name. Owners call this with
    // their own path, as they do for every child.
    void setObjectPath(const std::string& ownerPath) override;
    // Internal: the project's map and the owner's domain; given before the name is read or set.
    bool SetAttributeMap(std::shared_ptr<AttributeMap> map, std::string domain);
    // The one-argument form of every settings object stays callable (it does nothing here).
    using SettingsObject::SetAttributeMap;

    // The generator name as stored and written to the style file.
    const std::string& vortanAttribute() const { return attributeName_; }
    int16_t MaxChars() const { return maxChars_; }

protected:
    AttributeColumn() = default;

    // Declares the MaxChars row at its positions, and the older "Width" read into it at its own
    // place in the read order, before MaxChars so that MaxChars wins.
    template <class C>
    static void declareMaxChars(SettingsBuilder<C>& c, RowOptions at, int olderWidthRead) {
        c.setting("MaxChars", static_cast<int16_t C::*>(&AttributeColumn::maxChars_), at);
        c.olderAttribute("Width", "MaxChars", olderWidthRead, ReadAs::Integer);
    }

    // The source of 22102 for a name the domain refuses: "Kestrium." and the class name.
    virtual std::string invalidAttributeSource() const;

private:
    // The map, or the runtime's object error (91) when none was given.
    const AttributeMap& map() const;

    std::string attributeName_;
    std::string domain_;
    std::shared_ptr<AttributeMap> map_;

protected:
    int16_t maxChars_ = 0;
};

}  // namespace kestrium
