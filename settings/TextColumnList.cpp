/*
 * Keeps the text columns of one owner and carries them between their XML form, the callers that
 * add to them and the export lines. Columns added by a caller and columns read from XML both start
 * in GetMemberObject, which hands them the list's owner path, attribute map and domain. The map
 * therefore has to be set before add is called, which raises without it.
 */
#include "kestrium/settings/TextColumnList.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "settings/ColumnLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"

namespace kestrium {

TextColumnList::TextColumnList(const char* className, std::string domain)
    : SettingsList<TextColumn>(CollectionPolicy{.className = className}), className_(className),
      domain_(std::move(domain)) {}

TextColumnList::Member TextColumnList::GetMemberObject() const {
    auto column = std::make_shared<TextColumn>();
    column->setObjectPath(ownerPath_);
    column->SetAttributeMap(map_, domain_);
    return column;
}

TextColumnList::Member TextColumnList::add(const std::string& hostAttribute, int16_t start,
                                           std::optional<int16_t> width, const std::string& justification) {
    if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
    // The generator's name is looked up only to test it against the domain, and a host name
    // without a counterpart is tested as it stands. The column itself is given the host's name.
    std::string vortan = map_->GetVortanAttribute(hostAttribute);
    if (vortan.empty()) vortan = hostAttribute;
    if (!map_->IsValidVortanAttribute(vortan, domain_)) raiseMessage(22019, className_);
    Member column = GetMemberObject();
    column->set("AttributeName", hostAttribute);
    column->set("Start", start);
    // Without a width, MaxChars keeps the value a new column starts with.
    if (width) column->set("MaxChars", *width);
    column->set("Justification", justification);
    return append(column);
}

void TextColumnList::read(const xml::Element& ownerElement) {
    // The change is marked here only if there were columns to drop.
    if (!empty()) {
        clear();
        SettingsObject::markChanged();
    }
    // Only the first COLUMNS child counts. If there is none the reading raises, and by then the
    // old columns are already cleared.
    xml::Element columns;
    for (const xml::Element& child : ownerElement.children("COLUMNS")) {
        columns = child;
        break;
    }
    if (!columns) raiseRuntime(RuntimeError::ObjectNotSet, "COLUMNS");
    for (const xml::Element& element : columns.children("TEXT-COLUMN")) {
        Member column = GetMemberObject();
        column->ReadXML(element);
        SettingsList<TextColumn>::add(column);
    }
}

void TextColumnList::write(xml::Element& ownerElement) const {
    xml::Element columns = ownerElement.appendChild("COLUMNS");
    for (const auto& entry : *this) {
        xml::Element element = columns.appendChild("TEXT-COLUMN");
        entry.value->WriteXML(element);
    }
}

void TextColumnList::exportLines(ExportLines& lines) const {
    const std::vector<Member> columns = NewEnum();
    AddColumnLines(columns, map_, lines);
}

}  // namespace kestrium
