// The keyword map of one kind of definition file (drawing, material-list or welding definition):
// the words a line may hold and what each one means. It is built afresh for each file read, from
// the kind's element of the importer's keyword map file (section headings, then keywords) and
// from the catalogue's generator attribute names of the kind's attribute domains, which stand in
// single quotes in the column lists of those files.
#pragma once

#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

struct KeywordEntry {
    // What a word found in the map stands for.
    enum Kind : int32_t { SectionHeading = 0, Keyword = 1, AttributeName = 2, Flag = 3, Skip = 4 };

    std::string text;             // the word as written (a heading, a keyword, a quoted attribute name)
    std::string alternativeText;  // the quoted text number of an attribute name, else ""
    int32_t kind = Keyword;
    std::string name;       // what the word's value is recorded under
    std::string mapTarget;  // a heading's object path
    std::string insert;     // "name=value" added to the lines of a heading or keyword
    std::string flagValue;  // a flag's value ("" stores the word itself)
    std::string parseFlag;  // a heading's PARSEDATA ("NO" keeps its lines whole)
};

class DefinitionKeywordMap {
public:
    // The map of "DDF", "MLD" or "WDF". A catalogue that cannot answer the attribute-name query
    // raises: a reader that went on with part of its map would record the file's columns as plain
    // text and drop them without a word.
    static DefinitionKeywordMap load(const xml::Document& settings, std::string_view kind);

    // The index of the first entry whose text or alternative text is the word (trimmed, without
    // regard to case); -1 when none. Headings come before keywords and keywords before attribute
    // names, so the first of them wins.
    int32_t FindKeyword(std::string_view word) const;

    const std::vector<KeywordEntry>& entries() const { return entries_; }
    const KeywordEntry& operator[](size_t index) const { return entries_.at(index); }
    size_t size() const { return entries_.size(); }

    // For tests and for maps built by hand.
    void add(KeywordEntry entry);

private:
    void addCatalogueNames(std::string_view kind);

    std::vector<KeywordEntry> entries_;
    std::vector<std::pair<std::string, std::string>> folded_;  // upper-cased, trimmed texts
};

}  // namespace kestrium
