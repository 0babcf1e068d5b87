/*
 * Tests how a check converts between template formats, output formats and file extensions, finds
 * file-list keywords, reads the XML keyword map and probes folders and files for writing. Format
 * conversions decode a text to a code through one validation row, look the code up in the Formats
 * table and encode the result through the other row. Catalogue answers are kept between questions
 * but must follow a newly opened catalogue, whereas the keyword map is kept by each check until a
 * template extension is converted.
 */
#include "kestrium/Check.h"

#include "catalogue/Globals.h"
#include "kestrium/Definition.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/FileSystem.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <optional>

namespace kestrium {
namespace {

using test::insertSql;
using test::TestInstall;
using test::ValidationRow;

// The two format settings as the conversions expect them: output format in digits 1-3 and template
// format in digits 4-6 of switch 71.
std::string formatRows() {
    // ValidValues and ValueMapping are parallel lists: the output texts PLOT, DXF, DGN and DWG
    // stand for 4, 1, 2 and 3, and the template texts for 0, 11, 12 and 13. Code 12 has two
    // Formats rows and code 13 has none, which gives the tests an ambiguous case and a missing
    // one.
    return insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF\\DGN\\DWG",
                      .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1\\2\\3"}) +
           insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF\\DGN\\CUSTOM",
                      .OptionSwitch = 71, .Position = "456", .ValueMapping = "0\\11\\12\\13"}) +
           "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES "
           "(11, 1, 'dxf'), (12, 2, 'dgn'), (12, 3, 'dwg'), (0, 9, NULL);";
}

class CheckFormats : public ::testing::Test {
protected:
    // Replaces root only after the new object model has started, so an earlier one is still held
    // during the start unless the test resets it first.
    void start(const std::string& rows) { root = install.startObjectModel(rows); }
    std::pair<std::string, std::string> outputFor(const std::string& templateFormat) {
        // Both texts begin as "old", so a conversion that leaves one of them untouched shows up in
        // the comparison.
        std::pair<std::string, std::string> result{"old", "old"};
        check.OutputFormatForTemplateFormat(templateFormat, result.first, result.second);
        return result;
    }
    std::pair<std::string, std::string> templateFor(const std::string& outputFormat) {
        std::pair<std::string, std::string> result{"old", "old"};
        check.TemplateFormatForOutputFormat(outputFormat, result.first, result.second);
        return result;
    }
    std::pair<std::string, std::string> formatsFor(const std::string& extension) {
        std::pair<std::string, std::string> result{"old", "old"};
        check.FormatsForTemplateExtension(extension, result.first, result.second);
        return result;
    }
    // Writes the file the check loads its keyword map from. A check that has already loaded a map
    // does not notice the change.
    void writeKeywordMap(const std::string& xml) { test::writeBytes(install.dataFolder() + "/ImportSettings.xml", xml); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    Check check;
};

using Pair = std::pair<std::string, std::string>;

TEST_F(CheckFormats, FileListNameOfAnObject) {
    start("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
          "('Supplementary.Fonts', 'FONT-FILE', 0, 1, 0),"
          "('Supplementary.SiteWelds', 'SITE-WELDS', 0, 0, 1),"
          "('Supplementary.SiteWelds', 'SITE-WELDS-APPEND', 1, 0, 1),"
          "('Supplementary.Twice', 'TWICE-A', 0, 0, 0),"
          "('Supplementary.Twice', 'TWICE-B', 0, 0, 0),"
          "('Supplementary.Null', NULL, 0, 0, 0),"
          "('It''s', 'QUOTED', 0, 0, 0);");
    struct Case {
        const char* object;
        bool append;
        const char* expected;
    };
    // With a single row the append flag is ignored, so Fonts answers either way. With several rows
    // append picks the one whose AppendFile is set, and Twice has none, so it answers empty;
    // without append its first row wins. A NULL name, like an unknown object, gives an empty text.
    const Case cases[] = {
        {"Supplementary.Fonts", false, "FONT-FILE"},   {"supplementary.fonts", true, "FONT-FILE"},
        {"Supplementary.SiteWelds", false, "SITE-WELDS"}, {"Supplementary.SiteWelds", true, "SITE-WELDS-APPEND"},
        {"Supplementary.Twice", false, "TWICE-A"},     {"Supplementary.Twice", true, ""},
        {"Supplementary.Null", false, ""},             {"Supplementary.None", false, ""},
        {"It's", false, "QUOTED"},
    };
    // Asked again, each answer is the same: a keyword found once is kept by object and mode.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) EXPECT_EQ(check.FLSNameForObject(c.object, c.append), c.expected) << c.object;
}

TEST_F(CheckFormats, FileListNameComesFromTheCatalogueOpenNow) {
    start("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
          "('Supplementary.Fonts', 'FONT-FILE', 0, 1, 0);");
    EXPECT_EQ(check.FLSNameForObject("Supplementary.Fonts", false), "FONT-FILE");
    // The same check has already kept FONT-FILE for this object. The new start must make it forget
    // that, or the next line would still see the old keyword.
    start("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
          "('Supplementary.Fonts', 'FONTS', 0, 1, 0), ('Supplementary.Extra', 'EXTRA', 0, 1, 0);");
    EXPECT_EQ(check.FLSNameForObject("Supplementary.Fonts", false), "FONTS");
    EXPECT_EQ(check.FLSNameForObject("Supplementary.Extra", false), "EXTRA");
}

TEST_F(CheckFormats, OutputFormatOfATemplateFormat) {
    start(formatRows());
    // DXF is template code 11, its Formats row gives output code 1, and the output list turns 1
    // back into DXF.
    EXPECT_EQ(outputFor("DXF"), (Pair{"DXF", "dxf"}));
    EXPECT_EQ(outputFor("dgn"), (Pair{"DGN", "dgn"}));  // the first of the two rows of code 12
    // Code 0 (also any text not in the list): output code 4 and no extension.
    EXPECT_EQ(outputFor("NONE"), (Pair{"PLOT", ""}));
    // A text outside the list is no error; it takes the same path as NONE.
    EXPECT_EQ(outputFor("unknown"), (Pair{"PLOT", ""}));
    // A code without a Formats row: output code 0, which the output list lacks, decodes to its
    // first text.
    EXPECT_EQ(outputFor("CUSTOM"), (Pair{"PLOT", ""}));
}

TEST_F(CheckFormats, TemplateFormatOfAnOutputFormat) {
    start(formatRows());
    // DWG is output code 3. The row with that code holds template code 12, which reads DGN, while
    // the extension stays dwg.
    EXPECT_EQ(templateFor("DWG"), (Pair{"DGN", "dwg"}));
    EXPECT_EQ(templateFor("DXF"), (Pair{"DXF", "dxf"}));
    // No row for code 4: template code 0, the template list's text for code 0.
    EXPECT_EQ(templateFor("PLOT"), (Pair{"NONE", ""}));
}

TEST_F(CheckFormats, FormatsOfATemplateExtension) {
    start(formatRows());
    // The pair holds the template format first and the output format second. The extension is
    // matched without regard to case, and its row (12, 2) gives DGN for both.
    EXPECT_EQ(formatsFor("DGN"), (Pair{"DGN", "DGN"}));
    EXPECT_EQ(formatsFor("dwg"), (Pair{"DGN", "DWG"}));
    // An extension without a row gives code 0 twice: NONE in the template list, and in the output
    // list, which has no 0, the first text, PLOT.
    EXPECT_EQ(formatsFor("it's"), (Pair{"NONE", "PLOT"}));
    EXPECT_EQ(formatsFor(""), (Pair{"NONE", "PLOT"}));
}

// A style's reading asks for the same file keywords, definition kinds and template formats again
// and again, and they are kept; a catalogue opened anew must answer from its own rows.
TEST_F(CheckFormats, KeptAnswersFollowTheCatalogueOpenedNow) {
    const auto rows = [](const char* keyword, const char* kind, const char* dxfFormats) {
        // The last argument is spliced into the UPDATE and may set a second column: "11,
        // OutputFormat = 1" becomes TemplateFormat = 11, OutputFormat = 1. The WHERE clause limits
        // the change to the dxf row.
        return formatRows() + "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) "
                              "VALUES ('Supplementary.Fonts', '" + keyword + "', 0, 1, 0);"
                              "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPE', '" + kind + "');"
                              "UPDATE Formats SET TemplateFormat = " + dxfFormats + " WHERE TemplateExtension = 'dxf';";
    };
    struct Answers {
        std::string keyword;
        std::optional<std::string> kind;
        std::optional<std::string> unlisted;
        Pair formats;
    };
    const auto ask = [&] {
        return Answers{check.FLSNameForObject("Supplementary.Fonts", false), Definition::listedKind("PIPE"),
                       Definition::listedKind("NONE"), formatsFor("dxf")};
    };
    start(rows("FONT-FILE", "Line", "11, OutputFormat = 1"));
    // The first round fills what is kept and the second is answered from it, so both have to
    // agree, including on the kind that is not listed.
    for (int round = 0; round < 2; ++round) {
        const Answers first = ask();
        EXPECT_EQ(first.keyword, "FONT-FILE");
        EXPECT_EQ(first.kind, "Line");
        EXPECT_EQ(first.unlisted, std::nullopt);
        EXPECT_EQ(first.formats, (Pair{"DXF", "DXF"}));
    }

    // Ends the first object model before the second starts, so the new answers come from a
    // catalogue opened after the old one was let go.
    root.reset();
    // The dxf row now holds codes 12 and 3, so the same extension has to read DGN and DWG instead
    // of DXF twice.
    start(rows("FONTS", "Dotted", "12, OutputFormat = 3"));
    const Answers second = ask();
    EXPECT_EQ(second.keyword, "FONTS");
    EXPECT_EQ(second.kind, "Dotted");
    EXPECT_EQ(second.unlisted, std::nullopt);
    EXPECT_EQ(second.formats, (Pair{"DGN", "DWG"}));
}

TEST_F(CheckFormats, ConversionsAnswerEmptyTextsOnFailure) {
    // The output format's mapping holds a code that is no number, so decoding fails.
    start(insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF",
                     .OptionSwitch = 71, .Position = "123", .ValueMapping = "x\\1"}) +
          insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF", .OptionSwitch = 71,
                     .Position = "456", .ValueMapping = "0\\11"}) +
          "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 5, 'dxf');");
    // The template side decodes well and finds its row, but the output list cannot be decoded
    // because of the x. Both texts are cleared, even the extension that the row does hold.
    EXPECT_EQ(outputFor("DXF"), (Pair{"", ""}));
    EXPECT_EQ(formatsFor("dxf"), (Pair{"", ""}));
    Check beforeStartUp;
    std::string format = "old";
    std::string extension = "old";
    // The object model is released before the apartment is reset. The check made earlier then has
    // no catalogue to ask, and it clears both texts instead of raising an error.
    root.reset();
    test::resetApartment();
    beforeStartUp.TemplateFormatForOutputFormat("DXF", format, extension);
    EXPECT_EQ(format, "");
    EXPECT_EQ(extension, "");
}

// ---- keyword map ----

const char* const kKeywordMap =
    "<IMPORT-SETTINGS>"
    "<FILES><KEYWORD IDF='3' PCF='FONT-FILE'/><KEYWORD IDF='7' PCF='REPEAT-FILE'/><KEYWORD IDF='3' PCF='LATER'/>"
    "<KEYWORD IDF='8'/></FILES>"
    "<OTHER><FILES><KEYWORD IDF='12' PCF='NESTED'/></FILES></OTHER>"
    "<DDF><SECTION-HEADING TEXT='A' MAPTO='Drawing.A'/><SECTION-HEADING TEXT=\"Owner's\" MAPTO='Drawing.Owner'/>"
    "<SECTION-HEADING TEXT='B'/></DDF>"
    "<ddf><SECTION-HEADING TEXT='lower' MAPTO='x'/></ddf>"
    "<MLD><SECTION-HEADING TEXT='A' MAPTO='MaterialList.A'/></MLD>"
    "<DDF><SECTION-HEADING TEXT='C' MAPTO='Drawing.C'/></DDF>"
    "</IMPORT-SETTINGS>";

TEST_F(CheckFormats, FileListNameOfARecordNumber) {
    writeKeywordMap(kKeywordMap);
    // Record 3 occurs twice and the first entry wins. Record 12 is found in a nested FILES
    // element, 8 has an entry without a PCF attribute, and 9 and -3 have no entry.
    const std::pair<int32_t, const char*> cases[] = {{3, "FONT-FILE"}, {7, "REPEAT-FILE"}, {12, "NESTED"},
                                                     {8, ""},          {9, ""},            {-3, ""}};
    for (const auto& [record, name] : cases) EXPECT_EQ(check.FLSNameFromRecNo(record), name) << record;
}

TEST_F(CheckFormats, SectionsOfAFileKindAndTheirProperties) {
    writeKeywordMap(kKeywordMap);
    // Headings of both DDF elements are joined in document order, each followed by a semicolon. B
    // is listed although it maps to nothing, and the lower-case ddf element is left out because
    // element names compare with case.
    EXPECT_EQ(check.SectionsForFile("DDF"), "A;Owner's;B;C;");
    EXPECT_EQ(check.SectionsForFile("MLD"), "A;");
    EXPECT_EQ(check.SectionsForFile("WDF"), "");
    EXPECT_EQ(check.PropertyForFileSection("DDF", "Owner's"), "Drawing.Owner");
    EXPECT_EQ(check.PropertyForFileSection("DDF", "C"), "Drawing.C");
    EXPECT_EQ(check.PropertyForFileSection("MLD", "A"), "MaterialList.A");
    // Headings compare with case as well, so "a" does not find A. On the next line B is found but
    // has no MAPTO; both answers are empty and cannot be told apart.
    EXPECT_EQ(check.PropertyForFileSection("DDF", "a"), "");
    EXPECT_EQ(check.PropertyForFileSection("DDF", "B"), "");
    EXPECT_EQ(check.PropertyForFileSection("ddf", "lower"), "x");
    // The quotes are part of the heading looked for and do not change the search, so no section
    // matches.
    EXPECT_EQ(check.PropertyForFileSection("DDF", "' or '1'='1"), "");
}

TEST_F(CheckFormats, MissingOrBrokenKeywordMapAnswersEmptyAndIsTriedAgain) {
    // With no file there yet, loading reports False, and the lookup after it gives an empty text
    // instead of raising an error.
    EXPECT_FALSE(check.LoadImportSettings());
    EXPECT_EQ(check.FLSNameFromRecNo(3), "");
    writeKeywordMap("<IMPORT-SETTINGS><FILES>");
    EXPECT_EQ(check.SectionsForFile("DDF"), "");
    // Neither the absent file nor the unclosed one was remembered as an answer, so the same check
    // reads the file again and finds the record.
    writeKeywordMap(kKeywordMap);
    EXPECT_EQ(check.FLSNameFromRecNo(3), "FONT-FILE");
}

TEST_F(CheckFormats, KeywordMapIsKeptUntilATemplateExtensionIsConverted) {
    start(formatRows());
    writeKeywordMap(kKeywordMap);
    EXPECT_EQ(check.FLSNameFromRecNo(7), "REPEAT-FILE");
    // The file changes on disk, but this check goes on answering from the map it loaded at its
    // first question.
    writeKeywordMap("<IMPORT-SETTINGS><FILES><KEYWORD IDF='7' PCF='CHANGED'/></FILES></IMPORT-SETTINGS>");
    EXPECT_EQ(check.FLSNameFromRecNo(7), "REPEAT-FILE");
    // Another instance loads its own copy.
    EXPECT_EQ(Check().FLSNameFromRecNo(7), "CHANGED");
    // Called for its side effect alone: converting a template extension drops the map this check
    // holds, so the next lookup reads the changed file.
    formatsFor("dxf");
    EXPECT_EQ(check.FLSNameFromRecNo(7), "CHANGED");
}

// ---- write tests ----

TEST_F(CheckFormats, WriteTestsOfFoldersAndFiles) {
    const std::string folder = install.dir() / "writable";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(check.CanWriteToFolder(folder));
    EXPECT_TRUE(check.CanWriteToFolder(folder + "/"));
    // The probe must leave nothing behind, whichever way the folder was written.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(check.CanWriteToFolder(install.dir() / "missing"));

    test::writeBytes(folder + "/locked.xml", "x");
    fs::setReadOnly(folder + "/locked.xml", true);
    EXPECT_FALSE(check.CanWriteToFile(folder + "/locked.xml"));
    EXPECT_TRUE(check.CanWriteToFile(folder + "/new.xml"));
    // A path without a folder part is refused rather than taken as relative to the current folder.
    EXPECT_FALSE(check.CanWriteToFile("bare-name.xml"));
    EXPECT_FALSE(check.CanWriteToFile(install.dir() / "missing/new.xml"));
    // Only locked.xml is left: asking about new.xml gave True without leaving a file of that name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace kestrium
