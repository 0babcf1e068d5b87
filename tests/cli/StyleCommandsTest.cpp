// The style commands of the command-line host, run as a new user would run them: the built
// program against a whole installation in a temporary folder with one isometric directory.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// One data file is enabled and one report file disabled, so the style listing has both a "yes" and
// a "no" to print. The test that shows a style repeats these keywords and paths, so change both
// together.
const std::string kSupplementary =
    R"(<SUPPLEMENTARY><DATA-FILES><VORTAN-FILE FileType="FONT-FILE" FilePath="$INSTALL$/Data/Fontstd.fif" )"
    R"(Enabled="True"/></DATA-FILES><REPORT-FILES><VORTAN-FILE FileType="REPEAT-FILE" )"
    R"(FilePath="$STYLE$/Reports/Repeat.txt" Enabled="False"/></REPORT-FILES><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/>)"
    R"(<TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>)";

class StyleCommandsTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so install can be used here. A failed
    // registration of the directory is only recorded, because GoogleTest's fatal assertions cannot
    // be used in a constructor.
    StyleCommandsTest() {
        install.writeCatalogue();
        std::filesystem::create_directories(iso());
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(iso() + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        // State 3 is printed as "Export and Save Pending"; the save test expects it to drop to 2,
        // "Export Pending".
        writeBytes(styleFile("Standard"), R"(<STYLE StyleState="3" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT">)" +
                                              kSupplementary + "</STYLE>");
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string styleFolder(const std::string& name) const { return iso() + "/ref/" + name; }
    std::string styleFile(const std::string& name) const { return styleFolder(name) + "/" + name + ".xml"; }

    // Compares the output whole, so padding, line ends and the order of lines all count.
    void expectRun(const std::vector<std::string>& arguments, const std::string& out) const {
        auto run = test::runCommand(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, out);
    }

    test::TestInstall install;
};

TEST_F(StyleCommandsTest, StylesAreListedWithFolderAndTheStateTheirFileHolds) {
    writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                           R"(<STYLE Name="Standard"/><STYLE Name="Lost"/></PROJECT>)"
                                           R"(</TALVORIN-PROJECTLIST>)");
    const std::string folder = styleFolder("Standard");
    // The Folder column is as wide as its longest path, here Standard's. The heading is padded by
    // that length less the 6 letters of "Folder", and Lost's path by 4 spaces, as "Standard" has 8
    // letters and "Lost" has 4. Two more spaces part the columns.
    const std::string gap(folder.size() - std::string("Folder").size(), ' ');
    const std::string lostGap(folder.size() - styleFolder("Lost").size(), ' ');
    // The project is asked for as "refinery" and still found, so letter case does not matter in
    // the name.
    expectRun({"styles", "Plant/refinery"}, "Name      Folder" + gap + "  State\n" +
                                                "Standard  " + folder + "  Export and Save Pending\n" +
                                                "Lost      " + styleFolder("Lost") + lostGap + "  no style file\n");
}

TEST_F(StyleCommandsTest, AProjectWithoutStylesSaysHowToAddOne) {
    writeBytes(iso() + "/ProjectList.xml",
               R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref"/></TALVORIN-PROJECTLIST>)");
    expectRun({"styles", "Plant/Refinery"},
              "No styles in Plant/Refinery yet. Add one with: kestrium styles add Plant/Refinery NAME STYLEFILE\n");
}

TEST_F(StyleCommandsTest, StyleShowsItsStateSettingsAndFiles) {
    // Each table sizes its own columns: Keyword is 9 wide for FONT-FILE and 11 for REPEAT-FILE.
    // The style's name is printed as the project list spells it, not as it was typed.
    expectRun({"style", "Plant/Refinery/standard"},
              "Style   Standard\n"
              "Folder  " + styleFolder("Standard") + "\n"
              "State   Export and Save Pending\n"
              "Type    SPOOL\n"
              "Export  ALWAYS EXPORT\n"
              "\nData files:\n"
              "  Keyword    Path                        Enabled\n"
              "  FONT-FILE  $INSTALL$/Data/Fontstd.fif  yes\n"
              "\nReport files:\n"
              "  Keyword      Path                        Enabled\n"
              "  REPEAT-FILE  $STYLE$/Reports/Repeat.txt  no\n");
}

TEST_F(StyleCommandsTest, SaveWritesTheStyleFileAndASecondSaveChangesNothing) {
    expectRun({"save", "Plant/Refinery/Standard"},
              "Saved style Standard to " + styleFile("Standard") + "\nState: Export Pending\n");
    const std::string saved = readBytes(styleFile("Standard"));
    // A backward search from position 0 can only match at the start, so 0 means the file begins
    // with this text. A DRAWING-FRAME element is written although the fixture's file had none.
    EXPECT_EQ(saved.rfind(R"(<STYLE StyleState="2" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"> <DRAWING-FRAME )", 0),
              0u);
    EXPECT_EQ(test::runCommand({"save", "Plant/Refinery/Standard"}).status, 0);
    EXPECT_EQ(readBytes(styleFile("Standard")), saved);
}

TEST_F(StyleCommandsTest, StylesAreAddedCopiedAndRemovedWithTheirFolders) {
    const std::string source = styleFile("Standard");
    expectRun({"styles", "add", "Plant/Refinery", "Spool", source}, "Style Spool: " + styleFolder("Spool") + "\n");
    EXPECT_EQ(readBytes(styleFile("Spool")), readBytes(source));

    expectRun({"styles", "copy", "Plant/Refinery/Spool", "Spool2"}, "Style Spool2: " + styleFolder("Spool2") + "\n");
    EXPECT_TRUE(std::filesystem::exists(styleFile("Spool2")));
    // A style file is named after its style, so the copy has to rename it; a leftover Spool.xml
    // would mean the folder was copied as it stood.
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Spool2") + "/Spool.xml"));

    expectRun({"styles", "remove", "Plant/Refinery/spool"},
              "Removed style Spool\nDeleted its folder " + styleFolder("Spool") + "\n");
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Spool")));
    // Compared whole, to show that only Spool's entry went and the others kept their order.
    EXPECT_EQ(readBytes(iso() + "/ProjectList.xml"),
              R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref"><STYLE Name="Standard"/>)"
              R"(<STYLE Name="Spool2"/></PROJECT></TALVORIN-PROJECTLIST>)");
}

TEST_F(StyleCommandsTest, FailuresSayWhatIsWrongAndWhereToLook) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The cases share one installation and run in turn, so each refusal has to leave it fit for
    // the next. The last case shows that "standard" counts as a duplicate of "Standard".
    const Case cases[] = {
        {{"styles", "Yard/Refinery"},
         "Error 0x8004560F (Kestrium.Host)\nNo isometric directory is named \"Yard\" in the directory list " +
             install.appDataFolder() + "/IsoDirList.xml; \"kestrium dirs\" lists them, and --appdata names another "
             "application-data folder.\n"},
        {{"styles", "Plant"},
         "Error 0x8004560F (Kestrium.Host)\n"
         "Name the project as DIR/PROJECT, for example Sample/Refinery (not \"Plant\").\n"},
        {{"style", "Plant/Refinery/Nope"},
         "Error 0x8004560F (Kestrium.Host)\n"
         "No style is named \"Nope\" in Plant/Refinery; \"kestrium styles Plant/Refinery\" lists them.\n"},
        {{"save", "Plant/Terminal/Standard"},
         "Error 0x8004560F (Kestrium.Host)\n"
         "No project is named \"Terminal\" in Plant; \"kestrium projects Plant\" lists them.\n"},
        {{"styles", "add", "Plant/Refinery", "../Out", styleFile("Standard")},
         "Error 0x8004563C (Kestrium.Styles)\nError Setting up Style. Possible cause: part of style directory "
         "structure already exists\nA style name is one folder name: no \"/\" or \"\\\", and not \".\" or \"..\".\n"},
        {{"styles", "copy", "Plant/Refinery/Standard", "standard"},
         "Error 0x80045636 (Kestrium.Styles)\nCannot use duplicate name for styles\n"},
    };
    for (const auto& c : cases) {
        auto run = test::runCommand(c.arguments);
        // The second argument labels a failure, so each case needs at least two.
        EXPECT_EQ(run.status, 1) << c.arguments[1];
        EXPECT_EQ(run.out, "") << c.arguments[1];
        EXPECT_EQ(run.err, c.err) << c.arguments[1];
    }
    // Taken from the project's folder iso/ref, "../Out" leads to iso/Out, so a name that got
    // through would show here.
    EXPECT_FALSE(std::filesystem::exists(iso() + "/Out"));
}

// An error at any step of a copy (a look into a folder, a listing, a file made, written or synced,
// the copy's folder put in place, the list written) is told with its file and the system's reason,
// and the project is as before the copy: no listed style, no folder under the new name, nothing
// of the copy left beside the user's files; or the copy went through whole.
TEST_F(StyleCommandsTest, AnErrorAtAnyStepOfACopyIsToldAndLeavesTheProjectAsItWasOrTheWholeCopy) {
    writeBytes(styleFolder("Standard") + "/Standard.opl", "switches\r\n");
    writeBytes(styleFolder("Standard") + "/Reports/notes.txt", "the user's own\r\n");
    // Kept beside iso() and not inside it, so the snapshots do not take it in.
    const std::string saved = install.dir() / "saved";
    std::filesystem::copy(iso(), saved, std::filesystem::copy_options::recursive);
    // Empties the folder before refilling it, since a run that succeeded leaves a style named
    // Copy, and the next run would be refused as a duplicate.
    const auto restore = [&] {
        std::filesystem::remove_all(iso());
        std::filesystem::copy(saved, iso(), std::filesystem::copy_options::recursive);
    };
    const auto copy = [] { return test::runCommand({"styles", "copy", "Plant/Refinery/Standard", "Copy"}); };
    const auto before = test::treeSnapshot(iso());
    // An undisturbed copy supplies the tree that successful runs are compared with. If it fails,
    // the later comparisons mean nothing, so the test stops here.
    ASSERT_EQ(copy().status, 0);
    const auto after = test::treeSnapshot(iso());
    restore();
    test::failStepsInTurn(
        5, restore, copy,
        [&](const test::TestInstall::HostRun& run, const test::FailedStep& failed) {
            const auto found = test::treeSnapshot(iso());
            // A run may get past the failed step and still report success; then the tree must
            // equal the complete copy.
            if (run.status == 0) {
                EXPECT_EQ(found, after) << failed.step;
                return;
            }
            EXPECT_EQ(run.status, 1) << failed.step;
            // A probe's refusal is the project's "no", said in the system's own words for it.
            if (!(failed.step.starts_with("batch probe") && failed.error == EACCES)) {
                // EACCES on a batch probe is excused from these two text checks only; status 1 and
                // the untouched tree are still required.
                EXPECT_NE(run.err.find(failed.words), std::string::npos) << failed.step << "\n" << run.err;
                EXPECT_NE(run.err.find(failed.path), std::string::npos) << failed.step << "\n" << run.err;
            }
            EXPECT_EQ(found, before) << failed.step;
        },
        [&](const test::TestInstall::HostRun& run) {
            // No failed step is handed to this callback, so only a complete copy will do.
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(test::treeSnapshot(iso()), after);
        });
}

}  // namespace
}  // namespace kestrium
