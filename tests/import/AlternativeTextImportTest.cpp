// The alternative-text import: which lines of a legacy file are texts, the legacy fixture with its
// working element and log, the sources a style may lack, and the export -> import round trip.
#include "import/AlternativeTextImport.h"

#include "import/TextImportFixture.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/Style.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

using AlternativeTextImportTest = test::TextImportTest;

// The cases mark the edges of the accepted numbers: -200 and -599, -800 and -899 are texts, while
// -199, -600 and -900 are not. Leading blanks do not count towards the four characters, and a
// number without wording is still a text, with an empty string.
TEST(AlternativeTextLines, TheNumberStandsInTheFirstFourCharacters) {
    struct Case {
        const char* line;
        int number;  // 0: no text
        const char* text;
    };
    const Case cases[] = {
        {"-250  Continued on", -250, "Continued on"},
        {"   -305   padded wording   ", -305, "padded wording"},
        {"-200", -200, ""},
        {"-599 x", -599, "x"},
        {"-800 x", -800, "x"},
        {"-899 x", -899, "x"},
        {"-2501st line", -250, "1st line"},  // a digit right after the number belongs to the text
        {"-199 x", 0, ""},
        {"-600 x", 0, ""},
        {"-900 x", 0, ""},
        {"-20 5 x", 0, ""},  // blanks inside a number are skipped: -205 is not read from "-20 5"
        {" NO.  ALTERNATIVE TEXT", 0, ""},
        {"----- ----------------", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const auto found = AlternativeTextImport::textLine(c.line);
        // Must be an ASSERT: a wrong result ends the test here, and the check below skips the
        // lines that rightly gave nothing, so the empty optional is never dereferenced.
        ASSERT_EQ(found.has_value(), c.number != 0) << c.line;
        if (!found) continue;
        EXPECT_EQ(found->number, c.number) << c.line;
        EXPECT_EQ(found->text, c.text) << c.line;
    }
}

TEST_F(AlternativeTextImportTest, LegacyFileGivesItsWorkingElementAndLog) {
    // A text present before the import shows that importing adds to the list and does not replace
    // it.
    style->AlternativeTexts()->Add(-201, "KEPT");
    legacyFixture("Texts.alt");
    legacyFixture("Texts.opl");
    // An empty file is enough to give the frame text reader that follows something to open.
    writeBytes(legacy + "/Texts.pos", "");
    std::vector<std::string> progress;
    auto& i = importer(legacyFixture("Texts.fls"));
    i.setProgress([&](const std::string& text) { progress.push_back(text); });
    EXPECT_TRUE(i.Import());  // one text is refused: logged and counted, the rest imported
    EXPECT_EQ(i.refusedLines(), 1);

    EXPECT_EQ(savedWorkingElement("ALT") + "\n", golden("Texts-ALT.xml"));
    const std::string log = logFrom(" +++ Reading Alternative Text Data +++");
    // The golden log covers the alternative texts alone, so the log is cut off where the next
    // reader's heading begins.
    EXPECT_EQ(log.substr(0, log.find("\r\n +++ Reading Frame Text")), golden("Texts-ALT.log"));

    const auto texts = style->AlternativeTexts();
    // One text kept and four added make five; the refused line adds none.
    ASSERT_EQ(texts->Count(), 5);
    EXPECT_EQ(texts->Item(Variant(1))->AlternateText(), "KEPT");
    EXPECT_EQ(texts->Item(Variant(3))->AlternateText(), "1ST SUPPORT");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Alternative texts: done with errors (4 added, 1 failed)"), progress.end());
}

TEST_F(AlternativeTextImportTest, AStyleWithoutTheFilesImportsAndSaysWhy) {
    legacyFixture("Texts.opl");
    struct Case {
        const char* fileList;
        const char* altLine;
        const char* posLine;
    };
    // Two ways for a source to be absent: the file list has no entry for it, or it names a file
    // that is not there. Both let the import succeed, but the log must give a different reason for
    // each.
    const Case cases[] = {
        {"OPTION-SWITCHES-LONG Texts.opl\r\n", "No ALT specified in LEGACY/Texts.fls",
         "No POS specified in LEGACY/Texts.fls"},
        {"OPTION-SWITCHES-LONG Texts.opl\r\nALTERNATIVE-TEXT gone.alt\r\nPOSITIONED-TEXT gone.pos\r\n",
         "ALT (LEGACY/gone.alt) specified in LEGACY/Texts.fls does not exist",
         "POS (LEGACY/gone.pos) specified in LEGACY/Texts.fls does not exist"},
    };
    for (const auto& c : cases) {
        writeBytes(legacy + "/Texts.fls", c.fileList);
        EXPECT_TRUE(importer(legacy + "/Texts.fls").Import()) << readBytes(logPath);
        // Compares the log from this heading to its very end, so an extra message from either
        // reader would fail the test too.
        EXPECT_EQ(logFrom(" +++ Reading Alternative Text Data +++"),
                  std::string(" +++ Reading Alternative Text Data +++\r\n") + c.altLine +
                      "\r\n\r\n +++ Reading Frame Text Positioning Data +++\r\n" + c.posLine +
                      "\r\n\r\n[Import completed]\r\n");
        EXPECT_FALSE(imp->workingDocument().root().child("ALT"));
    }
}

// What the export writes comes back: every number and wording, in the export's order (highest
// number first), and no line relies on the blanks that the number rule would skip.
TEST_F(AlternativeTextImportTest, ExportedTextsComeBackEqual) {
    const auto texts = style->AlternativeTexts();
    texts->Add(-201, "ERECTION ITEMS");
    // Wording that begins with a digit is the risky case: written directly after the number it
    // would be hard to tell apart, as in -2101ST. The two texts numbered -210 check that
    // duplicates survive and keep their order.
    texts->Add(-210, "1ST SUPPORT");
    texts->Add(-599, "");
    texts->Add(-800, "TWO  BLANKS INSIDE");
    texts->Add(-210, "SECOND WITH THE SAME NUMBER");
    style->ExportALT();
    const std::string alt = style->OutputBasePath() + ".alt";
    for (const auto& line : TextFileReader::readAllLines(alt)) {
        const auto found = AlternativeTextImport::textLine(line);
        if (!found) continue;
        // The first word of the line must be the number alone, which proves that a blank follows
        // it in the file. Headings give no text and were skipped above.
        EXPECT_EQ(text::split(line, " ")[0], text::formatInteger(found->number)) << line;
    }

    writeBytes(legacy + "/Round.fls", "OPTION-SWITCHES-LONG " + legacyFixture("Texts.opl") + "\r\nALTERNATIVE-TEXT " + alt + "\r\n");
    // A style of its own, so that the texts found in it afterwards can only be those of the
    // exported file.
    const auto fresh = styleNamed("Fresh");
    ASSERT_TRUE(importer(legacy + "/Round.fls", fresh).Import()) << readBytes(logPath);

    std::vector<std::pair<int16_t, std::string>> exported, imported;
    for (const auto& t : texts->NewEnum()) exported.emplace_back(t->VORTANTextID(), t->AlternateText());
    for (const auto& t : fresh->AlternativeTexts()->NewEnum()) imported.emplace_back(t->VORTANTextID(), t->AlternateText());
    // The sort must be stable: both -210 texts compare equal and have to stay in the order they
    // were added. The expected numbers are -201, -210, -210, -599, -800.
    std::stable_sort(exported.begin(), exported.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    EXPECT_EQ(imported, exported);
}

}  // namespace
}  // namespace kestrium
