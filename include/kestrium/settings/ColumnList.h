// The column list of a list or report layout: a settings collection of text or XY columns that
// all show attributes of one attribute domain, under the owner's object path, through the
// project's attribute map. New columns (GetMemberObject, Add, reading) are set up as the owner's:
// the owner's path (the column appends its class name) and the map with the domain.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/AttributeMap.h"

#include <memory>
#include <string>

namespace kestrium {

template <class Column>
class KESTRIUM_API ColumnList : public SettingsList<Column> {
public:
    ColumnList(const char* className, std::string ownerPath, std::string domain)
        : SettingsList<Column>(CollectionPolicy{.className = className}, [this] { return newColumn(); }),
          className_(className),
          ownerPath_(std::move(ownerPath)),
          domain_(std::move(domain)) {}
    ColumnList(const ColumnList&) = delete;
    ColumnList& operator=(const ColumnList&) = delete;

    void setMap(std::shared_ptr<AttributeMap> map) { map_ = std::move(map); }
    const std::shared_ptr<AttributeMap>& map() const { return map_; }

    // A column set up as the owner's, not in the list.
    std::shared_ptr<Column> newColumn() const {
        auto column = std::make_shared<Column>();
        column->setObjectPath(ownerPath_);
        column->SetAttributeMap(map_, domain_);
        return column;
    }

    // A new column showing the host attribute: 22019 under the owner's source when the generator
    // attribute it maps to (or the name itself) is not valid in the domain.
    std::shared_ptr<Column> columnFor(const std::string& hostName) const {
        std::string vortan = mapRef().GetVortanAttribute(hostName);
        if (vortan.empty()) vortan = hostName;
        if (!mapRef().IsValidVortanAttribute(vortan, domain_)) raiseMessage(22019, className_);
        auto column = newColumn();
        column->setAttributeName(hostName);
        return column;
    }

    // The generator's code of the column's attribute: the map's name for the host name, or the
    // host name itself.
    std::string codeOf(const Column& column) const {
        const std::string host = column.AttributeName();
        const std::string vortan = mapRef().GetVortanAttribute(host);
        return vortan.empty() ? host : vortan;
    }

    // Empties the list (each removal marks the change state, as Remove does), then reads one
    // column from each `columnElement` in the owner element's COLUMNS child, in document order.
    void read(const xml::Element& owner, const char* columnElement) {
        while (this->Count() > 0) this->Remove(Variant(int32_t(1)));
        if (!owner) return;
        for (const xml::Element& columns : owner.children("COLUMNS")) {
            for (const xml::Element& element : columns.children(columnElement)) {
                auto column = newColumn();
                column->ReadXML(element);
                this->AddMemberObject(column);
            }
            break;
        }
    }

    // A COLUMNS element with one `columnElement` per column, also when the list is empty.
    void write(xml::Element& owner, const char* columnElement) const {
        xml::Element columns = owner.appendChild("COLUMNS");
        for (const auto& entry : *this) {
            xml::Element element = columns.appendChild(columnElement);
            entry.value->WriteXML(element);
        }
    }

private:
    const AttributeMap& mapRef() const {
        if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
        return *map_;
    }

    const char* className_;
    std::string ownerPath_;
    std::string domain_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
