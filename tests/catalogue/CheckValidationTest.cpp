/*
 * Checks which values Check::bValidate lets through, which it refuses, and the exact error text. A
 * test feeds catalogue rows to start, which brings up the object model and turns validation on;
 * assertions made before that call run without a catalogue. A refused value surfaces as message
 * 22000, a faulty row as 22001, 22002 or 22003, and a value that cannot be converted to the row's
 * data type as a runtime error. The style folder belongs to a single Check, so the macro tests
 * also go through globalCheck. The closing tests turn to ValuesEqual and CanValidate.
 */
#include "kestrium/Check.h"

#include "catalogue/CheckErrors.h"
#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::expectRuntimeError;
using test::insertSql;
using test::TestInstall;
using test::ValidationRow;

// The ID, a colon and the refused value are appended, so 7 for Size must read "Option or attribute
// value Invalid Size: 7".
const std::string kInvalid = "Option or attribute value Invalid ";

class CheckValidation : public ::testing::Test {
protected:
    // The rows are plain SQL text, so several insertSql results can be joined with + and passed in
    // one call.
    void start(const std::string& rows) {
        root = install.startObjectModel(rows);
        check->setValidateDBOnRead(true);
    }
    // The expected text is passed apart from the value because the message shows the converted
    // form: 0 for a Boolean setting is reported as "False". It asks the fixture's own Check, so
    // tests of globalCheck spell the call out.
    void expectInvalid(const std::string& id, const Variant& value, const std::string& shown) {
        expectMessageError([&] { check->bValidate(id, value); }, 22000, test::kCheckSource, kInvalid + id + ": " + shown);
    }

    // Members are destroyed in reverse order, so the Check and this reference to the object model
    // go before the install does.
    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Check> check = std::make_shared<Check>();
};

TEST_F(CheckValidation, EverythingPassesWhileTheSwitchIsOff) {
    // No catalogue at all: the switch is tested first.
    EXPECT_TRUE(check->bValidate("Anything.At.All", Variant("x")));
    start(insertSql({.AttributeName = "Level", .DataType = "Integer", .MinValue = 0, .MaxValue = 9}));
    // start has just turned the switch on, so it has to be cleared afterwards. With it on, 99
    // would break the range 0 to 9 and the text would fail the conversion to Integer.
    check->setValidateDBOnRead(false);
    EXPECT_TRUE(check->bValidate("Level", Variant(int16_t{99})));
    EXPECT_TRUE(check->bValidate("Level", Variant("no number")));
}

TEST_F(CheckValidation, SettingsThatAreNotTestedPassAnyValue) {
    // A false flag, an empty flag and a missing row all have the same outcome: the value passes.
    start(insertSql({.AttributeName = "Level", .DataType = "Integer", .MinValue = 0, .MaxValue = 9,
                     .CanValidate = false}) +
          insertSql({.AttributeName = "Unmarked", .DataType = "Integer", .MinValue = 0, .MaxValue = 9,
                     .CanValidate = std::nullopt}));
    // This text could not be converted to Integer, so passing shows that the flag is consulted
    // before the conversion.
    EXPECT_TRUE(check->bValidate("Level", Variant("not even a number")));
    EXPECT_TRUE(check->bValidate("Unmarked", Variant(int16_t{99})));
    EXPECT_TRUE(check->bValidate("Not.In.The.Catalogue", Variant("x")));
}

TEST_F(CheckValidation, RangeIsInclusiveAndTheRejectedValueIsShownConverted) {
    start(insertSql({.AttributeName = "Drawing.Controls.MinAngleOffset", .DataType = "Single", .MinValue = 0,
                     .MaxValue = 9.9}));
    // The upper bound itself is allowed, and the text "0" below is converted before it meets the
    // lower bound.
    EXPECT_TRUE(check->bValidate("Drawing.Controls.MinAngleOffset", Variant(9.9)));
    EXPECT_TRUE(check->bValidate("Drawing.Controls.MinAngleOffset", Variant("0")));
    expectInvalid("Drawing.Controls.MinAngleOffset", Variant(int16_t{10}), "10");
    // The ID appears as the caller passed it.
    expectInvalid("drawing.controls.minangleoffset", Variant("-0.5"), "-0.5");
}

TEST_F(CheckValidation, SingleValueAtItsBoundPasses) {
    // 0.1 as a Single lies above 0.1 as a Double; the bound itself must still be accepted.
    start(insertSql({.AttributeName = "Gap", .DataType = "Single", .MinValue = 0.1, .MaxValue = 0.3}));
    EXPECT_TRUE(check->bValidate("Gap", Variant(0.1f)));
    // As a Single, 0.3 is about 0.300000012, so a plain comparison with the Double bound 0.3 would
    // refuse it.
    EXPECT_TRUE(check->bValidate("Gap", Variant("0.3")));
    // The message must show the short decimal form, not the longer digits that 0.31 has once it is
    // a Single.
    expectInvalid("Gap", Variant(0.31), "0.31");
}

TEST_F(CheckValidation, RangeWithAnEmptyBoundRejectsEverything) {
    // Two empty bounds still select the range rule rather than the list: 1 is refused for NoBounds
    // although its list holds 1.
    start(insertSql({.AttributeName = "Open", .DataType = "Long", .MinValue = 0, .MaxValue = std::nullopt}) +
          insertSql({.AttributeName = "NoBounds", .DataType = "Long", .ValidValues = "1\\2",
                     .MinValue = std::nullopt, .MaxValue = std::nullopt}));
    expectInvalid("Open", Variant(int32_t{1}), "1");
    expectInvalid("NoBounds", Variant(int32_t{1}), "1");
}

TEST_F(CheckValidation, ValueThatTheDataTypeCannotTakeRaisesTheRuntimesError) {
    start(insertSql({.AttributeName = "Count", .DataType = "Integer", .MinValue = 0, .MaxValue = 9}) +
          insertSql({.AttributeName = "Flag", .DataType = "Boolean", .ValidValues = "True\\False"}));
    expectRuntimeError([&] { check->bValidate("Count", Variant("abc")); }, RuntimeError::TypeMismatch);
    // 40000 exceeds the Integer limit of 32767, so the conversion fails with Overflow before the
    // range 0 to 9 can raise 22000.
    expectRuntimeError([&] { check->bValidate("Count", Variant(int32_t{40000})); }, RuntimeError::Overflow);
    expectRuntimeError([&] { check->bValidate("Flag", Variant("maybe")); }, RuntimeError::TypeMismatch);
}

TEST_F(CheckValidation, UnknownDataTypeRaises22003BeforeAnyRuleIsRead) {
    // The row has no usable value list either: the data type is what fails.
    start(insertSql({.AttributeName = "Ratio", .DataType = "Double", .MinValue = std::nullopt}) +
          insertSql({.AttributeName = "Untyped", .DataType = std::nullopt}));
    const std::string text = "Unrecognised data type in Validation Database ";
    // The value is shown unconverted with its own blanks, hence two spaces after the colon. Null,
    // in the next line, is shown as empty text.
    expectMessageError([&] { check->bValidate("Ratio", Variant(" 1,5 ")); }, 22003, test::kCheckSource, text + "Ratio:  1,5 ");
    expectMessageError([&] { check->bValidate("Untyped", Variant::null()); }, 22003, test::kCheckSource, text + "Untyped: ");
}

TEST_F(CheckValidation, OptionListComparesExactlyAndAcceptsBlanks) {
    start(insertSql({.AttributeName = "Answer", .ValidValues = "YES\\NO"}) +
          insertSql({.AttributeName = "Size", .DataType = "Integer", .ValidValues = "5\\10"}));
    // Empty and all-blank texts pass although the list does not hold them; blanks beside other
    // text, as in " YES" below, are not trimmed away.
    for (const char* value : {"YES", "NO", "", "   "}) EXPECT_TRUE(check->bValidate("Answer", Variant(value)));
    expectInvalid("Answer", Variant("yes"), "yes");
    expectInvalid("Answer", Variant("MAYBE"), "MAYBE");
    expectInvalid("Answer", Variant(" YES"), " YES");
    // Numbers compare in their plain decimal form.
    EXPECT_TRUE(check->bValidate("Size", Variant("10.0")));
    expectInvalid("Size", Variant(int16_t{7}), "7");
}

TEST_F(CheckValidation, BooleanOptionListMatchesTheTextOfTheConvertedValue) {
    start(insertSql({.AttributeName = "Shown", .DataType = "Boolean", .ValidValues = "True\\False"}) +
          insertSql({.AttributeName = "OnlyOn", .DataType = "Boolean", .ValidValues = "True\\On"}));
    // "false" becomes the Boolean False, whose text "False" equals the entry; -1 likewise becomes
    // "True". Comparing the raw values would refuse both.
    EXPECT_TRUE(check->bValidate("Shown", Variant("false")));
    EXPECT_TRUE(check->bValidate("Shown", Variant(int16_t{-1})));
    // 0 converts to "False", which is neither "True" nor "On".
    expectInvalid("OnlyOn", Variant(int16_t{0}), "False");
}

TEST_F(CheckValidation, ExistingFileReplacesTheStyleMacroWithThisChecksStyleFolder) {
    start(insertSql({.AttributeName = "Frame.TitleFile", .ValidValues = "Existing File"}));
    const std::string styleFolder = install.dir() / "styles/A";
    test::writeBytes(styleFolder + "/Title.txt", "title");

    auto modelCheck = globalCheck();
    modelCheck->setStylePath(styleFolder);
    // The macro gives way to the style folder, and the backslash after it works as a path
    // separator.
    EXPECT_TRUE(modelCheck->bValidate("Frame.TitleFile", Variant("$STYLE$\\Title.txt")));
    // The file on disk is Title.txt, so its name is matched without regard to case.
    EXPECT_TRUE(modelCheck->bValidate("Frame.TitleFile", Variant("$STYLE$/TITLE.TXT")));
    // The macro itself is case-sensitive: "$style$" stays in the path, and no such file exists.
    expectMessageError([&] { modelCheck->bValidate("Frame.TitleFile", Variant("$style$\\Title.txt")); }, 22000,
                       test::kCheckSource, kInvalid + "Frame.TitleFile: $style$\\Title.txt");
    // The host's own Check has the style folder "": the value names /Title.txt.
    expectInvalid("Frame.TitleFile", Variant("$STYLE$\\Title.txt"), "$STYLE$\\Title.txt");
    EXPECT_TRUE(check->bValidate("Frame.TitleFile", Variant(styleFolder + "\\Title.txt")));
    // An empty value is refused here, whereas an option list accepts it.
    expectInvalid("Frame.TitleFile", Variant(""), "");
}

TEST_F(CheckValidation, ExistingFolderNeedsOnlyTheParentFolder) {
    start(insertSql({.AttributeName = "Output.Folder", .ValidValues = "Existing Folder"}));
    std::filesystem::create_directories(install.dir() / "out");
    // out/new does not exist; its parent out does, and that is enough.
    EXPECT_TRUE(check->bValidate("Output.Folder", Variant(install.dir() / "out/new")));
    EXPECT_TRUE(check->bValidate("Output.Folder", Variant(install.dir() / "out\\new")));
    EXPECT_TRUE(check->bValidate("Output.Folder", Variant(install.dir() / "out")));
    expectInvalid("Output.Folder", Variant(install.dir() / "missing/new"), install.dir() / "missing/new");
    // A bare name has no parent part that could be looked up, so it is refused.
    expectInvalid("Output.Folder", Variant("bare"), "bare");
}

TEST_F(CheckValidation, CellLibraryIsACelFileOrAFolder) {
    start(insertSql({.AttributeName = "Symbols.Library", .ValidValues = "Cell Library"}));
    const std::string lib = install.dir() / "lib";
    test::writeBytes(lib + "/cells.cel", "c");
    test::writeBytes(lib + "/cells.dgn", "d");
    // A folder passes whatever its extension, while the file cells.dgn with the same extension is
    // refused.
    std::filesystem::create_directories(lib + "/folder.dgn");
    EXPECT_TRUE(check->bValidate("Symbols.Library", Variant(lib + "/cells.cel")));
    EXPECT_TRUE(check->bValidate("Symbols.Library", Variant(lib + "/CELLS.CEL")));
    EXPECT_TRUE(check->bValidate("Symbols.Library", Variant(lib + "/folder.dgn")));
    expectInvalid("Symbols.Library", Variant(lib + "/cells.dgn"), lib + "/cells.dgn");
    expectInvalid("Symbols.Library", Variant(lib + "/other.cel"), lib + "/other.cel");
    // The style macro is not replaced for a cell library.
    globalCheck()->setStylePath(lib);
    expectMessageError([&] { globalCheck()->bValidate("Symbols.Library", Variant("$STYLE$/cells.cel")); }, 22000,
                       test::kCheckSource, kInvalid + "Symbols.Library: $STYLE$/cells.cel");
}

TEST_F(CheckValidation, KindsWithoutATestPassAnything) {
    std::string rows;
    for (const char* word : {"Load Layers from Object", "FILE", "Rich Text", "XML", "Load File From Path"})
        rows += insertSql({.AttributeName = word, .ValidValues = word});
    start(rows);
    // The path does not exist, yet "FILE" passes, unlike "Existing File", which looks on the disk.
    for (const char* word : {"Load Layers from Object", "FILE", "Rich Text", "XML", "Load File From Path"})
        EXPECT_TRUE(check->bValidate(word, Variant("/no/such/thing"))) << word;
}

TEST_F(CheckValidation, CatalogueFaultsOfTheValueListReachTheCaller) {
    start(insertSql({.AttributeName = "Lonely", .ValidValues = "ONLY"}) +
          insertSql({.AttributeName = "Nothing", .ValidValues = std::nullopt}));
    // The value equals the only entry and still fails: a list of one is reported as a fault of the
    // row before any comparison.
    expectMessageError([&] { check->bValidate("Lonely", Variant("ONLY")); }, 22001, test::kCheckSource,
                       "Internal Error: No valid range information in validation table of sysconfig database for "
                       "Option or attribute no Lonely");
    expectMessageError([&] { check->bValidate("Nothing", Variant("x")); }, 22002, test::kCheckSource,
                       "Option or attribute not found in validation table of sysconfig database: Nothing");
}

TEST_F(CheckValidation, ValuesEqualPacksTextsOnly) {
    // For "String", blanks, tabs and case are ignored, so "a b" equals "AB". No catalogue is
    // needed for this comparison.
    EXPECT_TRUE(check->ValuesEqual("String", Variant("a b"), Variant("AB")));
    EXPECT_TRUE(check->ValuesEqual("String", Variant("x\ty"), Variant(" X Y ")));
    // The type name is matched exactly: "string" does not count as text, so the values are
    // compared as they stand.
    EXPECT_FALSE(check->ValuesEqual("string", Variant("a b"), Variant("AB")));
    EXPECT_TRUE(check->ValuesEqual("Integer", Variant(int16_t{5}), Variant("5")));
    EXPECT_FALSE(check->ValuesEqual("Single", Variant(1.5f), Variant(1.25)));
}

TEST_F(CheckValidation, CanValidateFollowsTheCatalogue) {
    start(insertSql({.AttributeName = "On", .ValidValues = "A\\B"}) +
          insertSql({.AttributeName = "Off", .ValidValues = "A\\B", .CanValidate = false}) +
          insertSql({.AttributeName = "Unset", .ValidValues = "A\\B", .CanValidate = std::nullopt}));
    EXPECT_TRUE(check->CanValidate("on"));
    EXPECT_FALSE(check->CanValidate("Off"));
    // An empty flag and an unknown ID answer false instead of raising an error.
    EXPECT_FALSE(check->CanValidate("Unset"));
    EXPECT_FALSE(check->CanValidate("Missing"));
}

}  // namespace
}  // namespace kestrium
