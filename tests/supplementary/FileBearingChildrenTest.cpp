// The file-bearing children within a style: they act on the file lists of the style that owns
// them, whichever style was read last; the bending report moves its entry when its append mode
// changes and keeps the entry's flag; a host-created font file follows the style it is attached to.
#include "kestrium/BendingReport.h"
#include "kestrium/DataFiles.h"
#include "kestrium/EquipmentTrim.h"
#include "kestrium/Fonts.h"
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/RepeatFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/TitleTexts.h"
#include "repository/StyleFixture.h"

namespace kestrium {
namespace {

class FileBearingChildrenTest : public test::StyleTestBase {
protected:
    // Two styles of the project, each read once; B was read last.
    void startTwoStyles() {
        writePlant(R"(<STYLE Name="A"/><STYLE Name="B"/>)");
        writeStyle("A", test::styleFile(""));
        writeStyle("B", test::styleFile(""));
        auto styles = startStyles();
        a = styles->Item(Variant("A"));
        b = styles->Item(Variant("B"));
        // A is read before B, so code that went to the style read last would reach B's lists. The
        // checks on A's children depend on this order.
        a->ReadStyle();
        b->ReadStyle();
    }
    // Looks in the list itself and not through the report object, so a test can see under which
    // mode the entry is stored.
    static std::string reportPath(const std::shared_ptr<Style>& style, bool append = false) {
        return style->Supplementary()->ReportFiles()->GetFilePath("Supplementary.BendingReport", append);
    }

    // Both stay null until startTwoStyles is called; tests that need a single style start their
    // own instead.
    std::shared_ptr<Style> a;
    std::shared_ptr<Style> b;
};

TEST_F(FileBearingChildrenTest, AnEarlierStylesChildrenActOnItsOwnLists) {
    startTwoStyles();
    a->Supplementary()->RepeatFile()->SetPath("/reports/a.rep");
    EXPECT_EQ(a->Supplementary()->RepeatFile()->Path(), "/reports/a.rep");
    EXPECT_EQ(b->Supplementary()->RepeatFile()->Path(), "");
    // The empty list shows that A's path did not land in B under any keyword.
    EXPECT_EQ(b->Supplementary()->ReportFiles()->Count(), 0);
}

TEST_F(FileBearingChildrenTest, ChangingAppendMovesTheEntryWithItsPathAndFlag) {
    startTwoStyles();
    auto report = b->Supplementary()->BendingReport();
    report->SetPath("/reports/bend.txt");
    // Switched off before the move, because a newly added entry is enabled; a flag that was lost
    // on the way would then show as true.
    report->SetEnabled(false);
    report->set<bool>("Append", true);
    EXPECT_EQ(reportPath(b, false), "");
    EXPECT_EQ(reportPath(b, true), "/reports/bend.txt");
    EXPECT_FALSE(report->Enabled());
    // One entry, not two: the one for the plain mode is gone once the append mode has its own.
    EXPECT_EQ(b->Supplementary()->ReportFiles()->Count(), 1);
}

TEST_F(FileBearingChildrenTest, AppendWithoutAnEntryAddsAnEnabledOneAndTheSameValueDoesNothing) {
    startTwoStyles();
    auto report = b->Supplementary()->BendingReport();
    // Cleared so that the next check sees the assignment alone. Append is already false, and
    // setting it to false again must change nothing.
    setState(kUnchanged);
    report->set<bool>("Append", false);
    EXPECT_EQ(state(), kUnchanged);
    report->set<bool>("Append", true);
    EXPECT_TRUE(report->Enabled());
    EXPECT_EQ(report->Path(), "");
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(FileBearingChildrenTest, ReadingAppendLeavesTheListAndTheChangeState) {
    // The file holds a switched-off entry for append mode and none for the plain mode. Had reading
    // Append gone through the move tested above, an enabled entry with an empty path could have
    // taken its place; path, flag and count show that the stored entry is left as it was.
    auto style = startWithStyle(
        "Std", test::styleFile("", "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES><VORTAN-FILE FileType=\"BENDING-REPORT-APPEND\" "
                                   "FilePath=\"/r/b.txt\" Enabled=\"False\"/></REPORT-FILES><DFTABLE-ATTRIBUTES/>"
                                   "<BendingReport Append=\"True\" ReportContents=\"SUMMARY\"/></SUPPLEMENTARY>"));
    style->ReadStyle();
    auto report = style->Supplementary()->BendingReport();
    EXPECT_TRUE(report->get<bool>("Append"));
    EXPECT_EQ(report->Path(), "/r/b.txt");
    EXPECT_FALSE(report->Enabled());
    EXPECT_EQ(style->Supplementary()->ReportFiles()->Count(), 1);
}

TEST_F(FileBearingChildrenTest, AHostCreatedFontFileFollowsTheStyleItIsAttachedTo) {
    startTwoStyles();
    auto fonts = std::make_shared<Fonts>();
    // Without a style there is no list to look in, so even reading the path fails; AttachToStyle
    // has to come first.
    test::expectRuntimeError([&] { fonts->Path(); }, RuntimeError::ObjectNotSet, "DataFiles");
    fonts->AttachToStyle(a);
    fonts->SetPath("/fonts/a.fif");
    // Read through A's own font object, a different one from the host's: the two share the entry
    // in A's list.
    EXPECT_EQ(a->Supplementary()->Fonts()->Path(), "/fonts/a.fif");
    EXPECT_NE(b->Supplementary()->Fonts()->Path(), "/fonts/a.fif");

    // Reading A again gives it a new section; the font file follows it there.
    a->ReadStyle();
    // The path must go to the list of the new section. A list remembered from the time of
    // attaching would take the write, and A would not see it.
    fonts->SetPath("/fonts/a2.fif");
    EXPECT_EQ(a->Supplementary()->DataFiles()->GetFilePath("Supplementary.Fonts"), "/fonts/a2.fif");
}

TEST_F(FileBearingChildrenTest, OptionalElementsMissingFromAStyleKeepTheirDefaults) {
    auto style = startWithStyle("Std", test::styleFile("", "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/>"
                                                           "<EQUIPMENT-TRIM DataFile=\"INCLUDE\"/>"
                                                           "<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>"));
    style->ReadStyle();
    auto section = style->Supplementary();
    // A value that is present is checked first, to show that the section was read and that the
    // empty results below come from the missing parts.
    EXPECT_EQ(section->EquipmentTrim()->get<std::string>("DataFile"), "INCLUDE");
    EXPECT_EQ(section->EquipmentTrim()->get<std::string>("PartNos"), "");
    EXPECT_EQ(section->TitleTexts()->Count(), 0);
    EXPECT_EQ(section->InstrumentSKEYS()->Count(), 0);
}

}  // namespace
}  // namespace kestrium
