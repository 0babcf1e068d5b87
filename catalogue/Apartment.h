// State that exists once per apartment (one host thread using the component): the catalogue
// with its tables and row indexes, the object model's own Check, the font table, the folders
// settled at start-up, the validation switch and the export context. Everything starts empty, is
// made by the start-up or on first use, and lives until the thread ends; nothing is locked because
// only the owning thread touches it.
#pragma once

#include "catalogue/ValidationIndex.h"
#include "kestrium/platform/KeyedList.h"
#include "platform/Database.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrium {

class Check;
class FontHandler;

// The catalogue's tables, each read whole ("Select * from <name>") on first use.
enum class CatalogueTable { Validation, AtextDefaults, DefinitionList, AttMapValidation, SupplementaryFiles, Formats };
inline constexpr CatalogueTable kCatalogueTables[] = {
    CatalogueTable::Validation,       CatalogueTable::AtextDefaults,      CatalogueTable::DefinitionList,
    CatalogueTable::AttMapValidation, CatalogueTable::SupplementaryFiles, CatalogueTable::Formats,
};
// The table's name in the catalogue.
const char* tableName(CatalogueTable table);

class Apartment {
public:
    Apartment() = default;
    // Ends in a fixed order while the apartment is still whole: the objects it holds (the current
    // style with its settings, the font table, the recordsets) may look at it as they end, and the
    // connection closes after every recordset of it.
    ~Apartment() { clear(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    // Back to the state of a new apartment, ending what it held in the destructor's order.
    void reset();

    // ---- the catalogue ----

    // Opens the catalogue file read-only in place of any open before, checks that each table can
    // be read and indexes the Validation rows by AttributeName. The tables' rows are read on first
    // use: a run that never asks the catalogue a question never loads them. Raises the engine's
    // error for a file that cannot be read or a missing table, and the index's for a name that
    // occurs twice; the file is remembered even then.
    void openCatalogue(const std::string& path);
    // Closes the connection. Rows read before stay, and a table first used afterwards is read
    // through a fresh read-only open of the same file, so later questions still get answers.
    void closeCatalogue();
    bool catalogueOpen() const { return connection_ && connection_->isOpen(); }
    // The path the catalogue was opened on ("" before the start-up).
    const std::string& catalogueFile() const { return catalogueFile_; }
    // The open connection; 91 (with `detail`) when none is open.
    db::Connection& connection(const std::string& detail = {});

    // The table's rows, read on first use; nullptr before a catalogue was opened (or when its
    // opening failed before the tables were checked). Raises the engine's error when a read after
    // the connection closed fails.
    std::shared_ptr<db::Recordset> table(CatalogueTable which);
    // The same, raising 91 (with `detail`) where `table` gives nullptr.
    db::Recordset& rows(CatalogueTable which, const std::string& detail = {});
    // Whether the table's rows have been read.
    bool loaded(CatalogueTable which) const { return tables_[static_cast<size_t>(which)] != nullptr; }

    // The attribute's Validation row, found through the Validation index (the ID compared without
    // regard to case): the Validation recordset positioned on it, or, while that has not been read
    // and the connection is open, a recordset of that one row read on its own (a run that asks for
    // a few rows never reads them all). Raises 91 before the start-up has opened the catalogue and
    // 5 for an ID that the index does not hold.
    db::Recordset& validationRow(std::string_view attributeID);
    // Whether the Validation index holds the attribute ID (no rows are read for the answer).
    bool knowsAttribute(std::string_view attributeID) const { return validationIndex_.contains(attributeID); }
    // The type cache over the Validation rows as they stand: the start-up's index when it describes
    // them, else one made from the rows (a start-up that failed on them); an empty cache when the
    // rows are closed, nullopt before the start-up (the next question tries again). Raises the
    // engine's error when the rows cannot be read.
    std::optional<ValidationIndex> typeCache();

    // The AttMapValidation recordset positioned on the generator attribute's row (the name
    // compared without regard to case), every row visible; nullptr for a name it does not hold.
    // Raises 91 (with `detail`) before the start-up.
    db::Recordset* attributeMapRow(std::string_view vortanName, const std::string& detail = {});

    // Answers already found in the tables' rows as they stand, which a style's reading asks for
    // again and again: each set goes when the rows it came from are read anew.
    struct KnownAnswers {
        // The file-list keyword of an object and append mode (SupplementaryFiles).
        std::map<std::pair<std::string, bool>, std::string> fileKeywords;
        // The kind that DefinitionList gives a definition class; nullopt for a class not listed.
        std::unordered_map<std::string, std::optional<std::string>> definitionKinds;
        // The template format and the output format that a template extension gives (Formats,
        // decoded through Validation).
        std::unordered_map<std::string, std::pair<std::string, std::string>> templateFormats;
    };
    KnownAnswers& known() { return known_; }
    // Where a style file names more distinct keys than this, a set starts again rather than grow.
    static constexpr size_t kMostKnownAnswers = 1024;

    // ---- the object model ----

    // The object model's own Check, created on first use. Every setting a style file sets asks for
    // it, so the question is answered here.
    const std::shared_ptr<Check>& check() { return check_ ? check_ : createCheck(); }
    // The font table, created on first use (which reads the font file in the font folder).
    const std::shared_ptr<FontHandler>& fontHandler();

    // FontPath from the registry, or the component folder's Data.
    const std::string& fontPath() const { return fontPath_; }
    void setFontPath(std::string path) { fontPath_ = std::move(path); }
    // The machine-wide application-data folder.
    const std::string& appDataPath() const { return appDataPath_; }
    void setAppDataPath(std::string path) { appDataPath_ = std::move(path); }

    bool validateDBOnRead() const { return validateDBOnRead_; }
    void setValidateDBOnRead(bool value) { validateDBOnRead_ = value; }

    // The export context, for export error messages.
    const std::string& context() const { return context_; }
    void setContext(std::string context) { context_ = std::move(context); }
    void extendContext(std::string_view more) { context_ += more; }

    // The locale's decimal separator, taken on first use and kept; an empty separator raises
    // invalid argument (5). Setting "" makes the next use take it from the locale again.
    const std::string& decimalSeparator();
    void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }

private:
    const std::shared_ptr<Check>& createCheck();
    static constexpr size_t kTableCount = std::size(kCatalogueTables);

    // How many rows are read one by one before the whole Validation table is read instead.
    static constexpr size_t kSingleRowLimit = 16;

    void clear();
    std::shared_ptr<db::Recordset> load(CatalogueTable which);
    void indexValidationNames();
    db::Recordset* singleValidationRow(const ValidationIndex::Entry& entry, std::string_view attributeID);

    std::shared_ptr<Check> check_;
    std::shared_ptr<FontHandler> fontHandler_;

    std::shared_ptr<db::Connection> connection_;
    std::string catalogueFile_;  // the path the connection was opened on
    std::string openedPath_;     // that path as the file system resolved it
    bool tablesReadable_ = false;
    std::array<std::shared_ptr<db::Recordset>, kTableCount> tables_;
    ValidationIndex validationIndex_;                // by AttributeName, with the type columns
    KeyedList<db::Recordset::Bookmark> attMapIndex_;  // by VortanAttributeName
    // The rowid of each Validation row by its bookmark (none when the table has none): how many
    // there are, the first, and the list of them only when they do not run on one by one from the
    // first; and the rows read one by one so far, by bookmark.
    size_t validationRowCount_ = 0;
    int64_t firstValidationRowId_ = 0;
    std::vector<int64_t> validationRowIds_;
    // The connection's data version when the names were read by their walk, if they were.
    std::optional<int64_t> namesVersion_;
    std::map<db::Recordset::Bookmark, std::shared_ptr<db::Recordset>> singleRows_;
    KnownAnswers known_;

    std::string context_;
    std::string fontPath_;
    std::string appDataPath_;
    bool validateDBOnRead_ = false;
    std::string decimalSeparator_;
};

// The answer kept under `key` in one of the apartment's sets of known answers, found by `find`
// the first time (nothing is kept when it raises).
template <class Answers, class Find>
const typename Answers::mapped_type& knownAnswer(Answers& answers, const typename Answers::key_type& key, Find&& find) {
    if (auto kept = answers.find(key); kept != answers.end()) return kept->second;
    auto answer = find();
    if (answers.size() >= Apartment::kMostKnownAnswers) answers.clear();
    return answers.emplace(key, std::move(answer)).first->second;
}

Apartment& apartment();
// The apartment, or none once it has ended: for code that may run after it, such as the
// destructor of a root object that a host keeps in a static variable. Never creates it anew.
Apartment* apartmentIfAlive();

}  // namespace kestrium
