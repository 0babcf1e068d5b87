/*
 * Keeps an ordered list of pipe spec names as plain strings, reached by number. Names come in
 * through Add, which AddMemberObject calls once it has found a free name and ReadXML calls for the
 * PIPE-SPEC elements; writeXml puts them out in list order.
 */
#include "kestrium/PipeSpecs.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/CollectionIndex.h"
#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium {

const ClassInfo& PipeSpecs::classInfo() const {
    static const SettingsClass info = SettingsClass::build<PipeSpecs>("PipeSpecs", [](auto& c) {
        c.method("GetMemberObject", &PipeSpecs::GetMemberObject);
        c.method("AddMemberObject", &PipeSpecs::AddMemberObject);
        c.method("Add", &PipeSpecs::Add);
        c.method("Item", &PipeSpecs::Item);
        c.readOnly("Count", &PipeSpecs::Count);
        c.method("Remove", &PipeSpecs::Remove);
    });
    return info;
}

// A pass over the names may change the candidate several times; passes repeat until one changes
// nothing, so the result matches no name in any letter case.
Variant PipeSpecs::AddMemberObject(const Variant& S) {
    std::string base = S.toString();
    if (base.empty()) base = "PipeSpec";
    // The suffix starts at the current count and rises with each clash. With A, PipeSpec and
    // PipeSpec_3 held, an empty S gives n = 3, tries PipeSpec, then PipeSpec_3, and settles on
    // PipeSpec_4.
    size_t n = names_.size();
    std::string candidate = base;
    bool changed = true;
    while (changed) {
        changed = false;
        for (const std::string& name : names_) {
            if (text::upper(name) != text::upper(candidate)) continue;
            candidate = base + "_" + std::to_string(n++);
            changed = true;
        }
    }
    Add(candidate);
    return Variant();
}

std::string PipeSpecs::Add(const std::string& strName) {
    if (strName.empty()) return {};
    // This comparison is exact, unlike the one in AddMemberObject, so "A1" and "a1" can both be
    // added here. A name already held is returned without a second entry.
    if (std::find(names_.begin(), names_.end(), strName) == names_.end()) names_.push_back(strName);
    return strName;
}

size_t PipeSpecs::position(const Variant& varIndex, int message) const {
    // Strings are refused before the range check, so neither a name nor a number given as text
    // picks an entry.
    if (varIndex.isString()) raiseMessage(message, "PipeSpecs");
    const auto position = validPosition(varIndex, names_.size());
    if (!position) raiseMessage(message, "PipeSpecs");
    return *position;
}

// Positions count from 1 and the vector from 0, hence the - 1.
std::string PipeSpecs::Item(const Variant& varIndex) const { return names_[position(varIndex, 22031) - 1]; }

void PipeSpecs::Remove(const Variant& varIndex) {
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(position(varIndex, 22030) - 1));
}

// Reading replaces the whole list; other elements are passed over and an empty name adds nothing.
void PipeSpecs::ReadXML(const xml::Element& element) {
    names_.clear();
    for (const xml::Element& child : element.children()) {
        if (child.name() != "PIPE-SPEC") continue;
        tryStep([&] { Add(readAttribute(child, "Name", ReadAs::Text).toString()); });
    }
}

void PipeSpecs::writeXml(xml::XmlWriter& out) const {
    for (const std::string& name : names_) {
        out.startElement(xml::XmlWriter::CheckedName{"PIPE-SPEC"});
        out.attribute(xml::XmlWriter::CheckedName{"Name"}, std::string_view(name));
        out.endElement();
    }
}

}  // namespace kestrium
