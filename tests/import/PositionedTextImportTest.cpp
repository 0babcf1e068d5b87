// The positioned-text import: which lines of a legacy file are positioned texts and how their
// fields are read, the colour-and-layer field against the export, the legacy fixture with its
// working element and log, the texts of an option-switch or IDF style file, and the export ->
// import round trip.
#include "import/PositionedTextImport.h"

#include "kestrium/settings/SettingsClass.h"
#include "import/TextImportFixture.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

using PositionedTextImportTest = test::TextImportTest;

// The fields after the text number, spaced as the export writes them.
constexpr const char* kFields = "   1  2      3      4 0 0 0 0 0 0 0 0 0 0 0 0";

TEST(PositionedTextLines, OnlyTheGeneratorsTextNumbersArePositionedTexts) {
    for (const char* number : {"-6", "-8", "-19", "-23", "-29", "-41", "-45", "-600", "-799", "-900", "-999"}) {
        const auto record = PositionedTextImport::recordOf(std::string(number) + kFields, false);
        ASSERT_TRUE(record) << number;
        EXPECT_EQ(record->fields[0], std::stoi(number));
        EXPECT_EQ(record->fields[4], 4);
    }
    for (const char* number : {"-7", "-20", "-22", "-30", "-40", "-46", "-599", "-800", "3"})
        EXPECT_FALSE(PositionedTextImport::recordOf(std::string(number) + kFields, false)) << number;
    // The line number is read from four characters with the blanks inside skipped: "-8 1" is -81.
    EXPECT_FALSE(PositionedTextImport::recordOf("-8 1 2 3 4", false));
}

TEST(PositionedTextLines, FieldsAreTheNumbersBeforeTheComment) {
    auto record = PositionedTextImport::recordOf("-41   100   200 x 300 ! 400 500", false);
    ASSERT_TRUE(record);
    const std::array<int32_t, 17> expected{-41, 100, 200, 300};
    EXPECT_EQ(record->fields, expected);
    EXPECT_FALSE(record->table);

    record = PositionedTextImport::recordOf("-8   1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", false);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fields[16], 16);  // numbers after the seventeenth are ignored
    for (int tableField = 5; tableField <= 9; ++tableField) {
        std::array<std::string, 17> fields;
        fields.fill("0");
        fields[0] = "-8  ";
        fields[static_cast<size_t>(tableField)] = "1";
        EXPECT_TRUE(PositionedTextImport::recordOf(text::join({fields.begin(), fields.end()}, " "), false)->table)
            << tableField;
    }

    // In an IDF style file a positioned text is a line that begins with 3.
    record = PositionedTextImport::recordOf("3   -41   100", true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fields[0], -41);
    EXPECT_EQ(record->fields[1], 100);
    EXPECT_FALSE(PositionedTextImport::recordOf("-41   100", true));

    const ComError error = test::expectComError([] { PositionedTextImport::recordOf("-8   99999999999", false); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::Overflow));
}

// The export runs the colour into the layer's three digits; the import splits the field back for
// every colour and layer the export accepts, and the export refuses what it could not split.
TEST_F(PositionedTextImportTest, ColourAndLayerComeBackAsTheExportWroteThem) {
    const auto frameTexts = style->DrawingFrame()->Attributes();
    const DFAttribute::Placement placement{"0", "0", "0", "0", " 0 0 0 0 0", "0"};
    const std::pair<int16_t, int16_t> written[] = {{0, 0},   {0, 7},    {0, 999},  {0, -5},   {0, -999},
                                                   {1, 0},   {2, 5},    {7, 1},    {255, 999}, {-2, 5},
                                                   {32767, 999}};
    for (const auto& [colour, layer] : written) {
        auto text = frameTexts->Add("DRAWING-NUMBER", 0, 0, 0, 0);
        text->set<int16_t>("Layer", layer);
        text->set<int16_t>("Colour", colour);
        const auto record = PositionedTextImport::recordOf(text->PositionedTextLine(placement), false);
        ASSERT_TRUE(record);
        const auto split = PositionedTextImport::splitColourAndLayer(record->fields[12]);
        EXPECT_EQ(split.colour, colour) << colour << " " << layer;
        EXPECT_EQ(split.layer, layer) << colour << " " << layer;
    }

    const std::pair<int16_t, int16_t> refused[] = {{0, 1000}, {0, -1000}, {3, 1000}, {3, -1}};
    for (const auto& [colour, layer] : refused) {
        auto text = frameTexts->Add("DRAWING-NUMBER", 0, 0, 0, 0);
        const ComError error = test::expectComError([&, colour = colour, layer = layer] {
            text->set<int16_t>("Colour", colour);
            text->set<int16_t>("Layer", layer);
        });
        EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040000 + 22000)) << colour << " " << layer;
    }
}

// The colour-and-layer field is the colour's digits followed by the layer's three: a field beyond
// 32767 is what the export writes for a colour above 32, and comes back as that colour and layer.
// A field whose colour the Colour setting cannot hold is refused by it: the text is passed over,
// logged and counted, and the import goes on.
TEST_F(PositionedTextImportTest, ColourAndLayerFieldsBeyondALayerComeBackOrAreRefusedByTheSetters) {
    struct Case {
        const char* field;
        bool table;
        int colour;  // -1: refused
        int layer;
    };
    const Case cases[] = {
        {"7", false, 0, 7},           {"-5", false, 0, -5},          {"2005", false, 2, 5},
        {"40000", false, 40, 0},      {"255999", false, 255, 999},   {"32767999", false, 32767, 999},
        {"40000", true, 40, 0},       {"32768000", false, -1, 0},    {"-32769000", false, -1, 0},
        {"99999999", true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.table ? " in a table text" : " in a frame text"));
        const std::string layout = c.table ? " 100 100 1 1 0" : " 0 0 0 0 0";
        writeBytes(legacy + "/Layer.opt", "OPTION-SWITCHES\r\n1      0\r\n-8   745  12      3      5" + layout + " 0 0 " +
                                              c.field + " 0 0 0 0\r\n");
        const auto target = styleNamed("Fresh");
        auto& i = importer(legacy + "/Layer.opt", target);
        ASSERT_TRUE(i.Import()) << readBytes(logPath);
        const auto frameTexts = target->DrawingFrame()->Attributes();
        const auto tables = target->Supplementary()->TableAttributes();
        if (c.colour < 0) {
            EXPECT_EQ(frameTexts->Count() + tables->Count(), 0);
            EXPECT_EQ(i.refusedLines(), 1);
            EXPECT_NE(logBody().find(std::string("\t*** Error adding ") + (c.table ? "DFTableAttribute" : "DFAttribute") +
                                     " : ( Overflow )\r\n"),
                      std::string::npos)
                << logBody();
            continue;
        }
        EXPECT_EQ(i.refusedLines(), 0) << logBody();
        ASSERT_EQ(c.table ? tables->Count() : frameTexts->Count(), 1);
        const auto text = c.table ? ObjectRef(tables->Item(Variant(1))) : ObjectRef(frameTexts->Item(Variant(1)));
        EXPECT_EQ(text->getProperty("Colour").toLong(), c.colour);
        EXPECT_EQ(text->getProperty("Layer").toLong(), c.layer);
    }
}

TEST_F(PositionedTextImportTest, LegacyFileGivesItsWorkingElementAndLog) {
    legacyFixture("Texts.pos");
    legacyFixture("Texts.opl");
    writeBytes(legacy + "/Texts.alt", "");
    std::vector<std::string> progress;
    auto& i = importer(legacyFixture("Texts.fls"));
    i.setProgress([&](const std::string& text) { progress.push_back(text); });
    EXPECT_TRUE(i.Import());  // one line passed over, one text refused; the rest imported
    EXPECT_EQ(i.refusedLines(), 2);

    EXPECT_EQ(savedWorkingElement("POS") + "\n", golden("Texts-POS.xml"));
    // The elements the working document holds are saved as they are held.
    for (const auto& held : i.workingDocument().root().children()) {
        if (held.name() == "POS" || held.name() == "ALT") continue;
        EXPECT_EQ(savedWorkingElement(held.name()), held.xml()) << held.name();
    }
    EXPECT_EQ(logFrom(" +++ Reading Frame Text Positioning Data +++"), golden("Texts-POS.log"));
    EXPECT_NE(std::find(progress.begin(), progress.end(),
                        "Positioned texts: done with errors (4 frame texts and 1 table texts added, 1 failed; "
                        "lines passed over: 1)"),
              progress.end());

    // Positions and sizes are the file's hundredths divided by the catalogue's factor of 100.
    const auto frameTexts = style->DrawingFrame()->Attributes();
    ASSERT_EQ(frameTexts->Count(), 4);
    const auto turned = frameTexts->Item(Variant(2));
    EXPECT_EQ(turned->AttributeName(), "PIPELINE-REFERENCE");
    EXPECT_EQ(turned->XPos(), 10.5f);
    EXPECT_EQ(turned->CharWidth(), 2.5f);
    EXPECT_EQ(turned->get<std::string>("Justification"), "Right");
    EXPECT_EQ(turned->get<int16_t>("RotationAngle"), 90);
    EXPECT_EQ(turned->get<int16_t>("TruncationLength"), 30);
    EXPECT_EQ(frameTexts->Item(Variant(1))->get<std::string>("Font"), "Simplex");
    EXPECT_EQ(frameTexts->Item(Variant(1))->get<int16_t>("Colour"), 7);
    EXPECT_EQ(frameTexts->Item(Variant(3))->get<int16_t>("Layer"), -5);

    // The direction flag becomes the word the export reads; spacings are hundredths like positions.
    const auto tables = style->Supplementary()->TableAttributes();
    ASSERT_EQ(tables->Count(), 1);
    const auto table = tables->Item(Variant(1));
    EXPECT_EQ(table->get<std::string>("Direction"), "VERTICAL");
    EXPECT_EQ(table->get<float>("XSpacing"), 10.5f);
    EXPECT_EQ(table->get<int16_t>("ColumnsNumber"), 3);
    EXPECT_EQ(table->get<int16_t>("LinesNumber"), 4);
    EXPECT_EQ(table->get<int16_t>("Colour"), 2);
    EXPECT_EQ(table->get<int16_t>("Layer"), 5);
}

TEST_F(PositionedTextImportTest, AnOptionOrIdfStyleFileHoldsItsOwnTexts) {
    struct Case {
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {"Own.opt",
         "OPTION-SWITCHES\r\n1      0\r\n-201  OWN WORDING\r\n-8   74500  1200      350      500 0 0 0 0 0 0 0 1 0 0 0 0\r\n"},
        {"Own.idf",
         "OPTION-SWITCHES\r\n1      0\r\n-201  OWN WORDING\r\n3   -8   74500  1200      350      500 0 0 0 0 0 0 0 1 0 0 0 0\r\n"
         "-6   1  2      3      4 0 0 0 0 0 0 0 0 0 0 0 0\r\n"},
    };
    for (const auto& c : cases) {
        const auto target = styleNamed("Fresh");
        writeBytes(legacy + "/" + c.file, c.content);
        EXPECT_TRUE(importer(legacy + "/" + c.file, target).Import()) << readBytes(logPath);
        ASSERT_EQ(target->AlternativeTexts()->Count(), 1) << c.file;
        EXPECT_EQ(target->AlternativeTexts()->Item(Variant(1))->AlternateText(), "OWN WORDING");
        const auto frameTexts = target->DrawingFrame()->Attributes();
        ASSERT_EQ(frameTexts->Count(), 1) << c.file;
        EXPECT_EQ(frameTexts->Item(Variant(1))->AttributeName(), "DRAWING-NUMBER");
        EXPECT_EQ(frameTexts->Item(Variant(1))->XPos(), 745.0f);
    }
}

// The file gives hundredths of a position and tenths of a size: a frame text keeps the fractions
// they make, a table text holds whole numbers (halves to even), and its export writes those.
TEST_F(PositionedTextImportTest, ATableTextTakesPositionsAndSizesAsWholeNumbers) {
    struct Case {
        const char* fields;  // XPos, YPos, CharWidth, CharHeight as the file holds them
        std::array<float, 4> frame;
        std::array<int32_t, 4> table;
        const char* exported;  // the table text's line of the style's own export
    };
    const Case cases[] = {
        {"1050  1150      25      35", {10.5f, 11.5f, 2.5f, 3.5f}, {10, 12, 2, 4},
         "-601   1000  1200      20      40 1 1 1 1 0 0 0 0 0 0 0 0"},
        {"-250  -350      5      15", {-2.5f, -3.5f, 0.5f, 1.5f}, {-2, -4, 0, 2},
         "-601   -200  -400      0      20 1 1 1 1 0 0 0 0 0 0 0 0"},
    };
    const char* const names[] = {"XPos", "YPos", "CharWidth", "CharHeight"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        writeBytes(legacy + "/Whole.opt", std::string("OPTION-SWITCHES\r\n1      0\r\n-8   ") + c.fields +
                                              " 0 0 0 0 0 0 0 0 0 0 0 0\r\n-601   " + c.fields +
                                              " 1 1 1 1 0 0 0 0 0 0 0 0\r\n");
        const auto target = styleNamed("Fresh");
        auto& i = importer(legacy + "/Whole.opt", target);
        ASSERT_TRUE(i.Import()) << readBytes(logPath);
        EXPECT_EQ(i.refusedLines(), 0) << logBody();
        const auto frameTexts = target->DrawingFrame()->Attributes();
        const auto tables = target->Supplementary()->TableAttributes();
        ASSERT_EQ(frameTexts->Count(), 1);
        ASSERT_EQ(tables->Count(), 1);
        for (size_t n = 0; n < 4; ++n) {
            EXPECT_EQ(frameTexts->Item(Variant(1))->get<float>(names[n]), c.frame[n]) << names[n];
            EXPECT_EQ(tables->Item(Variant(1))->getProperty(names[n]).toLong(), c.table[n]) << names[n];
        }
        target->ExportPOS();
        const auto lines = TextFileReader::readAllLines(target->OutputBasePath() + ".pos");
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.exported), lines.end()) << readBytes(target->OutputBasePath() + ".pos");
    }
}

// Every setting of a frame or table text that the file carries comes back equal, with positions,
// sizes and spacings that have fractions, and no line relies on the blanks that the number rule
// would skip.
TEST_F(PositionedTextImportTest, ExportedFrameAndTableTextsComeBackEqual) {
    const auto frameTexts = style->DrawingFrame()->Attributes();
    frameTexts->Add("DRAWING-NUMBER", 745.25f, 12.5f, 3.5f, 5, "Left", 0, 1, 1, "Simplex", 0, 0)
        ->set<int16_t>("Colour", 7);
    frameTexts->Add("PIPELINE-REFERENCE", 10.05f, -3.5f, 2.5f, 3.5f, "Right", 270, -5, 9, "", 3, 30);
    frameTexts->Add("ATTRIBUTE1", 0, 0, 0.1f, 1000, "Left", 0, 999, 0, "Simplex", 0, 200)
        ->set<int16_t>("Colour", 255);
    const auto tables = style->Supplementary()->TableAttributes();
    tables->Add("REVISION", 50.25f, 60.5f, 2.5f, 3.5f, 10.5f, 0.25f, 3, 4, "VERTICAL", "Right", 90, 12, 1, "Simplex", 0, 8)
        ->set<int16_t>("Colour", 3);
    tables->Add("ATTRIBUTE1", 1, 2, 3, 4, 5, 6, 1, 1, "HORIZONTAL");
    style->ExportPOS();
    const std::string pos = style->OutputBasePath() + ".pos";
    for (const auto& line : TextFileReader::readAllLines(pos)) {
        const auto record = PositionedTextImport::recordOf(line, false);
        if (!record) continue;
        EXPECT_EQ(text::split(line, " ")[0], text::formatInteger(record->fields[0])) << line;
    }

    writeBytes(legacy + "/Round.fls", "OPTION-SWITCHES-LONG " + legacyFixture("Texts.opl") + "\r\nPOSITIONED-TEXT " + pos + "\r\n");
    const auto fresh = styleNamed("Fresh");
    ASSERT_TRUE(importer(legacy + "/Round.fls", fresh).Import()) << readBytes(logPath);

    const auto compare = [](const auto& exported, const auto& imported) {
        ASSERT_EQ(imported->Count(), exported->Count());
        for (int32_t n = 1; n <= exported->Count(); ++n) {
            const auto before = exported->Item(Variant(n));
            const auto after = imported->Item(Variant(n));
            for (const auto& row : before->settingsClass().settings())
                EXPECT_EQ(after->getProperty(row.name).toString(), before->getProperty(row.name).toString())
                    << before->TypeName() << " " << n << " " << row.name;
        }
    };
    compare(frameTexts, fresh->DrawingFrame()->Attributes());
    compare(tables, fresh->Supplementary()->TableAttributes());
}

}  // namespace
}  // namespace kestrium
