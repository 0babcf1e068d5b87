/*
 * Builds the list of known words in three passes: section headings, then keywords, then attribute
 * names from the catalogue. That order is also the precedence, because FindKeyword stops at the
 * first match. Every entry goes through add, which keeps entries_ and folded_ the same length, so
 * an index found in one is valid in the other.
 */
#include "import/DefinitionKeywordMap.h"

#include "catalogue/Globals.h"
#include "kestrium/platform/ComError.h"
#include "platform/Database.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

// The word in single quotes, as the definition files quote attribute names.
std::string singleQuoted(const std::string& word) {
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted += '\'';
    quoted += word;
    quoted += '\'';
    return quoted;
}

// The catalogue's attribute domains whose generator attribute names may stand in each kind of
// file. Fixed names, never taken from data.
const std::vector<const char*>& domainColumns(std::string_view kind) {
    // These names go into the SQL text as they stand, so they must remain literals. A kind not
    // listed here gets the empty list, and addCatalogueNames then returns without touching the
    // catalogue.
    static const std::vector<const char*> ddf = {"DwgInfoFile", "SpoolInformationFile", "WeldEnclosures"};
    static const std::vector<const char*> mld = {"MaterialListStyles", "MaterialListSummary", "CutListStyles",
                                                 "CutListSummary", "TraceabilityFile"};
    static const std::vector<const char*> wdf = {"WeldListStyles", "WeldListSummary", "SiteWeldFile"};
    static const std::vector<const char*> none;
    if (kind == "DDF") return ddf;
    if (kind == "MLD") return mld;
    if (kind == "WDF") return wdf;
    return none;
}

// A missing attribute and an empty one look the same to load.
std::string attributeOr(const xml::Element& element, const char* name) {
    return element.hasAttribute(name) ? element.attributeText(name) : std::string();
}

// Used for the stored texts and the searched word alike, or they would not compare equal. Quotes
// are kept, so a quoted word and the bare word are different entries.
std::string folded(std::string_view text) { return text::upper(text::trim(text)); }

}  // namespace

DefinitionKeywordMap DefinitionKeywordMap::load(const xml::Document& settings, std::string_view kind) {
    DefinitionKeywordMap map;
    const xml::Element root = settings.root();
    // Only a missing root raises. A root without elements for this kind simply adds no headings or
    // keywords.
    if (!root) raiseRuntime(RuntimeError::ObjectNotSet, "the keyword map file has no root element");
    const std::string kindName(kind);
    for (const xml::Element& heading : root.selectNodes(kindName + "/SECTION-HEADING")) {
        const std::string text = attributeOr(heading, "TEXT");
        map.add({.text = text,
                 .alternativeText = {},
                 .kind = KeywordEntry::SectionHeading,
                 .name = text,
                 .mapTarget = attributeOr(heading, "MAPTO"),
                 .insert = attributeOr(heading, "INSERT"),
                 .flagValue = {},
                 .parseFlag = attributeOr(heading, "PARSEDATA")});
    }
    for (const xml::Element& keyword : root.selectNodes(kindName + "/KEYWORD")) {
        const std::string text = attributeOr(keyword, "TEXT");
        const std::string attributeName = attributeOr(keyword, "ATTNAME");
        const std::string type = attributeOr(keyword, "TYPE");
        int32_t entryKind = KeywordEntry::Keyword;
        if (type == "FLAG") entryKind = KeywordEntry::Flag;
        // Only a drawing definition drops a keyword's value; elsewhere SKIP is a keyword's own name.
        if (type == "SKIP" && kind == "DDF") entryKind = KeywordEntry::Skip;
        // A keyword without ATTNAME is recorded under its own text.
        map.add({.text = text,
                 .alternativeText = {},
                 .kind = entryKind,
                 .name = attributeName.empty() ? text : attributeName,
                 .mapTarget = {},
                 .insert = attributeOr(keyword, "INSERT"),
                 .flagValue = attributeOr(keyword, "ATTVALUE"),
                 .parseFlag = {}});
    }
    // Comes last so that a word from the keyword map file wins over the same word from the
    // catalogue.
    map.addCatalogueNames(kind);
    return map;
}

void DefinitionKeywordMap::addCatalogueNames(std::string_view kind) {
    const auto& columns = domainColumns(kind);
    if (columns.empty()) return;
    db::Connection& connection = apartment().connection("no catalogue is open");
    // For WDF the condition becomes "[WeldListStyles] = True OR [WeldListSummary] = True OR
    // [SiteWeldFile] = True", so one matching domain is enough.
    std::string where;
    for (const char* column : columns) {
        if (!where.empty()) where += " OR ";
        where += std::string("[") + column + "] = True";
    }
    // DISTINCT drops repeated pairs, but a name with two text numbers still gives two entries. The
    // sorting keeps the entries' order independent of how the table is stored.
    auto rows = connection.execute("SELECT DISTINCT VortanAttributeName, TextID FROM AttMapValidation WHERE " + where +
                                    " ORDER BY VortanAttributeName, TextID");
    for (; !rows->isEOF(); rows->MoveNext()) {
        // A column can be given by name or by number: a row with ATTRIBUTE1 and -601 is found as
        // either of the two in single quotes. All these entries share the name ATTRIBUTE-NAME, so
        // only their texts tell them apart.
        const Variant id = rows->field("TextID");
        add({.text = singleQuoted(textOrEmpty(rows->field("VortanAttributeName"))),
             .alternativeText = singleQuoted(id.isNull() || id.isEmpty() ? std::string() : id.toString()),
             .kind = KeywordEntry::AttributeName,
             .name = "ATTRIBUTE-NAME",
             .mapTarget = {},
             .insert = {},
             .flagValue = {},
             .parseFlag = {}});
    }
}

void DefinitionKeywordMap::add(KeywordEntry entry) {
    // The folded texts have to be taken before the entry is moved from on the next line.
    folded_.emplace_back(folded(entry.text), folded(entry.alternativeText));
    entries_.push_back(std::move(entry));
}

// Folds only the searched word, since the entries were folded when added. The scan runs in
// insertion order, which is what gives headings their precedence.
int32_t DefinitionKeywordMap::FindKeyword(std::string_view word) const {
    const std::string key = folded(word);
    for (size_t i = 0; i < folded_.size(); ++i)
        if (folded_[i].first == key || folded_[i].second == key) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace kestrium
