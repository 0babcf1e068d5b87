// Definition-file lines into the working document: tokens by the keyword map, sections, DATA
// elements and the lines kept whole.
#include "import/DefinitionLineParser.h"

#include "kestrium/platform/ComError.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

KeywordEntry heading(const std::string& text, const std::string& mapTo, const std::string& insert = {},
                     const std::string& parse = {}) {
    KeywordEntry entry;
    entry.text = entry.name = text;
    entry.kind = KeywordEntry::SectionHeading;
    entry.mapTarget = mapTo;
    entry.insert = insert;
    entry.parseFlag = parse;
    return entry;
}
KeywordEntry keyword(const std::string& text, int32_t kind = KeywordEntry::Keyword, const std::string& name = {},
                     const std::string& flagValue = {}, const std::string& insert = {}) {
    KeywordEntry entry;
    entry.text = text;
    entry.kind = kind;
    entry.name = name.empty() ? text : name;
    entry.insert = insert;
    entry.flagValue = flagValue;
    return entry;
}

class DefinitionLineParserTest : public ::testing::Test {
protected:
    DefinitionLineParserTest() {
        map.add(heading("LAYERS", "Drawing.Layers.Collection"));
        map.add(heading("PRINTED-M/C-TITLES", "MaterialList.SummaryFile", "TYPE=X", "NO"));
        map.add(heading("NOTES", "Drawing", "", "NO"));
        map.add(keyword("KW"));
        map.add(keyword("N.S.RANGE"));
        map.add(keyword("N.S.", KeywordEntry::Skip));
        map.add(keyword("CONTINUOUS-UP", KeywordEntry::Flag, "DIRECTION"));
        map.add(keyword("FIXED", KeywordEntry::Flag, "STYLE", "Fixed"));
        map.add(keyword("COLOUR", KeywordEntry::Keyword, "$SECTION-HEADING.COLOUR", {}, "$SECTION-HEADING.KEYED=1"));
        map.add(keyword("LAYERS"));  // a keyword after a heading of the same text is never found
        KeywordEntry attribute = keyword("'DESCRIPTION'", KeywordEntry::AttributeName, "ATTRIBUTE-NAME");
        attribute.alternativeText = "'401'";
        map.add(attribute);
    }

    // The file's records after parsing the lines, as the working document's elements without the
    // file element's own tags.
    std::string parse(const std::vector<std::string>& lines) {
        DefinitionLineParser parser("DDF", map, file);
        for (const auto& line : lines) parser.ParseDefinitionLine(line);
        return recorded().innerXml();
    }

    // The records as the working document saves them, under their file element.
    xml::Element recorded() {
        std::string printed = "<DDF>";
        file.print([&](std::string_view bytes) { printed += bytes; });
        document.loadXml(printed + "</DDF>");
        return document.root();
    }

    DefinitionKeywordMap map;
    DefinitionRecords file;
    xml::Document document;
};

TEST_F(DefinitionLineParserTest, TokensFollowTheMap) {
    struct Case {
        const char* line;
        int32_t count;
        std::vector<std::pair<std::string, std::string>> tokens;  // name (with _repeat), value
    };
    const Case cases[] = {
        {"   ", -1, {}},
        {"  ! KW 1", -1, {}},
        {"some words the map lacks", 0, {}},
        {"KW a b c", 3, {{"KW", "a"}, {"KW_1", "b"}, {"KW_2", "c"}}},
        {"KW 'SOME TEXT' 10", 2, {{"KW", "'SOME TEXT'"}, {"KW_1", "10"}}},
        {"'description'  25  L", 3, {{"ATTRIBUTE-NAME", "'DESCRIPTION'"}, {"ATTRIBUTE-NAME_1", "25"}, {"ATTRIBUTE-NAME_2", "L"}}},
        {"'401' 7", 2, {{"ATTRIBUTE-NAME", "'DESCRIPTION'"}, {"ATTRIBUTE-NAME_1", "7"}}},
        {"1 'ABC'", 2, {{"NUMBER", "1"}, {"NAME", "'ABC'"}}},
        {"2.5\t'A B'  COLOUR 3", 3, {{"NUMBER", "2.5"}, {"NAME", "'A B'"}, {"$SECTION-HEADING.COLOUR", "3"}}},
        {"Continuous-Up", 1, {{"DIRECTION", "Continuous-Up"}}},
        {"FIXED", 1, {{"STYLE", "Fixed"}}},
        {"'TWO WORDS' KW 1", 1, {{"KW", "1"}}},  // a quoted name with a blank is no attribute name
        {"1,000 KW 2", 1, {{"KW", "2"}}},        // a thousand separator is no number of the generator's
    };
    for (const auto& c : cases) {
        std::vector<LineToken> tokens;
        EXPECT_EQ(DefinitionLineParser::TokenizeLine(c.line, map, tokens), c.count) << c.line;
        std::vector<std::pair<std::string, std::string>> named;
        for (const auto& t : tokens) {
            std::string name = t.name;
            if (t.repeat) name.append("_").append(std::to_string(t.repeat));
            named.emplace_back(name, t.value);
        }
        EXPECT_EQ(named, c.tokens) << c.line;
    }
    EXPECT_EQ(DefinitionLineParser::ProtectQuotedBlanks("\tKW 'A  B' C D ", DefinitionLineParser::Quotes::Protect),
              "KW 'A~~B' C D");
    EXPECT_EQ(DefinitionLineParser::ProtectQuotedBlanks("x~y 'A~B'", DefinitionLineParser::Quotes::Restore), "x~y 'A B'");
}

TEST_F(DefinitionLineParserTest, SectionsAndDataLines) {
    EXPECT_EQ(parse({
                  "words before any heading",
                  "LAYERS",
                  "! a comment",
                  "1 'Pipe' COLOUR 7",
                  "COLOUR 5",              // the keyword's insert names the section
                  "N.S. MM",               // only a skipped keyword: no element
                  "N.S.RANGE 15 *",        // an open upper bore reads as 0
                  "free text in a section",
                  "LAYERS 1 2",            // a heading with two values is a line of the section
                  "LAYERS extra",          // with one value it opens the section again
                  "PRINTED-M/C-TITLES",
                  "MATERIAL  LIST",
                  "KW 1",
              }),
              R"(<LAYERS MAPTO="Drawing.Layers.Collection">)"
              R"(<DATA NUMBER="1" NAME="'Pipe'" LAYERS.COLOUR="7"/><DATA LAYERS.COLOUR="5" LAYERS.KEYED="1"/>)"
              R"(<DATA N.S.RANGE="15" N.S.RANGE_1="0"/>)"
              R"(<DATA LAYERS.TEXT="free text in a section"/>)"
              R"(<DATA LAYERS="1" LAYERS_1="2"/></LAYERS>)"
              R"(<LAYERS MAPTO="Drawing.Layers.Collection"/>)"
              R"(<PRINTED-M_C-TITLES MAPTO="MaterialList.SummaryFile"><DATA TYPE="X"/>)"
              R"(<DATA PRINTED-M_C-TITLES.TEXT="MATERIAL  LIST"/><DATA PRINTED-M_C-TITLES.TEXT="KW 1"/></PRINTED-M_C-TITLES>)");
}

TEST_F(DefinitionLineParserTest, LinesThatCannotBeRecordedRaise) {
    DefinitionKeywordMap broken;
    broken.add(heading("S", "X", "NO-EQUALS-SIGN"));
    broken.add(keyword("KW"));
    DefinitionLineParser second("MLD", broken, file);
    second.ParseDefinitionLine("S");
    EXPECT_THROW(second.ParseDefinitionLine("KW 1"), ComError);
    // The line's own attribute stays recorded.
    EXPECT_EQ(recorded().child("S").child("DATA").attributeText("KW"), "1");
}

// Before the first heading there is no section. A line none of whose words the map knows (a
// title line) is dropped, and the parser says so for the reader's log; a line that gives tokens
// (a keyword, a leading number, a heading among other words) is data with nowhere to go and is
// refused, so the reader counts it. Neither leaves anything behind. Each heading's line number is
// kept (comment and blank lines count), for the reader's log.
TEST_F(DefinitionLineParserTest, LinesBeforeTheFirstHeadingAreDroppedOrRefused) {
    struct Case {
        const char* line;
        const char* outcome;  // "recorded" (nothing to record), "dropped" or "refused"
    };
    const Case cases[] = {
        {"! a comment", "recorded"},
        {"", "recorded"},
        {"   \t ", "recorded"},
        {"UNKNOWN WORDS", "dropped"},
        {"\tPLANT 7 'DRAWING DEFINITION'", "dropped"},
        {"LAYRES", "dropped"},  // a misspelt heading: its lines are refused after it
        {"KW 1", "refused"},
        {"TITLE KW 1", "refused"},  // a known word after unknown ones
        {"FIXED", "refused"},       // a flag alone
        {"'401' 25", "refused"},    // an attribute name by its text number
        {"7 'PLANT'", "refused"},   // a leading number
        {"LAYERS TWO WORDS", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DefinitionLineParser parser("DDF", map, file);
        std::string outcome;
        try {
            outcome = parser.ParseDefinitionLine(c.line) ? "recorded" : "dropped";
        } catch (const ComError&) {
            outcome = "refused";
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(recorded().innerXml(), "");
        EXPECT_EQ(parser.dataLines(), 0);
    }

    DefinitionLineParser parser("DDF", map, file);
    EXPECT_TRUE(parser.ParseDefinitionLine("! a comment"));
    EXPECT_FALSE(parser.ParseDefinitionLine("UNKNOWN WORDS"));
    EXPECT_THROW(parser.ParseDefinitionLine("KW 1"), ComError);
    EXPECT_TRUE(parser.ParseDefinitionLine(""));
    EXPECT_TRUE(parser.ParseDefinitionLine("LAYERS"));
    EXPECT_TRUE(parser.ParseDefinitionLine("UNKNOWN WORDS"));
    EXPECT_TRUE(parser.ParseDefinitionLine("KW 2"));
    EXPECT_TRUE(parser.ParseDefinitionLine("PRINTED-M/C-TITLES"));
    EXPECT_EQ(parser.sectionLines(), (std::vector<int32_t>{5, 8}));
    EXPECT_EQ(recorded().children().size(), 2u);
    EXPECT_EQ(recorded().child("LAYERS").innerXml(), R"(<DATA LAYERS.TEXT="UNKNOWN WORDS"/><DATA KW="2"/>)");
}

}  // namespace
}  // namespace kestrium
