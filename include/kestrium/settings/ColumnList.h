// The column list of a list or report layout: a settings collection of text or XY columns that
// all show attributes of one attribute domain, under the owner's object path, through the
// project's attribute map. Every column it makes (GetMemberObject, Add, reading the style file) is
// set up as the owner's: the owner's path (the column appends its class name) and the map with
// the domain, so a host name is mapped and tested the same way whichever way the column came.
//
// The lists differ in one rule, which the owner declares: what reading an element without a
// COLUMNS child does (WithoutColumns).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/ColumnLines.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/TextColumn.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace kestrium {

// What reading does with an owner element that has no COLUMNS child (or with no element at all).
enum class WithoutColumns {
    Empty,  // the list is left empty
    Raise,  // the list is left empty and the runtime's object error (91, "COLUMNS") is raised
};

template <class Column>
class KESTRIUM_API ColumnList : public SettingsList<Column> {
public:
    using Member = typename SettingsList<Column>::Member;

    // Errors carry the owner's class as source; columns are checked against `domain`.
    ColumnList(const char* className, std::string ownerPath, std::string domain,
               WithoutColumns withoutColumns = WithoutColumns::Empty)
        : SettingsList<Column>(CollectionPolicy{.className = className}, [this] { return newColumn(); }),
          className_(className),
          ownerPath_(std::move(ownerPath)),
          domain_(std::move(domain)),
          withoutColumns_(withoutColumns) {}
    ColumnList(const ColumnList&) = delete;
    ColumnList& operator=(const ColumnList&) = delete;

    // Columns made afterwards get the new map; columns already in the list keep theirs.
    void setMap(std::shared_ptr<AttributeMap> map) { map_ = std::move(map); }
    const std::shared_ptr<AttributeMap>& map() const { return map_; }

    // A column set up as the owner's, not in the list.
    Member newColumn() const {
        auto column = std::make_shared<Column>();
        column->setObjectPath(ownerPath_);
        column->SetAttributeMap(map_, domain_);
        return column;
    }

    // A new column showing the host attribute: 22019 under the owner's source when the generator
    // attribute it maps to (or the name itself) is not valid in the domain, and nothing is made.
    Member columnFor(const std::string& hostName) const {
        std::string vortan = mapRef().GetVortanAttribute(hostName);
        if (vortan.empty()) vortan = hostName;
        if (!mapRef().IsValidVortanAttribute(vortan, domain_)) raiseMessage(22019, className_);
        auto column = newColumn();
        column->setAttributeName(hostName);
        return column;
    }

    // The owners' Add of a text column: the column's own setters take the start, the width when
    // given and the justification, and a column one of them refuses is not appended. Appending
    // marks the change state 3.
    Member add(const std::string& hostName, int16_t start, std::optional<int16_t> width,
               const std::string& justification)
        requires std::is_same_v<Column, TextColumn>
    {
        Member column = columnFor(hostName);
        column->template set<int16_t>("Start", start);
        if (width) column->template set<int16_t>("MaxChars", *width);
        column->template set<std::string>("Justification", justification);
        return this->append(column);
    }

    // The generator's code of the column's attribute: the map's name for the host name, or the
    // host name itself.
    std::string codeOf(const Column& column) const {
        const std::string host = column.AttributeName();
        const std::string vortan = mapRef().GetVortanAttribute(host);
        return vortan.empty() ? host : vortan;
    }

    // Empties the list (a change when it held columns), then reads one column from each column
    // element in the owner element's first COLUMNS child, in document order, each on its own.
    void read(const xml::Element& owner) {
        if (!readColumns(owner)) raiseRuntime(RuntimeError::ObjectNotSet, "COLUMNS");
    }
    // The same, false instead of the error for an owner element without COLUMNS.
    bool readColumns(const xml::Element& owner) {
        if (!this->empty()) {
            this->clear();
            SettingsObject::markChanged();
        }
        const xml::Element columns = owner ? owner.child("COLUMNS") : xml::Element();
        if (!columns) return withoutColumns_ != WithoutColumns::Raise;
        for (xml::Element element = columns.child(Column::kElement); element;
             element = element.nextSibling(Column::kElement)) {
            Member column = newColumn();
            column->ReadXML(element);
            SettingsList<Column>::add(column);
        }
        return true;
    }

    // A COLUMNS element with one column element per column, in list order (also when the list is
    // empty), in the element opened last. Both names are constants, valid as they stand.
    void write(xml::XmlWriter& out) const {
        out.startElement(xml::XmlWriter::CheckedName{"COLUMNS"});
        for (const auto& entry : *this) {
            out.startElement(xml::XmlWriter::CheckedName{Column::kElement});
            entry.value->writeXml(out);
            out.endElement();
        }
        out.endElement();
    }

    // The column lines of a generator file (AddColumnLines).
    void exportLines(ExportLines& lines) const
        requires std::is_same_v<Column, TextColumn>
    {
        AddColumnLines(this->list(), map_, lines);
    }

private:
    const AttributeMap& mapRef() const {
        if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
        return *map_;
    }

    const char* className_;
    std::string ownerPath_;
    std::string domain_;
    WithoutColumns withoutColumns_;
    std::shared_ptr<AttributeMap> map_;
};

}  // namespace kestrium
