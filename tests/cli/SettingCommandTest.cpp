// kestrium get and kestrium set, run as a new user would run them: the built program against a
// whole installation in a temporary folder with one isometric directory and one style.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::readBytes;

// The style that the tests start from; their "was" values come from here, such as IsoScale 100 and
// MinAngleOffset 0.5. The pieces join without line breaks, and two tests compare the file with
// this text byte for byte to show that nothing was saved. Settings left out, such as PlotFilePath,
// are part of the test too: they read as blank.
const std::string kSettingsStyle =
    R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"><DRAWING Visible="True">)"
    R"(<CONTROLS IsoScale="100" Units="MM" MinAngleOffset="0.5" TrueScale="False"/><FORMAT TextFont="Simplex"/></DRAWING>)"
    R"(<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/>)"
    R"(<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)";

// Tests change the style with "set" or "call" and then look at it from two sides: through a later
// "get", which has only the saved file to go by, and through the bytes of that file. Refused
// commands are checked the other way round, by the file staying exactly as it was. The catalogue
// written in the constructor decides which values are accepted, so its rows and the expected
// messages must change together.
class SettingCommandTest : public ::testing::Test {
protected:
    SettingCommandTest() {
        // The rows give the rules that the tests run into. The C++ "\\" is a single backslash and
        // separates valid values, so Units accepts "MM" and "FT-IN INCH BORES" but not "INCH".
        // SPOOL-WEIGHT is marked 1 for the spool information file and WELD-NUMBER 0, which is why
        // a column for the latter is refused. The UPDATE has to come after the INSERT that creates
        // the row it changes.
        install.writeCatalogue(
            insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1,
                       .MaxValue = 1000}) +
            insertSql({.AttributeName = "Drawing.Controls.MinAngleOffset", .DataType = "Single", .MinValue = 0,
                       .MaxValue = 20}) +
            insertSql({.AttributeName = "Drawing.Controls.Units", .ValidValues = "MM\\FT-IN INCH BORES"}) +
            insertSql({.AttributeName = "Supplementary.SpoolInformation.TextColumn.Justification",
                       .ValidValues = "Left\\Right"}) +
            "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
            "('Supplementary.SpoolInformation', 'SPOOL-INFORMATION-FILE', 0);"
            "INSERT INTO AttMapValidation (VortanAttributeName, SpoolInformationFile) VALUES ('SPOOL-WEIGHT', 1), "
            "('WELD-NUMBER', 0);"
            "UPDATE AttMapValidation SET DrawingFrame = 1 WHERE VortanAttributeName = 'SPOOL-WEIGHT';");
        test::addDirectoryWithOneStyle("Plant", iso(), kSettingsStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    // The path on disk differs from the address used in commands: "Plant/Refinery/Standard" names
    // the project Refinery, whose folder is "ref".
    std::string styleFile() const { return iso() + "/ref/Standard/Standard.xml"; }

    // For commands that must succeed: the status has to be 0 and standard output has to match in
    // full. Standard error is only shown when the status is wrong, so a warning there would not
    // fail the test. The checks are not fatal, and the caller goes on after a mismatch.
    void expectRun(const std::vector<std::string>& arguments, const std::string& out) const {
        auto run = test::runCommand(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, out);
    }

    test::TestInstall install;
};

TEST_F(SettingCommandTest, GetPrintsOneSettingUnderItsOwnSpelling) {
    expectRun({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"}, "Drawing.Controls.IsoScale = 100\n");
    // Typed in lower case, the setting is found and printed under its proper spelling. Text values
    // are printed in quotes, numbers and Booleans without.
    expectRun({"get", "Plant/Refinery/Standard", "drawing.controls.units"}, "Drawing.Controls.Units = \"MM\"\n");
    // The style file has no such attribute. The setting exists all the same and reads as a blank
    // text instead of failing.
    expectRun({"get", "Plant/Refinery/Standard", "Drawing.Controls.PlotFilePath"},
              "Drawing.Controls.PlotFilePath = \"\"\n");
    expectRun({"get", "Plant/Refinery/Standard", "Drawing.Visible"}, "Drawing.Visible = True\n");
}

TEST_F(SettingCommandTest, GetOfAPartListsWhatItHolds) {
    // The parts come from what a drawing can hold, not from what the file has: this style has only
    // CONTROLS and FORMAT elements, yet all the names are listed.
    expectRun({"get", "Plant/Refinery/Standard", "Drawing"},
              "Drawing (Drawing)\n"
              "  Visible  True\n"
              "Parts: Content, Controls, Definitions, Dimensions, Format, Layers, Welds\n");
    const auto format = test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Format"});
    // Calling rfind with position 0 tries only the start of the text, so a result of 0 means
    // "begins with". The tests use it where the rest of a listing is too long to spell out.
    EXPECT_EQ(format.out.rfind("Drawing.Format (Format)\n  CptAttributesEnclStyle     \"\"\n", 0), 0u) << format.out;
    EXPECT_NE(format.out.find("\n  TextFont                   \"Simplex\"\n"), std::string::npos) << format.out;
    // Such a setting can still be read by its full name, as the PartNoEnclosureLS check in the
    // next test shows.
    EXPECT_EQ(format.out.find("EnclosureLS"), std::string::npos) << "companions are never listed";
    // With no setting named, the style itself is listed.
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard"}).out.rfind("Style (Style)\n  Name ", 0), 0u);
    const auto run = test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Controls"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Drawing.Controls (Controls)\n  AppendStandardExts       False\n", 0), 0u) << run.out;
    // Values line up in one column: "IsoScale" has 8 letters and 17 spaces,
    // "SupportAdditionsWeight" has 22 letters and 3 spaces, 25 in both cases. A longer setting
    // name in this part would shift them all.
    EXPECT_NE(run.out.find("\n  IsoScale                 100\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  SupportAdditionsWeight   \"\"\n"), std::string::npos) << run.out;
}

TEST_F(SettingCommandTest, SetValidatesStoresAndSaves) {
    expectRun({"set", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale", "250"},
              "Saved style Standard to " + styleFile() + "\nDrawing.Controls.IsoScale = 250 (was 100)\n");
    const std::string saved = readBytes(styleFile());
    EXPECT_NE(saved.find(R"(IsoScale="250")"), std::string::npos);
    // A setting that was not touched must survive the save. The space after the value matters: in
    // the starting text TextFont is the last attribute of its element, so this matches only a file
    // in which the save wrote further attributes after it.
    EXPECT_NE(saved.find(R"( TextFont="Simplex" )"), std::string::npos);
    // A separate command reads the value back, so it must have reached the file and not just the
    // printed answer.
    expectRun({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"}, "Drawing.Controls.IsoScale = 250\n");

    // The typed "true" is turned into the setting's own type, and the answer shows it as True.
    expectRun({"set", "Plant/Refinery/Standard", "Drawing.Controls.TrueScale", "true"},
              "Saved style Standard to " + styleFile() + "\nDrawing.Controls.TrueScale = True (was False)\n");
    expectRun({"set", "Plant/Refinery/Standard", "Drawing.Format.TextFont", "Duplex"},
              "Saved style Standard to " + styleFile() + "\nDrawing.Format.TextFont = \"Duplex\" (was \"Simplex\")\n");
    expectRun({"get", "Plant/Refinery/Standard", "Drawing.Format.PartNoEnclosureLS"},
              "Drawing.Format.PartNoEnclosureLS = \"\"\n");
    // Setting the value that is already there still saves the file; only the end of the line says
    // that nothing changed.
    expectRun({"set", "Plant/Refinery/Standard", "Drawing.Controls.Units", "MM"},
              "Saved style Standard to " + styleFile() + "\nDrawing.Controls.Units = \"MM\" (unchanged)\n");
}

TEST_F(SettingCommandTest, SetShowsWhatTheSettingKeeps) {
    // The catalogue allows 0 to 20, so 10 passes validation, but the setting itself keeps 9.99.
    // The answer must show the kept value, not the typed one.
    expectRun({"set", "Plant/Refinery/Standard", "Drawing.Controls.MinAngleOffset", "10"},
              "Saved style Standard to " + styleFile() + "\nDrawing.Controls.MinAngleOffset = 9.99 (was 0.5)\n");
}

TEST_F(SettingCommandTest, RefusedValuesLeaveTheStyleFileAlone) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string style = "Plant/Refinery/Standard";
    // The two lines that open the refusals about a name or its use; each case adds the sentence
    // that explains it.
    const std::string noMember = "Error 0x000001B6 (Kestrium.Host)\nObject doesn't support this property or method\n";
    // The cases go from bad values to bad names. "40000" fails while being read as an Integer,
    // before the range is judged, so it reports Overflow where "0" reports an invalid value,
    // though both mention the range 1 to 1000. For "Drawings.Controls" the message names the first
    // word that cannot be found, not the whole path. A part cannot be set, a read-only setting
    // cannot be changed, and a plain setting has nothing beneath it.
    const Case cases[] = {
        {{"set", style, "Drawing.Controls.IsoScale", "0"},
         "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid Drawing.Controls.IsoScale: 0\n"
         "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n"},
        {{"set", style, "Drawing.Controls.Units", "INCH"},
         "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid Drawing.Controls.Units: INCH\n"
         "Valid values: \"MM\", \"FT-IN INCH BORES\", or a blank value; \"kestrium check Drawing.Controls.Units\" "
         "tells more.\n"},
        {{"set", style, "Drawing.Controls.TrueScale", "maybe"},
         "Error 0x0000000D (Kestrium)\nType mismatch\nThe value \"maybe\" cannot be read as Boolean.\n"},
        {{"set", style, "Drawing.Controls.IsoScale", "40000"},
         "Error 0x00000006 (Kestrium)\nOverflow\nThe value \"40000\" cannot be read as Integer.\n"
         "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n"},
        {{"set", style, "Drawing.Controls.IsoScal", "1"},
         noMember + "Drawing.Controls has no setting or part named \"IsoScal\"; \"kestrium get " + style +
             " Drawing.Controls\" lists what it holds.\n"},
        {{"get", style, "Drawings.Controls"},
         noMember + "The style has no setting or part named \"Drawings\"; \"kestrium get " + style +
             "\" lists what it holds.\n"},
        {{"set", style, "Drawing.Controls", "1"},
         noMember + "Drawing.Controls is a part of the style, not a setting; \"kestrium get " + style +
             " Drawing.Controls\" lists what it holds.\n"},
        {{"set", style, "StyleType", "ISOMETRIC"}, noMember + "StyleType can be read but not set.\n"},
        {{"get", style, "Drawing.Visible.Colour"},
         noMember + "Drawing.Visible is a setting, not a part of the style with settings of its own.\n"},
        {{"get", "Plant/Refinery/Nope", "Drawing.Visible"},
         "Error 0x8004560F (Kestrium.Host)\n"
         "No style is named \"Nope\" in Plant/Refinery; \"kestrium styles Plant/Refinery\" lists them.\n"},
    };
    for (const auto& c : cases) {
        auto run = test::runCommand(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[2];
        EXPECT_EQ(run.out, "") << c.arguments[2];
        EXPECT_EQ(run.err, c.err) << c.arguments[2];
    }
    // One check after the loop covers the whole table, since a save by any case would remain. It
    // is a strict one: a save also writes attributes that the starting text leaves out, so even
    // storing an old value again would show here.
    EXPECT_EQ(readBytes(styleFile()), kSettingsStyle);
}

}  // namespace
}  // namespace kestrium

namespace kestrium {
namespace {

// A data file added with call, then read and changed by its position, as a new user would try it.
TEST_F(SettingCommandTest, ADataFileIsAddedByCallAndReachedByPosition) {
    const std::string style = "Plant/Refinery/Standard";
    // The word after the style is the path of the member to call, and the remaining words are its
    // arguments. The style is saved, and the object that the call returns is listed like a part.
    auto run = test::runCommand({"call", style, "Supplementary.DataFiles.Add", "PIPELINE-ATTS", "/srv/atts.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Saved style Standard to " + styleFile() +
                           "\nSupplementary.DataFiles.Add (VORTANFile)\n"
                           "  FilePath  \"/srv/atts.txt\"\n  FileType  \"PIPELINE-ATTS\"\n  FileText  \"<Edit>\"\n");
    // Positions count from 1, so the file just added is DataFiles(1).
    expectRun({"get", style, "Supplementary.DataFiles(1).FilePath"},
              "Supplementary.DataFiles(1).FilePath = \"/srv/atts.txt\"\n");
    expectRun({"set", style, "Supplementary.DataFiles(1).FilePath", "/srv/other.txt"},
              "Saved style Standard to " + styleFile() +
                  "\nSupplementary.DataFiles(1).FilePath = \"/srv/other.txt\" (was \"/srv/atts.txt\")\n");
    // The new path must stand in the same element as the file type, which shows that the entry was
    // changed in place and not added a second time.
    EXPECT_NE(readBytes(styleFile()).find(R"(<VORTAN-FILE FileType="PIPELINE-ATTS" FilePath="/srv/other.txt" )"),
              std::string::npos);

    run = test::runCommand({"get", style, "Supplementary.DataFiles"});
    // A collection lists its count, then its members under the paths that reach them, then its
    // calls.
    EXPECT_EQ(run.out, "Supplementary.DataFiles (DataFiles)\n  Count  1  (read-only)\n"
                       "  Supplementary.DataFiles(1): VORTANFile\n"
                       "Calls: GetMemberObject(), AddMemberObject(Object), Add(String, String), Remove(Variant), "
                       "Item(Variant)\n");

    // The argument is a Variant, and "1" is taken as a position.
    run = test::runCommand({"call", style, "Supplementary.DataFiles.Remove", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(styleFile()).find("PIPELINE-ATTS"), std::string::npos);
    run = test::runCommand({"get", style, "Supplementary.DataFiles(1).FilePath"});
    EXPECT_EQ(run.status, 1);
    // The path that worked before now leads to nothing. The message gives the reason, that the
    // collection has 0 members, besides the general refusal.
    EXPECT_EQ(run.err, "Error 0x000001B6 (Kestrium.Host)\nObject doesn't support this property or method\n"
                       "Supplementary.DataFiles(1) is nothing, not a part of the style with settings of its own; "
                       "index 1 is out of range: Supplementary.DataFiles has 0 members.\n");
}

// A report file's columns and its file entry, reached through the host by the names the
// importer uses; a column the catalogue refuses leaves the style file alone.
TEST_F(SettingCommandTest, AReportFileGainsColumnsAndItsFileEntryThroughTheHost) {
    const std::string style = "Plant/Refinery/Standard";
    const std::string saved = "Saved style Standard to " + styleFile() + "\n";
    // The arguments are the attribute, the start position and the justification. No maximum length
    // is given, and the file then holds MaxChars="0".
    auto run = test::runCommand({"call", style, "Supplementary.SpoolInformation.Add", "SPOOL-WEIGHT", "40", "Right"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(saved + "Supplementary.SpoolInformation.Add (TextColumn)\n", 0), 0u) << run.out;
    expectRun({"get", style, "Supplementary.SpoolInformation(1).Start"}, "Supplementary.SpoolInformation(1).Start = 40\n");
    expectRun({"set", style, "Supplementary.SpoolInformation.Path", "/srv/spools.txt"},
              saved + "Supplementary.SpoolInformation.Path = \"/srv/spools.txt\" (was \"\")\n");
    // No command here sets Enabled; it reads True once the path is stored, and the file entry says
    // the same.
    expectRun({"get", style, "Supplementary.SpoolInformation.Enabled"}, "Supplementary.SpoolInformation.Enabled = True\n");
    // Kept for two purposes: the checks on its content just below, and the comparison after the
    // refused calls.
    const std::string file = readBytes(styleFile());
    // The file type comes from the catalogue's SupplementaryFiles row for this part; the commands
    // do not mention it.
    EXPECT_NE(file.find(R"(<VORTAN-FILE FileType="SPOOL-INFORMATION-FILE" FilePath="/srv/spools.txt" Enabled="True"/>)"),
              std::string::npos) << file;
    EXPECT_NE(file.find(R"(<COLUMNS><TEXT-COLUMN Start="40" MaxChars="0" Justification="Right" AttributeName="SPOOL-WEIGHT"/>)"),
              std::string::npos) << file;

    // Three ways to be refused: WELD-NUMBER is marked 0 for this file, "Centre" is not one of Left
    // and Right, and position 2 does not exist while there is one column. The labels in the loop
    // use the fourth word, so each case needs an argument after the member.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } refused[] = {
        {{"call", style, "Supplementary.SpoolInformation.Add", "WELD-NUMBER", "1", "Left"},
         "Error 0x80045603 (Kestrium.SpoolInformation)\n"
         "Host Attribute does not Map to an VORTAN Attribute that is valid in this Domain\n"},
        {{"call", style, "Supplementary.SpoolInformation.Add", "SPOOL-WEIGHT", "1", "Centre"},
         "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid "
         "Supplementary.SpoolInformation.TextColumn.Justification: Centre\n"},
        {{"call", style, "Supplementary.SpoolInformation.Remove", "2"},
         "Error 0x8004560E (Kestrium.SpoolInformation)\nInvalid index in Remove method of collection\n"},
    };
    for (const auto& c : refused) {
        run = test::runCommand(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[3];
        EXPECT_EQ(run.err, c.err) << c.arguments[3];
    }
    // Compared with the file as it was after the successful calls, not with the starting style,
    // because the column and the path are meant to stay.
    EXPECT_EQ(readBytes(styleFile()), file);
    expectRun({"get", style, "Supplementary.SpoolInformation.Count"}, "Supplementary.SpoolInformation.Count = 1\n");
}

// A table text's position and character size are whole numbers through the host as well, halves
// to even, whether they come with the Add call or a set; the style file holds what get shows.
TEST_F(SettingCommandTest, ATableTextHoldsWholeNumbersThroughTheHost) {
    const std::string style = "Plant/Refinery/Standard";
    const std::string saved = "Saved style Standard to " + styleFile() + "\n";
    // These are the ten required arguments, with none of the optional ones. The halves are picked
    // to tell the rounding rules apart: 10.5 gives 10 but 11.5 gives 12, and 2.5 gives a width of
    // 2 but 3.5 a height of 4. Rounding halves up would give 11 and 3 instead.
    auto run = test::runCommand({"call", style, "Supplementary.TableAttributes.Add", "SPOOL-WEIGHT", "10.5", "11.5",
                                 "2.5", "3.5", "0.5", "0", "1", "1", "VERTICAL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n  XPos              10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  YPos              12\n"), std::string::npos) << run.out;
    // Spacing is not rounded. A half to even would have turned 0.5 into 0.
    EXPECT_NE(run.out.find("\n  XSpacing          0.5\n"), std::string::npos) << run.out;
    EXPECT_NE(readBytes(styleFile()).find(R"( XPos="10" YPos="12" CharHeight="4" CharWidth="2" )"), std::string::npos)
        << readBytes(styleFile());
    // Negative halves follow the same rule: -6.5 becomes -6, the even neighbour, where rounding
    // away from zero would give -7.
    expectRun({"set", style, "Supplementary.TableAttributes(1).CharWidth", "-6.5"},
              saved + "Supplementary.TableAttributes(1).CharWidth = -6 (was 2)\n");
    EXPECT_NE(readBytes(styleFile()).find(R"( CharWidth="-6" )"), std::string::npos) << readBytes(styleFile());
}

// The calls a part lists show what each takes, so that a user can write the call line from them:
// each argument's type, the optional ones in brackets, also for an Add that reads its own list.
TEST_F(SettingCommandTest, EachCallIsListedWithItsArguments) {
    const struct {
        const char* part;
        const char* calls;
    } cases[] = {
        {"Supplementary.DataFiles",
         "Calls: GetMemberObject(), AddMemberObject(Object), Add(String, String), Remove(Variant), Item(Variant)\n"},
        {"Supplementary.TableAttributes",
         "Calls: GetMemberObject(), AddMemberObject(Object), Add(String, Single, Single, Single, Single, Single, "
         "Single, Integer, Integer, String, [String], [Integer], [Integer], [Integer], [String], [Integer], "
         "[Integer]), Remove(Variant), Item(Variant)\n"},
    };
    for (const auto& c : cases) {
        auto run = test::runCommand({"get", "Plant/Refinery/Standard", c.part});
        EXPECT_EQ(run.status, 0) << run.err;
        const size_t calls = run.out.find("Calls: ");
        // Must stop the test: with no "Calls: " in the text, substr would be given npos and throw.
        ASSERT_NE(calls, std::string::npos) << run.out;
        // Takes everything from "Calls: " to the end, so the calls must also be the last thing
        // printed.
        EXPECT_EQ(run.out.substr(calls), c.calls);
    }
}

// A call with too few or too many arguments for its member is a command line that cannot be
// understood: it names what the member takes and how many were given, shows the usage, and calls
// nothing.
TEST_F(SettingCommandTest, ACallWithTheWrongNumberOfArgumentsSaysWhatTheMemberTakes) {
    const std::string style = "Plant/Refinery/Standard";
    // The wording follows the number of arguments allowed: "1 argument" in the singular, "2 or 3"
    // for one optional argument, and "10 to 17" where seven are optional. The member typed as
    // "drawing.layers.add" is named in its proper spelling.
    const struct {
        std::vector<std::string> call;
        const char* says;
    } cases[] = {
        {{"Supplementary.DataFiles.Add"}, "Supplementary.DataFiles.Add takes 2 arguments (String, String); 0 given"},
        {{"Supplementary.DataFiles.Add", "FONT-FILE", "/srv/fonts.fif", "extra"},
         "Supplementary.DataFiles.Add takes 2 arguments (String, String); 3 given"},
        {{"Supplementary.DataFiles.Remove"}, "Supplementary.DataFiles.Remove takes 1 argument (Variant); 0 given"},
        {{"drawing.layers.add", "5"}, "Drawing.Layers.Add takes 2 or 3 arguments (Integer, String, [Integer]); 1 given"},
        {{"Supplementary.TableAttributes.Add", "SPOOL-WEIGHT"},
         "Supplementary.TableAttributes.Add takes 10 to 17 arguments (String, Single, Single, Single, Single, Single, "
         "Single, Integer, Integer, String, [String], [Integer], [Integer], [Integer], [String], [Integer], "
         "[Integer]); 1 given"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"call", style};
        words.insert(words.end(), c.call.begin(), c.call.end());
        const auto run = test::runCommand(words);
        // Status 2 marks a command line that does not fit, while status 1 is used for commands
        // that were understood but refused.
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string(c.says) + "\n", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: kestrium call"), std::string::npos) << run.err;
    }
    // The style file must still be the starting text, byte for byte, after all the cases.
    EXPECT_EQ(readBytes(styleFile()), kSettingsStyle);
}

// A position that no member has says how many members there are; a key that names none, and a
// position within the collection, are refused as the collection refuses them.
TEST_F(SettingCommandTest, AnIndexOutOfRangeSaysHowManyMembersThereAre) {
    const std::string style = "Plant/Refinery/Standard";
    // One member makes both edges testable: position 1 exists, while 0 and 2 lie just outside.
    // Without it the expected "has 1 member" could not appear.
    ASSERT_EQ(test::runCommand({"call", style, "Supplementary.DataFiles.Add", "PIPELINE-ATTS", "/srv/atts.txt"}).status, 0);
    const std::string noMember = "Error 0x000001B6 (Kestrium.Host)\nObject doesn't support this property or method\n";
    // Collections differ in how they answer a bad position. Layers raises its own error, and the
    // range is added as a sentence on a line of its own. DataFiles returns nothing, so the host
    // reports that the path cannot go on and joins the range to that sentence. The count is 0 for
    // Layers because the starting style has none.
    const struct {
        const char* id;
        std::string err;
    } cases[] = {
        {"Drawing.Layers(9).LayerColour",
         "Error 0x8004560F (Kestrium.Layers)\nInvalid index in Item method of collection\n"
         "Index 9 is out of range: Drawing.Layers has 0 members.\n"},
        // A collection that answers a position out of range with nothing.
        {"Supplementary.DataFiles(2).FilePath",
         noMember + "Supplementary.DataFiles(2) is nothing, not a part of the style with settings of its own; index 2 is "
                    "out of range: Supplementary.DataFiles has 1 member.\n"},
        {"Supplementary.DataFiles(0).FilePath",
         noMember + "Supplementary.DataFiles(0) is nothing, not a part of the style with settings of its own; index 0 is "
                    "out of range: Supplementary.DataFiles has 1 member.\n"},
    };
    for (const auto& c : cases) {
        const auto run = test::runCommand({"get", style, c.id});
        EXPECT_EQ(run.status, 1) << c.id;
        EXPECT_EQ(run.err, c.err) << c.id;
    }
    // The quotes inside the parentheses make this a key and not a position. A message about a
    // range would mislead here, so the test only requires that none is given.
    const auto byKey = test::runCommand({"get", style, "Supplementary.DataFiles(\"NOPE\").FilePath"});
    EXPECT_EQ(byKey.status, 1);
    EXPECT_EQ(byKey.err.find("out of range"), std::string::npos) << byKey.err;
}

}  // namespace
}  // namespace kestrium
