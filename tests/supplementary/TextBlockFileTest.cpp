// The data-file text blocks: the drawing-definition lines of the pipeline attributes (the keyword
// put before a text that lacks it, blank texts left out), the change rule of Text, and the
// additional data's single entry.
#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/AdditionalData.h"
#include "kestrium/Check.h"
#include "kestrium/DataFiles.h"
#include "kestrium/PipelineAtts.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

class TextBlockFileTest : public ::testing::Test {
protected:
    // The block keeps its path in the attached list, so tests can read back through dataFiles what
    // SetPath stored.
    TextBlockFileTest() {
        block->SetTexts("PIPELINE-REFERENCE-LOCATION-DEFINITION", "PIPELINE-ATTRIBUTE-FILE");
        block->AttachFileList(dataFiles);
    }
    std::vector<std::string> exported() const {
        ExportLines lines;
        // Starts from four lines already in use and returns what follows them, so the result shows
        // that the block appends and does not start at the top.
        lines.setCount(4);
        block->ExportDDF(lines);
        std::vector<std::string> used = lines.usedLines();
        return {used.begin() + 4, used.end()};
    }

    test::TestInstall install;
    // Registers the block's object path under the same file keyword that the constructor passes to
    // SetTexts.
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
        "('Supplementary.PipeLineAtts', 'PIPELINE-ATTRIBUTE-FILE', 0);");
    std::shared_ptr<DataFiles> dataFiles = std::make_shared<DataFiles>();
    std::shared_ptr<PipelineAtts> block = std::make_shared<PipelineAtts>();
};

TEST_F(TextBlockFileTest, DrawingDefinitionLinesOfAnEnabledBlock) {
    struct Case {
        const char* header;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string header = "PIPELINE-REFERENCE-LOCATION-DEFINITION";
    // The keyword test is exact in case: the lower-case keyword counts as ordinary text and gets
    // the real one put before it. Spaces alone give no lines, but a tab counts as text.
    // "A\r\n\r\nB" keeps its inner empty line, and each block that writes anything ends with one
    // more.
    const Case cases[] = {
        {"PIPELINE-REFERENCE-LOCATION-DEFINITION", "A", {header, "A", ""}},
        {"PIPELINE-REFERENCE-LOCATION-DEFINITION", header + "\r\nA", {header, "A", ""}},
        {"PIPELINE-REFERENCE-LOCATION-DEFINITION", "pipeline-reference-location-definition\r\nA",
         {header, "pipeline-reference-location-definition", "A", ""}},
        {"PIPELINE-REFERENCE-LOCATION-DEFINITION", "   ", {}},
        {"PIPELINE-REFERENCE-LOCATION-DEFINITION", "\t", {header, "\t", ""}},
        {"", "A\r\n\r\nB", {"A", "", "B", ""}},
    };
    for (const auto& c : cases) {
        block->SetTexts(c.header, "");
        block->set<std::string>("Text", c.text);
        block->SetEnabled(true);
        EXPECT_EQ(exported(), c.lines) << c.text;
    }
}

// Text and path are both set, so only the disabled state can explain the empty result.
TEST_F(TextBlockFileTest, ADisabledBlockWritesNothing) {
    block->set<std::string>("Text", "A");
    block->SetPath("/data/pipeline.att");
    block->SetEnabled(false);
    EXPECT_TRUE(exported().empty());
}

TEST_F(TextBlockFileTest, ATextThatDiffersOnlyInCaseOrBlanksIsStored) {
    block->set<std::string>("Text", "abc");
    // Reset after the first assignment, so that the pending state checked below can only come from
    // the second.
    globalCheck()->setStyleState(kUnchanged);
    block->set<std::string>("Text", " ABC ");
    EXPECT_EQ(block->get<std::string>("Text"), " ABC ");
    EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
}

TEST_F(TextBlockFileTest, EnabledAndPathMarkTheStyleChangedEvenWhenUnchanged) {
    block->SetPath("/p");
    globalCheck()->setStyleState(kUnchanged);
    // Assigns the same path again: SetPath marks the style without comparing values.
    block->SetPath("/p");
    EXPECT_EQ(globalCheck()->StyleState(), kExportAndSavePending);
    EXPECT_EQ(dataFiles->GetFilePath("Supplementary.PipeLineAtts"), "/p");
}

TEST_F(TextBlockFileTest, AdditionalDataIsOneEntryAtTheCursor) {
    AdditionalData data;
    ExportLines lines;
    lines.setCount(3);
    data.ExportDDF(lines);
    // A new object adds nothing, so the count stays at the three lines set above.
    EXPECT_EQ(lines.count(), 3);

    data.set<std::string>("DDFLines", "X\r\nY");
    data.set<bool>("Enabled", true);
    data.ExportDDF(lines);
    EXPECT_EQ(lines.count(), 4);
    // The line break stays inside a single entry, unlike in the pipeline block, which splits its
    // text at CR LF.
    EXPECT_EQ(lines.line(3), "X\r\nY");
}

}  // namespace
}  // namespace kestrium
