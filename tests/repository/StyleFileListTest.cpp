// The file list an export writes: its lines for the style's own files, the message file and the
// sections' entries, the formatting of a line, its copy, and the failures of the step.
#include "kestrium/Style.h"

#include "kestrium/DataFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/platform/FileSystem.h"
#include "repository/StyleExportFixture.h"

#include <algorithm>
#include <filesystem>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// The helpers build the expected lines by hand, without calling FormatFLSLine, so a mistake in the
// formatter cannot also shift the expectation.
class StyleFileListTest : public test::StyleExportTestBase {
protected:
    // A keyword padded to the list's width, then the rest.
    static std::string listed(const std::string& keyword, const std::string& rest) {
        // The keyword must have at most 32 bytes: the subtraction is unsigned, so a longer one
        // wraps to a huge count and the string constructor throws. FONT-FILE has 9 bytes and gets
        // 23 blanks.
        return keyword + std::string(32 - keyword.size(), ' ') + rest;
    }
    std::string messageLine() const { return listed("MESSAGE", styleFolder("Std") + "/Messages/Std.mes"); }
};

TEST_F(StyleFileListTest, ListNamesTheStylesFilesTheMessageFileAndTheEntriesThatQualify) {
    // All three data files are put on disk, off.txt too, so its absence from the list can only
    // come from the false passed with its entry. missing.txt is the opposite case: its entry has
    // no such flag, but there is no file.
    writeBytes(stdFile("Fontstd.fif"), "font\r\n");
    writeBytes(stdFile("atts.txt"), "atts\r\n");
    writeBytes(stdFile("off.txt"), "off\r\n");
    // The folder is made but repeat.txt is not. A report entry qualifies by its folder alone,
    // which is why the entry under NoFolder is dropped.
    std::filesystem::create_directories(stdFile("Reports"));
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("FONT-FILE", "$STYLE$/Fontstd.fif") +
                                               fileEntry("PIPELINE-ATTRIBUTE-FILE", "$STYLE$\\atts.txt") +
                                               fileEntry("HEATTREATMENT/NDE-FILE", "$STYLE$/off.txt", false) +
                                               fileEntry("REFERENCE-PLANES-FILE", "$STYLE$/missing.txt"),
                                           fileEntry("REPEAT-FILE", "$STYLE$/Reports/repeat.txt") +
                                               fileEntry("BENDING-REPORT", "$STYLE$/NoFolder/bend.txt")));
    style->ExportStyle();
    const std::string folder = styleFolder("Std");
    // Comparing the whole vector fixes the order as well: the style's own files, the message file,
    // the drawings folder, the report entries, then the data files. Backslashes in an entry come
    // out as forward slashes.
    const std::vector<std::string> expected = {
        listed("OPTION-SWITCHES", folder + "/Std.opl"),
        listed("DRAW-DEF", folder + "/Std.ddf"),
        listed("POS-TEXT", folder + "/Std.pos"),
        listed("ML-DEF", folder + "/Std.mld"),
        messageLine(),
        listed("DRAWINGS", folder + "/Drawings/"),
        listed("REPEAT-FILE", folder + "/Reports/repeat.txt"),
        listed("FONT-FILE", folder + "/Fontstd.fif"),
        listed("PIPELINE-ATTRIBUTE-FILE", folder + "/atts.txt"),
    };
    EXPECT_EQ(linesOf("vortan.fls"), expected);
    EXPECT_EQ(readBytes(stdFile("v-tan.fls")), readBytes(stdFile("vortan.fls")));
}

// What the generator reads is there after an export (found without regard to case, as the list
// names the style's own files with upper-case kinds); what it writes has its folder.
TEST_F(StyleFileListTest, EveryFileTheListNamesIsThere) {
    writeBytes(stdFile("Fontstd.fif"), "font\r\n");
    // The test makes the output folders itself, so the checks below judge the paths in the list
    // and not whether the export creates folders.
    for (const char* output : {"Messages", "Reports", "Drawings"}) std::filesystem::create_directories(stdFile(output));
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("FONT-FILE", "$STYLE$/Fontstd.fif"),
                                           fileEntry("REPEAT-FILE", "$STYLE$/Reports/repeat.txt")));
    style->ExportStyle();
    const auto lines = linesOf("vortan.fls");
    // Four own files, the message file, the drawings folder, one report entry and one data file
    // make 8.
    EXPECT_EQ(lines.size(), 8u);
    for (const std::string& line : lines) {
        const std::string keyword = text::trim(line.substr(0, 32));
        std::string path = line.substr(32);
        // The drawings line names a folder and ends in a slash, which is cut off so that the path
        // can be looked up like a file's.
        if (path.ends_with('/')) path.pop_back();
        if (keyword == "MESSAGE" || keyword == "REPEAT-FILE")
            EXPECT_TRUE(fs::folderExists(fs::parentFolder(path))) << line;
        else
            EXPECT_TRUE(fs::resolve(path).has_value()) << line;
    }
}

TEST_F(StyleFileListTest, MessageLineIsGeneratedUnlessAReportEntryIsExactlyMessage) {
    // Without this folder the report entry would not qualify, and the last line of the list would
    // be another one.
    std::filesystem::create_directories(stdFile("Out"));
    struct Case {
        const char* fileType;
        bool generated;
    };
    // The comparison is exact: a different case, a trailing blank or a longer word all leave the
    // generated line in place.
    const Case cases[] = {{"MESSAGE", false}, {"message", true}, {"MESSAGE ", true}, {"MESSAGES", true}};
    for (const auto& c : cases) {
        auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                             supplementaryWith({}, fileEntry(c.fileType, "$STYLE$/Out/own.mes")));
        style->ExportStyle();
        const auto lines = linesOf("vortan.fls");
        // The whole line is counted, path included. An entry with the keyword MESSAGE points to
        // own.mes instead of Std.mes, so it is never mistaken for the generated line. For "MESSAGE
        // " the list holds both.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), messageLine()), c.generated ? 1 : 0) << c.fileType;
        // The entry itself is listed by the report files, under its own keyword.
        EXPECT_EQ(lines.back(), listed(text::trim(c.fileType), styleFolder("Std") + "/Out/own.mes")) << c.fileType;
    }
}

TEST_F(StyleFileListTest, DataFileEntryForAStylesFileReplacesTheGeneratedPathOnce) {
    writeBytes(stdFile("mine.ddf"), "def\r\n");
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWith(fileEntry("draw-def", "$STYLE$\\mine.ddf")));
    style->ExportStyle();
    const auto lines = linesOf("vortan.fls");
    // Stops the test here if the list is too short, since the next check reads the second line.
    ASSERT_GE(lines.size(), 2u);
    // The entry's lower-case draw-def still matches, and the line keeps its upper-case keyword and
    // its place after OPTION-SWITCHES.
    EXPECT_EQ(lines[1], listed("DRAW-DEF", styleFolder("Std") + "/mine.ddf"));
    const auto namesMine = [](const std::string& line) { return line.find("mine.ddf") != std::string::npos; };
    // A count of 1 shows that the file is not listed a second time among the data files.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), namesMine), 1);
    // The entry was given by keyword but is asked for by object path; after the export it no
    // longer counts as enabled.
    EXPECT_FALSE(style->Supplementary()->DataFiles()->GetFileEnabled("Style.DrawingDefinition"));
}

TEST_F(StyleFileListTest, CopyReplacesAnOldCopy) {
    writeBytes(stdFile("v-tan.fls"), "old copy\r\n");
    auto style = readStd();
    style->ExportStyle();
    // Two empty results would also compare equal, so the list must first be shown to have content.
    EXPECT_FALSE(readBytes(stdFile("vortan.fls")).empty());
    EXPECT_EQ(readBytes(stdFile("v-tan.fls")), readBytes(stdFile("vortan.fls")));
}

TEST_F(StyleFileListTest, LinesArePaddedToTheKeywordWidth) {
    auto style = readStd();
    const std::string keyword32(32, 'K');
    struct Case {
        std::string raw;
        std::string formatted;
    };
    // The keyword ends at the first blank; further blanks before the rest are dropped, while those
    // at the end stay. A keyword of exactly 32 leaves no blank before the path. Width is counted
    // in characters, not bytes: the two umlauts take four bytes yet get 30 blanks, so that row is
    // spelled out because listed() would add only 28. A leading blank means an empty keyword, and
    // a line without any blank is marked with an exclamation mark instead of being padded.
    const Case cases[] = {
        {"KEY /a/b.txt", listed("KEY", "/a/b.txt")},
        {"KEY    /a/b c.txt  ", listed("KEY", "/a/b c.txt  ")},
        {"KEY $STYLE$/x.txt", listed("KEY", styleFolder("Std") + "/x.txt")},
        {keyword32 + " /p", keyword32 + "/p"},
        {"\xC3\x84\xC3\x96 x", "\xC3\x84\xC3\x96" + std::string(30, ' ') + "x"},
        {" /lead", std::string(32, ' ') + "/lead"},
        {"NOBLANK", "!NOBLANK"},
        {"", "!"},
    };
    for (const auto& c : cases) EXPECT_EQ(style->FormatFLSLine(c.raw), c.formatted) << c.raw;
    // One character over the width is refused, and the message quotes the keyword without the
    // path.
    test::expectRuntimeError([&] { style->FormatFLSLine(std::string(33, 'K') + " /p"); },
                             RuntimeError::InvalidArgument,
                             "file-list keyword longer than 32 characters: " + std::string(33, 'K'));
}

TEST_F(StyleFileListTest, KeywordTooLongForTheListFailsTheExport) {
    const std::string keyword(33, 'K');
    // The overlong keyword comes in through the catalogue row for the option switches, so the
    // failure arises inside the export rather than from a direct call. The row has to be there
    // before the style is read.
    install.writeCatalogue(catalogueRows() + "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                                             "('Style.OptionSwitchesLong', '" + keyword + "', 0);");
    auto style = readStd();
    setState(kExportPending);
    // The lines are formatted once every contributor has added its part of the context.
    test::expectError([&] { style->ExportStyle(); }, test::objectError(22140), "Kestrium.Style",
                      "Invalid procedure call or argument: file-list keyword longer than 32 characters: " + keyword +
                          "\r\nContext : FLS Style.DetailSketches.Controls.AuxiliaryPrograms.ReportFiles.DrawingFrame.DataFiles");
    // The failure comes before the list is written, and the pending state set above survives it.
    EXPECT_FALSE(exists("vortan.fls"));
    EXPECT_EQ(state(), kExportPending);
}

TEST_F(StyleFileListTest, KindsAreKnownForTheStylesOwnFilesOnly) {
    struct Case {
        const char* objectPath;
        const char* kind;
    };
    // Paths match without regard to case or surrounding blanks. An unknown path, even one close to
    // a known name such as Style.OptionSwitchOverride, gives an empty kind rather than an error.
    const Case cases[] = {
        {"Style.OptionSwitchesLong", "OPL"}, {" style.drawingdefinition ", "DDF"},
        {"STYLE.ALTERNATIVETEXT", "ALT"},    {"Style.PositionedText", "POS"},
        {"Style.MaterialListDefinition", "MLD"}, {"Style.WeldingDefinition", "WDF"},
        {"Style.TitleBlock", "TIB"},         {"Style.SpecialInstruments", "SIN"},
        {"Style.OptionSwitchOverride", ""},  {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Style::FileKindForAttribute(c.objectPath), c.kind) << c.objectPath;
}

}  // namespace
}  // namespace kestrium
