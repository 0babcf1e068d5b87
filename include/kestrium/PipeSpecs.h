// An ordered list of piping-specification names with the members of the settings collections and
// a reader and writer for a list of PIPE-SPEC elements. Names carry no keys and may differ only in
// letter case; nothing is validated and nothing touches the change state. No section owns one.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API PipeSpecs : public SettingsObject {
public:
    PipeSpecs() = default;

    const ClassInfo& classInfo() const override;

    // Always "": names are no objects.
    std::string GetMemberObject() const { return {}; }
    // Adds a name made unique from S ("PipeSpec" when S is empty) by appending "_" and a number
    // counted up from Count, letter case ignored. Returns an empty value.
    Variant AddMemberObject(const Variant& S);
    // The name now in the list: an empty name adds nothing and gives ""; a name already there
    // (compared exactly) is not added again.
    std::string Add(const std::string& strName);
    // A position 1..Count; any other index, and any text, raises 22031 (Item) or 22030 (Remove).
    std::string Item(const Variant& varIndex) const;
    int32_t Count() const { return static_cast<int32_t>(names_.size()); }
    void Remove(const Variant& varIndex);
    const std::vector<std::string>& NewEnum() const { return names_; }

    // Internal.
    // Refills the list from the PIPE-SPEC children; one without a Name is passed over. The list
    // holds plain names, not settings objects, so it reads and writes its elements itself.
    void ReadXML(const xml::Element& element) override;
    void writeXml(xml::XmlWriter& out) const override;

private:
    size_t position(const Variant& varIndex, int message) const;

    std::vector<std::string> names_;
};

}  // namespace kestrium
