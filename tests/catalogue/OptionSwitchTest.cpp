#include "kestrium/catalogue/OptionSwitch.h"

#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::insertSql;
using test::TestInstall;
using test::ValidationRow;

// An array whose switch 71 holds the value.
SwitchArray switch71(int32_t value) {
    auto switches = makeSwitchArray();
    switches[71] = value;
    return switches;
}

// ---- digit groups ----

TEST(OptionSwitchDigits, GetDigitsReadsTheGroupCountedFromTheRight) {
    const auto switches = switch71(123456);
    struct Case {
        int16_t first, last, expected;
    };
    const Case cases[] = {
        {1, 3, 456}, {4, 6, 123}, {2, 0, 5},  {6, 0, 1},
        {7, 9, 0},    // beyond the number's digits: padded with zeros
        {5, 8, 12},   // partly beyond
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionSwitch::GetDigits(switches, 71, c.first, c.last), c.expected) << c.first << ".." << c.last;
    // Without a digit group the whole switch is read, and must fit 16 bits.
    expectRuntimeError([&] { OptionSwitch::GetDigits(switches, 71, 3, 2); }, RuntimeError::Overflow);
    expectRuntimeError([&] { OptionSwitch::GetDigits(switches, 71, 0, 0); }, RuntimeError::Overflow);
    EXPECT_EQ(OptionSwitch::GetDigits(switch71(-42), 71, 0, 0), -42);
}

TEST(OptionSwitchDigits, GetDigitsOfAGroupBeyondSixteenBitsOverflows) {
    expectRuntimeError([] { OptionSwitch::GetDigits(switch71(99999), 71, 1, 5); }, RuntimeError::Overflow);
    EXPECT_EQ(OptionSwitch::GetDigits(switch71(32767), 71, 1, 5), 32767);
}

TEST(OptionSwitchDigits, SetDigitsWithZeroClearsTheGroupAndAnyOtherValueIsAdded) {
    auto switches = switch71(123456);
    OptionSwitch::SetDigits(switches, 0, 71, 4, 6);
    EXPECT_EQ(switches[71], 456);
    OptionSwitch::SetDigits(switches, 7, 71, 4, 0);
    EXPECT_EQ(switches[71], 7456);
    // A value is added without clearing: setting a group takes a clear first.
    OptionSwitch::SetDigits(switches, 7, 71, 4, 0);
    EXPECT_EQ(switches[71], 14456);
    // Last 0 clears one digit only; a group reaching beyond the number's digits is fine.
    OptionSwitch::SetDigits(switches, 0, 71, 2, 0);
    EXPECT_EQ(switches[71], 14406);
    OptionSwitch::SetDigits(switches, 0, 71, 4, 9);
    EXPECT_EQ(switches[71], 406);
    // A wide value spills into the digits above its position.
    OptionSwitch::SetDigits(switches, 123, 71, 3, 3);
    EXPECT_EQ(switches[71], 12706);
}

TEST(OptionSwitchDigits, SetDigitsKeepsTheSignOfANegativeSwitch) {
    auto switches = switch71(-1234);
    OptionSwitch::SetDigits(switches, 0, 71, 2, 3);
    EXPECT_EQ(switches[71], -1004);
    EXPECT_EQ(OptionSwitch::GetDigits(switches, 71, 4, 0), 1);
}

TEST(OptionSwitchDigits, FailuresAreTheRuntimesErrors) {
    auto switches = makeSwitchArray();
    expectRuntimeError([&] { OptionSwitch::SetDigits(switches, 1, 141, 1, 0); }, RuntimeError::SubscriptOutOfRange);
    expectRuntimeError([&] { OptionSwitch::GetDigits(switches, -1, 1, 0); }, RuntimeError::SubscriptOutOfRange);
    // 2 at digit 10 is 2,000,000,000 + the rest: beyond 32 bits once the rest is large enough.
    switches[5] = 200000000;
    expectRuntimeError([&] { OptionSwitch::SetDigits(switches, 2, 5, 10, 0); }, RuntimeError::Overflow);
    EXPECT_EQ(switches[5], 200000000);
    expectRuntimeError([&] { OptionSwitch::SetDigits(switches, 0, 5, 0, 0); }, RuntimeError::InvalidArgument);
}

TEST(OptionSwitchDigits, PositionMultiplierWeighsTheFirstDigit) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 1}, {"1", 1}, {"12", 1}, {"2", 10}, {"3", 100}, {"456", 1000}, {"9", 100000000}, {"0", 1}, {"x4", 1},
    };
    for (const auto& [position, weight] : cases)
        EXPECT_EQ(OptionSwitch::PositionMultiplier(position), weight) << '"' << position << '"';
}

// ---- codes ----

TEST(OptionSwitchCodes, EncodeValueFindsTheTextTrimmedAndUpperCased) {
    const std::string texts = "A\\B\\C";
    const std::string codes = "0\\1\\2";
    struct Case {
        Variant value;
        int32_t expected;
    };
    const Case cases[] = {
        {Variant("B"), 1000},    {Variant("b"), 1000},  {Variant("  b  "), 1000},
        {Variant("C"), 2000},    {Variant("D"), 0},     // not in the list: the default code
        {Variant(""), 0},        {Variant(), 0},        // "" and Empty: the default code
    };
    for (const auto& c : cases) EXPECT_EQ(OptionSwitch::EncodeValue(c.value, "4", texts, codes), c.expected);
}

TEST(OptionSwitchCodes, EncodeValueEdgesOfTheLists) {
    // A blank inside the list belongs to its entry.
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant("B"), "1", "A\\ B", "5\\6"), 5);
    // The list is trimmed and upper-cased as a whole.
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant("b"), "1", " a\\b ", "5\\6"), 6);
    // A text beyond the last code, or no code 0: the first code is the default.
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant("C"), "1", "A\\B\\C", "5\\6"), 5);
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant("X"), "2", "A\\B", "5\\6"), 50);
    // Codes are read by their leading number.
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant("B"), "1", "A\\B", "0\\7 (seven)"), 7);
    // Booleans match their texts.
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant(true), "1", "True\\False", "1\\0"), 1);
    EXPECT_EQ(OptionSwitch::EncodeValue(Variant(false), "1", "True\\False", "1\\0"), 0);
}

TEST(OptionSwitchCodes, EncodeValueWithoutMappingTakesTheNumberRoundedHalfToEven) {
    struct Case {
        Variant value;
        const char* position;
        int32_t expected;
    };
    const Case cases[] = {
        {Variant(2.5), "1", 2}, {Variant(3.5), "1", 4}, {Variant("12"), "2", 120},
        {Variant(true), "1", -1}, {Variant(false), "3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OptionSwitch::EncodeValue(c.value, c.position, "", ""), c.expected);
    expectRuntimeError([] { OptionSwitch::EncodeValue(Variant("abc"), "1", "", ""); }, RuntimeError::TypeMismatch);
    expectRuntimeError([] { OptionSwitch::EncodeValue(Variant(int32_t{30}), "9", "", ""); }, RuntimeError::Overflow);
}

TEST(OptionSwitchCodes, DefaultCodeAndDefaultValueText) {
    EXPECT_EQ(OptionSwitch::DefaultCode("4\\0\\2"), 0);
    EXPECT_EQ(OptionSwitch::DefaultCode("4\\1\\2"), 4);
    EXPECT_EQ(OptionSwitch::DefaultValueText("4\\0\\2", "A\\B\\C"), "B");
    EXPECT_EQ(OptionSwitch::DefaultValueText("4\\1\\2", "A\\B\\C"), "A");
    // Code 0 without a text of its own: the first text.
    EXPECT_EQ(OptionSwitch::DefaultValueText("4\\1\\0", "A\\B"), "A");
    // The search stops at the first 0, before an entry that is no number.
    EXPECT_EQ(OptionSwitch::DefaultCode("0\\x"), 0);
    expectRuntimeError([] { OptionSwitch::DefaultCode("1\\\\0"); }, RuntimeError::TypeMismatch);
    expectRuntimeError([] { OptionSwitch::DefaultValueText("x", "A"); }, RuntimeError::TypeMismatch);
}

TEST(OptionSwitchCodes, DecodeValueFindsTheTextOfTheCode) {
    struct Case {
        int32_t code;
        const char* mapping;
        const char* texts;
        const char* expected;
    };
    const Case cases[] = {
        {2, "0\\1\\2", "A\\B\\C", "C"},
        {7, "0\\1\\2\\", "A\\B\\C\\", "A"},  // no code 7: the text of code 0
        {1, "0\\1", "A\\B\\C", "A"},         // lists of different lengths: the default text
        {1, "5\\1", "A\\\\", "A"},           // matched text empty: the default text (first, no code 0)
        {3, "4\\3", "X\\Y", "Y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionSwitch::DecodeValue(c.code, c.mapping, c.texts), c.expected) << c.code << " " << c.mapping;
    expectRuntimeError([] { OptionSwitch::DecodeValue(9, "1\\x", "A\\B"); }, RuntimeError::TypeMismatch);
}

// ---- settings placed by the catalogue ----

class OptionSwitchCatalogue : public ::testing::Test {
protected:
    void start(const std::string& rows) { root = install.startObjectModel(rows); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
};

TEST_F(OptionSwitchCatalogue, AddValueAddsTheCodeAtTheSettingsPosition) {
    start(insertSql({.AttributeName = "Drawing.Frame.Kind", .ValidValues = "A\\B\\C", .OptionSwitch = 71,
                     .Position = "456", .ValueMapping = "0\\1\\2"}));
    auto switches = switch71(23);
    OptionSwitch::AddValue("drawing.frame.kind", Variant("b"), switches);
    EXPECT_EQ(switches[71], 1023);
}

TEST_F(OptionSwitchCatalogue, AddValueLeavesTheArrayAloneWhenTheSettingCannotBePlaced) {
    start(insertSql({.AttributeName = "NoSwitch", .ValidValues = "A\\B", .OptionSwitch = 0, .Position = "1",
                     .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "NullSwitch", .ValidValues = "A\\B", .OptionSwitch = std::nullopt,
                     .Position = "1", .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "BeyondArray", .ValidValues = "A\\B", .OptionSwitch = 141, .Position = "1",
                     .ValueMapping = "1\\2"}) +
          insertSql({.AttributeName = "BadCode", .ValidValues = "A\\B", .OptionSwitch = 5, .Position = "1",
                     .ValueMapping = "x\\y"}) +
          insertSql({.AttributeName = "Numeric", .OptionSwitch = 5, .Position = "9"}));
    auto switches = makeSwitchArray();
    switches[5] = 2000000000;
    const auto before = switches;
    for (const char* id : {"NoSwitch", "NullSwitch", "BeyondArray", "BadCode", "NotInCatalogue"})
        OptionSwitch::AddValue(id, Variant("B"), switches);
    OptionSwitch::AddValue("Numeric", Variant(int32_t{3}), switches);  // the sum overflows 32 bits
    OptionSwitch::AddNumericValue("Numeric", Variant(int32_t{3}), switches);
    EXPECT_EQ(switches, before);
}

TEST_F(OptionSwitchCatalogue, AddValueWithoutMappingAddsTheRoundedNumber) {
    start(insertSql({.AttributeName = "Count", .DataType = "Single", .OptionSwitch = 12, .Position = "1"}));
    auto switches = makeSwitchArray();
    OptionSwitch::AddValue("Count", Variant(2.5), switches);
    EXPECT_EQ(switches[12], 2);
    OptionSwitch::AddValue("Count", Variant(3.5), switches);
    EXPECT_EQ(switches[12], 6);
}

TEST_F(OptionSwitchCatalogue, AddNumericValueIgnoresTheMappingAndRoundsTheSum) {
    start(insertSql({.AttributeName = "Gap", .ValidValues = "A\\B", .OptionSwitch = 9, .Position = "23",
                     .ValueMapping = "5\\6"}));
    auto switches = makeSwitchArray();
    switches[9] = 1;
    OptionSwitch::AddNumericValue("Gap", Variant(0.25), switches);  // 1 + 2.5: 3.5 rounds to 4
    EXPECT_EQ(switches[9], 4);
    OptionSwitch::AddNumericValue("Gap", Variant(0.25), switches);  // 4 + 2.5: 6.5 rounds to 6
    EXPECT_EQ(switches[9], 6);
    OptionSwitch::AddNumericValue("Gap", Variant(int32_t{7}), switches);
    EXPECT_EQ(switches[9], 76);
}

}  // namespace
}  // namespace kestrium
