/*
 * Checks how the lines of Fontstd.fif become lookups between font numbers and descriptions. The
 * fixture writes the file into a temporary folder and builds a FontHandler on that folder, which
 * the tests then query in both directions or ask to fill a list. A missing or unreadable file
 * leaves the table empty, and the handler keeps the reason. The table shared through the apartment
 * is tested separately, because it is read once and then kept.
 */
#include "catalogue/FontHandler.h"

#include "catalogue/Globals.h"
#include "platform/TextFile.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::TempDir;

class FontTable : public ::testing::Test {
protected:
    // The file has to be written before the handler is built on its folder. Each call uses the
    // same file name, so a second load in one test replaces the first file.
    FontHandler load(const std::vector<std::string>& lines) {
        TextFileWriter::writeAllLines(dir / "Fontstd.fif", lines);
        return FontHandler(dir.path());
    }
    TempDir dir;
};

TEST_F(FontTable, PairsNumbersAndDescriptionsBothWays) {
    const auto fonts = load({"VORTAN-FONT 3", "DESCRIPTION Simplex", "VORTAN-FONT 4", "DESCRIPTION Duplex"});
    EXPECT_EQ(fonts.FontNumber("simplex"), 3);
    EXPECT_EQ(fonts.FontNumber("Duplex"), 4);
    EXPECT_EQ(fonts.FontDescription(4), "Duplex");
    // The "Load FontList" entry is a directive: LoadFontList takes it out and appends an empty
    // entry followed by the descriptions.
    std::vector<std::string> list{"Load FontList"};
    fonts.LoadFontList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"", "Simplex", "Duplex"}));
}

TEST_F(FontTable, KeywordsInAnyCaseAndOtherLinesIgnored) {
    // The last line is a keyword without a text. It must not disturb font 5, which already has the
    // description Bold.
    const auto fonts = load({"! comment", "vortan-font   5  ", "Size 12", "description  Bold ", "", "DESCRIPTION"});
    EXPECT_EQ(fonts.FontNumber("BOLD"), 5);
    EXPECT_EQ(fonts.FontDescription(5), "Bold");
}

TEST_F(FontTable, FirstPairStaysWhenAKeyComesAgain) {
    const auto fonts = load({"VORTAN-FONT 7", "DESCRIPTION First", "DESCRIPTION Second", "VORTAN-FONT 8",
                             "DESCRIPTION first"});
    // The number keeps its first description; both descriptions map to it.
    EXPECT_EQ(fonts.FontDescription(7), "First");
    EXPECT_EQ(fonts.FontNumber("Second"), 7);
    EXPECT_EQ(fonts.FontNumber("First"), 7);
    // As a number, 8 is new and takes "first". As a description, "first" equals "First" when case
    // is ignored, and that key already belongs to 7, so FontNumber("First") stays 7.
    EXPECT_EQ(fonts.FontDescription(8), "first");
    // The list has one entry for each font number, so "Second", a further description of 7, does
    // not appear.
    std::vector<std::string> list{"Load FontList"};
    fonts.LoadFontList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"", "First", "first"}));
}

TEST_F(FontTable, NumbersAreLookedUpByTheirPlainText) {
    const auto fonts = load({"VORTAN-FONT 07", "DESCRIPTION Leading zero", "VORTAN-FONT 70000",
                             "DESCRIPTION Too big", "VORTAN-FONT 2 (light)", "DESCRIPTION Light"});
    // The number is kept as the text "07", so a search for "7" finds nothing, while the way back
    // from the description reads "07" as 7. "2 (light)" counts by its leading number, and 70000
    // gives 0, the same answer as an unknown description.
    EXPECT_EQ(fonts.FontDescription(7), "");
    EXPECT_EQ(fonts.FontNumber("Leading zero"), 7);
    EXPECT_EQ(fonts.FontNumber("Too big"), 0);
    EXPECT_EQ(fonts.FontNumber("Light"), 2);
    EXPECT_EQ(fonts.FontNumber("Unknown"), 0);
}

TEST_F(FontTable, DescriptionBeforeAnyNumberIsOnlyKeptByDescription) {
    const auto fonts = load({"DESCRIPTION Orphan", "VORTAN-FONT 1", "DESCRIPTION Simplex"});
    EXPECT_EQ(fonts.FontNumber("Orphan"), 0);
    std::vector<std::string> list{"Load FontList"};
    fonts.LoadFontList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"", "Simplex"}));
}

TEST_F(FontTable, MissingFileGivesAnEmptyTable) {
    const FontHandler fonts(dir / "nowhere");
    EXPECT_EQ(fonts.fileState(), FontHandler::FileState::Missing);
    EXPECT_EQ(fonts.describeFailure(), "Font file " + dir / "nowhere/Fontstd.fif" + " does not exist");
    EXPECT_EQ(fonts.FontNumber("Simplex"), 0);
    EXPECT_EQ(fonts.FontDescription(1), "");
    std::vector<std::string> list{"Load FontList", "Existing File"};
    fonts.LoadFontList(list);
    // Entries after the directive stay in front of the loaded ones.
    EXPECT_EQ(list, (std::vector<std::string>{"Existing File", ""}));
}

// The table stays empty, as without the file, and keeps why for whoever reports it.
TEST_F(FontTable, FileThatCannotBeReadGivesAnEmptyTableAndSaysWhy) {
    for (const auto& kind : test::unreadableFontFiles()) {
        SCOPED_TRACE(kind.failure);
        TempDir folder;
        kind.make(folder / "Fontstd.fif");
        // The fault must be in place before the handler is built and lasts until the end of the
        // pass. Each kind also gets a folder of its own, so nothing is left over from the kind
        // before.
        const test::ScopedFontFileFault fault(kind);
        const FontHandler fonts(folder.path());
        EXPECT_EQ(fonts.fileState(), kind.failure == "does not exist" ? FontHandler::FileState::Missing
                                                                      : FontHandler::FileState::Unreadable);
        EXPECT_EQ(fonts.path(), folder / "Fontstd.fif");
        EXPECT_EQ(fonts.failure(), kind.failure);
        EXPECT_EQ(fonts.describeFailure(), "Font file " + folder / "Fontstd.fif" + " " + kind.failure);
        EXPECT_EQ(fonts.fontCount(), 0u);
        EXPECT_EQ(fonts.FontNumber("Simplex"), 0);
        std::vector<std::string> list{"Load FontList"};
        fonts.LoadFontList(list);
        EXPECT_EQ(list, std::vector<std::string>{""});
    }
}

// A file that lists no font was still read; the lookups are counted whatever they find.
TEST_F(FontTable, ReadFileCountsItsFontsAndTheLookups) {
    const auto fonts = load({"VORTAN-FONT 3", "DESCRIPTION Simplex", "VORTAN-FONT 4", "DESCRIPTION Duplex",
                             "DESCRIPTION Also four"});
    EXPECT_EQ(fonts.fileState(), FontHandler::FileState::Read);
    EXPECT_EQ(fonts.failure(), "");
    EXPECT_EQ(fonts.describeFailure(), "");
    // "Also four" is a second description of font 4. The count goes by numbers, so it is 2 and not
    // 3.
    EXPECT_EQ(fonts.fontCount(), 2u);
    EXPECT_EQ(fonts.numberLookups(), 0u);
    fonts.FontNumber("Simplex");
    fonts.FontNumber("Unknown");
    fonts.FontDescription(3);
    // The two FontNumber calls count, the miss included; the FontDescription call does not.
    EXPECT_EQ(fonts.numberLookups(), 2u);

    const auto empty = load({"! no fonts"});
    EXPECT_EQ(empty.fileState(), FontHandler::FileState::Read);
    EXPECT_EQ(empty.fontCount(), 0u);
}

TEST_F(FontTable, FileFoundWithoutRegardToCase) {
    TextFileWriter::writeAllLines(dir / "FONTSTD.FIF", {"VORTAN-FONT 9", "DESCRIPTION Upper"});
    EXPECT_EQ(FontHandler(dir.path()).FontNumber("Upper"), 9);
}

TEST_F(FontTable, ApartmentTableIsReadOnceFromTheFontFolder) {
    // The reset drops any table read earlier, and the font path must be set before the first
    // fontHandler() call, which reads from it. The second file would give 4, so the 3 below shows
    // that the table was kept. The closing reset keeps this table from reaching later tests.
    test::resetApartment();
    apartment().setFontPath(dir.path());
    TextFileWriter::writeAllLines(dir / "Fontstd.fif", {"VORTAN-FONT 3", "DESCRIPTION Simplex"});
    auto first = fontHandler();
    TextFileWriter::writeAllLines(dir / "Fontstd.fif", {"VORTAN-FONT 4", "DESCRIPTION Simplex"});
    EXPECT_EQ(fontHandler(), first);
    EXPECT_EQ(fontHandler()->FontNumber("Simplex"), 3);
    test::resetApartment();
}

}  // namespace
}  // namespace kestrium
