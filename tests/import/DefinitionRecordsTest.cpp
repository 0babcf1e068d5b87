// A definition file's compact records: what they print is what the working document's elements
// would have held, and they are changed as those elements are.
#include "import/DefinitionRecords.h"

#include "kestrium/platform/ComError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrium {
namespace {

std::string printed(const DefinitionRecords& records) {
    std::string text;
    records.print([&](std::string_view bytes) { text += bytes; });
    return text;
}

// The same sections built as elements and as records print the same text: values that must be
// escaped, control characters, a NUL (an element's value ends there), text beyond ASCII, a
// section without lines, a line without values, a section with a second attribute and a name
// with a prefix.
TEST(DefinitionRecordsTest, PrintsWhatTheElementsWouldHold) {
    struct Section {
        const char* name;
        std::vector<std::pair<const char*, std::string>> attributes;
        std::vector<std::vector<std::pair<const char*, std::string>>> lines;
    };
    const std::vector<Section> sections = {
        {"LAYERS", {{"MAPTO", "Drawing.Layers.Collection"}},
         {{{"NUMBER", "1"}, {"NAME", "'Pipe & <work>'"}}, {{"NAME", "say \"hi\""}, {"COLOUR", "3"}}}},
        {"EMPTY", {{"MAPTO", "Drawing"}}, {}},
        {"TITLES", {{"MAPTO", "X"}, {"SKIPPED", "its START-POSITION has no Y"}},
         {{{"TITLES.TEXT", "tab\there\r\nnext"}}, {}, {{"TITLES.TEXT", std::string("cut\0off", 7)}}}},
        {"p:PREFIXED", {}, {{{"V", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"}}}},
    };
    xml::Document document;
    ASSERT_TRUE(document.loadXml("<DDF/>"));
    xml::Element file = document.root();
    DefinitionRecords records;
    for (const Section& section : sections) {
        xml::Element element = file.appendChild(section.name);
        DefinitionRecords::Section recorded = records.appendChild(section.name);
        for (const auto& [name, value] : section.attributes) {
            element.setAttribute(name, Variant(value));
            recorded.setAttribute(name, Variant(value));
        }
        for (const auto& line : section.lines) {
            xml::Element data = element.appendChild("DATA");
            DefinitionRecords::Line held = recorded.appendChild();
            for (const auto& [name, value] : line) {
                data.setAttribute(name, Variant(value));
                held.setAttribute(name, Variant(value));
            }
        }
    }
    EXPECT_EQ(printed(records), file.innerXml());
    // A section is found by its local name, as an element is.
    ASSERT_TRUE(records.child("PREFIXED"));
    EXPECT_EQ(records.child("PREFIXED").name(), "p:PREFIXED");
    EXPECT_EQ(records.children("LAYERS").size(), 1u);
    EXPECT_EQ(records.child("TITLES").line(2).attributeText("TITLES.TEXT"), "cut");
}

// A value set again keeps its place; a new one goes at the end; a number is written as an
// element writes it. An invalid name raises 5 and leaves the records as they were.
TEST(DefinitionRecordsTest, ValuesAreSetAsOnAnElement) {
    DefinitionRecords records;
    DefinitionRecords::Section section = records.appendChild("ITEMS");
    DefinitionRecords::Line line = section.appendChild();
    line.setAttribute("A", Variant("1"));
    line.setAttribute("B", Variant("2"));
    line.setAttribute("A", Variant(-12.5));
    line.setAttribute("C", Variant(std::string(300, 'x')));  // a value longer than one length byte
    line.setAttribute("B", Variant(""));
    EXPECT_EQ(line.attributes(), (std::vector<std::pair<std::string, std::string>>{
                                     {"A", "-12.5"}, {"B", ""}, {"C", std::string(300, 'x')}}));
    EXPECT_TRUE(line.hasAttribute("B"));
    EXPECT_FALSE(line.hasAttribute("D"));
    EXPECT_EQ(line.attributeText("D"), "");
    section.setAttribute("MAPTO", Variant("One"));
    section.setAttribute("MAPTO", Variant("Two"));
    EXPECT_EQ(section.attributeText("MAPTO"), "Two");

    const std::string before = printed(records);
    for (const char* invalid : {"1ST", "A B", "", "<X>"}) {
        SCOPED_TRACE(invalid);
        try {
            line.setAttribute(invalid, Variant("v"));
            ADD_FAILURE() << "a line took an invalid name";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), 5);
        }
        EXPECT_THROW(section.setAttribute(invalid, Variant("v")), ComError);
        EXPECT_THROW(records.appendChild(invalid), ComError);
    }
    EXPECT_EQ(printed(records), before);
    EXPECT_EQ(records.sectionCount(), 1u);

    // The last line can be taken back; handles to the others stay good as lines and sections
    // are added.
    DefinitionRecords::Line second = section.appendChild();
    second.setAttribute("X", Variant("1"));
    section.removeLastLine();
    EXPECT_EQ(section.lineCount(), 1u);
    for (int k = 0; k < 1000; ++k) records.appendChild("MORE").appendChild().setAttribute("N", Variant(k));
    EXPECT_EQ(line.attributeText("A"), "-12.5");
    EXPECT_EQ(records.children("MORE").back().firstLine().attributeText("N"), "999");
}

}  // namespace
}  // namespace kestrium
