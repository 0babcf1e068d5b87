/*
 * Checks what Check::ValidValues reports about a setting: the kind as its return value, and the
 * bounds and choices through its out arguments. Most tests insert rows with start and then read
 * the result through ask, or expect a fault through expectFault; tests of arguments that must stay
 * untouched call ValidValues directly with prefilled ones. In the later tests the list opens with
 * a directive that loads its entries from another catalogue table or from the font file, so that
 * source has to be filled before the question is put.
 */
#include "kestrium/Check.h"

#include "catalogue/CheckErrors.h"
#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "platform/TextFile.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;
using test::TestInstall;
using test::ValidationRow;
using List = std::vector<std::string>;

// Goes with message 22001; the ID is appended as the caller gave it.
const std::string kNoRange =
    "Internal Error: No valid range information in validation table of sysconfig database for Option or attribute no ";

// DataFile is 1 for REPEAT-FILE and FONT-FILE, and ReportFile only for BENDING-REPORT, so each
// directive must pick out a different set of keywords.
const std::string kSupplementaryFiles =
    "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
    "('Supplementary.RepeatFile', 'REPEAT-FILE', 0, 1, 0),"
    "('Supplementary.BendingReport', 'BENDING-REPORT', 0, 0, 1),"
    "('Supplementary.Fonts', 'FONT-FILE', 0, 1, 0);";

struct Answer {
    ValidValuesReturn kind;
    Variant min;
    Variant max;
    List list;
};

// The validation switch is never set in this fixture: the questions are answered without it.
class CheckValueLists : public ::testing::Test {
protected:
    void start(const std::string& rows) { root = install.startObjectModel(rows); }
    // Each call starts with empty arguments, so whatever the answer holds was put there by that
    // one call.
    Answer ask(const std::string& id) {
        Answer answer{};
        answer.kind = check.ValidValues(id, answer.min, answer.max, answer.list);
        return answer;
    }
    // Only 22001 and 22002 are meant here: any number other than 22001 is paired with the
    // not-found text.
    void expectFault(const std::string& id, int message) {
        List list;
        Variant min;
        Variant max;
        expectMessageError([&] { check.ValidValues(id, min, max, list); }, message, test::kCheckSource,
                           (message == 22001 ? kNoRange : test::kCheckNotFound) + id);
    }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    Check check;
};

TEST_F(CheckValueLists, DifferentBoundsMakeARangeWhateverTheList) {
    // The bounds 0 and 100 differ, so the range wins and the list A\B is not handed out.
    start(insertSql({.AttributeName = "Scale", .DataType = "Integer", .ValidValues = "A\\B", .MinValue = 0,
                     .MaxValue = 100}));
    // The entry is there beforehand to show that a range answer neither clears nor extends the
    // caller's list.
    List list{"kept"};
    Variant min;
    Variant max;
    EXPECT_EQ(check.ValidValues("scale", min, max, list), CfgMaxMinValues);
    EXPECT_EQ(min.toDouble(), 0);
    EXPECT_EQ(max.toDouble(), 100);
    EXPECT_EQ(list, List{"kept"});
}

TEST_F(CheckValueLists, SettingsThatAreNotTestedLeaveTheArgumentsAlone) {
    // Count has both a usable range and a list, but its false flag turns the answer into
    // CfgNotValidatable.
    start(insertSql({.AttributeName = "Count", .DataType = "Long", .ValidValues = "1\\2", .MinValue = 1,
                     .MaxValue = 5, .CanValidate = false}) +
          insertSql({.AttributeName = "Flag", .DataType = "Boolean", .ValidValues = "ONLY", .CanValidate = false}));
    List list{"a"};
    Variant min("m");
    Variant max("M");
    EXPECT_EQ(check.ValidValues("Count", min, max, list), CfgNotValidatable);
    EXPECT_EQ(min, Variant("m"));
    EXPECT_EQ(max, Variant("M"));
    EXPECT_EQ(list, List{"a"});
    // A Boolean setting gets its list even when not tested, and one entry is then enough.
    const auto flag = ask("Flag");
    EXPECT_EQ(flag.kind, CfgOptionList);
    EXPECT_EQ(flag.list, List{"ONLY"});
    EXPECT_EQ(flag.min.toDouble(), 0);
}

TEST_F(CheckValueLists, ListSplitKeepsEmptyEntriesButNotATrailingSeparator) {
    struct Case {
        const char* text;
        List expected;
    };
    const Case cases[] = {
        {"A\\\\B\\", {"A", "", "B"}},
        {"\\A\\B", {"", "A", "B"}},
        {" A \\ B ", {" A ", " B "}},
    };
    std::string rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += insertSql({.AttributeName = std::string("L").append(std::to_string(i)), .ValidValues = cases[i].text});
    start(rows);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto answer = ask(std::string("L").append(std::to_string(i)));
        EXPECT_EQ(answer.kind, CfgOptionList);
        EXPECT_EQ(answer.list, cases[i].expected) << cases[i].text;
    }
}

TEST_F(CheckValueLists, KindWordsGiveTheirKindAndLeaveTheRestOfTheList) {
    const std::pair<const char*, ValidValuesReturn> cases[] = {
        {"Load Layers from Object", CfgValidLayers}, {"Existing File", CfgExistingFile},
        {"FILE", CfgFile},                           {"Existing Folder", CfgExistingFolder},
        {"Cell Library", CfgCellLibrary},            {"Rich Text", CfgRichText},
        {"XML", CfgXML},                             {"Load File From Path", CfgLoadFromPath},
    };
    std::string rows;
    for (const auto& [word, kind] : cases) rows += insertSql({.AttributeName = word, .ValidValues = word});
    // The kind word is recognised despite its blanks and its case, and is then taken off the list,
    // which leaves only Word.
    rows += insertSql({.AttributeName = "Folder", .ValidValues = " existing FOLDER \\Word"});
    rows += insertSql({.AttributeName = "Later", .ValidValues = "Word\\FILE"});
    start(rows);
    for (const auto& [word, kind] : cases) {
        const auto answer = ask(word);
        EXPECT_EQ(answer.kind, kind) << word;
        EXPECT_TRUE(answer.list.empty()) << word;
    }
    const auto folder = ask("Folder");
    EXPECT_EQ(folder.kind, CfgExistingFolder);
    EXPECT_EQ(folder.list, List{"Word"});
    // Only the first entry is a kind word.
    EXPECT_EQ(ask("Later").kind, CfgOptionList);
}

TEST_F(CheckValueLists, ShortListOfATestedSettingRaises22001) {
    start(insertSql({.AttributeName = "Only", .ValidValues = "ONLY"}) +
          insertSql({.AttributeName = "Two", .ValidValues = "ONE\\"}) +
          insertSql({.AttributeName = "TwoWithEmpty", .ValidValues = "ONE\\\\"}));
    expectFault("Only", 22001);
    expectFault("Two", 22001);
    EXPECT_EQ(ask("TwoWithEmpty").list, (List{"ONE", ""}));
}

TEST_F(CheckValueLists, MissingRowsAndListsRaise22002) {
    // An empty list text is treated like a null one and like a row that is not there.
    start(insertSql({.AttributeName = "NullList", .ValidValues = std::nullopt}) +
          insertSql({.AttributeName = "EmptyList", .ValidValues = ""}));
    expectFault("Not.There", 22002);
    expectFault("NullList", 22002);
    expectFault("EmptyList", 22002);
}

// start is not called, so there is no catalogue to look in; the answer is the not-found error, as
// for an unknown ID.
TEST_F(CheckValueLists, AskedBeforeTheStartUpRaises22002) { expectFault("Drawing.Visible", 22002); }

TEST_F(CheckValueLists, FileTablesLoadTheirKeywordsAndMayBeFollowedByAKindWord) {
    // The entry after a directive takes the first place and is tested as a kind word: FILE sets
    // the kind, while X is no kind word and stays in the list.
    start(kSupplementaryFiles + insertSql({.AttributeName = "Data", .ValidValues = "Load DataFile Table\\FILE"}) +
          insertSql({.AttributeName = "Report", .ValidValues = "load reportfile table\\X"}));
    const auto data = ask("Data");
    EXPECT_EQ(data.kind, CfgFile);
    EXPECT_EQ(data.list, (List{"REPEAT-FILE", "FONT-FILE"}));
    // The filter stays for the next user of the table.
    EXPECT_EQ(apartment().rows(CatalogueTable::SupplementaryFiles).RecordCount(), 2u);
    const auto report = ask("Report");
    EXPECT_EQ(report.kind, CfgOptionList);
    // Loaded keywords go behind the entries that the row itself still has, hence X comes first.
    EXPECT_EQ(report.list, (List{"X", "BENDING-REPORT"}));
}

TEST_F(CheckValueLists, DirectiveThatLoadsNothingLeavesAnEmptyListAndRaises22002) {
    // None of the three tables has rows here. X and Y do not rescue their settings: when a
    // directive loads nothing, the entries written after it are lost as well.
    start(insertSql({.AttributeName = "Data", .ValidValues = "Load DataFile Table"}) +
          insertSql({.AttributeName = "Definitions", .ValidValues = "Load DefinitionList Table\\X\\Y"}) +
          insertSql({.AttributeName = "Texts", .ValidValues = "Load AtextDefaults Table\\X\\Y"}));
    expectFault("Data", 22002);
    expectFault("Definitions", 22002);
    expectFault("Texts", 22002);
}

TEST_F(CheckValueLists, DefinitionAndDefaultTextTablesLoadInTheirOrder) {
    // Definitions keep the order in which they were inserted. Texts are listed by their numbers in
    // descending order, -1, -3, -10; sorted as text, -10 would come before -3.
    start("INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPE', 'A'), ('ELBOW', 'A'), "
          "('FLANGE', 'B');"
          "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-3, 'c'), (-10, 'x'), (-1, 'a');" +
          insertSql({.AttributeName = "Definitions", .ValidValues = "Load DefinitionList Table"}) +
          insertSql({.AttributeName = "Texts", .ValidValues = "  LOAD ATEXTDEFAULTS TABLE  "}));
    // A filter left by an earlier user would hide PIPE and ELBOW. Loading the definitions clears
    // it, and it stays cleared afterwards.
    apartment().rows(CatalogueTable::DefinitionList).setFilter("DefinitionType = 'B'");
    EXPECT_EQ(ask("Definitions").list, (List{"PIPE", "ELBOW", "FLANGE"}));
    EXPECT_EQ(apartment().rows(CatalogueTable::DefinitionList).filter(), "");
    EXPECT_EQ(ask("Texts").list, (List{"-1", "-3", "-10"}));
}

TEST_F(CheckValueLists, FontDirectiveInAnyCaseLoadsTheFontTable) {
    TextFileWriter::writeAllLines(install.dataFolder() + "/Fontstd.fif",
                                  {"VORTAN-FONT 1", "DESCRIPTION Simplex", "VORTAN-FONT 2", "DESCRIPTION Duplex"});
    start(insertSql({.AttributeName = "Frame.Font", .ValidValues = "  load fontlist  "}));
    const auto answer = ask("Frame.Font");
    EXPECT_EQ(answer.kind, CfgOptionList);
    // An empty entry precedes the descriptions, so two fonts give three entries.
    EXPECT_EQ(answer.list, (List{"", "Simplex", "Duplex"}));
}

TEST_F(CheckValueLists, AttributeDirectiveLoadsTheNamesOfTheDomainByTextNumber) {
    // The word after the directive names the flag column, in any case, and only rows with 1 in it
    // count. DrawingFrame gives DATE (5) before PIPELINE-REFERENCE (20), the reverse of the insert
    // order; User gives DATE (5) and REVISION (9).
    start("INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
          "('PIPELINE-REFERENCE', 20, 1, 0), ('DATE', 5, 1, 1), ('REVISION', 9, 0, 1);" +
          insertSql({.AttributeName = "Frame", .ValidValues = "Load Attributes drawingframe"}) +
          insertSql({.AttributeName = "User", .ValidValues = "LOAD ATTRIBUTES:User\\XML"}));
    EXPECT_EQ(ask("Frame").list, (List{"DATE", "PIPELINE-REFERENCE"}));
    // A colon may stand between the directive and the column name, and the entry XML after it
    // still sets the kind.
    const auto user = ask("User");
    EXPECT_EQ(user.kind, CfgXML);
    EXPECT_EQ(user.list, (List{"DATE", "REVISION"}));
}

TEST_F(CheckValueLists, AttributeDirectiveWithAColumnTheTableLacksRaises22002) {
    // The text after the directive is not run as a condition: "DrawingFrame = 1 OR 1" would match
    // the DATE row, yet it must end in 22002. NoRows names a real column, but the only row has no
    // 1 in it.
    start("INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame) VALUES ('DATE', 5, 1);" +
          insertSql({.AttributeName = "Unknown", .ValidValues = "Load Attributes Nowhere"}) +
          insertSql({.AttributeName = "Nothing", .ValidValues = "Load Attributes"}) +
          insertSql({.AttributeName = "Sneaky", .ValidValues = "Load Attributes DrawingFrame = 1 OR 1"}) +
          insertSql({.AttributeName = "NoRows", .ValidValues = "Load Attributes User"}));
    for (const char* id : {"Unknown", "Nothing", "Sneaky", "NoRows"}) expectFault(id, 22002);
}

TEST_F(CheckValueLists, ByNameTheKindIsReturned) {
    start(insertSql({.AttributeName = "Folder", .ValidValues = "Existing Folder"}));
    // The method name is given in lower case and the three out arguments are left out; only the
    // kind comes back.
    EXPECT_EQ(check.invoke("validvalues", {Variant("Folder")}).toLong(), CfgExistingFolder);
}

}  // namespace
}  // namespace kestrium
