/*
 * Covers what a check answers about a setting from the validation table (description, help topic,
 * type, factor, option switch) and about a file from the supplementary table. Type questions go
 * through a cache that each check fills at its first question after a catalogue is loaded and then
 * keeps, so several tests depend on the order of starting, asking and starting again. A setting
 * that is not listed mostly gives a neutral answer, while a catalogue that cannot be read raises
 * the engine's error.
 */
#include "kestrium/Check.h"

#include "catalogue/CheckErrors.h"
#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::insertSql;
using test::TestInstall;
using test::ValidationRow;


class CheckLookups : public ::testing::Test {
protected:
    // Kept apart from construction so that a test can put questions to the check before a
    // catalogue is loaded.
    void start(const std::string& rows) { root = install.startObjectModel(rows); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    Check check;
};

TEST_F(CheckLookups, DescriptionIsTheColumnAndEmptyOnAnyFailure) {
    start(insertSql({.AttributeName = "Drawing.Controls.IsoScale", .Description = "Isometric scale"}) +
          insertSql({.AttributeName = "NoText"}));
    std::string text = "old";
    // The name is found whatever its case. The text is an output parameter that is overwritten
    // even when the column is NULL or the name unknown, so a caller never sees its earlier
    // content.
    check.Description("DRAWING.CONTROLS.ISOSCALE", text);
    EXPECT_EQ(text, "Isometric scale");
    check.Description("NoText", text);
    EXPECT_EQ(text, "");
    text = "old";
    check.Description("Unknown", text);
    EXPECT_EQ(text, "");
}

TEST_F(CheckLookups, HelpTopicIsBuiltFromTheIDOrTakenFromTheColumn) {
    start(insertSql({.AttributeName = "Drawing.Controls.OutputFormat"}) +
          insertSql({.AttributeName = "StyleType"}) +
          insertSql({.AttributeName = "DrawingFrame.TemplateFile",
                     .HelpString = "frame.htm#$PROPERTY$ ($PROPERTY$, $property$)"}));
    struct Case {
        const char* id;
        const char* topic;
    };
    // A built topic uses the leading parts of the ID as folders, adds Object, and joins the parts
    // with underscores for the file name, with Object before the last one. A single part such as
    // StyleType therefore starts at the Object folder. In a topic from the column each $PROPERTY$
    // becomes the last part of the ID, spelled as the caller wrote it, while the lower-case
    // $property$ stays.
    const Case cases[] = {
        {"Drawing.Controls.OutputFormat",
         "::/Styles/Detail/Drawing/Controls/Object/Drawing_Controls_Object_OutputFormat.htm"},
        {"StyleType", "::/Styles/Detail/Object/Object_StyleType.htm"},
        {"DrawingFrame.TemplateFile", "frame.htm#TemplateFile (TemplateFile, $property$)"},
        {"drawingframe.templatefile", "frame.htm#templatefile (templatefile, $property$)"},
        {"Not.In.Catalogue", ""},
    };
    for (const auto& c : cases) {
        std::string topic = "old";
        check.HelpString(c.id, topic);
        EXPECT_EQ(topic, c.topic) << c.id;
    }
}

TEST_F(CheckLookups, TypeQuestionsComeFromTheCatalogue) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single", .Factor = 25.4, .UnitsType = "mm"}) +
          insertSql({.AttributeName = "ZeroFactor", .DataType = "Integer", .Factor = 0}) +
          insertSql({.AttributeName = "NullFactor", .DataType = "Long"}));
    EXPECT_EQ(check.DataType("length"), "Single");
    EXPECT_FLOAT_EQ(check.Factor("Length"), 25.4f);
    EXPECT_EQ(check.UnitsType("Length"), "mm");
    // A factor of 0 is answered as 1, as are a NULL factor and an unknown name, so multiplying by
    // the answer never wipes out a value.
    EXPECT_EQ(check.Factor("ZeroFactor"), 1.0f);
    EXPECT_EQ(check.Factor("NullFactor"), 1.0f);
    EXPECT_EQ(check.UnitsType("NullFactor"), "");
    EXPECT_EQ(check.DataType("Unknown"), "");
    EXPECT_EQ(check.Factor("Unknown"), 1.0f);
    // The kind of information is trimmed and compared without regard to case, so this asks the
    // same question as UnitsType.
    EXPECT_EQ(check.GetTypeInfo("Length", " unitstype "), "mm");
    EXPECT_EQ(check.GetTypeInfo("Length", "Description"), "");
}

TEST_F(CheckLookups, FactorReadsBackTheSameWhateverTheLocale) {
    // Under a decimal comma a factor that passed through text could lose its fraction, 25.4 being
    // read back as 25. The exact comparison below would show it.
    test::ScopedLocale comma(",");
    start(insertSql({.AttributeName = "Length", .DataType = "Single", .Factor = 25.4}));
    EXPECT_EQ(check.Factor("Length"), 25.4f);
}

TEST_F(CheckLookups, TypeCacheKeepsTheCatalogueAsItWasAtTheFirstQuestion) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single", .Factor = 2}));
    EXPECT_EQ(check.DataType("Length"), "Single");
    // A second start-up loads another catalogue into the apartment.
    root = install.startObjectModel(insertSql({.AttributeName = "Length", .DataType = "Integer", .Factor = 3}) +
                                    insertSql({.AttributeName = "Width", .DataType = "Long"}));
    // The check filled its cache from the first catalogue, so it keeps Single and 2 and does not
    // know Width. A check made after the second start reads the new rows.
    EXPECT_EQ(check.DataType("Length"), "Single");
    EXPECT_EQ(check.Factor("Length"), 2.0f);
    EXPECT_EQ(check.DataType("Width"), "");
    Check fresh;
    EXPECT_EQ(fresh.DataType("Length"), "Integer");
}

TEST_F(CheckLookups, TypeCacheIsNotBuiltBeforeTheCatalogueIsLoaded) {
    // Asked too early, the check answers with an empty text but must not keep an empty cache, or
    // the same question after the start would still find nothing.
    EXPECT_EQ(check.DataType("Length"), "");
    start(insertSql({.AttributeName = "Length", .DataType = "Single"}));
    EXPECT_EQ(check.DataType("Length"), "Single");
}

TEST_F(CheckLookups, TypeCacheHoldsEveryRowWhateverFilterACallerHasSet) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single"}) +
          insertSql({.AttributeName = "Width", .DataType = "Long"}));
    auto& rows = apartment().rows(CatalogueTable::Validation);
    // A cache filled through this filter would hold Length alone, and since it is kept, Width
    // would stay unknown to this check for good.
    rows.setFilter("AttributeName = 'Length'");
    EXPECT_EQ(check.DataType("Width"), "Long");
    // Taking the cache clears the filter, as walking the rows for it did.
    EXPECT_EQ(rows.filter(), "");
    EXPECT_EQ(rows.RecordCount(), 2u);
    EXPECT_EQ(check.DataType("length"), "Single");
}

TEST_F(CheckLookups, TypeCacheAfterAFailedStartUpReadsTheRowsItLoaded) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single"}));
    // Two names that differ only in case fail the second start-up's index; its rows stay loaded.
    const ComError failed = test::expectComError([&] {
        install.startObjectModel(insertSql({.AttributeName = "Length", .DataType = "Integer"}) +
                                 insertSql({.AttributeName = "Width", .DataType = "Long"}) +
                                 insertSql({.AttributeName = "WIDTH", .DataType = "String"}));
    });
    // The start-up did fail, and root still holds the first object model because the failed call
    // returned nothing to assign.
    EXPECT_EQ(failed.source(), "Kestrium");
    Check fresh;
    // Integer comes from the second set of rows, so the cache is filled from what is loaded now,
    // not from the last start that succeeded. Of the two names that differ in case, the first row
    // wins: Long, not String.
    EXPECT_EQ(fresh.DataType("Length"), "Integer");
    EXPECT_EQ(fresh.DataType("width"), "Long");
}

TEST_F(CheckLookups, OptionSwitchOfASetting) {
    start(insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .OptionSwitch = 71, .Position = "123"}) +
          insertSql({.AttributeName = "NoPosition", .OptionSwitch = 4}));
    int32_t number = -1;
    std::string position = "x";
    check.GetOptionSwitchForAttribute("drawing.controls.outputformat", number, position);
    EXPECT_EQ(number, 71);
    EXPECT_EQ(position, "123");
    // A row without a Position is refused with the same error as a missing row, although
    // NoPosition does have a switch number.
    for (const char* id : {"NoPosition", "Unknown"})
        expectMessageError([&] { check.GetOptionSwitchForAttribute(id, number, position); }, 22002, test::kCheckSource,
                           test::kCheckNotFound + id);
    // Called by name, the method takes the ID alone and returns the switch number as its result
    // instead of through an output parameter.
    EXPECT_EQ(check.invoke("GetOptionSwitchForAttribute", {Variant("Drawing.Controls.OutputFormat")}).toLong(), 71);
}

// What a host that asks about a setting needs beyond the typed questions: whether the catalogue
// holds it at all, and a column as stored (an empty one stays Null).
TEST_F(CheckLookups, CatalogueRowOfASettingAsStored) {
    start(insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .OptionSwitch = 71, .Position = "123"}) +
          insertSql({.AttributeName = "NoSwitch"}));
    EXPECT_TRUE(check.InCatalogue("drawing.controls.OUTPUTFORMAT"));
    // A leading part of a listed name is not a match; the whole name has to agree, apart from its
    // case.
    EXPECT_FALSE(check.InCatalogue("Drawing.Controls.Output"));
    EXPECT_EQ(check.CatalogueField("Drawing.Controls.OutputFormat", "OptionSwitch").toLong(), 71);
    EXPECT_EQ(check.CatalogueField("Drawing.Controls.OutputFormat", "Position").toString(), "123");
    EXPECT_TRUE(check.CatalogueField("NoSwitch", "Position").isNull());
    // A field has no neutral answer that could not also be a stored value, so an unknown name is
    // an error here, where InCatalogue just says False.
    test::expectRuntimeError([&] { check.CatalogueField("Unknown", "OptionSwitch"); }, RuntimeError::InvalidArgument,
                             "Unknown");
}

TEST(CheckCatalogueRow, BeforeTheStartUpNothingIsInTheCatalogueAndARowIsAnObjectError) {
    // The installation exists but no object model is started on it, which is why this test does
    // without the fixture.
    TestInstall install;
    Check check;
    // Whether a setting is listed can be answered without a catalogue, but a field cannot. That
    // error, ObjectNotSet, differs from the one for an unknown name in a loaded catalogue.
    EXPECT_FALSE(check.InCatalogue("Drawing.Controls.OutputFormat"));
    test::expectRuntimeError([&] { check.CatalogueField("Drawing.Controls.OutputFormat", "OptionSwitch"); },
                             RuntimeError::ObjectNotSet);
}

TEST_F(CheckLookups, AttributesAndPositionsOfASwitch) {
    start(insertSql({.AttributeName = "A.First", .OptionSwitch = 12, .Position = "1"}) +
          insertSql({.AttributeName = "A.Second", .OptionSwitch = 12, .Position = "23"}) +
          insertSql({.AttributeName = "A.Other", .OptionSwitch = 13, .Position = "2"}) +
          insertSql({.AttributeName = "A.Quote", .OptionSwitch = 12, .Position = "4'5"}) +
          insertSql({.AttributeName = "A.NoPosition", .OptionSwitch = 12}));
    std::string ids = "old";
    // An empty position asks for each row of the switch, in row order, and includes A.NoPosition,
    // whose position is NULL.
    check.GetAttributesForOptionSwitch(12, "", ids);
    EXPECT_EQ(ids, "A.First,A.Second,A.Quote,A.NoPosition");
    // A row matches when its position text contains the one asked for: "23" contains "2". A.Other
    // has exactly "2" but belongs to switch 13.
    check.GetAttributesForOptionSwitch(12, "2", ids);
    EXPECT_EQ(ids, "A.Second");
    // The quote must reach the comparison as a character; it finds the row with position 4'5 and
    // does not upset the filter.
    check.GetAttributesForOptionSwitch(12, "'", ids);
    EXPECT_EQ(ids, "A.Quote");
    check.GetAttributesForOptionSwitch(99, "", ids);
    EXPECT_EQ(ids, "");
    // Each position is followed by a semicolon, and the row without a position adds nothing, not
    // even an empty entry.
    EXPECT_EQ(check.GetPositionsForOptionSwitch(12), "1;23;4'5;");
    EXPECT_EQ(check.GetPositionsForOptionSwitch(99), "");
    // The filter is gone: every row can be reached by its bookmark again.
    EXPECT_EQ(apartment().rows(CatalogueTable::Validation).RecordCount(), 5u);
    EXPECT_EQ(check.invoke("GetAttributesForOptionSwitch", {Variant(int32_t{13}), Variant("")}).toString(),
              "A.Other");
}

TEST_F(CheckLookups, FilePropertyOfTheOneRowWithTheName) {
    start("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
          "('Supplementary.Fonts', 'FONT-FILE', 0, 1, NULL),"
          "('Supplementary.SiteWelds', 'SITE-WELDS', 0, 0, 1),"
          "('Supplementary.SiteWelds', 'SITE-WELDS', 1, 0, 1),"
          "('Supplementary.Quote', 'IT''S', 0, 0, 0);");
    EXPECT_EQ(check.GetFileProperty("font-file", "KSObject"), Variant("Supplementary.Fonts"));
    // The stored 1 comes back as a Boolean, not as a number. A NULL flag, as the next line shows,
    // stays Null and does not turn into False.
    EXPECT_EQ(check.GetFileProperty("FONT-FILE", "DataFile"), Variant(true));
    EXPECT_TRUE(check.GetFileProperty("FONT-FILE", "ReportFile").isNull());
    EXPECT_EQ(check.GetFileProperty("IT'S", "KSObject"), Variant("Supplementary.Quote"));
    // Two rows carry this name. Both have the same KSObject, yet the answer is empty, because a
    // name has to identify a single row.
    EXPECT_EQ(check.GetFileProperty("SITE-WELDS", "KSObject"), Variant(""));
    EXPECT_EQ(check.GetFileProperty("NONE", "KSObject"), Variant(""));
    // An unknown column gives the same empty text as an unknown file, so the caller cannot tell
    // the two apart.
    EXPECT_EQ(check.GetFileProperty("FONT-FILE", "NoSuchColumn"), Variant(""));
}

// The questions that answer "", False or 1 where the catalogue holds nothing raise the engine's
// error once the catalogue cannot be read (gone since the start-up, its tables not read yet): such
// a catalogue has not said that it holds nothing, and a validation that lets every value pass, or
// an export without the switches and keywords it should hold, would pass for a good one.
TEST_F(CheckLookups, ACatalogueThatCannotBeReadIsNoAnswer) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single", .ValidValues = "A\\B", .OptionSwitch = 4,
                     .Position = "1", .Description = "How long", .Factor = 2.0}) +
          "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES ('Supplementary.Fonts', 'FONT-FILE', 0);"
          "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 5, 'dxf');");
    root.reset();  // its end closes the catalogue: a table first used later is read from the file
    std::filesystem::remove(install.catalogueFile());
    // A new check has no type cache yet, so its type questions have to go to the catalogue as
    // well.
    Check fresh;
    // With the switch off, validation could pass without looking at the catalogue, and CanValidate
    // and bValidate would have no reason to fail.
    fresh.setValidateDBOnRead(true);
    std::string text;
    int32_t number = 0;
    Variant min;
    Variant max;
    std::vector<std::string> list;
    auto switches = makeSwitchArray();
    const std::pair<const char*, std::function<void()>> questions[] = {
        {"Description", [&] { fresh.Description("Length", text); }},
        {"HelpString", [&] { fresh.HelpString("Length", text); }},
        {"CanValidate", [&] { fresh.CanValidate("Length"); }},
        {"bValidate", [&] { fresh.bValidate("Length", Variant("C")); }},
        {"DataType", [&] { fresh.DataType("Length"); }},
        {"Factor", [&] { fresh.Factor("Length"); }},
        {"ApplyFactor", [&] { Globals::ApplyFactor(Variant(3), "Length", 0); }},
        {"GetOptionSwitchForAttribute", [&] { fresh.GetOptionSwitchForAttribute("Length", number, text); }},
        {"ValidValues", [&] { fresh.ValidValues("Length", min, max, list); }},
        {"AddValue", [&] { OptionSwitch::AddValue("Length", Variant("B"), switches); }},
        {"GetFileProperty", [&] { fresh.GetFileProperty("FONT-FILE", "KSObject"); }},
        {"FLSNameForObject", [&] { fresh.FLSNameForObject("Supplementary.Fonts", false); }},
        {"IsTemplateExtension", [&] { fresh.IsTemplateExtension("dxf"); }},
    };
    for (const auto& [name, ask] : questions) {
        SCOPED_TRACE(name);
        const ComError error = test::expectComError(ask);
        EXPECT_EQ(error.number(), db::kEngineError);
        // The message must name the catalogue file, so that a user can see which file could not be
        // read.
        EXPECT_NE(error.description().find(install.catalogueFile()), std::string::npos) << error.description();
    }
    // The failed AddValue has left the switch array as it was made, with no half-written entry.
    EXPECT_EQ(switches, makeSwitchArray());
}

TEST_F(CheckLookups, PackStringDropsBlanksAndTabsAndUpperCases) {
    // Blanks and tabs are dropped, but the line end in "x-y\r\n" stays. The last case shows that
    // upper-casing works on UTF-8 letters beyond ASCII: the bytes C3 A9 become C3 89.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "AB"}, {"\ta\tb ", "AB"}, {"", ""}, {"x-y\r\n", "X-Y\r\n"}, {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(check.packString(in), out);
}

TEST_F(CheckLookups, PublicMembersAreReachableByNameInInterfaceOrder) {
    start(insertSql({.AttributeName = "Length", .DataType = "Single", .Description = "How long"}));
    EXPECT_EQ(check.invoke("DataType", {Variant("length")}).toString(), "Single");
    // The description, an output parameter in the direct call, becomes the result when the method
    // is called by name.
    EXPECT_EQ(check.invoke("description", {Variant("Length")}).toString(), "How long");
    EXPECT_EQ(check.invoke("HelpString", {Variant("Length")}).toString(),
              "::/Styles/Detail/Object/Object_Length.htm");
    std::vector<std::string> names;
    for (const auto& member : check.classInfo().members()) names.push_back(member.name);
    // Both the names and their order are compared, so adding, renaming or moving a member means
    // changing this list too. Methods that the tests above call directly, such as InCatalogue and
    // GetTypeInfo, are not in it.
    const std::vector<std::string> expected{
        "bValidate", "packString", "GetOptionSwitchForAttribute", "GetAttributesForOptionSwitch", "ValidValues",
        "Description", "HelpString", "DataType", "Factor", "UnitsType", "ValidateDBOnRead", "GetFileProperty",
        "GetPositionsForOptionSwitch", "PropertyForFileSection", "SectionsForFile", "FLSNameFromRecNo",
        "CanWriteToFile", "CanWriteToFolder"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace kestrium
