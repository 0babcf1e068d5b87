/*
 * Cuts a definition line into named tokens with the help of the keyword map and stores them as
 * attributes in the records. ParseDefinitionLine drives this and keeps state between calls: a
 * heading line opens a section and decides how the lines after it are read, so lines must arrive
 * in file order. For a data line it tokenizes first, then appends a record line, writes the
 * expanded token names and values to it, and finishes with the inserts. The static helpers use no
 * parser state and can be called on their own.
 */
#include "import/DefinitionLineParser.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <cctype>

namespace kestrium {
namespace {

constexpr std::string_view kSectionPlaceholder = "$SECTION-HEADING";

// A leading number of a line as the generator writes one: an optional sign, digits with an
// optional fraction after a full stop. Thousand separators, exponents and the like are words.
bool isLineNumber(std::string_view word) {
    size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second full stop ends up here as well, so "1.2.3" is refused just as "1,000" is.
            return false;
        }
    }
    // At least one digit is required: "-12.5" and "5." pass, while "+", "." and an empty word do
    // not.
    return digits > 0;
}

// "name=value": the name and the value (the text between the first and any second "=").
std::pair<std::string, std::string> splitInsert(const std::string& insert) {
    const auto parts = text::split(insert, "=");
    if (parts.size() < 2) raiseRuntime(RuntimeError::SubscriptOutOfRange, "insert without \"=\": " + insert);
    return {parts[0], parts[1]};
}

}  // namespace

// The map and the records are held by reference, so both must outlive the parser.
DefinitionLineParser::DefinitionLineParser(std::string kind, const DefinitionKeywordMap& map, DefinitionRecords& records)
    : kind_(std::move(kind)), map_(map), file_(records) {}

// Each single quote flips the state and stays in the text, so Protect turns "TEXT 'A B' C" into
// "TEXT 'A~B' C". A quote left open reaches to the end of the text.
std::string DefinitionLineParser::ProtectQuotedBlanks(std::string_view value, Quotes mode) {
    std::string result = text::trim(text::replaceAll(value, "\t", " "));
    bool quoted = false;
    for (char& c : result) {
        if (c == '\'') {
            quoted = !quoted;
        } else if (quoted && mode == Quotes::Protect && c == ' ') {
            c = '~';
        } else if (quoted && mode == Quotes::Restore && c == '~') {
            c = ' ';
        }
    }
    return result;
}

std::string DefinitionLineParser::NormaliseName(std::string_view name) { return text::replaceAll(name, "/", "_"); }

int32_t DefinitionLineParser::TokenizeLine(std::string_view line, const DefinitionKeywordMap& map,
                                           std::vector<LineToken>& tokens) {
    tokens.clear();
    const std::string trimmed = text::trim(line);
    if (trimmed.empty() || trimmed.front() == '!') return -1;
    bool awaitingValue = false;
    bool firstWord = true;
    for (const std::string& word : text::split(ProtectQuotedBlanks(trimmed, Quotes::Protect), " ")) {
        // Runs of blanks split into empty words; they are passed over before firstWord is cleared,
        // so they do not count as the first word.
        if (text::trim(word).empty() || word == "\t") continue;
        const bool first = firstWord;
        firstWord = false;
        const int32_t index = map.FindKeyword(word);
        // The map is asked first, so a number it knows as a keyword is not taken for a leading
        // number.
        if (index < 0 && first && isLineNumber(word)) {
            tokens.push_back({"NUMBER", word, 0, KeywordEntry::Keyword, -1});
            // NAME waits for the next word that is no keyword: "12.5 PIPE" gives NUMBER=12.5 and
            // NAME=PIPE, and a further word "X" becomes repeat 1 of NAME.
            tokens.push_back({"NAME", "", 0, KeywordEntry::Keyword, -1});
            awaitingValue = true;
            continue;
        }
        if (index >= 0) {
            const KeywordEntry& entry = map[static_cast<size_t>(index)];
            const std::string name = NormaliseName(entry.name);
            switch (entry.kind) {
            case KeywordEntry::AttributeName:
                // The generator's name whichever form (name or text number) the file used.
                tokens.push_back({name, entry.text, 0, KeywordEntry::Keyword, index});
                awaitingValue = false;
                break;
            case KeywordEntry::Flag:
                // A flag brings its own value, the word itself when the map gives none, so a plain
                // word after it becomes a repeat, not its value.
                tokens.push_back({name, entry.flagValue.empty() ? word : entry.flagValue, 0, KeywordEntry::Keyword, index});
                awaitingValue = false;
                break;
            default:
                // The value stays empty if another keyword follows or the line ends here.
                tokens.push_back({name, "", 0, entry.kind, index});
                awaitingValue = true;
                break;
            }
            continue;
        }
        if (tokens.empty()) continue;  // a value before any token is dropped
        const std::string value = ProtectQuotedBlanks(word, Quotes::Restore);
        if (awaitingValue) {
            tokens.back().value = value;
            awaitingValue = false;
            continue;
        }
        const LineToken& last = tokens.back();
        // Further values share the name and count up: "SIZE 100 150 200" with keyword SIZE gives
        // 100 with repeat 0, 150 with 1 and 200 with 2. The kind is copied too, so the extra
        // values of a Skip keyword are skipped with it.
        tokens.push_back({last.name, value, last.repeat + 1, last.kind, 0});
    }
    return static_cast<int32_t>(tokens.size());
}

std::string DefinitionLineParser::ExpandTokenName(size_t k, const std::vector<LineToken>& tokens,
                                                  std::string_view section) {
    std::string name = text::replaceAll(tokens.at(k).name, kSectionPlaceholder, section);
    // Neighbours lend their unexpanded names. At either end of the line the placeholder without a
    // neighbour is left as it stands.
    if (k > 0) name = text::replaceAll(name, "$PREVIOUS", tokens[k - 1].name);
    if (k + 1 < tokens.size()) name = text::replaceAll(name, "$NEXT", tokens[k + 1].name);
    return name;
}

DefinitionRecords::Line DefinitionLineParser::appendData() {
    // Raised before the count goes up, so a refused line is not counted in dataLines().
    if (!section_) raiseRuntime(RuntimeError::ObjectNotSet, "a data line before the first section heading");
    ++dataLines_;
    return section_.appendChild();
}

void DefinitionLineParser::setInsert(DefinitionRecords::Line& data, const std::string& insert, const std::string* section) {
    const auto [name, value] = splitInsert(insert);
    data.setAttribute(section ? text::replaceAll(name, kSectionPlaceholder, *section) : name, Variant(value));
}

bool DefinitionLineParser::ParseDefinitionLine(const std::string& rawLine) {
    // Counted before anything can return or raise, so comments, blank lines and refused lines keep
    // the numbers in sectionLines_ in step with the calls.
    ++lineNumber_;
    const std::string line = text::trim(text::replaceAll(rawLine, "\t", " "));
    std::vector<LineToken> tokens;
    const int32_t count = TokenizeLine(line, map_, tokens);
    if (count < 0) return true;
    if (count == 0) {
        // Words the map does not know: kept whole as the section's text; before the first section
        // (a title line) they belong to nothing and are passed over.
        if (line.empty()) return true;
        if (!section_) return false;
        appendData().setAttribute(sectionName_ + ".TEXT", Variant(line));
        return true;
    }
    // A heading kind comes only from a map entry, so mapIndex is a valid index here.
    if (count == 1 && tokens[0].kind == KeywordEntry::SectionHeading) {
        const KeywordEntry& entry = map_[static_cast<size_t>(tokens[0].mapIndex)];
        DefinitionRecords::Section section = file_.appendChild(tokens[0].name);
        section.setAttribute("MAPTO", Variant(entry.mapTarget));
        section_ = section;
        ++sections_;
        sectionLines_.push_back(lineNumber_);
        parse_ = entry.parseFlag != "NO";
        insert_ = entry.insert;
        sectionName_ = tokens[0].name;
        // Text lines of an unparsed section return before the inserts are applied, so its insert
        // gets one line of its own right after the heading. In a parsed section it is added to the
        // data lines instead.
        if (!insert_.empty() && !parse_) {
            DefinitionRecords::Line data = appendData();
            setInsert(data, insert_, nullptr);
        }
        return true;
    }
    // A line of keywords before the first heading is data with no section to take it (often the
    // lines of a heading that is misspelt): refused, so that the user learns what was not applied.
    DefinitionRecords::Line data = appendData();
    if (!parse_) {
        data.setAttribute(sectionName_ + ".TEXT", Variant(line));
        return true;
    }
    bool onlySkipped = true;
    for (size_t k = 0; k < tokens.size(); ++k) {
        LineToken& token = tokens[k];
        // An open-ended bore range ("*") reads as no upper bound.
        if (text::left(token.name, 9) == "N.S.RANGE" && token.value == "*") token.value.assign(1, '0');
        if (token.kind == KeywordEntry::Skip) continue;
        onlySkipped = false;
        std::string name = ExpandTokenName(k, tokens, sectionName_);
        if (token.repeat != 0) {
            name += '_';
            name += text::formatInteger(token.repeat);
        }
        // Two tokens that expand to the same name share one attribute, and the later value
        // replaces the earlier.
        data.setAttribute(name, Variant(token.value));
    }
    // The line was appended before its tokens were looked at, so one with nothing but Skip tokens
    // is taken back, and its count with it.
    if (onlySkipped) {
        section_.removeLastLine();
        --dataLines_;
        return true;
    }
    // Inserts come after the tokens and replace values of the same name; the first keyword's
    // insert is applied last and so prevails over the section's.
    if (!insert_.empty()) setInsert(data, insert_, nullptr);
    // A line that starts with a number has mapIndex -1 and no keyword insert.
    if (tokens[0].mapIndex >= 0) {
        const KeywordEntry& entry = map_[static_cast<size_t>(tokens[0].mapIndex)];
        if (!entry.insert.empty()) setInsert(data, entry.insert, &sectionName_);
    }
    return true;
}

}  // namespace kestrium
