// What every settings class that holds a list of columns shares (the list layouts, the tables
// drawn on the drawing, the report files): the column list with its collection members, the
// element that holds the rows as attributes and the columns in a COLUMNS child, and the project's
// attribute map, which only the columns use.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnList.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;

template <class Column>
class KESTRIUM_API ColumnOwner : public SettingsObject {
public:
    std::vector<std::shared_ptr<Column>> NewEnum() const { return columns_.NewEnum(); }
    int32_t Count() const { return columns_.Count(); }
    const ColumnList<Column>& columns() const { return columns_; }

    // Internal.
    // The rows each on its own, then the columns, which replace the list's (see WithoutColumns
    // for an element without them).
    void ReadXML(const xml::Element& element) final {
        SettingsObject::ReadXML(element);
        columns_.read(element);
    }
    // The same, with an element without columns that the list refuses answered by the result.
    bool readContained(const xml::Element& element) final {
        bool whole = false;
        return tryStep([&] {
            SettingsObject::ReadXML(element);
            whole = columns_.readColumns(element);
        }) && whole;
    }
    // The rows and child elements, then COLUMNS.
    void writeXml(xml::XmlWriter& out) const override {
        SettingsObject::writeXml(out);
        columns_.write(out);
    }
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

protected:
    // Errors of the list carry `className` as source; its columns are checked against `domain`.
    ColumnOwner(const char* className, const char* objectPath, std::string domain,
                WithoutColumns withoutColumns = WithoutColumns::Empty)
        : SettingsObject(objectPath), columns_(className, objectPath, std::move(domain), withoutColumns) {}

    // Declares the column collection (GetMemberObject, AddMemberObject, Add, Remove, Count, Item;
    // positions only) in the derived class's row table, with the derived class's Add or a base's.
    template <class C, class R, class B, class... Args>
    static void declareColumns(SettingsBuilder<C>& c, R (B::*add)(Args...)) {
        c.collection(&C::columns_, static_cast<R (C::*)(Args...)>(add));
    }

    ColumnList<Column> columns_;
};

}  // namespace kestrium
