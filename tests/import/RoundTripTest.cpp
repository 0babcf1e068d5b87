// The round trip through the generator's files: a style is exported, the file list and the
// option-switch file it wrote are imported into a fresh style, and every setting those files
// carry comes back equal. What they do not carry is listed below with the reason.
#include "import/clsImport.h"

#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Text.h"
#include "kestrium/settings/ObjectWalker.h"
#include "repository/StyleFixture.h"
#include "support/RoundTripStyle.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace kestrium {
namespace {

using test::FillProfile;

// What a style's generator files do not bring back, and why. An entry that names the exported
// or the imported value passes only for that value; one without them for any value. One with a
// condition passes only while the exported style's setting is not the value named. The README's
// Limits list the same entries, word for word (checked below).
struct Exception {
    const char* pattern;   // attribute IDs, "*" for any run of characters
    const char* exported;  // nullptr: any value
    const char* imported;  // nullptr: any value
    const char* reason;
    struct Unless {
        const char* id = nullptr;  // nullptr: the entry passes whatever the style holds
        const char* value = nullptr;
    } unless = {};
};

constexpr Exception kExceptions[] = {
    {"Drawing.Controls.Units", "FT-IN INCH BORES", "MM INCH BORES",
     "where the catalogue places it in no switch (as the sample's does), only the drawing definition's `N.S.` line "
     "tells it, which gives the bores' unit alone and stands only before definitions by bore: FT-IN INCH BORES comes "
     "back as MM INCH BORES, and a style without definitions by bore keeps the units it had."},
    {"Drawing.Controls.NoOfDrawings", nullptr, nullptr,
     "written only while the generator does not split drawings itself."},
    {"Drawing.Dimensions.FtInTolerance", nullptr, nullptr, "written only when the dimensions are not given in inches."},
    {"Drawing.Dimensions.SuppFormat", nullptr, "NONE",
     "written only while supports are shown (hidden supports fill its switch themselves); otherwise it comes back "
     "NONE."},
    {"Drawing.Definitions(*).Category", "All", "",
     "a definition for every category is written without a category word and comes back with none, which is "
     "written the same way."},
    {"Drawing.Format.BendRepresentation", "", "ROUND",
     "anything but SQUARE is drawn round, and the drawing definition says so in the generator's word: an empty "
     "representation comes back ROUND."},
    {"Drawing.Format.ElbowRepresentation", "", "ROUND", "as the bend representation."},
    {"Drawing.Format.BendRadius", "123.5", "124",
     "written as a whole number (halves to the even one): 123.5 comes back as 124."},
    {"Drawing.Format.ElbowRadius", "50.5", "50", "as the bend radius: 50.5 comes back as 50."},
    {"Drawing.Format.FlowArrowScale", nullptr, nullptr,
     "written only with flow arrows shown; otherwise its digit holds a plain 1."},
    {"Drawing.Format.SkewHatchSpacing", nullptr, nullptr, "written only with skew hatching; otherwise 0."},
    {"Drawing.Format.PartNoEnclSize", nullptr, nullptr, "written only for a round part-number enclosure."},
    {"MaterialList.FixedLayout.*", nullptr, nullptr,
     "only the active material list's layout goes into the files; the fixed one is read back when no other is."},
    {"MaterialList.VariableLayout*", nullptr, nullptr,
     "while another material list is the active one, nothing of the variable layout goes into the files: its "
     "`MLType`, `RightSide`, `LineSpacing`, `TextSize`, `UserTextSize`, `TextWidth`, `TextWeight`, "
     "`InsertBlankLines`, `Layout` and `ShowDividingLines` come back as the digits the active list leaves in their "
     "switch positions say (where the catalogue places them with the fixed layout's, as the sample's does, as the "
     "fixed layout's values), and its headings, columns and `DefaultDescriptionWidth` as the imported style had them.",
     {"MaterialList.ActiveList", "Variable"}},
    {"*.UserTextSize", nullptr, nullptr, "written only while its text size is USER."},
    {"MaterialList.UserDefined.MLType", nullptr, nullptr,
     "written only while the user-defined material list is the active one."},
    {"MaterialList.CutList.ActiveList", "", "Fixed",
     "no choice is the fixed cut list, and a material-list definition without a cut-list table is read as that "
     "layout."},
    {"MaterialList.CutList.UserDefined(*).MaxChars", nullptr, nullptr,
     "the cut-list table gives its columns' positions only."},
    {"MaterialList.CutList.UserDefined.HorizontalDirection", "", "LEFT",
     "a cut-list table without a horizontal direction is written with LEFT."},
    {"WeldList.FixedLayout.ShowOperationsBox", nullptr, nullptr,
     "written only while the fixed weld list is the active one."},
    {"*File.HeaderLines", nullptr, nullptr,
     "a report file's headings are written line for line, an empty line as it is, and the import passes empty lines "
     "over: an empty line inside the headings is lost (the list layouts' headings mark one `'Blank'` and keep it)."},
    {"Supplementary.SpoolInformation.HeaderLines", nullptr, nullptr, "as a report file's headings."},
    {"Supplementary.TitleTexts(*", nullptr, nullptr,
     "the import has no reader for the title-block file: the imported style holds no title texts, so it writes no "
     "`.tib` and its file list names none."},
    {"Supplementary.InstrumentSKEYS(*", nullptr, nullptr,
     "the import has no reader for the special-instruments file: the imported style holds no instrument SKEYs, so "
     "it writes no `.sin` and its file list names none."},
    {"Supplementary.ReferencePlanes.*Style*", nullptr, "NONE",
     "written only while the reference-plane file is switched on; otherwise they come back NONE."},
    {"Supplementary.AdditionalData.*", nullptr, nullptr,
     "its lines go into the drawing definition as they are, where nothing tells them from the section before them."},
};

// Whether an entry lets the setting `id` of the exported style `style` come back changed.
bool excepted(const std::map<std::string, std::string>& style, const std::string& id,
              const std::string* exported = nullptr, const std::string* imported = nullptr) {
    const auto matches = [](const char* wanted, const std::string* value) { return !wanted || (value && *value == wanted); };
    const auto holds = [&](const Exception::Unless& unless) {
        if (!unless.id) return true;
        const auto found = style.find(unless.id);
        return found == style.end() || found->second != unless.value;
    };
    return std::any_of(std::begin(kExceptions), std::end(kExceptions), [&](const Exception& e) {
        return test::matchesPattern(e.pattern, id) && matches(e.exported, exported) && matches(e.imported, imported) &&
               holds(e.unless);
    });
}

// The entries of the README's list of what a round trip does not bring back, each as
// "`pattern`: reason" with its wrapped lines joined.
std::vector<std::string> readmeExceptions() {
    const auto readme = std::filesystem::path(KESTRIUM_KEYWORD_MAP).parent_path().parent_path() / "README.md";
    std::vector<std::string> entries;
    bool inEntry = false;
    for (const std::string& line : text::split(test::readBytes(readme.string()), "\n")) {
        if (line.starts_with("  - `")) {
            entries.push_back(text::trim(line.substr(4)));
            inEntry = true;
        } else if (inEntry && line.starts_with("    ")) {
            entries.back() += " " + text::trim(line);
        } else {
            inEntry = false;
        }
    }
    return entries;
}

class RoundTripTest : public test::StyleTestBase {
protected:
    RoundTripTest() {
        test::prepareRoundTripInstall(install);
        writePlant(R"(<STYLE Name="Std"/><STYLE Name="Copy"/>)");
        writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        writeStyle("Copy", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
    }

    // Exports the filled style, imports its file list into the fresh one, and checks that every
    // setting that changed is one the files do not carry. Returns the option-switch comparison of
    // the log (its lines after the heading).
    // `change`, when given, changes the filled style before its export; `altered` names the one
    // generator file (by extension) that the change keeps from being written again the same.
    std::string roundTrip(FillProfile profile, const std::function<void(const std::shared_ptr<Style>&)>& change = {},
                          const char* altered = nullptr) {
        auto styles = startStyles();
        auto source = styles->Item(Variant("Std"));
        source->ReadStyle();
        test::fillStyle(source, profile);
        if (change) change(source);
        source->ExportStyle();
        // Listed before the fresh style is read: file-bearing settings show the current style's lists.
        const auto exported = test::settingValues(source);

        auto copy = styles->Item(Variant("Copy"));
        copy->ReadStyle();
        const auto fresh = test::settingValues(copy);
        clsImport importer;
        importer.setTargetStyle(copy);
        importer.setLogFile(logPath);
        importer.setStyleFile(styleFolder("Std") + "/vortan.fls");
        const bool imported = importer.Import();
        const std::string log = test::readBytes(logPath);
        EXPECT_TRUE(imported) << log;
        const auto after = test::settingValues(copy);
        exported_ = exported;
        imported_ = after;

        const auto quoted = [](const std::map<std::string, std::string>& values, const std::string& id) {
            const auto found = values.find(id);
            return found == values.end() ? std::string("(none)") : "'" + found->second + "'";
        };
        const auto valueOf = [](const std::map<std::string, std::string>& values, const std::string& id) {
            const auto found = values.find(id);
            return found == values.end() ? std::string() : found->second;
        };
        for (const auto& id : test::differingSettings(exported, after)) {
            const std::string before = valueOf(exported, id), now = valueOf(after, id);
            if (!excepted(exported, id, &before, &now))
                ADD_FAILURE() << id << ": exported " << quoted(exported, id) << ", imported " << quoted(after, id);
        }

        // Each switched setting that came back must have been away from a fresh style's value,
        // or its coming back proves nothing.
        if (profile == FillProfile::Every) {
            for (const auto& [id, place] : test::switchPlaces()) {
                if (excepted(exported, id)) continue;
                EXPECT_NE(quoted(exported, id), quoted(fresh, id)) << id << " was not filled";
            }
        }

        // Exported again, the copy writes the same generator files; only the file list names
        // the copy's own folder.
        copy->ExportStyle();

        for (const char* extension : {"opl", "ddf", "alt", "pos", "mld", "wdf", "tib", "sin"}) {
            const std::string exportedFile = styleFolder("Std") + "/Std." + extension;
            const std::string againFile = styleFolder("Copy") + "/Copy." + extension;
            EXPECT_EQ(std::filesystem::exists(exportedFile), std::filesystem::exists(againFile)) << extension;
            if (std::filesystem::exists(exportedFile) && std::filesystem::exists(againFile)) {
                if (altered && std::string(altered) == extension)
                    EXPECT_NE(test::readBytes(exportedFile), test::readBytes(againFile)) << extension;
                else
                    EXPECT_EQ(test::readBytes(exportedFile), test::readBytes(againFile)) << extension;
            }
        }

        const std::string heading = "\t==== Option Switch comparison ====\r\n"
                                    "\t(Style settings are imported then exported to new options file)\r\n\r\n";
        const size_t at = log.find(heading);
        if (at == std::string::npos) return log;
        const std::string rest = log.substr(at + heading.size());
        return rest.substr(0, rest.find("\r\n\r\n"));
    }

    // The round-trip catalogue with a pipeline class for a definition by bore, and the units in
    // their switch or in none. The catalogue is read once per test.
    void writeUnitsCatalogue(bool switched) const {
        install.writeCatalogue(test::roundTripCatalogueRows() +
                               "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPELINE', 'VariableBore');" +
                               (switched ? "" : "UPDATE Validation SET OptionSwitch = 0, Position = '' "
                                                "WHERE AttributeName = 'Drawing.Controls.Units';"));
    }

    struct UnitsCase {
        const char* units;     // the exported style's
        const char* boreLine;  // the drawing definition's line before the bore ranges
        const char* imported;  // the units that come back
    };
    // A typical style with those units and a pipeline definition by bore, through a round trip.
    void unitsRoundTrip(const UnitsCase& c) {
        SCOPED_TRACE(c.units);
        writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        writeStyle("Copy", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        roundTrip(FillProfile::Typical, [&](const std::shared_ptr<Style>& style) {
            const bool validation = globalCheck()->ValidationEnabled();
            globalCheck()->setValidationEnabled(false);
            style->Drawing()->Controls()->setProperty("Units", Variant(std::string(c.units)));
            globalCheck()->setValidationEnabled(validation);
            ObjectWalker::objectAt(style, "Drawing.Definitions")
                .object->invoke("Add", {Variant(100.0f), Variant(int16_t{1}), Variant(0.35f), Variant(2.0f), Variant(2.0f),
                                        Variant(0.5f), Variant("PIPELINE"), Variant(int16_t{7}), Variant("All")});
        });
        EXPECT_EQ(exported_["Drawing.Controls.Units"], c.units);
        EXPECT_EQ(imported_["Drawing.Controls.Units"], c.imported);
        const std::string written = test::readBytes(styleFolder("Copy") + "/Copy.ddf");
        EXPECT_NE(written.find("\r\n" + std::string(c.boreLine) + "\r\nN.S.RANGE 0.5 2 "), std::string::npos) << written;
    }

    std::string logPath = install.dir() / "roundtrip.log";
    // Every setting of the last round trip's style as exported and as imported.
    std::map<std::string, std::string> exported_;
    std::map<std::string, std::string> imported_;
};

TEST_F(RoundTripTest, TypicalStyleComesBackThroughItsGeneratorFiles) {
    EXPECT_EQ(roundTrip(FillProfile::Typical), "\tAll Option Switch values match");
}

TEST_F(RoundTripTest, StyleWithUserDefinedListsComesBackThroughItsGeneratorFiles) {
    EXPECT_EQ(roundTrip(FillProfile::Userlist), "\tAll Option Switch values match");
}

TEST_F(RoundTripTest, StyleWithEverySectionFilledComesBackThroughItsGeneratorFiles) {
    EXPECT_EQ(roundTrip(FillProfile::Every), "\tAll Option Switch values match");
}

// What the list says of a value is what a round trip does to it: each case changes a typical style
// (or one with user-defined lists) as a site would, and the value comes back as the list says, and
// the list covers it. The catalogue
// is a site's in two respects: the radii are catalogued, so that the export writes them in the
// generator's whole units, and the support format shares switch 40 with the supports' rule.
TEST_F(RoundTripTest, EachListedChangeIsWhatTheRoundTripDoes) {
    install.writeCatalogue(test::roundTripCatalogueRows() +
                           test::insertSql({.AttributeName = "Drawing.Format.BendRadius", .DataType = "Single",
                                            .CanValidate = false, .Factor = 1}) +
                           test::insertSql({.AttributeName = "Drawing.Format.ElbowRadius", .DataType = "Single",
                                            .CanValidate = false, .Factor = 1}) +
                           test::insertSql({.AttributeName = "Drawing.Content.ShowSupports", .DataType = "Boolean",
                                            .ValidValues = "True\\False", .CanValidate = false, .OptionSwitch = 40,
                                            .Position = "1", .ValueMapping = "0\\2"}) +
                           "UPDATE Validation SET OptionSwitch = 40, Position = '2', ValueMapping = '0\\1\\2' "
                           "WHERE AttributeName = 'Drawing.Dimensions.SuppFormat';");
    struct Case {
        std::vector<std::pair<const char*, Variant>> settings;
        const char* id;
        const char* exported;
        const char* imported;
        FillProfile profile = FillProfile::Typical;
        const char* altered = nullptr;  // the generator file that differs after the round trip
    };
    const Case cases[] = {
        {{{"Drawing.Format.BendRepresentation", "ROUND"}, {"Drawing.Format.BendRadius", 123.5f}},
         "Drawing.Format.BendRadius", "123.5", "124"},
        {{{"Drawing.Format.ElbowRepresentation", "ROUND"}, {"Drawing.Format.ElbowRadius", 50.5f}},
         "Drawing.Format.ElbowRadius", "50.5", "50"},
        {{{"Supplementary.ReferencePlanes.LocationPtStyle", "CIRCLE"}},
         "Supplementary.ReferencePlanes.LocationPtStyle", "CIRCLE", "NONE"},
        {{{"Supplementary.ReferencePlanes.CoordStyleAtLocationPts", "RELATIVE"}},
         "Supplementary.ReferencePlanes.CoordStyleAtLocationPts", "RELATIVE", "NONE"},
        {{{"Drawing.Dimensions.SuppFormat", "DIMENSION"}, {"Drawing.Content.ShowSupports", false}},
         "Drawing.Dimensions.SuppFormat", "DIMENSION", "NONE"},
        {{{"MaterialList.VariableLayout.TextSize", "SMALL"}, {"MaterialList.VariableLayout.UserTextSize", 2.5f}},
         "MaterialList.VariableLayout.UserTextSize", "2.5", "0"},
        {{{"Supplementary.SpoolInformation.Path", "$STYLE$\\Reports\\Spools.txt"},
          {"Supplementary.SpoolInformation.Enabled", true},
          {"Supplementary.SpoolInformation.HeaderLines", "SPOOL\r\n\r\nWEIGHT"}},
         "Supplementary.SpoolInformation.HeaderLines", "SPOOL\r\n\r\nWEIGHT", "SPOOL\r\nWEIGHT", FillProfile::Typical,
         "ddf"},
        {{{"MaterialList.CutList.SummaryFile.HeaderLines", "PIECE\r\n\r\nLENGTH"}},
         "MaterialList.CutList.SummaryFile.HeaderLines", "PIECE\r\n\r\nLENGTH", "PIECE\r\nLENGTH",
         FillProfile::Userlist, "mld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        writeStyle("Copy", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        roundTrip(c.profile, [&](const std::shared_ptr<Style>& style) {
            const bool validation = globalCheck()->ValidationEnabled();
            globalCheck()->setValidationEnabled(false);
            for (const auto& [id, value] : c.settings)
                ObjectWalker::objectAt(style, ObjectWalker::ObjectPathOf(id)).object->setProperty(ObjectWalker::PropertyNameOf(id), value);
            globalCheck()->setValidationEnabled(validation);
        }, c.altered);
        EXPECT_EQ(exported_[c.id], c.exported);
        EXPECT_EQ(imported_[c.id], c.imported);
        const std::string exported = c.exported, imported = c.imported;
        EXPECT_TRUE(excepted(exported_, c.id, &exported, &imported));
    }
}

// The variable layout's settings come back only while it is the active material list: with the
// user-defined list active, each of its switched settings, changed from what a fresh style holds,
// comes back changed, as the list says. (Active, the round trips above bring each back.)
TEST_F(RoundTripTest, AnInactiveVariableLayoutLosesEachOfItsSettings) {
    const std::pair<const char*, Variant> changed[] = {
        {"MLType", Variant("COMPACT")},        {"RightSide", Variant(true)},
        {"LineSpacing", Variant(int16_t{3})},  {"TextSize", Variant("LARGE")},
        {"UserTextSize", Variant(2.5f)},       {"TextWidth", Variant(2.0f)},
        {"TextWeight", Variant(int16_t{4})},   {"InsertBlankLines", Variant(true)},
        {"Layout", Variant("Divided")},        {"ShowDividingLines", Variant(true)},
    };
    roundTrip(FillProfile::Userlist, [&](const std::shared_ptr<Style>& style) {
        const bool validation = globalCheck()->ValidationEnabled();
        globalCheck()->setValidationEnabled(false);
        const ObjectRef layout = ObjectWalker::objectAt(style, "MaterialList.VariableLayout").object;
        for (const auto& [name, value] : changed) layout->setProperty(name, value);
        globalCheck()->setValidationEnabled(validation);
    });
    EXPECT_EQ(exported_["MaterialList.ActiveList"], "UserDefined");
    for (const auto& [name, value] : changed) {
        const std::string id = std::string("MaterialList.VariableLayout.") + name;
        SCOPED_TRACE(id);
        EXPECT_EQ(exported_[id], value.toString());
        EXPECT_NE(imported_[id], exported_[id]);
        EXPECT_TRUE(excepted(exported_, id, &exported_[id], &imported_[id]));
    }
}

// Where the catalogue places the units in no switch (as the sample's does), the drawing definition
// tells them by the unit of its bore ranges: an imperial style writes N.S. INCH again, a metric one
// N.S. MM, and the drawing definitions come back the same. The line gives the bores alone, so units
// in feet and inches come back with lengths in millimetres.
TEST_F(RoundTripTest, DrawingDefinitionBringsBackTheUnitOfTheBores) {
    writeUnitsCatalogue(false);
    const UnitsCase cases[] = {
        {"MM INCH BORES", "N.S. INCH", "MM INCH BORES"},
        {"FT-IN INCH BORES", "N.S. INCH", "MM INCH BORES"},
        {"MM", "N.S. MM", "MM"},
    };
    for (const UnitsCase& c : cases) unitsRoundTrip(c);
}

// Where a switch holds the units, they come back whole: the drawing definition's bore unit agrees
// with them and keeps them.
TEST_F(RoundTripTest, UnitsInASwitchComeBackWholeBesideTheBoreUnit) {
    writeUnitsCatalogue(true);
    unitsRoundTrip({"FT-IN INCH BORES", "N.S. INCH", "FT-IN INCH BORES"});
}

// A file list whose frame template is a DWG while switch 71 asks for another format: a drawing
// that needs a template keeps the one named, with the formats following it, so that the style
// can be exported; one that needs none (a plot file) keeps none.
TEST_F(RoundTripTest, FrameOfAnotherFormatThanTheSwitchesLeavesTheStyleExportable) {
    struct Case {
        const char* switch71;
        const char* templateFile;
        const char* outputFormat;
        bool logged;
    };
    const std::string legacy = install.dir() / "legacy";
    std::filesystem::create_directories(legacy);
    test::writeBytes(legacy + "/frame.dwg", "frame\r\n");
    test::writeBytes(legacy + "/vortan.fls", "OPTION-SWITCHES-LONG  " + legacy + "/mixed.opl\r\nDRAWING-FRAME  " + legacy +
                                                 "/frame.dwg\r\n");
    auto styles = startStyles();
    for (const Case& c : {Case{"1001", "$STYLE$\\frame.dwg", "DWG", true}, Case{"4", "", "PLOT FILE", false}}) {
        SCOPED_TRACE(c.switch71);
        test::writeBytes(legacy + "/mixed.opl", std::string("71  ") + c.switch71 + "\r\n");
        auto copy = styles->Item(Variant("Copy"));
        copy->ReadStyle();
        clsImport importer;
        importer.setTargetStyle(copy);
        importer.setLogFile(logPath);
        importer.setStyleFile(legacy + "/vortan.fls");
        importer.Import();
        const std::string log = test::readBytes(logPath);
        EXPECT_EQ(copy->DrawingFrame()->getProperty("TemplateFile").toString(), c.templateFile) << log;
        EXPECT_EQ(copy->Drawing()->Controls()->getProperty("OutputFormat").toString(), c.outputFormat);
        EXPECT_EQ(log.find("\tDrawingFrame.TemplateFile ( $STYLE$\\frame.dwg ) kept : the option switches ask for the "
                           "template format DXF, and no such template lies beside it\r\n"
                           "\tDrawingFrame.TemplateFormat reset to DWG and Drawing.Controls.OutputFormat to DWG\r\n") !=
                      std::string::npos,
                  c.logged)
            << log;
        EXPECT_NO_THROW(copy->ExportStyle());
    }
}

TEST(RoundTripExceptionsTest, ReadmeListsWhatDoesNotComeBackWordForWord) {
    std::vector<std::string> table;
    for (const Exception& e : kExceptions) table.push_back(std::string("`") + e.pattern + "`: " + e.reason);
    EXPECT_EQ(readmeExceptions(), table);
}

}  // namespace
}  // namespace kestrium
