#include "catalogue/ValidationIndex.h"

#include "catalogue/Globals.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <bit>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

namespace kestrium {
namespace {

constexpr const char* kIndexedNameColumn = "AttributeName";
constexpr std::array<const char*, 3> kTypeColumns{"DataType", "Factor", "UnitsType"};
constexpr const char* kTypeSeparator = "\\";

// The type cache keeps a setting's types as one text, "DataType\Factor\UnitsType", and answers
// with its parts; a backslash inside a column therefore moves the later parts along.
ValidationIndex::TypeInfo joinedTypes(std::string dataType, std::string factor, std::string units) {
    if (dataType.find(kTypeSeparator) == std::string::npos && factor.find(kTypeSeparator) == std::string::npos &&
        units.find(kTypeSeparator) == std::string::npos)
        return {std::move(dataType), std::move(factor), std::move(units)};
    const auto parts = text::split(dataType + kTypeSeparator + factor + kTypeSeparator + units, kTypeSeparator);
    return {parts[0], parts[1], parts[2]};
}

// The text of a Factor column: a number always with a full stop, so that the value-of-text rule
// reads the same number back whatever the locale.
std::string factorText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Null:
    case Variant::Type::Empty: return {};
    case Variant::Type::Single: return text::formatSingle(value.toSingle(), ".");
    case Variant::Type::Double: return text::formatDouble(value.toDouble(), ".");
    default: return value.toString();
    }
}

// What tells two rows' type columns apart, without formatting them: the texts as they stand and a
// number by its type and bits.
void appendIdentity(const Variant& value, std::string& identity) {
    identity += static_cast<char>(value.type());
    switch (value.type()) {
    case Variant::Type::Null:
    case Variant::Type::Empty: break;
    case Variant::Type::Single:
    case Variant::Type::Double: {
        const double number = value.toDouble();
        identity.append(reinterpret_cast<const char*>(&number), sizeof number);
        break;
    }
    default: identity += value.toString();
    }
    identity += '\0';
}

// The distinct combinations of type columns met so far, each formatted on first sight.
class TypeSet {
public:
    // The position among `types` of the row's type columns (DataType, Factor and UnitsType).
    uint32_t positionOf(const db::Recordset& rows, const std::array<size_t, 3>& columns,
                        std::vector<ValidationIndex::TypeInfo>& types) {
        identity_.clear();
        for (size_t column : columns) appendIdentity(rows.fieldAt(column), identity_);
        auto [known, added] = positions_.try_emplace(identity_, static_cast<uint32_t>(types.size()));
        if (added)
            types.push_back(joinedTypes(textOrEmpty(rows.fieldAt(columns[0])), factorText(rows.fieldAt(columns[1])),
                                        textOrEmpty(rows.fieldAt(columns[2]))));
        return known->second;
    }

private:
    std::string identity_;
    std::unordered_map<std::string, uint32_t> positions_;
};

}  // namespace

// Open addressing over the entries, keyed by the upper-cased names kept back to back in one text:
// building it allocates per growth, not per row, and a look-up allocates nothing. A start-up
// pays more for each page of memory it touches first than for the work on it, so the parts are
// kept small: four bytes a slot, eight an entry, four for where its name starts.
//
// The start-up's index reads only the names: a run that only reads a style (a get) never asks a
// type, so the type columns are read on the first type question, in one walk over the entries.
// Until then the index keeps its rows alive, so that it still answers from the catalogue it was
// built over when a later start-up has loaded another.
struct ValidationIndex::Table {
    std::weak_ptr<db::Recordset> source;
    mutable bool typesKnown = false;
    std::string keys;
    std::vector<uint32_t> keyStarts{0};  // where each entry's name starts in keys, and the end
    // The type positions of the entries are filled in with the types, hence mutable.
    mutable std::vector<Entry> entries;
    // A catalogue has few distinct combinations of type columns; each entry names its own.
    mutable std::vector<TypeInfo> types;
    std::vector<uint32_t> slots;  // entry position + 1, or 0 for a free slot; a power of two long
    // The rows whose type columns are still to be read, and those columns' positions.
    mutable std::shared_ptr<db::Recordset> typesPending;
    std::array<size_t, 3> typeColumns{};

    // Room for the names of this many entries is set aside (an allocation this large is only
    // backed by memory where it is written); longer names make the text grow as usual.
    static constexpr size_t kNameRoom = 48;

    // A hash of a folded name taken eight bytes at a time.
    static uint64_t hashOf(std::string_view folded) {
        constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
        uint64_t hash = folded.size() * kMultiplier;
        size_t at = 0;
        for (; folded.size() - at >= sizeof(uint64_t); at += sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, folded.data() + at, sizeof word);
            hash = std::rotl((hash ^ word) * kMultiplier, 31);
        }
        if (at < folded.size()) {
            uint64_t word = 0;
            std::memcpy(&word, folded.data() + at, folded.size() - at);
            hash = std::rotl((hash ^ word) * kMultiplier, 31);
        }
        hash ^= hash >> 29;
        hash *= kMultiplier;
        return hash ^ (hash >> 32);
    }

    std::string_view keyOf(size_t entry) const {
        return std::string_view(keys).substr(keyStarts[entry], keyStarts[entry + 1] - keyStarts[entry]);
    }

    // The slot that holds the folded name, or the free slot where it would go.
    size_t slotOf(std::string_view folded) const {
        const size_t mask = slots.size() - 1;
        for (size_t slot = hashOf(folded) & mask;; slot = (slot + 1) & mask)
            if (slots[slot] == 0 || keyOf(slots[slot] - 1) == folded) return slot;
    }

    const Entry* find(std::string_view folded) const {
        if (slots.empty()) return nullptr;
        const uint32_t held = slots[slotOf(folded)];
        return held == 0 ? nullptr : &entries[held - 1];
    }

    // At most half the slots are taken, so that probing stays short.
    void reserve(size_t count) {
        const size_t wanted = std::bit_ceil(std::max<size_t>(16, count * 2));
        if (wanted <= slots.size()) return;
        entries.reserve(count);
        keyStarts.reserve(count + 1);
        keys.reserve(count * kNameRoom);
        slots.assign(wanted, 0);
        for (size_t entry = 0; entry < entries.size(); ++entry)
            slots[slotOf(keyOf(entry))] = static_cast<uint32_t>(entry + 1);
    }

    // Reads the type columns of every entry's row by its bookmark. The rows' filter is lifted for
    // the walk and set again after it, which puts the cursor on the first visible row. Rows that
    // cannot be read any more (closed) leave the types unknown.
    void readTypes() const {
        const std::shared_ptr<db::Recordset> rows = std::move(typesPending);
        typesPending.reset();
        try {
            const std::string filter = rows->filter();
            if (!filter.empty()) rows->clearFilter();
            TypeSet typeSet;
            for (Entry& entry : entries) {
                rows->setBookmark(entry.bookmark);
                entry.types = typeSet.positionOf(*rows, typeColumns, types);
            }
            rows->setFilter(filter);
        } catch (const ComError&) {
            typesKnown = false;
        }
    }

    // Whether the rows have the type columns, and where.
    void findTypeColumns(const db::Recordset& rows) {
        typesKnown = true;
        for (size_t i = 0; i < kTypeColumns.size(); ++i) {
            if (!rows.hasField(kTypeColumns[i])) {
                typesKnown = false;
                return;
            }
            typeColumns[i] = rows.columnIndex(kTypeColumns[i]);
        }
    }

    // The rows the entries' bookmarks point into, whose type columns are read on the first type
    // question.
    void takeRows(const std::shared_ptr<db::Recordset>& rows) {
        source = rows;
        findTypeColumns(*rows);
        if (typesKnown && !entries.empty()) typesPending = rows;
    }

    // Whether the rows hold the indexed names, each at its entry's bookmark and in its order, and
    // no other name. Leaves the cursor on the first row.
    bool matches(db::Recordset& rows) const {
        if (rows.isBOF() && rows.isEOF()) return entries.empty();
        const size_t nameColumn = rows.columnIndex(kIndexedNameColumn);
        std::string folded;
        size_t entry = 0;
        for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) {
            const Variant& name = rows.fieldAt(nameColumn);
            if (name.isNull()) return false;
            text::upperInto(name.toString(), folded);
            if (folded.empty()) continue;
            if (entry == entries.size() || entries[entry].bookmark != rows.bookmark() || keyOf(entry) != folded)
                return false;
            ++entry;
        }
        rows.MoveFirst();
        return entry == entries.size();
    }

    // False when the folded name is present already.
    bool add(std::string_view folded, Entry entry) {
        if ((entries.size() + 1) * 2 > slots.size()) reserve(entries.size() + 1);
        const size_t slot = slotOf(folded);
        if (slots[slot] != 0) return false;
        keys += folded;
        keyStarts.push_back(static_cast<uint32_t>(keys.size()));
        entries.push_back(entry);
        slots[slot] = static_cast<uint32_t>(entries.size());
        return true;
    }
};

// One walk over the rows, reading the name of each by position, and its type columns when the
// types are wanted at once.
class ValidationIndex::Builder {
public:
    explicit Builder(const std::shared_ptr<db::Recordset>& rows)
        : source_(rows), rows_(*rows), table_(std::make_shared<Table>()) {
        table_->source = rows;
    }

    // Sizes the table for every visible row and puts the cursor on the first; False for no rows.
    bool start() {
        if (rows_.isBOF() && rows_.isEOF()) return false;
        rows_.MoveFirst();
        table_->reserve(rows_.RecordCount());
        nameColumn_ = rows_.columnIndex(kIndexedNameColumn);
        table_->findTypeColumns(rows_);
        return true;
    }

    db::Recordset& rows() { return rows_; }
    const Variant& name() const { return rows_.fieldAt(nameColumn_); }
    bool typesKnown() const { return table_->typesKnown; }

    // Adds the current row under the name, with its types when `withTypes`; False when the name is
    // present already.
    bool add(std::string_view name, bool withTypes) {
        text::upperInto(name, folded_);
        const uint32_t types =
            withTypes && table_->typesKnown ? typeSet_.positionOf(rows_, table_->typeColumns, table_->types) : 0;
        return table_->add(folded_, Entry{static_cast<uint32_t>(rows_.bookmark()), types});
    }

    ValidationIndex finish() {
        ValidationIndex index;
        index.table_ = std::move(table_);
        return index;
    }

private:
    std::shared_ptr<db::Recordset> source_;
    db::Recordset& rows_;
    std::shared_ptr<Table> table_;
    size_t nameColumn_ = 0;
    std::string folded_;
    TypeSet typeSet_;
};

ValidationIndex::NameIndexer::NameIndexer(size_t expectedRows) : table_(std::make_shared<Table>()) {
    table_->reserve(expectedRows);
}

void ValidationIndex::NameIndexer::add(std::optional<std::string_view> name, db::Recordset::Bookmark bookmark) {
    if (!name) raiseRuntime(RuntimeError::InvalidUseOfNull);
    if (name->empty()) return;
    text::upperInto(*name, folded_);
    if (!table_->add(folded_, Entry{static_cast<uint32_t>(bookmark), 0}))
        raiseRuntime(RuntimeError::DuplicateKey, std::string(*name));
}

ValidationIndex ValidationIndex::NameIndexer::finish() {
    ValidationIndex index;
    index.table_ = std::move(table_);
    return index;
}

ValidationIndex ValidationIndex::build(const std::shared_ptr<db::Recordset>& rows) {
    NameIndexer names(rows->RecordCount());
    if (!(rows->isBOF() && rows->isEOF())) {
        const size_t nameColumn = rows->columnIndex(kIndexedNameColumn);
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
            const Variant& name = rows->fieldAt(nameColumn);
            names.add(name.isNull() ? std::nullopt : std::optional<std::string>(name.toString()), rows->bookmark());
        }
    }
    ValidationIndex index = names.finish();
    index.table_->takeRows(rows);
    return index;
}

ValidationIndex ValidationIndex::typeCache(const std::shared_ptr<db::Recordset>& rows) {
    Builder builder(rows);
    try {
        // Without the type columns no row could be read into the cache.
        if (!builder.start() || !builder.typesKnown()) return ValidationIndex();
        for (; !builder.rows().isEOF(); builder.rows().MoveNext()) {
            const std::string name = textOrEmpty(builder.name());
            if (!name.empty()) builder.add(name, true);
        }
    } catch (const ComError&) {
        // A closed or empty recordset, or one without the name column, leaves the cache as far as
        // it was filled.
    }
    return builder.finish();
}

bool ValidationIndex::attach(const std::shared_ptr<db::Recordset>& rows, bool checkNames) {
    if (!table_ || !rows || !rows->filter().empty()) return false;
    try {
        if (checkNames && !table_->matches(*rows)) return false;
    } catch (const ComError&) {
        // Rows whose names cannot be walked are not this index's rows: the caller indexes them afresh.
        return false;
    }
    table_->takeRows(rows);
    return true;
}

const ValidationIndex::Entry* ValidationIndex::find(std::string_view attributeID) const {
    if (!table_) return nullptr;
    thread_local std::string folded;
    text::upperInto(attributeID, folded);
    return table_->find(folded);
}

const ValidationIndex::TypeInfo* ValidationIndex::typesOf(std::string_view attributeID) const {
    if (!table_) return nullptr;
    if (table_->typesPending) table_->readTypes();
    if (!table_->typesKnown) return nullptr;
    const Entry* entry = find(attributeID);
    return entry ? &table_->types[entry->types] : nullptr;
}

bool ValidationIndex::describes(const std::shared_ptr<db::Recordset>& rows) const {
    return table_ && rows && table_->source.lock() == rows;
}

}  // namespace kestrium
