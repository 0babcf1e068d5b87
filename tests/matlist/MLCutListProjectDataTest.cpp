// The cut list's sections built from the project's data: WELD-GAPS of the welding definitions from
// the weld-gap data and STANDARD-BEND-LENGTHS of the drawing definitions from the elbow-conversion
// data, byte for byte; the flags that switch them on, the length-units names, the data that cannot
// be read and a buffer that cannot hold the section, and data that try to pull in other text.
#include "kestrium/MLCutList.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/Project.h"
#include "repository/RepositoryFixture.h"
#include "support/GoldenLines.h"

#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::projectEntry;
using test::writeBytes;

constexpr const char* kWeldGapsFailed = "Error in Project WeldGaps property - no Weld Gaps output";
constexpr const char* kBendLengthsFailed = "Error in Project ElbowConversion property - no BendLengths output";

// Two groups of specifications (one nested deeper, one prefixed name), an empty group, a group
// with only a comment, and rows with every mix of gap values.
const char* const kWeldGaps =
    "<WELD-GAPS><CONTROLS NS-UNITS=\"IN\" LENGTH-UNITS=\"INCH\" PIPE-ADJUSTMENT=\"GLOBAL\"/>"
    "<PIPING-SPEC-LIST><A1/><B2/><NS MIN=\"0.5\" MAX=\"2\" WELDROOTGAP=\"3\"/>"
    "<NS MIN=\"3\" MAX=\"12\" WELDROOTGAP=\"3\" WELDSHRINKAGE=\"1.5\" CONNECTIONGAP=\"2\" CONNECTIONINSERTION=\"4\"/>"
    "<NS MIN=\"14\" MAX=\"24\"/><NS MIN=\"26\" MAX=\"48\" CONNECTIONINSERTION=\"6\"/></PIPING-SPEC-LIST>"
    "<PIPING-SPEC-LIST/><PIPING-SPEC-LIST><!-- none yet --></PIPING-SPEC-LIST>"
    "<AREA><PIPING-SPEC-LIST xmlns:s=\"urn:specs\"><s:C3/><NS WELDSHRINKAGE=\"0\" CONNECTIONGAP=\"\"/><D4/>"
    "</PIPING-SPEC-LIST></AREA></WELD-GAPS>";

// Joined adjacent lengths ("yes" in any case, blanks around it), a full row, a row with every
// default, an element that is no row, and a row whose tangent is present but empty.
const char* const kElbowConversion =
    "<ELBOW-CONVERSION><CONTROLS NS-UNITS=\"IN\" LENGTH-UNUTS=\"INCH\" ADJACENT-JOINED=\" yes \"/>"
    "<STANDARD-BEND-LENGTHS><NS MIN=\"0.5\" MAX=\"2\" TANGENT=\"1.5\" ADJACENT=\"3\" SINGLE-ADD-ON=\"0.75\"/>"
    "<NS/><REMARK MIN=\"9\"/><NS MIN=\"3\" TANGENT=\"\"/></STANDARD-BEND-LENGTHS></ELBOW-CONVERSION>";

class MLCutListProjectDataTest : public test::RepositoryTest {
protected:
    MLCutListProjectDataTest() {
        writeProjectList(projectEntry("Plant", "plant"));
        writeProject("plant", "Plant");
        project = start()->Item(Variant("Plant"));
        cutList->set<bool>("UseWeldGapData", true);
        cutList->set<bool>("UseTangentData", true);
    }

    // The lines a section added to a buffer whose count stood at `count`.
    static std::vector<std::string> added(const ExportLines& lines, int16_t count) {
        std::vector<std::string> result;
        for (int i = count + 1; i <= lines.count(); ++i) result.push_back(lines.line(i));
        return result;
    }
    std::vector<std::string> weldGaps(const std::string& data, int16_t count = 0) {
        project->setWeldGaps(data);
        ExportLines lines;
        lines.setCount(count);
        cutList->ExportWDF(lines, [&] { return project->WeldGaps(); });
        return added(lines, count);
    }
    std::vector<std::string> bendLengths(const std::string& data) {
        project->setElbowConversion(data);
        ExportLines lines;
        cutList->ExportDDF(lines, [&] { return project->ElbowConversion(); });
        return added(lines, 0);
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<MLCutList> cutList = std::make_shared<MLCutList>();
};

// The weld gaps leave the count on their last row, the bend lengths one line beyond theirs.
TEST_F(MLCutListProjectDataTest, SectionsMatchTheirGoldenFiles) {
    project->setWeldGaps(kWeldGaps);
    project->setElbowConversion(kElbowConversion);
    ExportLines weldLines;
    ExportLines drawingLines;
    cutList->ExportWDF(weldLines, [&] { return project->WeldGaps(); });
    cutList->ExportDDF(drawingLines, [&] { return project->ElbowConversion(); });
    test::expectGolden(weldLines, "weld-gaps.wdf");
    test::expectGolden(drawingLines, "standard-bend-lengths.ddf");
    EXPECT_EQ(weldLines.count(), 25);
    EXPECT_EQ(drawingLines.count(), 7);
}

TEST_F(MLCutListProjectDataTest, WeldGapHeaderTakesItsUnitsAndDefaults) {
    struct Case {
        const char* controls;
        std::vector<std::string> header;
    };
    const Case cases[] = {
        {"<CONTROLS/>", {"WELD-GAPS", "N.S. INCH", "LENGTHS MM", "PIPE-ADJUSTMENT LOCAL"}},
        {R"(<CONTROLS NS-UNITS="in" LENGTH-UNITS="INCH"/>)", {"WELD-GAPS", "N.S. in", "LENGTHS INCH", "PIPE-ADJUSTMENT LOCAL"}},
        {R"(<CONTROLS NS-UNITS="" PIPE-ADJUSTMENT=""/>)", {"WELD-GAPS", "N.S. ", "LENGTHS MM", "PIPE-ADJUSTMENT "}},
        {R"(<CONTROLS NS-UNITS="MM" LENGTH-UNUTS="INCH"/>)", {"WELD-GAPS", "N.S. MM", "LENGTHS MM", "PIPE-ADJUSTMENT LOCAL"}},
    };
    for (const auto& c : cases) EXPECT_EQ(weldGaps(std::string("<GAPS>") + c.controls + "</GAPS>", 40), c.header) << c.controls;
}

// The weld-gap data name the length units LENGTH-UNITS; elbow-conversion data come with either
// name, and the older LENGTH-UNUTS wins when a document has both.
TEST_F(MLCutListProjectDataTest, BendLengthUnitsComeFromEitherAttributeName) {
    struct Case {
        const char* controls;
        const char* lengths;
    };
    const Case cases[] = {
        {R"(<CONTROLS LENGTH-UNITS="INCH"/>)", "LENGTHS INCH"},
        {R"(<CONTROLS LENGTH-UNUTS="FT" LENGTH-UNITS="INCH"/>)", "LENGTHS FT"},
        {R"(<CONTROLS LENGTH-UNITS="INCH" LENGTH-UNUTS=""/>)", "LENGTHS "},
        {R"(<CONTROLS/>)", "LENGTHS MM"},
    };
    for (const auto& c : cases) {
        const auto lines = bendLengths(std::string("<EC>") + c.controls + "<STANDARD-BEND-LENGTHS/></EC>");
        EXPECT_EQ(lines, (std::vector<std::string>{"STANDARD-BEND-LENGTHS", "N.S. INCH", c.lengths, ""})) << c.controls;
    }
}

TEST_F(MLCutListProjectDataTest, OnlyAYesJoinsTheAdjacentLengths) {
    for (const char* joined : {"Y", "NO", "YES PLEASE"}) {
        const auto lines = bendLengths(std::string("<EC><CONTROLS ADJACENT-JOINED=\"") + joined +
                                       "\"/><STANDARD-BEND-LENGTHS><NS/></STANDARD-BEND-LENGTHS></EC>");
        ASSERT_EQ(lines.size(), 5u) << joined;
        EXPECT_EQ(lines[3], "N.S.RANGE 0 * TANGENT 0 ADJACENT 0 SINGLE-ADD-ON 0") << joined;
    }
}

TEST_F(MLCutListProjectDataTest, FlagOffOrNoDataWritesNothing) {
    cutList->set<bool>("UseWeldGapData", false);
    cutList->set<bool>("UseTangentData", false);
    EXPECT_TRUE(weldGaps("<GAPS><CONTROLS/></GAPS>").empty());
    EXPECT_TRUE(bendLengths("<EC><CONTROLS/><STANDARD-BEND-LENGTHS/></EC>").empty());

    cutList->set<bool>("UseWeldGapData", true);
    cutList->set<bool>("UseTangentData", true);
    EXPECT_TRUE(weldGaps("").empty());
    EXPECT_TRUE(bendLengths("").empty());
}

// Data that cannot be read, or a section the buffer cannot hold, fail with the section's own
// message and leave the buffer and its count as they were.
TEST_F(MLCutListProjectDataTest, UnreadableDataOrAFullBufferFailsAndWritesNothing) {
    struct Case {
        const char* data;
        int16_t count;
        std::string detail;  // a full buffer names the section's lines and the room left
    };
    const std::string full = "\r\n4 lines; the file holds at most 3 after the lines before them";
    const Case weldCases[] = {
        {"<GAPS><PIPING-SPEC-LIST><A1/></PIPING-SPEC-LIST></GAPS>", 0, ""},  // no CONTROLS
        {"<GAPS><CONTROLS/></GAPS><MORE/>", 0, ""},                          // two root elements
        {"<GAPS><CONTROLS/></GAPS>", 997, full},                             // four lines after line 997
    };
    for (const auto& c : weldCases) {
        project->setWeldGaps(c.data);
        ExportLines lines;
        lines.setCount(c.count);
        lines.setLine(c.count + 1, "kept");
        test::expectMessageError([&] { cutList->ExportWDF(lines, [&] { return project->WeldGaps(); }); }, 22132, "Kestrium.MLCutList",
                                 kWeldGapsFailed + c.detail);
        EXPECT_EQ(lines.count(), c.count) << c.data;
        EXPECT_EQ(lines.line(c.count + 1), "kept") << c.data;
    }
    EXPECT_EQ(weldGaps("<GAPS><CONTROLS/></GAPS>", 996).size(), 4u) << "a section that just fits is written";

    const Case bendCases[] = {
        {"<EC><STANDARD-BEND-LENGTHS/></EC>", 0, ""},  // no CONTROLS
        {"<EC><CONTROLS/></EC>", 0, ""},               // no STANDARD-BEND-LENGTHS
        {"<EC><CONTROLS/><STANDARD-BEND-LENGTHS/></EC><EC/>", 0, ""},
        {"<EC><CONTROLS/><STANDARD-BEND-LENGTHS><NS/></STANDARD-BEND-LENGTHS></EC>", 996, full},
    };
    for (const auto& c : bendCases) {
        project->setElbowConversion(c.data);
        ExportLines lines;
        lines.setCount(c.count);
        test::expectMessageError([&] { cutList->ExportDDF(lines, [&] { return project->ElbowConversion(); }); }, 22133, "Kestrium.MLCutList",
                                 kBendLengthsFailed + c.detail);
        EXPECT_EQ(lines.count(), c.count) << c.data;
        EXPECT_EQ(lines.line(c.count + 1), "") << c.data;
    }
}

// A data file edited by hand may declare a document type with entities; they are never resolved,
// so the export reads no other file and writes no text the data do not hold themselves.
TEST_F(MLCutListProjectDataTest, DocumentTypeAndEntitiesInTheDataAreNotExpanded) {
    const std::string secret = install.dir() / "secret.txt";
    writeBytes(secret, "SECRET-CONTENT");
    root.reset();
    writeProject("plant", "Plant",
                 "<!DOCTYPE PROJECT-DATA [<!ENTITY outside SYSTEM \"file://" + secret +
                     "\"><!ENTITY inside \"INNER-TEXT\">]><PROJECT-DATA><ProjectAppList/>"
                     "<WeldGaps><GAPS><CONTROLS NS-UNITS=\"&outside;\" PIPE-ADJUSTMENT=\"&inside;\"/></GAPS></WeldGaps>"
                     "<ElbowConversion><EC><CONTROLS LENGTH-UNITS=\"&inside;\"/><STANDARD-BEND-LENGTHS>"
                     "<NS TANGENT=\"&outside;\"/></STANDARD-BEND-LENGTHS></EC></ElbowConversion>"
                     "<ProjectAccess/></PROJECT-DATA>");
    project = start()->Item(Variant("Plant"));
    ExportLines lines;
    cutList->ExportWDF(lines, [&] { return project->WeldGaps(); });
    cutList->ExportDDF(lines, [&] { return project->ElbowConversion(); });
    // The references stay the text they are.
    EXPECT_EQ(lines.usedLines(),
              (std::vector<std::string>{"WELD-GAPS", "N.S. &outside;", "LENGTHS MM", "PIPE-ADJUSTMENT &inside;",
                                        "STANDARD-BEND-LENGTHS", "N.S. INCH", "LENGTHS &inside;",
                                        "N.S.RANGE 0 * TANGENT &outside; ADJACENT 0 SINGLE-ADD-ON 0", ""}));

    // A host that hands such a text in directly: the document type is no content of an element, so
    // the data keep what they held.
    project->setWeldGaps("<GAPS><CONTROLS/></GAPS>");
    project->setWeldGaps("<!DOCTYPE GAPS [<!ENTITY inside \"INNER-TEXT\">]><GAPS><CONTROLS NS-UNITS=\"&inside;\"/></GAPS>");
    EXPECT_EQ(project->WeldGaps(), "<GAPS><CONTROLS/></GAPS>");
}

}  // namespace
}  // namespace kestrium
