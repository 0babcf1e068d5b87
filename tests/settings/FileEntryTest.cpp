#include "kestrium/settings/FileEntry.h"

#include "kestrium/Kestrium.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/VORTANFile.h"
#include "support/TestInstall.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

constexpr const char* kObject = "WeldList.SummaryFile";

// Changing a file's append mode moves its entry with its path. The catalogue may give the two
// modes two file-list keywords or one; an entry of the new mode that is already there keeps its
// own flag, and a moved entry keeps the flag it had, so a file the user switched off stays off.
struct MoveCase {
    const char* name;
    const char* rows;          // the catalogue's keywords for the object
    bool enabled;              // the flag of the entry before the move
    bool targetThere;          // an entry of the new mode exists, switched off
    int entriesAfter;
    bool enabledAfter;
};

class FileEntryMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FileEntryMove, KeepsTheFlagsAsTheyWere) {
    const MoveCase& c = GetParam();
    test::TestInstall install;
    auto root = install.startObjectModel(std::string("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES ") +
                                         c.rows + ";");
    auto files = std::make_shared<ReportFiles>();
    FileEntry entry(FileEntry::List::Report, kObject);
    entry.attach(files);
    if (c.targetThere) {
        entry.setPath("/reports/appended.txt", true);
        entry.setEnabled(false, true);
    }
    entry.setPath("/reports/welds.txt", false);
    entry.setEnabled(c.enabled, false);

    entry.moveTo(false, true);
    EXPECT_EQ(files->Count(), c.entriesAfter);
    EXPECT_EQ(entry.path(true), "/reports/welds.txt");
    EXPECT_EQ(entry.enabled(true), c.enabledAfter);
}

constexpr const char* kTwoKeywords = "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE', 0), "
                                     "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE-APPEND', 1)";
constexpr const char* kOneKeyword = "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE', 0)";

INSTANTIATE_TEST_SUITE_P(Cases, FileEntryMove,
                         ::testing::Values(MoveCase{"TwoKeywordsOn", kTwoKeywords, true, false, 1, true},
                                           MoveCase{"TwoKeywordsOff", kTwoKeywords, false, false, 1, false},
                                           MoveCase{"TargetKeepsItsFlag", kTwoKeywords, true, true, 1, false},
                                           MoveCase{"OneKeywordOn", kOneKeyword, true, false, 1, true},
                                           MoveCase{"OneKeywordOff", kOneKeyword, false, false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrium
