#include "catalogue/Apartment.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/Locale.h"

#include <utility>

namespace kestrium {

namespace {

constexpr const char* kNameColumn = "AttributeName";

// Readable until the thread's very end, since a bool has no destructor: objects that a host keeps
// in a static or thread-local variable end after the apartment, and must be able to tell.
thread_local bool apartmentEnded = false;

struct ApartmentHolder {
    Apartment state;

    ~ApartmentHolder() {
        state.reset();
        apartmentEnded = true;
    }
};

std::string selectAll(CatalogueTable which) { return std::string("Select * from ") + tableName(which); }

size_t position(CatalogueTable which) { return static_cast<size_t>(which); }

// The rowid `steps` on from the first, in rowids that run on one by one.
int64_t rowIdAt(int64_t first, size_t steps) {
    return static_cast<int64_t>(static_cast<uint64_t>(first) + static_cast<uint64_t>(steps));
}

KeyedList<db::Recordset::Bookmark> indexRows(db::Recordset& rows, std::string_view keyColumn) {
    KeyedList<db::Recordset::Bookmark> index;
    if (rows.isBOF() && rows.isEOF()) return index;
    for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) index.add(rows.bookmark(), rows.field(keyColumn).toString());
    rows.MoveFirst();
    return index;
}

}  // namespace

const char* tableName(CatalogueTable table) {
    switch (table) {
    case CatalogueTable::Validation: return "Validation";
    case CatalogueTable::AtextDefaults: return "AtextDefaults";
    case CatalogueTable::DefinitionList: return "DefinitionList";
    case CatalogueTable::AttMapValidation: return "AttMapValidation";
    case CatalogueTable::SupplementaryFiles: return "SupplementaryFiles";
    case CatalogueTable::Formats: return "Formats";
    }
    return "";
}

Apartment& apartment() {
    thread_local ApartmentHolder holder;
    return holder.state;
}

Apartment* apartmentIfAlive() { return apartmentEnded ? nullptr : &apartment(); }

void Apartment::clear() {
    check_.reset();
    fontHandler_.reset();
    for (auto& rows : tables_) rows.reset();
    singleRows_.clear();
    validationIndex_ = ValidationIndex();
    if (connection_) connection_->close();
    connection_.reset();
}

void Apartment::reset() {
    clear();
    catalogueFile_.clear();
    openedPath_.clear();
    tablesReadable_ = false;
    attMapIndex_.clear();
    validationRowCount_ = 0;
    validationRowIds_.clear();
    namesVersion_.reset();
    known_ = KnownAnswers();
    context_.clear();
    fontPath_.clear();
    appDataPath_.clear();
    validateDBOnRead_ = false;
    decimalSeparator_.clear();
}

// ---- the catalogue ----

// A get reads a style and asks the catalogue nothing, so only the Validation names are read here:
// the rows wait for their first use. What a whole read would have refused is still refused here,
// at the start-up: a table the catalogue lacks (each statement is compiled, not run) and a name
// that occurs twice.
void Apartment::openCatalogue(const std::string& path) {
    for (auto& rows : tables_) rows.reset();
    singleRows_.clear();
    validationIndex_ = ValidationIndex();
    attMapIndex_.clear();
    validationRowCount_ = 0;
    validationRowIds_.clear();
    namesVersion_.reset();
    known_ = KnownAnswers();
    tablesReadable_ = false;
    if (connection_) connection_->close();
    connection_ = std::make_shared<db::Connection>();
    catalogueFile_ = path;
    openedPath_ = fs::resolve(path).value_or(path);
    connection_->open(openedPath_);
    const db::Connection::ReadTransaction snapshot(*connection_);
    for (CatalogueTable which : kCatalogueTables) connection_->compile(selectAll(which));
    tablesReadable_ = true;
    indexValidationNames();
}

// The names are read by a walk of the table itself (no index of the file's own may reorder them),
// so that their places are the bookmarks of the whole rows read later by "Select *". With them
// come the rowids by which single rows are read. A table whose names would not come back as
// texts, or that has no rowids (a view has none, and a column of that name would hide them), is
// read whole at once instead; so is one without the name column, which raises the error the index
// gives for it.
void Apartment::indexValidationNames() {
    bool hasNames = false;
    bool rowidHidden = false;
    for (const auto& column : connection_->columns(tableName(CatalogueTable::Validation))) {
        hasNames = hasNames || text::iequals(column, kNameColumn);
        rowidHidden = rowidHidden || text::iequals(column, "rowid");
    }
    if (hasNames && !rowidHidden && connection_->isTable(tableName(CatalogueTable::Validation))) {
        try {
            // Taken first: a change made while the names are read then shows as well.
            const int64_t version = connection_->dataVersion();
            // Counting the rows costs the engine far less than growing the index as they come.
            size_t count = 0;
            connection_->scan("Select count(*) from Validation", [&](const db::RowView& row) {
                count = static_cast<size_t>(row.integer(0));
                return false;
            });
            ValidationIndex::NameIndexer names(count);
            // The rowids of a table that never lost a row run on one by one from the first; they
            // are listed only from the first that does not.
            size_t rows = 0;
            int64_t firstRowId = 0;
            std::vector<int64_t> rowIds;
            bool texts = true;
            connection_->scan("Select rowid, AttributeName from Validation NOT INDEXED", [&](const db::RowView& row) {
                if (rows == 0) texts = row.declaredText(1);
                if (!texts) return false;
                names.add(row.textOrNull(1), rows);
                const int64_t rowId = row.integer(0);
                if (rows == 0) firstRowId = rowId;
                if (rowIds.empty() && static_cast<uint64_t>(rowId) - static_cast<uint64_t>(firstRowId) != rows) {
                    rowIds.reserve(count);
                    for (size_t before = 0; before < rows; ++before) rowIds.push_back(rowIdAt(firstRowId, before));
                }
                if (!rowIds.empty()) rowIds.push_back(rowId);
                ++rows;
                return true;
            });
            if (texts) {
                validationIndex_ = names.finish();
                validationRowCount_ = rows;
                firstValidationRowId_ = firstRowId;
                validationRowIds_ = std::move(rowIds);
                namesVersion_ = version;
                return;
            }
        } catch (const ComError& error) {
            // A name that occurs twice or is Null makes the catalogue unusable; an engine error
            // (no rowids) leaves the whole table to be read.
            if (!catalogueUnreadable(error)) throw;
        }
    }
    // Reading the whole rows indexes them; rows that cannot be indexed fail the start-up.
    const std::shared_ptr<db::Recordset> rows = table(CatalogueTable::Validation);
    if (!validationIndex_.describes(rows)) validationIndex_ = ValidationIndex::build(rows);
}

void Apartment::closeCatalogue() {
    if (connection_) connection_->close();
    connection_.reset();
}

db::Connection& Apartment::connection(const std::string& detail) {
    if (!catalogueOpen()) raiseRuntime(RuntimeError::ObjectNotSet, detail);
    return *connection_;
}

std::shared_ptr<db::Recordset> Apartment::table(CatalogueTable which) {
    std::shared_ptr<db::Recordset>& rows = tables_[position(which)];
    if (!rows && tablesReadable_) rows = load(which);
    return rows;
}

db::Recordset& Apartment::rows(CatalogueTable which, const std::string& detail) {
    const std::shared_ptr<db::Recordset> loaded = table(which);
    if (!loaded) raiseRuntime(RuntimeError::ObjectNotSet, detail);
    return *loaded;
}

// Once the connection has closed, the table is read through a connection of its own to the same
// file, closed again at once. The Validation rows whose names were walked are read by the same
// walk of the table (no index of the file's own may reorder them either).
std::shared_ptr<db::Recordset> Apartment::load(CatalogueTable which) {
    std::string statement = selectAll(which);
    if (which == CatalogueTable::Validation && namesVersion_) statement += " NOT INDEXED";
    std::shared_ptr<db::Recordset> rows;
    bool sameData = false;
    if (catalogueOpen()) {
        rows = connection_->execute(statement);
        sameData = namesVersion_ && connection_->dataVersion() == *namesVersion_;
    } else {
        db::Connection reader;
        reader.open(openedPath_);
        rows = reader.execute(statement);
        reader.close();
    }
    switch (which) {
    case CatalogueTable::Validation: {
        known_.templateFormats.clear();
        // The names indexed at the start-up are those of these rows unless the file changed since
        // (which the connection tells while it stays open); then the rows are indexed afresh.
        // Rows whose names cannot be indexed (those of a start-up that failed on them, or of a file
        // changed so since) are found by no name, while a type question still walks them.
        const bool unchanged = sameData && rows->RecordCount() == validationRowCount_;
        if (validationIndex_.attach(rows, !unchanged)) break;
        try {
            validationIndex_ = ValidationIndex::build(rows);
        } catch (const ComError&) {
            validationIndex_ = ValidationIndex();
        }
        break;
    }
    case CatalogueTable::AttMapValidation: attMapIndex_ = indexRows(*rows, "VortanAttributeName"); break;
    case CatalogueTable::SupplementaryFiles: known_.fileKeywords.clear(); break;
    case CatalogueTable::DefinitionList: known_.definitionKinds.clear(); break;
    case CatalogueTable::Formats: known_.templateFormats.clear(); break;
    default: break;
    }
    return rows;
}

db::Recordset& Apartment::validationRow(std::string_view attributeID) {
    if (!tablesReadable_) raiseRuntime(RuntimeError::ObjectNotSet);
    const auto* entry = validationIndex_.find(attributeID);
    if (!entry) raiseRuntime(RuntimeError::InvalidArgument, std::string(attributeID));
    if (db::Recordset* single = singleValidationRow(*entry, attributeID)) return *single;
    // Reading the rows may index them afresh (the file changed since the start-up): the entry is
    // looked up again in the index that describes them.
    db::Recordset& found = rows(CatalogueTable::Validation);
    entry = validationIndex_.find(attributeID);
    if (!entry) raiseRuntime(RuntimeError::InvalidArgument, std::string(attributeID));
    found.setBookmark(entry->bookmark);
    return found;
}

// The row read by its rowid, as long as the whole table has not been read, the connection is open
// and few rows have been asked for; nullptr otherwise, and when the row read is not the
// attribute's (the file changed since the start-up), so that the whole table is read.
db::Recordset* Apartment::singleValidationRow(const ValidationIndex::Entry& entry, std::string_view attributeID) {
    if (loaded(CatalogueTable::Validation) || !catalogueOpen()) return nullptr;
    if (entry.bookmark >= validationRowCount_) return nullptr;
    auto known = singleRows_.find(entry.bookmark);
    if (known == singleRows_.end()) {
        if (singleRows_.size() >= kSingleRowLimit) return nullptr;
        auto row = connection_->execute("Select * from Validation Where rowid = " +
                                        text::formatInteger(validationRowIds_.empty()
                                                                ? rowIdAt(firstValidationRowId_, entry.bookmark)
                                                                : validationRowIds_[entry.bookmark]));
        if (row->RecordCount() != 1 || !text::iequals(textOrEmpty(row->field(kNameColumn)), attributeID)) return nullptr;
        known = singleRows_.emplace(entry.bookmark, std::move(row)).first;
    }
    known->second->MoveFirst();
    return known->second.get();
}

std::optional<ValidationIndex> Apartment::typeCache() {
    std::shared_ptr<db::Recordset> rows;
    try {
        rows = table(CatalogueTable::Validation);
        // Before the start-up has opened the catalogue there is nothing to cache yet.
        if (!rows) return std::nullopt;
        // The cache holds every row whatever filter a caller has set.
        rows->clearFilter();
    } catch (const ComError& error) {
        // Factors of 1 and no data types would pass for a catalogue that has none.
        if (catalogueUnreadable(error)) throw;
        // Closed rows give an empty cache.
        return ValidationIndex();
    }
    // The start-up's index holds the type columns of its rows; only rows that no index describes
    // (those of a start-up that failed on them) are walked here.
    if (validationIndex_.describes(rows)) return validationIndex_;
    return ValidationIndex::typeCache(rows);
}

db::Recordset* Apartment::attributeMapRow(std::string_view vortanName, const std::string& detail) {
    db::Recordset& map = rows(CatalogueTable::AttMapValidation, detail);
    // Whatever filter another user left, the lookup sees every row and leaves every row visible.
    map.clearFilter();
    const db::Recordset::Bookmark* row = attMapIndex_.find(vortanName);
    if (!row) return nullptr;
    map.setBookmark(*row);
    return &map;
}

// ---- the object model ----

const std::shared_ptr<Check>& Apartment::createCheck() {
    check_ = std::make_shared<Check>();
    return check_;
}

const std::shared_ptr<FontHandler>& Apartment::fontHandler() {
    if (!fontHandler_) fontHandler_ = std::make_shared<FontHandler>(fontPath_);
    return fontHandler_;
}

const std::string& Apartment::decimalSeparator() {
    if (decimalSeparator_.empty()) {
        const std::string& separator = Locale::current().decimalSeparator();
        if (separator.empty()) raiseRuntime(RuntimeError::InvalidArgument);
        decimalSeparator_ = separator;
    }
    return decimalSeparator_;
}

std::shared_ptr<Check> globalCheck() { return apartment().check(); }

std::shared_ptr<FontHandler> fontHandler() { return apartment().fontHandler(); }

db::Recordset& validationRow(std::string_view attributeID) { return apartment().validationRow(attributeID); }

}  // namespace kestrium
