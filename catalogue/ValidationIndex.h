// The Validation index: the Validation rows by AttributeName, compared without regard to case,
// each with its bookmark and its type columns (DataType, Factor and UnitsType as texts). The
// start-up builds it in one walk over the names alone; the whole rows are attached when they are
// first read, and a Check takes its type cache from it; the type columns are read once, on the
// first type question, by the entries' bookmarks.
//
// Apart from the attaching and that one reading of the types, an index never changes once built,
// and copies share it: a later start-up builds a new one, while a Check that took the old one
// keeps answering from the catalogue as it was. A default index is empty.
#pragma once

#include "platform/Database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class ValidationIndex {
    struct Table;

public:
    // DataType, Factor and UnitsType of one setting, as the type cache answers them.
    using TypeInfo = std::array<std::string, 3>;

    // A catalogue's rows are held in memory, far fewer than four thousand million.
    struct Entry {
        uint32_t bookmark;
        uint32_t types;  // position in the table's distinct types
    };

    ValidationIndex() = default;

    // The start-up's index over every row from the first: a row whose name is already present (in
    // any case) raises 457 with the name, a Null name the runtime's 94, a recordset without an
    // AttributeName column 3265. A row with an empty name is left out. When a type column is
    // missing the index still serves look-ups but knows no types.
    static ValidationIndex build(const std::shared_ptr<db::Recordset>& rows);
    // The start-up's index over names read one by one without a recordset, each with the bookmark
    // of its row in the whole table: the rules and errors of build (a Null name is nullopt).
    class NameIndexer {
    public:
        explicit NameIndexer(size_t expectedRows = 0);
        void add(std::optional<std::string_view> name, db::Recordset::Bookmark bookmark);
        ValidationIndex finish();

    private:
        std::shared_ptr<Table> table_;
        std::string folded_;
    };

    // The type cache over the rows of a recordset that no index describes: never raises. A Null or
    // empty name is left out, a name that comes again keeps its first row, and a failure keeps
    // what was read before it.
    static ValidationIndex typeCache(const std::shared_ptr<db::Recordset>& rows);

    // Gives an index built over the names alone the whole rows, read by the same walk of the same
    // table: their bookmarks are the entries', and their type columns are read on the first type
    // question. With `checkNames`, the rows' names are first compared with the indexed ones; False,
    // leaving the index as it was, when they are not the same in the same places (the catalogue
    // file changed in between).
    bool attach(const std::shared_ptr<db::Recordset>& rows, bool checkNames);

    // The entry of the attribute ID, or nullptr.
    const Entry* find(std::string_view attributeID) const;
    bool contains(std::string_view attributeID) const { return find(attributeID) != nullptr; }
    // The setting's types, or nullptr when the ID is not indexed or the rows had no type columns.
    const TypeInfo* typesOf(std::string_view attributeID) const;
    // Whether this index was built over that very recordset.
    bool describes(const std::shared_ptr<db::Recordset>& rows) const;

private:
    class Builder;

    std::shared_ptr<Table> table_;
};

}  // namespace kestrium
