// The catalogue commands of the command-line host, run as a new user would run them: the built
// program against a whole installation in a temporary folder.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::TestInstall;
using test::ValidationRow;

// Fills a catalogue with four settings before each test, runs one command line through `host`, and
// compares the exit status, standard output and standard error with fixed text. The settings
// differ on purpose: two have a numeric range, and two have an option list with a place in option
// switch 71. The expected texts are derived from these rows, so a changed row in `SetUp` means
// changed expectations in the tests below. A setting the catalogue lacks is an error to `check`
// but passes `validate`.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows are joined into one SQL text. In C++ source `\\` is a single backslash, which
        // separates the options: `PLOT\\DXF` is later listed as PLOT and DXF. Position holds the
        // digits themselves, so "123" is shown as digits 1 to 3.
        install.writeCatalogue(
            insertSql({.AttributeName = "Drawing.Controls.MinAngleOffset", .DataType = "Single", .MinValue = 0,
                       .MaxValue = 9.9, .Description = "Minimum angle offset", .Factor = 100,
                       .UnitsType = "degrees"}) +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF", .OptionSwitch = 71,
                       .Position = "123", .ValueMapping = "4\\1"}) +
            insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF", .OptionSwitch = 71,
                       .Position = "4", .ValueMapping = "0\\1"}) +
            insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1,
                       .MaxValue = 1000}));
    }
    TestInstall::HostRun host(const std::vector<std::string>& arguments) const { return test::runCommand(arguments); }

    // GoogleTest builds a new fixture object for each test, so every test gets its own
    // installation, constructed before `SetUp` writes to it.
    TestInstall install;
};

// The name is typed in lower case although the catalogue row has capitals: the lookup ignores
// case, and the heading repeats the name as it was typed. The comparison covers the whole output,
// so a row added to the listing fails here.
TEST_F(CheckCommand, CheckShowsEverythingAHostWouldShow) {
    const auto run = host({"check", "drawing.controls.minangleoffset"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "drawing.controls.minangleoffset\n"
              "  Description     Minimum angle offset\n"
              "  Help topic      ::/Styles/Detail/drawing/controls/Object/drawing_controls_Object_minangleoffset.htm\n"
              "  Data type       Single\n"
              "  Factor          100\n"
              "  Units           degrees\n"
              "  Validated       yes\n"
              "  Option switch   none\n"
              "  Valid values    from 0 to 9.9\n");
}

TEST_F(CheckCommand, CheckOfAnOptionListShowsTheSwitchAndTheOptions) {
    const auto run = host({"check", "Drawing.Controls.OutputFormat"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the rows that depend on the switch and the option list are searched for; the rest of
    // the listing may change without failing this test.
    EXPECT_NE(run.out.find("  Option switch   71, digits 1 to 3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  Valid values    one of 2 options (a blank value also passes):\n"
                           "                    PLOT\n"
                           "                    DXF\n"),
              std::string::npos)
        << run.out;
}

TEST_F(CheckCommand, CheckOfAnUnknownSettingPrintsTheCataloguesError) {
    const auto run = host({"check", "Drawing.Nope"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error 0x800455F2 (Kestrium.Check)\n"
                       "Option or attribute not found in validation table of sysconfig database: Drawing.Nope\n");
}

TEST_F(CheckCommand, ValidateAnswersValidOrTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out;
        const char* err;
    };
    // 9.9 passes because the maximum belongs to the range, and 10 is refused. "abc" fails on its
    // type before any range is applied, hence the different error number.
    const Case cases[] = {
        {{"validate", "Drawing.Controls.MinAngleOffset", "9.9"}, 0, "valid\n", ""},
        {{"validate", "Drawing.Controls.MinAngleOffset", "10"}, 1, "",
         "Error 0x800455F0 (Kestrium.Check)\n"
         "Option or attribute value Invalid Drawing.Controls.MinAngleOffset: 10\n"
         "Valid values: from 0 to 9.9; \"kestrium check Drawing.Controls.MinAngleOffset\" tells more.\n"},
        {{"validate", "Drawing.Controls.IsoScale", "abc"}, 1, "",
         "Error 0x0000000D (Kestrium)\nType mismatch\nThe value \"abc\" cannot be read as Integer.\n"
         "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n"},
        {{"validate", "Drawing.Controls.OutputFormat", ""}, 0, "valid\n", ""},
        {{"validate", "Drawing.Nope", "x"}, 0, "valid (Drawing.Nope is not in the catalogue, so every value passes)\n", ""},
    };
    for (const auto& c : cases) {
        const auto result = host(c.arguments);
        // The value, the third argument, labels a failure, so every row needs at least three
        // arguments.
        EXPECT_EQ(result.status, c.status) << c.arguments[2];
        EXPECT_EQ(result.out, c.out) << c.arguments[2];
        EXPECT_EQ(result.err, c.err) << c.arguments[2];
    }
}

TEST_F(CheckCommand, SwitchListsItsSettingsLowestDigitsFirst) {
    auto run = host({"switch", "71"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Option switch 71: 2 settings\n"
                       "  Digits      Attribute ID\n"
                       "  1 to 3      Drawing.Controls.OutputFormat\n"
                       "  4           DrawingFrame.TemplateFormat\n");
    run = host({"switch", "12"});
    EXPECT_EQ(run.out, "No setting is placed in option switch 12.\n");
    // 141 is the first number above the upper limit of 140.
    run = host({"switch", "141"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("141 not in range 1 to 140"), std::string::npos) << run.err;
    // A word that is no number is not said to be out of a range.
    for (const std::string word : {"abc", "7x", "1.5"}) {
        // "7x" must not be taken as 7, nor "1.5" as 1.
        run = host({"switch", word});
        EXPECT_EQ(run.status, 2) << word;
        // `rfind` with position 0 can match only at the start, so this checks how the message
        // begins.
        EXPECT_EQ(run.err.rfind("N: \"" + word + "\" is not a number; the switch number is a whole number from 1 to 140\n", 0), 0u)
            << run.err;
        EXPECT_EQ(run.err.find("range"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace kestrium
