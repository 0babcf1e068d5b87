// What the drawing, material-list and welding definitions say by their shape, added to the
// working document before the apply step.
#include "import/DrawingDefinitionDerivation.h"
#include "import/MaterialListDerivation.h"
#include "import/WeldListDerivation.h"

#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

// These tests feed small hand-written definition sections through the derivations and compare the
// resulting XML, attribute order included, with what is expected. Each test calls derived() with a
// kind (DDF, MLD or WDF) and a string of sections. The text is parsed into the shared document,
// copied into DefinitionRecords, derived there, printed and parsed back, so the checks read the
// result after a full round trip. The fixture also supplies a started object model and a font
// file, which the font lookup in the material-list cases depends on.
class DerivationTest : public ::testing::Test {
protected:
    // The font file is written before the object model starts, so it is in place whenever a font
    // number is looked up. It ties number 3 to the description Block, which is how TEXT-FONT="3"
    // comes out as TEXT-FONT="Block" in the material-list cases.
    DerivationTest() {
        test::writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 3\r\nDESCRIPTION Block\r\n");
        root = install.startObjectModel();
    }

    // The element of that kind after the derivation, built from the given sections: they are
    // recorded as the line parser records them, derived, and saved as the working document is.
    xml::Element derived(const std::string& kind, const std::string& sections) {
        // The kind element needs a parent because a document has a single root, and child(kind)
        // below looks it up under STYLE. The sections string may be empty, which gives a
        // definition with nothing in it.
        document.loadXml("<STYLE><" + kind + ">" + sections + "</" + kind + "></STYLE>");
        DefinitionRecords records;
        for (const xml::Element& section : document.root().child(kind).children()) {
            DefinitionRecords::Section recorded = records.appendChild(section.name());
            for (const auto& [name, value] : section.attributes()) recorded.setAttribute(name, Variant(value));
            // Only DATA children are carried over, one record line each and in file order. Order
            // matters because the derivations read several START-POSITION and SECTION-CONTENT
            // lines by their sequence.
            for (const xml::Element& data : section.children("DATA")) {
                DefinitionRecords::Line line = recorded.appendChild();
                for (const auto& [name, value] : data.attributes()) line.setAttribute(name, Variant(value));
            }
        }
        // Any kind other than DDF and MLD ends up in the weld-list derivation, so a mistyped kind
        // gives odd results here instead of an error.
        if (kind == "DDF")
            DrawingDefinitionDerivation::derive(records);
        else if (kind == "MLD")
            MaterialListDerivation::derive(records);
        else
            WeldListDerivation::derive(records);
        std::string printed = "<" + kind + ">";
        // The printer hands over its output in pieces, so each one is appended. It prints the
        // sections without the kind element, which is why that tag is added by hand before and
        // after.
        records.print([&](std::string_view bytes) { printed += bytes; });
        // Loading the printed text replaces the input in the same document. The returned element
        // belongs to this fixture member and so outlives the call, but the next call to derived()
        // loads the document again: finish reading one result before asking for another.
        document.loadXml("<STYLE>" + printed + "</" + kind + "></STYLE>");
        return document.root().child(kind);
    }
    // Returns the child as text, so the result does not depend on the document being left alone
    // afterwards.
    std::string derivedXml(const std::string& kind, const std::string& sections, const char* child) {
        return derived(kind, sections).child(child).xml();
    }

    // Declared before root so that it is destroyed after it: members go in reverse order, and the
    // object model is released while its installation still exists.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    xml::Document document;
};

TEST_F(DerivationTest, MaterialListLayoutAndSections) {
    struct Case {
        const char* sections;
        const char* list;     // MATERIAL-LIST
        const char* section;  // the section element appended after it ("" when none)
    };
    // The list type follows from which sections exist: column headings alone give Variable,
    // nothing gives Fixed, and a STYLE3-CONTROLS or STYLE4-CONTROLS section gives UserDefined. In
    // the third case the two starts at Y 200 and 150 make two sections, with YOFFSET2 = 200 - 150
    // = 50. The lower-case "up" still counts as a direction and gives DOWN2="False".
    const Case cases[] = {
        {"<STYLE2-COLUMN-HEADINGS/>", R"(<DATA ACTIVE-LIST="Variable" VISIBLE="True"/>)", ""},
        {"", R"(<DATA ACTIVE-LIST="Fixed" VISIBLE="True"/>)", ""},
        {R"(<STYLE3-CONTROLS><DATA TEXT-FONT="3"/><DATA START-POSITION="10" START-POSITION_1="200"/>)"
         R"(<DATA START-POSITION="10" START-POSITION_1="150"/><DATA SECTION-CONTENT="PIPE-DOWN"/>)"
         R"(<DATA SECTION-CONTENT="BOLT-NUT-up"/><DATA MAXIMUM-ENTRIES="20"/></STYLE3-CONTROLS>)",
         R"(<DATA TEXT-FONT="Block" ACTIVE-LIST="UserDefined" VISIBLE="True"/>)",
         R"(<TWO-SECTION MAPTO="MaterialList.UserDefined.TwoSection"><DATA CONTENT1="PIPE" DOWN1="True" )"
         R"(CONTENT2="BOLT-NUT" DOWN2="False" MAX1="20" YOFFSET2="50"/></TWO-SECTION>)"},
        // No start line: three sections measured from nothing; a content without a direction word
        // sets nothing for a directed section, and stands whole for a later one.
        {R"(<STYLE4-CONTROLS><DATA SECTION-CONTENT="PIPE"/><DATA SECTION-CONTENT="BOLT-NUT-DOWN"/>)"
         R"(<DATA SECTION-CONTENT="FLANGES"/></STYLE4-CONTROLS>)",
         R"(<DATA TEXT-FONT="" ACTIVE-LIST="UserDefined" VISIBLE="True"/>)",
         R"(<THREE-SECTION MAPTO="MaterialList.UserDefined.ThreeSection"><DATA CONTENT2="BOLT-NUT" )"
         R"(CONTENT3="FLANGES" YOFFSET2="0" YOFFSET3="0"/></THREE-SECTION>)"},
        {R"(<STYLE3-CONTROLS><DATA START-POSITION="12.5" START-POSITION_1="300"/><DATA SECTION-CONTENT="ALL-DOWN"/>)"
         R"(<DATA MAXIMUM-ENTRIES="40"/></STYLE3-CONTROLS>)",
         R"(<DATA TEXT-FONT="" ACTIVE-LIST="UserDefined" VISIBLE="True"/>)",
         R"(<ONE-SECTION MAPTO="MaterialList.UserDefined.OneSection"><DATA CONTENT1="ALL" DOWN1="True" MAX1="40"/></ONE-SECTION>)"},
    };
    for (const auto& c : cases) {
        const xml::Element mld = derived("MLD", c.sections);
        const xml::Element list = mld.child("MATERIAL-LIST");
        EXPECT_EQ(list.innerXml(), c.list) << c.sections;
        // The section element, when there is one, stands directly after MATERIAL-LIST. Finding
        // CUT-LIST there instead means none was added, which is compared as an empty string.
        const xml::Element next = list.nextSibling();
        EXPECT_EQ(next.localName() == "CUT-LIST" ? std::string() : next.xml(), c.section) << c.sections;
    }
}

TEST_F(DerivationTest, MaterialListPositionsRelativeToTheStart) {
    // The start is X 10, Y 200, and the positions in the controls and data items are given on the
    // sheet. The derivation turns them into distances from that start, so the same sections must
    // be passed together for the sums to work.
    const xml::Element mld = derived(
        "MLD",
        R"(<STYLE4-CONTROLS><DATA START-POSITION="10" START-POSITION_1="200"/><DATA GROUP-POSITION="15"/>)"
        R"(<DATA GROUP-POSITION="16.5"/><DATA TEXT-HEIGHT-MULTIPLE="2"/></STYLE4-CONTROLS>)"
        R"(<STYLE4-DATA-ITEMS><DATA ATTRIBUTE-NAME="'DESCRIPTION'" ATTRIBUTE-NAME_1="45"/>)"
        R"(<DATA ATTRIBUTE-NAME="'QUANTITY'" ATTRIBUTE-NAME_1="72.5"/></STYLE4-DATA-ITEMS>)"
        R"(<STYLE4-SPOOL-IDENTIFIERS><DATA START-POSITION="30" START-POSITION_1="150"/></STYLE4-SPOOL-IDENTIFIERS>)"
        R"(<STYLE4-SPOOL-QUANTITIES><DATA START-POSITION="30"/></STYLE4-SPOOL-QUANTITIES>)");
    // Group positions become 15 - 10 = 5 and 16.5 - 10 = 6.5. Only the first group line gains
    // SHOW-GROUP-HEADINGS, and the start itself is repeated on an appended line as START-X and
    // START-Y.
    EXPECT_EQ(mld.child("STYLE4-CONTROLS").xml(),
              R"(<STYLE4-CONTROLS><DATA START-POSITION="10" START-POSITION_1="200"/>)"
              R"(<DATA GROUP-POSITION="5" SHOW-GROUP-HEADINGS="True"/><DATA GROUP-POSITION="6.5"/>)"
              R"(<DATA TEXT-HEIGHT-MULTIPLE="2"/><DATA ACTIVE-SECTION="1" START-X="10" START-Y="200"/></STYLE4-CONTROLS>)");
    // Column positions lose the start X as well: 45 - 10 = 35 and 72.5 - 10 = 62.5.
    EXPECT_EQ(mld.child("STYLE4-DATA-ITEMS").innerXml(),
              R"(<DATA ATTRIBUTE-NAME="'DESCRIPTION'" ATTRIBUTE-NAME_1="35"/>)"
              R"(<DATA ATTRIBUTE-NAME="'QUANTITY'" ATTRIBUTE-NAME_1="62.5"/>)");
    // The spool start keeps its own values and gains offsets from the list start: 30 - 10 = 20
    // across and 150 - 200 = -50 in Y. The text height multiple of 2 is taken over from the
    // controls section.
    EXPECT_EQ(mld.child("STYLE4-SPOOL-IDENTIFIERS").innerXml(),
              R"(<DATA START-POSITION="30" START-POSITION_1="150" TEXT-HEIGHT-MULTIPLE="2" HOFFSETX="20" HOFFSETY="-50"/>)");
    // A spool start without its Y costs only that section.
    EXPECT_EQ(mld.child("STYLE4-SPOOL-QUANTITIES").attributeText("SKIPPED"), "its START-POSITION has no Y");
    // One section is assumed when the controls have a start but no SECTION-CONTENT line.
    EXPECT_TRUE(mld.child("ONE-SECTION"));
}

TEST_F(DerivationTest, CutListLayoutAndMarks) {
    struct Case {
        const char* controls;
        const char* layout;
    };
    // MAXIMUM-ENTRIES marks a single table; without it the layout is MULTIPLE. A horizontal
    // direction wins when both are given, and vertical is the default when neither is. The
    // ACROSS/DOWN ending needs TABLE-LAYOUT to be exactly HORIZONTAL: the lower-case spelling does
    // not match.
    const Case cases[] = {
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA VERTICAL-TABLE-DIRECTION="DOWN"/>)", "VERTICAL"},
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA HORIZONTAL-TABLE-DIRECTION="RIGHT"/>)", "HORIZONTAL"},
        {R"(<DATA VERTICAL-TABLE-DIRECTION="DOWN"/><DATA TABLE-LAYOUT="HORIZONTAL"/>)", "VERTICAL MULTIPLE ACROSS/DOWN"},
        {R"(<DATA VERTICAL-TABLE-DIRECTION="DOWN"/><DATA TABLE-LAYOUT="horizontal"/>)", "VERTICAL MULTIPLE"},
        {R"(<DATA HORIZONTAL-TABLE-DIRECTION="RIGHT" VERTICAL-TABLE-DIRECTION="DOWN"/>)", "HORIZONTAL MULTIPLE"},
        {"", "VERTICAL MULTIPLE"},
    };
    for (const auto& c : cases) {
        // The start line is added to every case because a cut list without one is skipped and
        // would get no layout. An X alone is enough here.
        const xml::Element mld = derived("MLD", std::string("<CUT-LIST-CONTROLS>") + c.controls +
                                                    R"(<DATA START-POSITION="20"/></CUT-LIST-CONTROLS>)");
        const auto lines = mld.child("CUT-LIST-CONTROLS").children("DATA");
        EXPECT_EQ(lines.back().attributeText("KS-LAYOUT"), c.layout) << c.controls;
        EXPECT_EQ(mld.child("CUT-LIST").innerXml(), R"(<DATA ACTIVE-LIST="UserDefined" VISIBLE="True"/>)");
    }

    // A cut list without a start: neither the table nor its columns can be placed, and both are
    // left out; the rest imports.
    const xml::Element mld = derived(
        "MLD", R"(<CUT-LIST-CONTROLS><DATA MAXIMUM-ENTRIES="9"/></CUT-LIST-CONTROLS>)"
               R"(<CUT-LIST-DATA-ITEMS><DATA ATTRIBUTE-NAME="'LENGTH'" ATTRIBUTE-NAME_1="40"/></CUT-LIST-DATA-ITEMS>)"
               R"(<CUT-PIPE-REPORT/><UNIQUE-PART-IDENTIFICATION><DATA IDENTIFIER-TYPE="UPN"/></UNIQUE-PART-IDENTIFICATION>)"
               R"(<PRINTED-M_C-TITLES/><PRINTED-M_C-COLUMN-HEADINGS/>)");
    EXPECT_EQ(mld.child("CUT-LIST-CONTROLS").attributeText("SKIPPED"), "the cut list has no START-POSITION");
    // The skipped section stays in the document with its reason as an attribute, and the column
    // keeps its original 40 since there is no start to subtract.
    EXPECT_EQ(mld.child("CUT-LIST-DATA-ITEMS").xml(),
              R"(<CUT-LIST-DATA-ITEMS SKIPPED="the cut list has no START-POSITION">)"
              R"(<DATA ATTRIBUTE-NAME="'LENGTH'" ATTRIBUTE-NAME_1="40"/></CUT-LIST-DATA-ITEMS>)");
    EXPECT_EQ(mld.child("CUT-PIPE-REPORT").innerXml(), R"(<DATA USERDEFINED="True"/>)");
    // The mark goes on a line of its own after the existing ones, so the identifier line is left
    // as it was.
    EXPECT_EQ(mld.child("UNIQUE-PART-IDENTIFICATION").children("DATA").back().xml(), R"(<DATA PLOTTABLE="False"/>)");
    EXPECT_EQ(mld.child("PRINTED-M_C-TITLES").innerXml(), R"(<DATA SHOWTITLES="True"/>)");
    EXPECT_EQ(mld.child("PRINTED-M_C-COLUMN-HEADINGS").innerXml(), R"(<DATA SHOWHEADERS="True"/>)");
    // With no sections at all the cut list is still written, as Fixed and without the VISIBLE
    // attribute that the UserDefined one carries.
    EXPECT_EQ(derivedXml("MLD", "", "CUT-LIST"), R"(<CUT-LIST MAPTO="MaterialList.CutList"><DATA ACTIVE-LIST="Fixed"/></CUT-LIST>)");
}

TEST_F(DerivationTest, WeldListLayoutAndColumns) {
    // The headings element counts by its presence alone, even when empty, and turns Fixed into
    // Variable.
    EXPECT_EQ(derivedXml("WDF", "<WELD-BOX-HEADINGS/>", "WELD-LIST"),
              R"(<WELD-LIST MAPTO="WeldList"><DATA ACTIVE-LIST="Variable"/></WELD-LIST>)");
    EXPECT_EQ(derivedXml("WDF", "", "WELD-LIST"), R"(<WELD-LIST MAPTO="WeldList"><DATA ACTIVE-LIST="Fixed"/></WELD-LIST>)");

    // Column positions keep their fractions.
    const xml::Element wdf = derived(
        "WDF", R"(<WELD-INFO-CONTROLS><DATA START-POSITION="20" START-POSITION_1="5"/></WELD-INFO-CONTROLS>)"
               R"(<WELD-INFO-DATA-ITEMS><DATA ATTRIBUTE-NAME="'WELD-NUMBER'" ATTRIBUTE-NAME_1="65"/>)"
               R"(<DATA ATTRIBUTE-NAME="'WELD-TYPE'" ATTRIBUTE-NAME_1="32.75"/></WELD-INFO-DATA-ITEMS>)"
               R"(<WELD-SUMMARY-TITLES/><WELD-SUMMARY-COLUMN-HEADINGS/>)");
    EXPECT_EQ(wdf.child("WELD-LIST").innerXml(), R"(<DATA ACTIVE-LIST="UserDefined"/>)");
    // Measured from the start at X 20: 65 - 20 = 45 and 32.75 - 20 = 12.75.
    EXPECT_EQ(wdf.child("WELD-INFO-DATA-ITEMS").innerXml(),
              R"(<DATA ATTRIBUTE-NAME="'WELD-NUMBER'" ATTRIBUTE-NAME_1="45"/>)"
              R"(<DATA ATTRIBUTE-NAME="'WELD-TYPE'" ATTRIBUTE-NAME_1="12.75"/>)");
    EXPECT_EQ(wdf.child("WELD-SUMMARY-TITLES").innerXml(), R"(<DATA SHOWTITLES="True"/>)");
    EXPECT_EQ(wdf.child("WELD-SUMMARY-COLUMN-HEADINGS").innerXml(), R"(<DATA SHOWHEADERS="True"/>)");
}

TEST_F(DerivationTest, CutListColumnsFromTheEdgeTheirTableStartsAt) {
    struct Case {
        const char* direction;
        const char* positions;  // ATTRIBUTE-NAME_1 of the two columns after the derivation
    };
    // Start at X 200, Y 150: a vertical table measures across from X, a horizontal one down from Y.
    const Case cases[] = {
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA VERTICAL-TABLE-DIRECTION="DOWN"/>)", "0 8.5"},
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA HORIZONTAL-TABLE-DIRECTION="RIGHT"/>)", "0 8.5"},
        {R"(<DATA HORIZONTAL-TABLE-DIRECTION="RIGHT"/><DATA MAXIMUM-ROWS="4"/>)", "0 8.5"},
    };
    // Input positions matched to the cases by index, so both arrays must keep the same order and
    // length. For the vertical table 208.5 - 200 = 8.5. For the horizontal ones the sum is turned
    // round, 150 - 141.5 = 8.5, so that a column lower on the sheet gets a larger distance.
    const std::string columns[] = {"200 208.5", "150 141.5", "150 141.5"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto parts = text::split(columns[i], " ");
        const xml::Element mld = derived(
            "MLD", std::string(R"(<CUT-LIST-CONTROLS><DATA START-POSITION="200" START-POSITION_1="150"/>)") +
                       cases[i].direction + R"(<DATA CUT-LIST-OVERFLOW="NO"/></CUT-LIST-CONTROLS><CUT-LIST-DATA-ITEMS>)" +
                       R"(<DATA ATTRIBUTE-NAME="'CUT-PIECE'" ATTRIBUTE-NAME_1=")" + parts[0] + R"("/>)" +
                       R"(<DATA ATTRIBUTE-NAME="'LENGTH'" ATTRIBUTE-NAME_1=")" + parts[1] + R"("/></CUT-LIST-DATA-ITEMS>)");
        const auto lines = mld.child("CUT-LIST-DATA-ITEMS").children("DATA");
        EXPECT_EQ(lines[0].attributeText("ATTRIBUTE-NAME_1") + " " + lines[1].attributeText("ATTRIBUTE-NAME_1"),
                  cases[i].positions)
            << cases[i].direction;
        // The file names the overflow only when refused; here it is, so no default joins it.
        EXPECT_FALSE(mld.child("CUT-LIST-CONTROLS").children("DATA").back().hasAttribute("CUT-LIST-OVERFLOW"));
    }
    const xml::Element allowed =
        derived("MLD", R"(<CUT-LIST-CONTROLS><DATA START-POSITION="200" START-POSITION_1="150"/></CUT-LIST-CONTROLS>)");
    EXPECT_EQ(allowed.child("CUT-LIST-CONTROLS").children("DATA").back().attributeText("CUT-LIST-OVERFLOW"), "YES");
}

TEST_F(DerivationTest, MaterialListMarksRemarksAndUserDefinedSummary) {
    const xml::Element mld = derived(
        "MLD", R"(<STYLE3-CONTROLS><DATA START-POSITION="10" START-POSITION_1="200"/>)"
               R"(<DATA CATEGORY-POSITION="22.5" SHOW-CATEGORY-HEADINGS="True"/><DATA ACCUMULATED-PIPE-DESC="52"/>)"
               R"(</STYLE3-CONTROLS><REMARKS-POSITION/><MATERIAL-CONTROL-FILE/>)");
    // Both positions lose the start X: 22.5 - 10 = 12.5 and 52 - 10 = 42. SHOW-CATEGORY-HEADINGS
    // is already present and stays single. The empty REMARKS-POSITION section shows up as
    // SHOW-REMARKS on the appended line of the controls section, not in its own.
    EXPECT_EQ(mld.child("STYLE3-CONTROLS").innerXml(),
              R"(<DATA START-POSITION="10" START-POSITION_1="200"/>)"
              R"(<DATA CATEGORY-POSITION="12.5" SHOW-CATEGORY-HEADINGS="True"/><DATA ACCUMULATED-PIPE-DESC="42"/>)"
              R"(<DATA ACTIVE-SECTION="1" START-X="10" START-Y="200" SHOW-REMARKS="True"/>)");
    EXPECT_EQ(mld.child("MATERIAL-CONTROL-FILE").innerXml(), R"(<DATA USERDEFINED="True"/>)");
}

TEST_F(DerivationTest, DrawingDefinitionSymbolsEnclosuresAndBending) {
    const xml::Element ddf = derived(
        "DDF",
        R"(<SYMBOL-KEYS><DATA SYMBOL-INFORMATION="SKEY" SYMBOL-INFORMATION_1="FLBL" SYMBOL-INFORMATION_2="TEXT" )"
        R"(SYMBOL-INFORMATION_3="'Blind flange'"/><DATA TABLE-LAYOUT="VERTICAL"/></SYMBOL-KEYS>)"
        R"(<WELD-ATTRIBUTE-ENCLOSURES><DATA WELD-ATTRIBUTE-ENCLOSURES.MESSAGE-SQUARE="WELD-NUMBER" POSITION="2"/>)"
        R"(<DATA SPECIAL-ENCLOSURE="WELD-NUMBER" SPECIAL-ENCLOSURE_1="TOP-RIGHT" CATEGORY="ERECTION"/>)"
        R"(</WELD-ATTRIBUTE-ENCLOSURES><PIPE-BENDING-PARAMETERS><DATA ALLOW-HAND-CHANGE="NO"/>)"
        R"(<DATA TEMPLATE-LENGTH="300"/></PIPE-BENDING-PARAMETERS>)");
    // The four symbol fields are joined with spaces into SYMBOL-ENTRY on the same line, the quotes
    // round the description included. The table layout line has no symbol fields and gets no
    // entry.
    EXPECT_EQ(ddf.child("SYMBOL-KEYS").innerXml(),
              R"(<DATA SYMBOL-INFORMATION="SKEY" SYMBOL-INFORMATION_1="FLBL" SYMBOL-INFORMATION_2="TEXT" )"
              R"(SYMBOL-INFORMATION_3="'Blind flange'" SYMBOL-ENTRY="SKEY FLBL TEXT 'Blind flange'"/>)"
              R"(<DATA TABLE-LAYOUT="VERTICAL"/><DATA SYMBOL-TABLE-VISIBLE="True"/>)");
    // What a line leaves out, as Add gives it: every category, a plain box on top, a special at 1.
    EXPECT_EQ(ddf.child("WELD-ATTRIBUTE-ENCLOSURES").innerXml(),
              R"(<DATA WELD-ATTRIBUTE-ENCLOSURES.MESSAGE-SQUARE="WELD-NUMBER" POSITION="2" CATEGORY="ALL" )"
              R"(SPECIAL-POSITION="TOP"/>)"
              R"(<DATA SPECIAL-ENCLOSURE="WELD-NUMBER" SPECIAL-ENCLOSURE_1="TOP-RIGHT" CATEGORY="ERECTION" POSITION="1"/>)");
    // Only the refused option stands in the file; every other one is allowed.
    const xml::Element bending = ddf.child("PIPE-BENDING-PARAMETERS").children("DATA").back();
    // The defaults sit on an appended last line. ALLOW-HAND-CHANGE is missing from it because the
    // file refuses that option itself, and TEMPLATE-LENGTH because it stays on its own line.
    EXPECT_EQ(bending.attributeText("BENDING-ENABLED"), "True");
    EXPECT_FALSE(bending.hasAttribute("ALLOW-HAND-CHANGE"));
    EXPECT_EQ(bending.attributeText("ALLOW-MACHINE-CHANGE"), "YES");
    EXPECT_EQ(bending.attributeText("DO-CLASH-CHECKING"), "YES");
    EXPECT_FALSE(bending.hasAttribute("TEMPLATE-LENGTH"));
}

}  // namespace
}  // namespace kestrium
