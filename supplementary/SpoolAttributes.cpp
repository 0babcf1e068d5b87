#include "kestrium/SpoolAttributes.h"

#include "kestrium/FileList.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "Supplementary.SpoolAttributes";
constexpr const char* kDomain = "SpoolAttEnclosure";

}  // namespace

SpoolAttributes::SpoolAttributes()
    : SettingsObject(kObjectPath),
      file_(FileEntry::List::Data, kObjectPath),
      enclosures_(CollectionPolicy{.className = "SpoolAttributes"}) {}

const ClassInfo& SpoolAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SpoolAttributes>("SpoolAttributes", [](auto& c) {
        c.setting("Enabled", &SpoolAttributes::Enabled, &SpoolAttributes::SetEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("Path", &SpoolAttributes::Path, &SpoolAttributes::SetPath, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("ReferenceIDLocation", &SpoolAttributes::referenceIDLocation_, {.write = 1, .read = 1});
        c.method("Add", &SpoolAttributes::Add);
        c.method("AddMemberObject", &SpoolAttributes::AddMemberObject);
        c.method("GetMemberObject", &SpoolAttributes::GetMemberObject);
        c.method("Item", &SpoolAttributes::Item);
        c.readOnly("Count", &SpoolAttributes::Count);
        c.method("Remove", &SpoolAttributes::Remove);
    });
    return info;
}

// ---- Collection members ----

std::shared_ptr<SpoolAttEnclosure> SpoolAttributes::GetMemberObject() const {
    auto enclosure = enclosures_.GetMemberObject();
    enclosure->setObjectPath(ObjectPath());
    enclosure->SetAttributeMap(map_, kDomain);
    return enclosure;
}

AddMemberReturn SpoolAttributes::AddMemberObject(const std::shared_ptr<SpoolAttEnclosure>& SpoolAttEnc) {
    if (SpoolAttEnc) SpoolAttEnc->SetAttributeMap(map_, kDomain);
    return enclosures_.AddMemberObject(SpoolAttEnc);
}

std::shared_ptr<SpoolAttEnclosure> SpoolAttributes::Add(const std::string& AttributeName,
                                                        const std::string& EnclosureType) {
    auto enclosure = GetMemberObject();
    enclosure->setProperty("AttributeName", Variant(AttributeName));
    enclosure->setProperty("EnclosureType", Variant(EnclosureType));
    enclosures_.add(enclosure);
    return enclosure;
}

// ---- Style file ----

void SpoolAttributes::ReadXML(const xml::Element& element) {
    SettingsObject::ReadXML(element);
    enclosures_.clear();
    for (const xml::Element& child : element.children()) {
        if (child.name() != "ENCLOSURES") continue;
        for (const xml::Element& node : child.children()) {
            if (node.name() != "ENCLOSURE") continue;
            auto enclosure = GetMemberObject();
            enclosure->ReadXML(node);
            enclosures_.add(enclosure);
        }
        break;
    }
}

void SpoolAttributes::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    xml::Element list = element.appendChild("ENCLOSURES");
    for (const auto& entry : enclosures_) {
        xml::Element child = list.appendChild("ENCLOSURE");
        entry.value->WriteXML(child);
    }
}

// ---- Export ----

// The enclosures do not depend on the data file: the generator applies them to every spool.
void SpoolAttributes::ExportDDF(ExportLines& lines) const {
    if (Enabled()) {
        lines.append("SPOOL-REFERENCE-LOCATION-DEFINITION");
        lines.append("    RECORD-ID " + referenceIDLocation_);
    }
    if (enclosures_.empty()) return;
    lines.requireRoom({.members = static_cast<int64_t>(enclosures_.size()), .what = "spool attribute enclosures", .before = 2});
    lines.advance();
    lines.append("SPOOL-ATTRIBUTE-ENCLOSURES");
    for (const auto& entry : enclosures_)
        lines.append("MESSAGE-" + text::upper(entry.value->EnclosureType()) + " " + entry.value->VORTANAttribute());
}

void SpoolAttributes::AttachFileList(const std::shared_ptr<FileList>& dataFiles) { file_.attach(dataFiles); }

}  // namespace kestrium
