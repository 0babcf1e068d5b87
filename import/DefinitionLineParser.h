// Turns the lines of a definition file into its records (DefinitionRecords): one section per
// section heading line (named by the heading, "/" written "_"), and one line (DATA) per line of a
// section, whose named values are the line's named tokens. The file has no grammar of its own here:
// which words open sections, which are keywords with a value, flags or attribute names is all in
// the keyword map.
#pragma once

#include "import/DefinitionKeywordMap.h"
#include "import/DefinitionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

// One named value of a line.
struct LineToken {
    std::string name;
    std::string value;
    int32_t repeat = 0;    // 0 for the first value under a name, then 1, 2 ...
    int32_t kind = KeywordEntry::Keyword;
    int32_t mapIndex = -1;  // the keyword entry; -1 for the two tokens of a leading number; 0 for a repeat
};

class DefinitionLineParser {
public:
    DefinitionLineParser(std::string kind, const DefinitionKeywordMap& map, DefinitionRecords& records);

    // Records one line. A line that cannot be recorded (a line of keywords or numbers before the
    // first section heading, an insert without "=", a name that is no XML name) raises; what was
    // recorded for it stays, and the reader logs it and goes on with the next line.
    // Returns false for a line before the first section none of whose words the map knows (a
    // generator's file may begin with a title line): it belongs to no section and is passed over,
    // and the reader logs it.
    bool ParseDefinitionLine(const std::string& line);

    // Blanks inside single quotes as "~" (mode 1) and back (mode 2), so that a quoted text of
    // several words stays one word. Tabs become blanks and the text is trimmed first.
    enum class Quotes { Protect = 1, Restore = 2 };
    static std::string ProtectQuotedBlanks(std::string_view text, Quotes mode);
    static std::string NormaliseName(std::string_view name);
    // The tokens of a line (a comment or blank line gives none and -1; no token at all, 0). The
    // tokens are numbered from 0 here.
    static int32_t TokenizeLine(std::string_view line, const DefinitionKeywordMap& map, std::vector<LineToken>& tokens);
    // Token k's name (k from 0) with $SECTION-HEADING, $PREVIOUS and $NEXT replaced.
    static std::string ExpandTokenName(size_t k, const std::vector<LineToken>& tokens, std::string_view section);

    // The counts the reader reports.
    int32_t sections() const { return sections_; }
    int32_t dataLines() const { return dataLines_; }
    // The line number (from 1) of each section heading, in the order the sections were recorded.
    const std::vector<int32_t>& sectionLines() const { return sectionLines_; }

private:
    DefinitionRecords::Line appendData();
    // `section` replaces the heading placeholder in a keyword's insert; a heading's own insert has none.
    static void setInsert(DefinitionRecords::Line& data, const std::string& insert, const std::string* section);

    std::string kind_;
    const DefinitionKeywordMap& map_;
    DefinitionRecords& file_;
    // Parse state: each file starts with no section, so nothing of one file can land in a section
    // of another.
    std::string sectionName_;
    bool parse_ = false;
    std::string insert_;
    DefinitionRecords::Section section_;
    int32_t sections_ = 0;
    int32_t dataLines_ = 0;
    int32_t lineNumber_ = 0;
    std::vector<int32_t> sectionLines_;
};

}  // namespace kestrium
