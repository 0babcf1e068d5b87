/*
 * Keeps the spool attribute enclosures beside a data-file entry and a reference location, and
 * exports them as two separate blocks. New enclosures come from the factory given to the base
 * class and copied ones pass through the copier; both routes hand over this collection's attribute
 * map.
 */
#include "kestrium/SpoolAttributes.h"

#include "kestrium/FileList.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kSpoolAttributesPath = "Supplementary.SpoolAttributes";
constexpr const char* kSpoolAttributesDomain = "SpoolAttEnclosure";

}  // namespace

SpoolAttributes::SpoolAttributes()
    : SettingsCollection(kSpoolAttributesPath, CollectionPolicy{.className = "SpoolAttributes"},
                         [this] {
                             auto enclosure = std::make_shared<SpoolAttEnclosure>();
                             enclosure->setObjectPath(ObjectPath());
                             enclosure->SetAttributeMap(map_, kSpoolAttributesDomain);
                             return enclosure;
                         }),
      FileSetting(FileEntry::List::Data, kSpoolAttributesPath) {
    // The copier and the factory capture this, so they are good only while the collection stays at
    // the same address.
    list_.setCopier([this](const std::shared_ptr<SpoolAttEnclosure>& enclosure) {
        enclosure->SetAttributeMap(map_, kSpoolAttributesDomain);
        list_.add(enclosure);
    });
}

const ClassInfo& SpoolAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<SpoolAttributes>("SpoolAttributes", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Data});
        c.setting("ReferenceIDLocation", &SpoolAttributes::referenceIDLocation_, {.write = 1});
        c.collection(&SpoolAttributes::list_, {.element = "ENCLOSURE", .within = "ENCLOSURES", .memberErrorsRaise = true},
                     &SpoolAttributes::Add);
    });
    return info;
}

std::shared_ptr<SpoolAttEnclosure> SpoolAttributes::Add(const std::string& AttributeName,
                                                        const std::string& EnclosureType) {
    auto enclosure = GetMemberObject();
    // Both properties are set before the enclosure is added, so one whose value is refused with an
    // exception never enters the list.
    enclosure->setProperty("AttributeName", Variant(AttributeName));
    enclosure->setProperty("EnclosureType", Variant(EnclosureType));
    list_.add(enclosure);
    return enclosure;
}

// ---- Export ----

// The enclosures do not depend on the data file: the generator applies them to every spool.
void SpoolAttributes::ExportDDF(ExportLines& lines) const {
    if (Enabled()) {
        lines.append("SPOOL-REFERENCE-LOCATION-DEFINITION");
        lines.append("    RECORD-ID " + referenceIDLocation_);
    }
    if (list_.empty()) return;
    // The two lines counted ahead of the members are the one from advance() and the heading. Room
    // is asked for before either goes out.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "spool attribute enclosures", .before = 2});
    lines.advance();
    lines.append("SPOOL-ATTRIBUTE-ENCLOSURES");
    // Only the type is put in upper case here: the type "round" with the attribute text "Ab" gives
    // "MESSAGE-ROUND Ab".
    for (const auto& entry : list_)
        lines.append("MESSAGE-" + text::upper(entry.value->EnclosureType()) + " " + entry.value->VORTANAttribute());
}


}  // namespace kestrium
