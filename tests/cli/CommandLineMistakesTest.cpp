// What a newcomer's mistakes on the command line get: each one a message that says what is wrong
// and what would be right, and the exit status that tells a script which kind of failure it was.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::readBytes;

// Runs wrong or incomplete command lines and help requests against an installation with one style,
// and compares exit status and messages with tables of cases. Each test walks its table in a
// single loop, and the cases of one test share one installation. The tests of mistakes therefore
// compare the files byte by byte after their loop, which shows a write by any of the cases before
// it. Status 1 stands for a command that was understood but refused, and status 2 for a command
// line or global option that could not be accepted. This style text is both what the fixture
// writes and what must still be there afterwards.
const std::string kMistakesStyle =
    R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"><DRAWING Visible="True">)"
    R"(<CONTROLS IsoScale="100" OutputFormat="DXF"/></DRAWING><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/>)"
    R"(<EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)";

// This text is expected word for word in the answer to an unknown command, so a command added,
// removed or moved in the host has to be changed here in the same place.
const std::string kCommands = "info, dirs, projects, check, validate, switch, styles, style, save, get, set, call, "
                              "export, catalogue, import, merge";

class CommandLineMistakes : public ::testing::Test {
protected:
    // `install` is a member and so exists before this body runs, which lets both the catalogue and
    // the directory be placed inside it. "PLOT FILE" contains a space and capitals, which the
    // cases use to check quoting and case in the list of options.
    CommandLineMistakes() {
        install.writeCatalogue(
            insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1,
                       .MaxValue = 1000}) +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat",
                       .ValidValues = "PLOT FILE\\DXF\\DGN\\DWG\\POSTSCRIPT"}));
        // "Sample" is the first part of the style name in the cases, as in
        // Sample/Refinery/Standard.
        test::addDirectoryWithOneStyle("Sample", iso(), kMistakesStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    // The path uses the folder name `ref`, while command lines use the project name Refinery. It
    // has to match the place where the fixture's helper puts the style, or the final comparisons
    // read the wrong file.
    std::string styleFile() const { return iso() + "/ref/Standard/Standard.xml"; }

    test::TestInstall install;
};

// Each mistake: the exit status, the start of what goes to standard error (the whole of it where
// it ends with the message) and a text that must not be there. Nothing goes to standard output.
TEST_F(CommandLineMistakes, EachMistakeSaysWhatIsWrongWithItsExitStatus) {
    // Only the common beginning of the message: each case that uses it appends the sentence about
    // the name it was given.
    const std::string missingStyle = "Error 0x8004560F (Kestrium.Host)\n"
                                     "Name the style as DIR/PROJECT/STYLE, for example Sample/Refinery/Standard: ";
    // Shared by the `set` and `validate` cases, so both commands must refuse the value in
    // identical words. "plot file" differs from the option "PLOT FILE" only in its capitals, so
    // options are matched with regard to case.
    const std::string invalidFormat = "Error 0x800455F0 (Kestrium.Check)\n"
                                      "Option or attribute value Invalid Drawing.Controls.OutputFormat: plot file\n"
                                      "Valid values: \"PLOT FILE\", \"DXF\", \"DGN\", \"DWG\", \"POSTSCRIPT\", or a "
                                      "blank value; \"kestrium check Drawing.Controls.OutputFormat\" tells more.\n";
    // Nothing in this test creates the file. The path lies in the test's own installation folder,
    // so no file elsewhere on the machine can make it exist.
    const std::string missingRegistry = install.dir() / "no-such.ini";
    // `whole` is false where more text follows that the case does not fix, such as the help after
    // an unknown command. An empty `absent` means that there is no text to rule out.
    struct Case {
        const char* mistake;
        std::vector<std::string> arguments;
        int status;
        std::string err;  // the start of standard error
        bool whole;       // standard error is `err` and nothing more
        const char* absent;
    };
    // Several rows guard against a misleading message. For `--appdta DIR info` the complaint must
    // be about the mistyped option and not about the word after it, and `--long=yes` must be named
    // as `--long`, without its value. "-5" has to reach `validate` as a value: it then fails on
    // the range with status 1, where an option nobody knows would give status 2.
    const Case cases[] = {
        {"an unknown command",
         {"frobnicate"},
         2,
         "\"frobnicate\" is not a command of kestrium; its commands are: " + kCommands + ".\n"
         "kestrium: keeps the configuration",
         false,
         "A subcommand is required"},
        {"an unknown command of a command",
         {"dirs", "frobnicate"},
         2,
         "\"frobnicate\" is not a command of kestrium dirs; its commands are: add, remove.\nList the isometric "
         "directories",
         false,
         "not expected"},
        {"a project where a style belongs",
         {"style", "Sample/Refinery"},
         1,
         missingStyle + "\"Sample/Refinery\" is a project, and the style's name is missing; \"kestrium styles "
                        "Sample/Refinery\" lists its styles.\n",
         true,
         ""},
        {"a project where get wants a style",
         {"get", "Sample/refinery"},
         1,
         missingStyle + "\"Sample/refinery\" is a project, and the style's name is missing; \"kestrium styles "
                        "Sample/refinery\" lists its styles.\n",
         true,
         ""},
        {"two parts of a style's name that name no project",
         {"save", "Nowhere/Refinery"},
         1,
         missingStyle + "\"Nowhere/Refinery\" has two parts of the three.\n",
         true,
         ""},
        {"a value that is not one of the options",
         {"set", "Sample/Refinery/Standard", "Drawing.Controls.OutputFormat", "plot file"},
         1,
         invalidFormat,
         true,
         ""},
        {"the same value validated",
         {"validate", "Drawing.Controls.OutputFormat", "plot file"},
         1,
         invalidFormat,
         true,
         ""},
        {"a value out of range",
         {"validate", "Drawing.Controls.IsoScale", "0"},
         1,
         "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid Drawing.Controls.IsoScale: 0\n"
         "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n",
         true,
         ""},
        {"a value its type cannot take: the error first, then why",
         {"validate", "Drawing.Controls.IsoScale", "abc"},
         1,
         "Error 0x0000000D (Kestrium)\nType mismatch\nThe value \"abc\" cannot be read as Integer.\n"
         "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n",
         true,
         ""},
        {"a mistyped option, whose next word the command line then takes for a stray argument",
         {"--appdta", "DIR", "info"},
         2,
         "Unknown option \"--appdta\". The global options, given before the command, are --appdata DIR and "
         "--registry FILE; \"kestrium COMMAND --help\" lists a command's own.\n",
         false,
         "not expected"},
        {"an option that no command has, after the command",
         {"styles", "Sample/Refinery", "--long=yes"},
         2,
         "Unknown option \"--long\". The global options",
         false,
         "not expected"},
        {"a global option after the command",
         {"dirs", "--appdata", "DIR"},
         2,
         "--appdata is a global option: it goes before the command, as in \"kestrium --appdata DIR info\".\n",
         false,
         "not expected"},
        {"a negative number is a value, not an option",
         {"validate", "Drawing.Controls.IsoScale", "-5"},
         1,
         "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid Drawing.Controls.IsoScale: -5\n",
         false,
         "Unknown option"},
        {"a settings file that is not there",
         {"--registry", missingRegistry, "info"},
         2,
         "--registry: File does not exist: " + missingRegistry + "\n",
         false,
         ""},
    };
    for (const auto& c : cases) {
        // The cases run in table order against the same installation, so none may depend on a
        // change made by an earlier one.
        const auto run = test::runCommand(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.mistake << "\n" << run.err;
        // Holds for both statuses: a script that reads standard output gets no part of an error
        // message.
        EXPECT_EQ(run.out, "") << c.mistake;
        if (c.whole) {
            EXPECT_EQ(run.err, c.err) << c.mistake;
        } else {
            // If standard error is shorter than the expected start, `substr` returns what there
            // is, and the comparison fails with both texts shown.
            EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.mistake << "\n" << run.err;
        }
        // The check for an empty text is needed: searching for an empty string succeeds at
        // position 0, so every case without a forbidden text would fail.
        if (*c.absent) {
            EXPECT_EQ(run.err.find(c.absent), std::string::npos) << c.mistake << "\n" << run.err;
        }
        // The search regards case, so the "(Kestrium)" in the expected type mismatch error does
        // not trip it.
        EXPECT_EQ(run.err.find("(kestrium)"), std::string::npos) << c.mistake;
    }
    // No mistake touched the style.
    EXPECT_EQ(readBytes(styleFile()), kMistakesStyle);
}

// Every command and subcommand without the arguments it needs, and a few given only some of them
// or an option without its value: each is a command line that cannot be understood (status 2),
// which names what is missing and shows the usage of the command it was meant for, and touches
// nothing: no library error, no output, the directory list and the style as they were.
TEST_F(CommandLineMistakes, EveryMissingArgumentExitsWithTheUsage) {
    const std::string style = "Sample/Refinery/Standard";
    const std::string listFile = install.appDataFolder() + "/IsoDirList.xml";
    // Read after the fixture has added its directory and before the first command runs, so the
    // later comparison covers only what the cases do.
    const std::string listBefore = readBytes(listFile);
    // `missing` is the first line without its line end, and `command` is the full name as the
    // usage line prints it, subcommand included.
    struct Case {
        std::vector<std::string> arguments;
        std::string missing;  // the first line of standard error
        std::string command;  // the command whose usage follows
    };
    // Commands with several arguments appear once for each step: `set` alone asks for
    // DIR/PROJECT/STYLE, with a style for ATTRIBUTE-ID, and with both for VALUE. The message thus
    // names the first argument that is missing. The rows ending in `--into` and `--log` have all
    // their positional arguments, so only the option's missing value is left to complain about.
    const Case cases[] = {
        {{}, "A subcommand is required", "kestrium"},
        {{"--appdata"}, "--appdata: 1 required DIR missing", "kestrium"},
        {{"dirs", "add"}, "NAME is required", "kestrium dirs add"},
        {{"dirs", "add", "Other"}, "PATH is required", "kestrium dirs add"},
        {{"dirs", "remove"}, "NAME is required", "kestrium dirs remove"},
        {{"projects"}, "DIR is required", "kestrium projects"},
        {{"projects", "add"}, "DIR is required", "kestrium projects add"},
        {{"projects", "add", "Sample", "Plant"}, "FOLDER is required", "kestrium projects add"},
        {{"projects", "copy"}, "DIR is required", "kestrium projects copy"},
        {{"projects", "copy", "Sample", "Refinery"}, "NEWNAME is required", "kestrium projects copy"},
        {{"projects", "remove"}, "DIR is required", "kestrium projects remove"},
        {{"projects", "remove", "Sample"}, "NAME is required", "kestrium projects remove"},
        {{"styles"}, "DIR/PROJECT is required", "kestrium styles"},
        {{"styles", "add"}, "DIR/PROJECT is required", "kestrium styles add"},
        {{"styles", "add", "Sample/Refinery", "Other"}, "STYLEFILE is required", "kestrium styles add"},
        {{"styles", "copy"}, "DIR/PROJECT/STYLE is required", "kestrium styles copy"},
        {{"styles", "copy", style}, "NEWNAME is required", "kestrium styles copy"},
        {{"styles", "copy", style, "Other", "--into"}, "--into: 1 required TEXT missing", "kestrium styles copy"},
        {{"styles", "remove"}, "DIR/PROJECT/STYLE is required", "kestrium styles remove"},
        {{"style"}, "DIR/PROJECT/STYLE is required", "kestrium style"},
        {{"save"}, "DIR/PROJECT/STYLE is required", "kestrium save"},
        {{"get"}, "DIR/PROJECT/STYLE is required", "kestrium get"},
        {{"set"}, "DIR/PROJECT/STYLE is required", "kestrium set"},
        {{"set", style}, "ATTRIBUTE-ID is required", "kestrium set"},
        {{"set", style, "Drawing.Controls.IsoScale"}, "VALUE is required", "kestrium set"},
        {{"call"}, "DIR/PROJECT/STYLE is required", "kestrium call"},
        {{"call", style}, "PATH.MEMBER is required", "kestrium call"},
        {{"export"}, "DIR/PROJECT/STYLE is required", "kestrium export"},
        {{"check"}, "ATTRIBUTE-ID is required", "kestrium check"},
        {{"validate"}, "ATTRIBUTE-ID is required", "kestrium validate"},
        {{"validate", "Drawing.Controls.IsoScale"}, "VALUE is required", "kestrium validate"},
        {{"switch"}, "N is required", "kestrium switch"},
        {{"catalogue"}, "A subcommand is required", "kestrium catalogue"},
        {{"catalogue", "export"}, "FILE is required", "kestrium catalogue export"},
        {{"import"}, "DIR/PROJECT/STYLE is required", "kestrium import"},
        {{"import", style}, "LEGACY-STYLE-FILE is required", "kestrium import"},
        {{"import", style, install.dir() / "old.opt", "--log"}, "--log: 1 required TEXT missing", "kestrium import"},
        {{"merge"}, "DIR/PROJECT/STYLE is required", "kestrium merge"},
        {{"merge", style}, "FRAGMENT is required", "kestrium merge"},
    };
    for (const auto& c : cases) {
        const auto run = test::runCommand(c.arguments);
        // Rebuilds the command line for the failure messages; the row without arguments shows as
        // plain "kestrium".
        std::string words = "kestrium";
        for (const auto& word : c.arguments) words += " " + word;
        EXPECT_EQ(run.status, 2) << words << "\n" << run.err;
        EXPECT_EQ(run.out, "") << words;
        // The extra character takes in the line end, so the message must fill the first line.
        // "NAME is required" has 16 characters and 17 are compared; further words on that line
        // would fail.
        EXPECT_EQ(run.err.substr(0, c.missing.size() + 1), c.missing + "\n") << words << "\n" << run.err;
        // The line break in front requires the usage to begin a line, and " [OPTIONS]" fixes where
        // the command name ends. For `projects` without arguments, a usage line for "kestrium
        // projects add" does not match.
        EXPECT_NE(run.err.find("\nUsage: " + c.command + " [OPTIONS]"), std::string::npos) << words << "\n" << run.err;
        // "Error 0x" begins the errors that commands report once they are running, so its absence
        // shows that the command line was refused before that.
        EXPECT_EQ(run.err.find("Error 0x"), std::string::npos) << words << "\n" << run.err;
    }
    // `dirs add Other` without a path is a case that could have left a half-made entry in this
    // list.
    EXPECT_EQ(readBytes(listFile), listBefore);
    EXPECT_EQ(readBytes(styleFile()), kMistakesStyle);
}

// The help of each command: the exit statuses where they are told, and how "--" lets a name that
// begins with "-" through only where a command takes such a name or value.
TEST_F(CommandLineMistakes, HelpTellsTheExitStatusesAndTheEndOfOptionsWhereTheyApply) {
    // Only the beginning of the sentence, so that it serves both ways: some rows append the
    // example that has to follow it, and others require that no form of it appears.
    const std::string endOfOptions = "A name or value that begins with \"-\" follows \"--\"";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A text that starts with a line break must begin a line of the help, which keeps each exit
    // status on a line of its own. `set --help` has to explain "--" but say nothing of exit
    // statuses, while `import --help` is the reverse.
    const Case cases[] = {
        {{"--help"},
         {"Exit status: 0 done; 1 an error", "\n2 a command line that cannot be understood",
          "\n3 (import, merge) done and saved, but some lines of the input were refused", endOfOptions},
         {}},
        {{"import", "--help"},
         {"Exit status: 0 everything applied", "\n1 an error", "\n2 a command line that cannot be understood",
          "\n3 some lines of the input were refused"},
         {endOfOptions}},
        {{"merge", "--help"}, {"\n3 some lines of the input were refused"}, {endOfOptions}},
        {{"styles", "add", "--help"}, {endOfOptions + ", which ends the options:\n  kestrium styles add "}, {}},
        {{"dirs", "add", "--help"}, {endOfOptions + ", which ends the options:\n  kestrium dirs add -- -draft"}, {}},
        {{"set", "--help"}, {endOfOptions}, {"Exit status"}},
        {{"validate", "--help"}, {endOfOptions}, {}},
        {{"info", "--help"}, {}, {endOfOptions, "Exit status"}},
        {{"check", "--help"}, {}, {endOfOptions}},
        {{"switch", "--help"}, {}, {endOfOptions}},
        {{"get", "--help"}, {}, {endOfOptions}},
        {{"export", "--help"}, {}, {endOfOptions}},
        {{"dirs", "--help"}, {}, {endOfOptions}},
    };
    for (const auto& c : cases) {
        const auto run = test::runCommand(c.arguments);
        // The remainder keeps the index inside the list. With `--help` alone it is 1 % 1 = 0, so
        // the word is shown twice; with two or three arguments it is 1, which gives "styles add"
        // for `styles add --help`.
        const std::string words = c.arguments.front() + " " + c.arguments[1 % c.arguments.size()];
        EXPECT_EQ(run.status, 0) << words << "\n" << run.err;
        // Help that was asked for is a success and goes to standard output, unlike the usage shown
        // after a mistake, which goes to standard error.
        EXPECT_EQ(run.err, "") << words;
        for (const auto& text : c.present) EXPECT_NE(run.out.find(text), std::string::npos) << words << "\n" << run.out;
        // Guards against general advice turning up where it does not apply, such as the "--" rule
        // in the help of `check`.
        for (const auto& text : c.absent) EXPECT_EQ(run.out.find(text), std::string::npos) << words << "\n" << run.out;
    }
}

}  // namespace
}  // namespace kestrium
