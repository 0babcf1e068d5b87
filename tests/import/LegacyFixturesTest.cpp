// The legacy fixtures of tests/import/fixtures imported one by one: each gives the log held in
// tests/import/golden (temporary folders and the date normalised) and the settings listed here. The
// two definition-file styles also leave their converted working file, compared with its golden
// copy.
#include "import/clsImport.h"

#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/Style.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/RoundTripStyle.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;

const stdfs::path kHere = stdfs::path(__FILE__).parent_path();

// The switches the fixtures use, each where the fixtures' comments say.
std::string fixtureCatalogue() {
    using test::insertSql;
    return insertSql({.AttributeName = "ExportBehaviour",
                      .ValidValues = "EXPORT WHEN CHANGED\\ALWAYS EXPORT\\NEVER EXPORT"}) +
           insertSql({.AttributeName = "StyleType", .ValidValues = "ISOMETRIC\\SPOOL"}) +
           insertSql({.AttributeName = "Drawing.Controls.OverwritePlotFile", .DataType = "Boolean",
                      .ValidValues = "False\\True", .OptionSwitch = 7, .Position = "1", .ValueMapping = "0\\1"}) +
           insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1,
                      .MaxValue = 1000, .OptionSwitch = 8, .Position = "14"}) +
           insertSql({.AttributeName = "Drawing.Controls.Units", .ValidValues = "MM\\MM INCH BORES\\FT-IN INCH BORES",
                      .OptionSwitch = 9, .Position = "1", .ValueMapping = "0\\1\\2"}) +
           insertSql({.AttributeName = "Drawing.Controls.MinAngleOffset", .DataType = "Single", .MinValue = 0,
                      .MaxValue = 10, .OptionSwitch = 10, .Position = "13", .Factor = 100}) +
           insertSql({.AttributeName = "Drawing.Controls.OutputFormat",
                      .ValidValues = "PLOT FILE\\DXF\\DGN\\DWG\\POSTSCRIPT", .OptionSwitch = 71, .Position = "123",
                      .ValueMapping = "4\\1\\2\\3\\5"}) +
           insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF\\DGN\\DWG"}) +
           insertSql({.AttributeName = "Drawing.Welds.WeldTypes",
                      .ValidValues = "ALL\\FABRICATION ONLY\\ERECTION ONLY\\OFFSHORE ONLY\\ALL - IMPLIED ERECT AS FAB"}) +
           // The texts of the definition-file style.
           "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'FAB'), (-202, 'ERECT');"
           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES ('ATTRIBUTE1', -601, 1, 1);";
}

struct Expected {
    const char* attributeId;
    const char* value;
};

struct Fixture {
    const char* file;                    // in tests/import/fixtures
    const char* goldenLog;               // in tests/import/golden
    const char* convertedGolden;         // the converted working file, for a definition-file style
    std::vector<Expected> settings;
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.file; }

class LegacyFixturesTest : public test::StyleTestBase, public ::testing::WithParamInterface<Fixture> {
protected:
    LegacyFixturesTest() {
        install.writeCatalogue(test::fileListCatalogueRows() + fixtureCatalogue());
        test::installShippedKeywordMap(install);
        stdfs::copy((kHere / "fixtures").string(), legacy, stdfs::copy_options::recursive);
    }

    // The log as a reader compares it: the private folder, the style folder, the legacy folder,
    // the installation and the date replaced by fixed marks.
    std::string normalised(std::string text) const {
        text = text::replaceAll(text, clsImport::PrivateFolder(), "$PRIVATE$");
        text = text::replaceAll(text, styleFolder("Std"), "$STYLE-FOLDER$");
        text = text::replaceAll(text, legacy, "$LEGACY$");
        text = text::replaceAll(text, install.dir().path(), "$INSTALL$");
        const size_t date = text.find("[Import started at ");
        if (date != std::string::npos) {
            const size_t end = text.find(" ]", date);
            text.replace(date, end - date, "[Import started at $DATE$");
        }
        return text;
    }

    std::string legacy = install.dir() / "legacy";
    std::string logPath = install.dir() / "import.log";
};

TEST_P(LegacyFixturesTest, ImportGivesTheGoldenLogAndTheSettings) {
    const Fixture& fixture = GetParam();
    auto style = startWithStyle("Std", test::styleFile(""));
    style->ReadStyle();
    clsImport importer;
    importer.setTargetStyle(style);
    importer.setLogFile(logPath);
    importer.setStyleFile(legacy + "/" + fixture.file);
    const bool imported = importer.Import();
    const std::string log = normalised(readBytes(logPath));
    EXPECT_TRUE(imported) << log;
    EXPECT_EQ(log, readBytes((kHere / "golden" / fixture.goldenLog).string()));

    for (const auto& [id, value] : fixture.settings)
        EXPECT_EQ(normalised(ObjectWalker::valueAt(style, id).value.toString()), value) << id;

    if (fixture.convertedGolden[0] != '\0') {
        const std::string converted =
            readBytes(clsImport::PrivateFolder() + "/" + stdfs::path(fixture.file).stem().string() + ".CNV_DEF");
        EXPECT_EQ(converted, readBytes((kHere / "golden" / fixture.convertedGolden).string()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LegacyFixturesTest,
    ::testing::Values(
        // Switches in the style file; folders beside it move into the style, the frame is copied,
        // a name in the wrong case is found as it is on disk, the font file is switched off.
        Fixture{"Refinery.opt", "Refinery.opt.log", "",
                {{"Drawing.Controls.OverwritePlotFile", "True"},
                 {"Drawing.Controls.IsoScale", "80"},
                 {"Drawing.Controls.Units", "FT-IN INCH BORES"},
                 {"Drawing.Controls.MinAngleOffset", "2.5"},
                 {"Drawing.Controls.OutputFormat", "DXF"},
                 {"Drawing.Controls.PlotFilePath", "$STYLE$\\Drawings\\"},
                 {"Drawing.Welds.WeldTypes", "FABRICATION ONLY"},
                 {"Supplementary.RepeatFile.Path", "$STYLE$\\Reports\\Repeat.rep"},
                 {"Supplementary.PipeLineAtts.Path", "$LEGACY$/data/pipeline.att"},
                 {"Supplementary.SpoolAttributes.Path", "$LEGACY$/SpoolAtts.att"},
                 {"DrawingFrame.TemplateFile", "$STYLE$\\A1Frame.dxf"},
                 {"Supplementary.Fonts.Enabled", "False"}}},
        // Switches in the .opl the list names; an append report, a report kept outside the report
        // folder, the later of two font lines.
        Fixture{"Plant.fls", "Plant.fls.log", "",
                {{"Drawing.Controls.OverwritePlotFile", "False"},
                 {"Drawing.Controls.IsoScale", "120"},
                 {"Drawing.Controls.Units", "MM INCH BORES"},
                 {"Drawing.Controls.MinAngleOffset", "0.5"},
                 {"Drawing.Controls.OutputFormat", "DGN"},
                 {"Drawing.Welds.WeldTypes", ""},
                 {"Supplementary.BendingReport.Append", "True"},
                 {"Supplementary.BendingReport.Path", "$STYLE$\\Reports\\Bending.rep"},
                 {"Supplementary.RepeatFile.Path", "$INSTALL$/Shared/Repeat.rep"},
                 {"Supplementary.Fonts.Path", "$LEGACY$/fonts/Extra.fif"},
                 {"Supplementary.Fonts.Enabled", "True"}}},
        // Converted first; the names it holds are taken from the folder of the .def itself (the
        // frame is found there and copied); its alternative texts and its movable texts are added,
        // and the one that is no positioned text is logged with its line number.
        Fixture{"Older.def", "Older.def.log", "Older.CNV_DEF",
                {{"Drawing.Controls.IsoScale", "65"},
                 {"Drawing.Controls.MinAngleOffset", "1.25"},
                 {"Drawing.Controls.OutputFormat", "DWG"},
                 {"Drawing.Welds.WeldTypes", "ALL - IMPLIED ERECT AS FAB"},
                 {"DrawingFrame.TemplateFile", "$STYLE$\\Older.dwg"},
                 {"AlternativeTexts(2).AlternateText", "ERECTION MATERIALS"},
                 {"DrawingFrame.Attributes(1).AttributeName", "ATTRIBUTE1"},
                 {"DrawingFrame.Attributes(1).XPos", "12000"},
                 // Its text number ends in a comma: the line is read, not lost.
                 {"DrawingFrame.Attributes(2).XPos", "2500"}}},
        // Offshore welds: switch 54 is 2 and the thousands digit of switch 53 is 1.
        Fixture{"Oldest.dat", "Oldest.dat.log", "Oldest.CNV_DEF",
                {{"Drawing.Controls.IsoScale", "100"},
                 {"Drawing.Controls.Units", "MM INCH BORES"},
                 {"Drawing.Controls.OutputFormat", "PLOT FILE"},
                 {"Drawing.Welds.WeldTypes", "OFFSHORE ONLY"},
                 // Named but missing, and a plot file takes no template: none.
                 {"DrawingFrame.TemplateFile", ""}}}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
        return text::replaceAll(info.param.file, ".", "_");
    });

// What an import reads is known before it runs, for every kind of legacy style, without a
// working file written: the style file, its switch and definition files, its texts and its frame
// template, as the import resolves them (a missing one by the name it would have).
TEST_F(LegacyFixturesTest, TheFilesAnImportReadsAreFoundBeforeItRuns) {
    struct Case {
        const char* file;
        std::vector<std::string> read;  // below the legacy folder, among others
    };
    const Case cases[] = {
        {"Refinery.opt", {"Refinery.opt", "frames/A1Frame.dxf"}},
        {"Plant.fls", {"Plant.fls", "Plant.opl", "fonts/Extra.fif", "Reports/Bending.rep"}},
        {"Older.def", {"Older.def", "Older.ddf", "Older.alt", "Older.pos", "frames/Older.dwg"}},
        {"Oldest.dat", {"Oldest.dat", "Oldest.ddf", "frames/Missing.dwg"}},
    };
    const std::string privateFolder = clsImport::PrivateFolder();
    stdfs::remove_all(privateFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        clsImport importer;
        importer.setStyleFile(legacy + "/" + c.file);
        const std::vector<std::string> read = importer.filesRead();
        EXPECT_EQ(read.front(), legacy + "/" + c.file);
        for (const std::string& name : c.read)
            EXPECT_NE(std::find(read.begin(), read.end(), legacy + "/" + name), read.end()) << name;
        EXPECT_EQ(clsImport::refusedLogPath(legacy + "/" + c.read.back(), legacy + "/" + c.file),
                  "The log may not be written to " + legacy + "/" + c.read.back() +
                      ": the import reads it: the legacy style names it");
    }
    EXPECT_FALSE(stdfs::exists(privateFolder)) << "nothing was written";
}

}  // namespace
}  // namespace kestrium
