// What the material-list and welding definitions say by their shape, added to the working
// document before the apply step.
#include "import/MaterialListDerivation.h"
#include "import/WeldListDerivation.h"

#include "support/TestInstall.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

class DerivationTest : public ::testing::Test {
protected:
    DerivationTest() {
        test::writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 3\r\nDESCRIPTION Block\r\n");
        root = install.startObjectModel();
    }

    // The element of that kind after the derivation, built from the given sections.
    xml::Element derived(const std::string& kind, const std::string& sections) {
        document.loadXml("<STYLE><" + kind + ">" + sections + "</" + kind + "></STYLE>");
        xml::Element element = document.root().child(kind);
        if (kind == "MLD")
            MaterialListDerivation::derive(element);
        else
            WeldListDerivation::derive(element);
        return element;
    }
    std::string derivedXml(const std::string& kind, const std::string& sections, const char* child) {
        return derived(kind, sections).child(child).xml();
    }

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
        const xml::Element next = list.nextSibling();
        EXPECT_EQ(next.localName() == "CUT-LIST" ? std::string() : next.xml(), c.section) << c.sections;
    }
}

TEST_F(DerivationTest, MaterialListPositionsRelativeToTheStart) {
    const xml::Element mld = derived(
        "MLD",
        R"(<STYLE4-CONTROLS><DATA START-POSITION="10" START-POSITION_1="200"/><DATA GROUP-POSITION="5"/>)"
        R"(<DATA GROUP-POSITION="6"/><DATA TEXT-HEIGHT-MULTIPLE="2"/></STYLE4-CONTROLS>)"
        R"(<STYLE4-DATA-ITEMS><DATA ATTRIBUTE-NAME="'DESCRIPTION'" ATTRIBUTE-NAME_1="45"/>)"
        R"(<DATA ATTRIBUTE-NAME="'QUANTITY'" ATTRIBUTE-NAME_1="72.5"/></STYLE4-DATA-ITEMS>)"
        R"(<STYLE4-SPOOL-IDENTIFIERS><DATA START-POSITION="30" START-POSITION_1="150"/></STYLE4-SPOOL-IDENTIFIERS>)"
        R"(<STYLE4-SPOOL-QUANTITIES><DATA START-POSITION="30"/></STYLE4-SPOOL-QUANTITIES>)");
    EXPECT_EQ(mld.child("STYLE4-CONTROLS").xml(),
              R"(<STYLE4-CONTROLS><DATA START-POSITION="10" START-POSITION_1="200"/>)"
              R"(<DATA GROUP-POSITION="5" SHOW-GROUP-HEADINGS="True"/><DATA GROUP-POSITION="6"/>)"
              R"(<DATA TEXT-HEIGHT-MULTIPLE="2"/><DATA ACTIVE-SECTION="1" START-X="10" START-Y="200"/></STYLE4-CONTROLS>)");
    EXPECT_EQ(mld.child("STYLE4-DATA-ITEMS").innerXml(),
              R"(<DATA ATTRIBUTE-NAME="'DESCRIPTION'" ATTRIBUTE-NAME_1="35"/>)"
              R"(<DATA ATTRIBUTE-NAME="'QUANTITY'" ATTRIBUTE-NAME_1="62.5"/>)");
    EXPECT_EQ(mld.child("STYLE4-SPOOL-IDENTIFIERS").innerXml(),
              R"(<DATA START-POSITION="30" START-POSITION_1="150" TEXT-HEIGHT-MULTIPLE="2" HOFFSETX="20" HOFFSETY="-50"/>)");
    // A spool start without its Y costs only that section.
    EXPECT_EQ(mld.child("STYLE4-SPOOL-QUANTITIES").attributeText("SKIPPED"), "its START-POSITION has no Y");
    EXPECT_TRUE(mld.child("ONE-SECTION"));
}

TEST_F(DerivationTest, CutListLayoutAndMarks) {
    struct Case {
        const char* controls;
        const char* layout;
    };
    const Case cases[] = {
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA VERTICAL-TABLE-DIRECTION="DOWN"/>)", "SingleVertical"},
        {R"(<DATA MAXIMUM-ENTRIES="9"/><DATA HORIZONTAL-TABLE-DIRECTION="RIGHT"/>)", "SingleHorizontal"},
        {R"(<DATA VERTICAL-TABLE-DIRECTION="DOWN"/><DATA TABLE-LAYOUT="HORIZONTAL"/>)", "MultipleVertical(Across/Down)"},
        {R"(<DATA VERTICAL-TABLE-DIRECTION="DOWN"/><DATA TABLE-LAYOUT="horizontal"/>)", "MultipleVertical(Down/Across)"},
        {R"(<DATA HORIZONTAL-TABLE-DIRECTION="RIGHT" VERTICAL-TABLE-DIRECTION="DOWN"/>)", "Unknown"},
        {"", "MultipleVertical(Down/Across)"},
    };
    for (const auto& c : cases) {
        const xml::Element mld = derived("MLD", std::string("<CUT-LIST-CONTROLS>") + c.controls +
                                                    R"(<DATA START-POSITION="20"/></CUT-LIST-CONTROLS>)");
        const auto lines = mld.child("CUT-LIST-CONTROLS").children("DATA");
        EXPECT_EQ(lines.back().attributeText("KS-LAYOUT"), c.layout) << c.controls;
        EXPECT_EQ(mld.child("CUT-LIST").innerXml(), R"(<DATA ACTIVE-LIST="UserDefined" VISIBLE="True"/>)");
    }

    // A cut list without a start: its columns cannot be placed and are left out, the rest imports.
    const xml::Element mld = derived(
        "MLD", R"(<CUT-LIST-CONTROLS><DATA MAXIMUM-ENTRIES="9"/></CUT-LIST-CONTROLS>)"
               R"(<CUT-LIST-DATA-ITEMS><DATA ATTRIBUTE-NAME="'LENGTH'" ATTRIBUTE-NAME_1="40"/></CUT-LIST-DATA-ITEMS>)"
               R"(<CUT-PIPE-REPORT/><UNIQUE-PART-IDENTIFICATION><DATA IDENTIFIER-TYPE="UPN"/></UNIQUE-PART-IDENTIFICATION>)"
               R"(<PRINTED-M_C-TITLES/><PRINTED-M_C-COLUMN-HEADINGS/>)");
    EXPECT_EQ(mld.child("CUT-LIST-DATA-ITEMS").xml(),
              R"(<CUT-LIST-DATA-ITEMS SKIPPED="the cut list has no START-POSITION">)"
              R"(<DATA ATTRIBUTE-NAME="'LENGTH'" ATTRIBUTE-NAME_1="40"/></CUT-LIST-DATA-ITEMS>)");
    EXPECT_EQ(mld.child("CUT-PIPE-REPORT").innerXml(), R"(<DATA USERDEFINED="True"/>)");
    EXPECT_EQ(mld.child("UNIQUE-PART-IDENTIFICATION").children("DATA").back().xml(), R"(<DATA PLOTTABLE="False"/>)");
    EXPECT_EQ(mld.child("PRINTED-M_C-TITLES").innerXml(), R"(<DATA SHOWTITLES="True"/>)");
    EXPECT_EQ(mld.child("PRINTED-M_C-COLUMN-HEADINGS").innerXml(), R"(<DATA SHOWHEADERS="True"/>)");
    EXPECT_EQ(derivedXml("MLD", "", "CUT-LIST"), R"(<CUT-LIST MAPTO="MaterialList.CutList"><DATA ACTIVE-LIST="Fixed"/></CUT-LIST>)");
}

TEST_F(DerivationTest, WeldListLayoutAndColumns) {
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
    EXPECT_EQ(wdf.child("WELD-INFO-DATA-ITEMS").innerXml(),
              R"(<DATA ATTRIBUTE-NAME="'WELD-NUMBER'" ATTRIBUTE-NAME_1="45"/>)"
              R"(<DATA ATTRIBUTE-NAME="'WELD-TYPE'" ATTRIBUTE-NAME_1="12.75"/>)");
    EXPECT_EQ(wdf.child("WELD-SUMMARY-TITLES").innerXml(), R"(<DATA SHOWTITLES="True"/>)");
    EXPECT_EQ(wdf.child("WELD-SUMMARY-COLUMN-HEADINGS").innerXml(), R"(<DATA SHOWHEADERS="True"/>)");
}

}  // namespace
}  // namespace kestrium
