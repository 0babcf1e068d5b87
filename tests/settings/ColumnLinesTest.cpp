/*
 * Pins the text that AddColumnLines makes of a list of text columns: one line a column, sorted by
 * Start, then one empty line. The fixture loads a small attribute map from a file; each test
 * builds its columns against that map and passes the same map to AddColumnLines. usedLines gives
 * the result back, closing empty line included.
 */
#include "kestrium/settings/ColumnLines.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/TextColumn.h"
#include "kestrium/catalogue/ExportLines.h"
#include "support/TestInstall.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using Lines = std::vector<std::string>;


class ColumnLines : public ::testing::Test {
protected:
    ColumnLines() {
        test::writeBytes(mapFile, R"xml(<ATTRIBUTE-MAPS><Site>
            <EXTERNAL-MAP Name="DESCRIPTION" ExternalName="Desc"/>
            <EXTERNAL-MAP Name="WELD-NO(OPTIONAL)" ExternalName="WeldNo"/>
            <EXTERNAL-MAP Name="ATTRIBUTE7" ExternalName="ATTRIBUTE7"/>
            </Site></ATTRIBUTE-MAPS>)xml");
        map->Initialise(mapFile, "Site");
    }

    // Builds a column without any list. The map goes in before the name, the order in which
    // ColumnList hands out its columns too.
    std::shared_ptr<TextColumn> column(const std::string& name, int16_t start, const std::string& justification = "") {
        auto made = std::make_shared<TextColumn>();
        made->setObjectPath("MatList.MLSummaryFile");
        made->SetAttributeMap(map, "MaterialListSummary");
        made->setAttributeName(name);
        made->set<int16_t>("Start", start);
        made->set<std::string>("Justification", justification);
        return made;
    }

    // Members are built in the order declared: mapFile takes its folder from install, and both
    // must exist before the constructor body writes the map.
    test::TestInstall install;
    std::string mapFile = install.dir() / "map.xml";
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
};

TEST_F(ColumnLines, ColumnsComeInAscendingStartWithEqualStartsInListOrder) {
    // Starts 10, 5, 10, 5 hold two ties, so a sort that is not stable could swap either pair.
    std::vector<std::shared_ptr<TextColumn>> columns{column("FIRST", 10), column("SECOND", 5), column("THIRD", 10),
                                                     column("FOURTH", 5)};
    ExportLines lines;
    AddColumnLines(columns, map, lines);
    EXPECT_EQ(lines.usedLines(), (Lines{"'SECOND'  5", "'FOURTH'  5", "'FIRST'  10", "'THIRD'  10", ""}));
}

TEST_F(ColumnLines, LineHoldsCodeStartJustificationFlagsAndHostRemark) {
    struct Case {
        const char* host;
        int16_t start;
        const char* justification;
        const char* expected;
    };
    // Bracketed suffixes leave the quoted code and return as flags after the justification: WeldNo
    // maps to WELD-NO(OPTIONAL) and gives 'WELD-NO' and OPTIONAL. Justification shrinks to its
    // first letter in upper case, and the host remark appears just for names with a map entry.
    const Case cases[] = {
        {"Desc", 12, "left", "'DESCRIPTION'  12  L\t! <Desc>"},
        {"ATTRIBUTE7", 3, "Right", "'-607'  3  R\t! <ATTRIBUTE7>"},  // the code differs from the name
        {"WeldNo", 5, "l", "'WELD-NO'  5  L OPTIONAL\t! <WeldNo>"},
        {"LENGTH(OUTPUT-UNITS)", -4, "centre", "'LENGTH'  -4  C OUTPUT-UNITS"},
        // Without justification its two blanks stay when a flag follows.
        {"SIZE(OPTIONAL)(OUTPUT-UNITS)", 1, "", "'SIZE'  1   OPTIONAL OUTPUT-UNITS"},
        {"QTY", 7, "", "'QTY'  7"},  // trailing blanks go when there is no justification
        {"Qty", 7, "", "'Qty'  7"},  // a name without map entry is its own code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::vector<std::shared_ptr<TextColumn>> columns{column(c.host, c.start, c.justification)};
        ExportLines lines;
        AddColumnLines(columns, map, lines);
        EXPECT_EQ(lines.usedLines(), (Lines{c.expected, ""}));
    }
}

TEST_F(ColumnLines, EmptyListLeavesOneEmptyLine) {
    ExportLines lines;
    lines.append("DATA-ITEMS");
    AddColumnLines(std::vector<std::shared_ptr<TextColumn>>{}, map, lines);
    EXPECT_EQ(lines.usedLines(), (Lines{"DATA-ITEMS", ""}));
}

// Start still decides first: B is added before A, but its Start 2 puts it after A with 1.
TEST_F(ColumnLines, KeyedListOfColumnsIsTakenInItsOrder) {
    KeyedList<std::shared_ptr<TextColumn>> columns;
    columns.add(column("B", 2));
    columns.add(column("A", 1));
    ExportLines lines;
    AddColumnLines(columns, map, lines);
    EXPECT_EQ(lines.usedLines(), (Lines{"'A'  1", "'B'  2", ""}));
}

}  // namespace
}  // namespace kestrium
