/*
 * Pins down what the functions of kestrium::text give for numbers read from text, rounded to
 * narrower types and formatted back, and for strings that are folded, cut, split, lined up or
 * escaped. Most tests walk a table of inputs and expected results, with the failing row named by
 * SCOPED_TRACE or a streamed message. Where a function has a short way for common input, its
 * results are held against a slower, independent calculation, such as std::from_chars for reading
 * or a search over printf precisions for formatting. The random inputs come from fixed seeds, so a
 * failure comes back on the next run with the same standard library.
 */
#include "kestrium/platform/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrium::text {
namespace {

using test::expectRuntimeError;

struct ValueCase {
    const char* text;
    double value;
};

TEST(ValueOf, ReadsTheLeadingNumberAndSkipsBlanksAndTabs) {
    // Blanks and tabs are dropped even inside a number, so "-8 1" reads as -81 and "1 e 3" as
    // 1000, but a newline ends the reading and "\n5" gives 0. An exponent mark counts only with
    // digits behind it, so "1e+" gives 1, and D works like E: "1d-2" is 0.01. Text without a
    // leading number gives 0, not an error.
    const ValueCase cases[] = {
        {"-8 1", -81},      {"  12.5abc", 12.5}, {"1e3", 1000},     {"1 e 3", 1000},  {"1e 3", 1000},
        {"abc", 0},         {"", 0},             {".5", 0.5},       {"-.5", -0.5},    {"5.", 5},
        {"1.2.3", 1.2},     {"+7", 7},           {"\t-\t4\t2", -42}, {"1e", 1},       {"1e+", 1},
        {"1D2", 100},       {"1d-2", 0.01},      {"2E-1x", 0.2},    {"- 5", -5},      {"--5", 0},
        {"+-5", 0},         {"1.e2", 100},       {".", 0},            {"-", 0},          {"e5", 0},        {"0012", 12},
        {"12,5", 12},       {"1e-400", 0},       {"\n5", 0},        {"  ", 0},        {"3 . 5", 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // This comparison allows a difference of a few units in the last place; the next test
        // demands the very same double.
        EXPECT_DOUBLE_EQ(valueOf(c.text), c.value);
    }
}

// Plain decimals take a shorter way than other texts; the value must be the very double that
// converting the text in full gives, sign of a zero included.
TEST(ValueOf, PlainDecimalsGiveExactlyTheConvertedDouble) {
    // The fixed texts lie around the limits of digits and of exact doubles. 4503599627370497.5 is
    // above 2^52, where neighbouring doubles are 1 apart, so it is a tie that must go to the even
    // 4503599627370498.
    std::vector<std::string> texts = {"0.1", "-0", "-0.0", "0.30", "123456789012345", "1234567890.12345",
                                      "0.000000000000001", "9.99999999999999", ".999999999999999", "1234567890123456",
                                      "4503599627370497.5", "0.1234567890123456", "1.", "-000000000000000000001",
                                      // more digits than a whole number of 64 bits holds
                                      "123456789012345678901234567890123456789", "0.123456789012345678901234567890"};
    std::mt19937 random(31);
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 16);
        // The place runs from 0 to digits + 1. At 0 the text starts with the point; at digits or
        // digits + 1 the loop never reaches it and the text is a whole number. With 3 digits,
        // places 3 and 4 give no point.
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = 0;
        // from_chars takes a minus but neither a plus sign nor leading blanks, and leaves the
        // value alone when it fails. The texts therefore use neither, or the expected value would
        // silently stay 0.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double value = valueOf(text);
        EXPECT_EQ(value, expected) << text;
        // 0.0 and -0.0 compare equal, so the line above cannot tell them apart; only the sign bit
        // shows whether "-0" kept its minus.
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    }
}

TEST(ValueOf, NeverFollowsTheLocale) {
    // The comma is the decimal and the point the group separator here. Reading still stops at the
    // comma, so "1.234,5" gives 1.234 and not 1234.5.
    test::ScopedLocale locale(",", ".");
    EXPECT_EQ(valueOf("1,5"), 1);
    EXPECT_EQ(valueOf("1.5"), 1.5);
    EXPECT_EQ(valueOf("1.234,5"), 1.234);
}

TEST(ValueOf, RaisesOverflowBeyondADouble) {
    // What counts is the size of the number, not of its exponent: "0.001e312" is 1e309 and
    // overflows, while "0.001e311" below is 1e308 and fits. The last exponent is the largest
    // signed 64-bit integer, so counting the second digit of "10" into it would overflow the
    // integer itself.
    for (const char* text : {"1e400", "-1e400", "1e99999999999999999999", "1.8e308", "0.001e312", "10e9223372036854775807"}) {
        SCOPED_TRACE(text);
        expectRuntimeError([&] { valueOf(text); }, RuntimeError::Overflow);
    }
    // A number too small for a double becomes 0 without an error. "100e-330" is 1e-328, below half
    // of the smallest double above zero.
    EXPECT_EQ(valueOf("1e-99999999999999999999"), 0);
    EXPECT_EQ(valueOf("100e-330"), 0);
    EXPECT_EQ(valueOf("1.7e308"), 1.7e308);
    EXPECT_EQ(valueOf("0.001e311"), 1e308);
    // Leading zeros add nothing to the size, so 401 digits can still be the number 1.
    EXPECT_EQ(valueOf(std::string(400, '0') + "1"), 1);
}

// Shared by the 16-bit and the 32-bit conversions, hence the wider expected type.
struct IntegerCase {
    double value;
    int32_t expected;
};

TEST(IntegerConversion, RoundsHalvesToEven) {
    // A half goes to the even neighbour on both sides of zero. At the lower end this keeps
    // -32768.5 in range, as it becomes -32768.
    const IntegerCase cases[] = {
        {2.5, 2},       {3.5, 4},       {-2.5, -2},         {-3.5, -4},    {0.5, 0},    {-0.5, 0},
        {1.5, 2},       {2.4999, 2},    {2.5001, 3},        {32767.4, 32767}, {-32768.5, -32768},
        {32766.5, 32766}, {-32767.5, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toInteger(c.value), c.expected);
    }
}

TEST(IntegerConversion, RaisesOverflowOutsideSixteenBits) {
    // The range applies to the rounded value: 32767.5 goes to the even 32768 and no longer fits.
    // NaN compares false with both bounds, so a check that asks only whether the value is below or
    // above the range would let it through.
    for (double value : {32767.5, 32768.0, -32768.6, -32769.0, 1e10, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(value);
        expectRuntimeError([&] { toInteger(value); }, RuntimeError::Overflow);
    }
}

TEST(LongConversion, RoundsHalvesToEvenUpToThirtyTwoBits) {
    // The lowest value is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    const IntegerCase cases[] = {
        {2147483647.0, 2147483647},  {2147483646.5, 2147483646}, {-2147483648.0, -2147483647 - 1},
        {-2147483648.5, -2147483647 - 1}, {70000.5, 70000}, {-70001.5, -70002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toLong(c.value), c.expected);
    }
    for (double value : {2147483647.5, 2147483648.0, -2147483648.6, std::nan("")}) {
        SCOPED_TRACE(value);
        expectRuntimeError([&] { toLong(value); }, RuntimeError::Overflow);
    }
}

TEST(SingleConversion, RaisesOverflowBeyondAFloat) {
    EXPECT_EQ(toSingle(1.5), 1.5f);
    // The largest float is about 3.4028e38, so 3.4e38 still fits and 3.5e38 does not.
    EXPECT_EQ(toSingle(3.4e38), 3.4e38f);
    expectRuntimeError([] { toSingle(3.5e38); }, RuntimeError::Overflow);
    expectRuntimeError([] { toSingle(-1e39); }, RuntimeError::Overflow);
}

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

TEST(RoundHalfEven, RoundsTheExactBinaryValue) {
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even 0.12 and 0.38.
    // 2.675 is stored slightly below its decimal form, so it is no tie and goes down to 2.67.
    // Multiplying by 100 first would round the product to exactly 267.5 and end at 2.68.
    const RoundCase cases[] = {
        {0.125, 2, 0.12},   {0.375, 2, 0.38},     {2.675, 2, 2.67},   {-0.125, 2, -0.12}, {-0.375, 2, -0.38},
        {2.5, 0, 2},        {3.5, 0, 4},          {-2.5, 0, -2},      {1.005, 2, 1.0},    {0.0625, 3, 0.062},
        {1234.5678, 2, 1234.57}, {7, 3, 7},      {1e20, 2, 1e20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(roundHalfEven(c.value, c.decimals), c.expected);
    }
}

// The value is a double for both formats; the tests of formatSingle narrow it to float first, so
// they see the float nearest to the decimal written in the table.
struct FormatCase {
    double value;
    const char* text;
};

TEST(FormatSingle, GivesTheShortestTextOfSevenDigitsAtMost) {
    // Plain form covers 0.0001 up to below 10^7; outside that range the exponent form takes over,
    // with a sign and at least two exponent digits. Digits beyond the seventh are rounded away, so
    // 12345678 shows as 1.234568E+07.
    const FormatCase cases[] = {
        {0.1, "0.1"},          {1e20, "1E+20"},        {0.00001, "1E-05"},    {0.0001, "0.0001"},
        {1234567, "1234567"},  {12345678, "1.234568E+07"}, {1234567.5, "1234568"}, {-2.5, "-2.5"},
        {0, "0"},              {100, "100"},           {1.5e-20, "1.5E-20"},  {3.4e38, "3.4E+38"},
        {1.0 / 3, "0.3333333"}, {123.456, "123.456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatSingle(static_cast<float>(c.value)), c.text);
    }
    // The second argument replaces the decimal point only; the exponent part stays as it is.
    EXPECT_EQ(formatSingle(1.5e20f, ","), "1,5E+20");
    EXPECT_EQ(formatSingle(-0.25f, ","), "-0,25");
}

// Values between 0.0001 and 10^7 take a short way; these sit where a rounding carries into another
// digit count, at the ends of that range, on halves and on the last of seven digits, and must
// come out as the general way gives them.
TEST(FormatSingle, OrdinaryValuesRoundAtTheirBoundsAsEverywhere) {
    struct Case {
        float value;
        const char* text;
    };
    // The form follows from the rounded digits, not from the raw value. 9.99999975e-05 lies below
    // 0.0001 but rounds to it at seven digits, so it shows as "0.0001", whereas 9.99999902e-05
    // stays "9.999999E-05".
    const Case cases[] = {
        {9.99999902e-05f, "9.999999E-05"}, {9.99999975e-05f, "0.0001"},  {0.000100000005f, "0.0001"},
        {0.099999994f, "0.09999999"},      {9.99999905f, "9.999999"},    {0.300000012f, "0.3"},
        {0.125f, "0.125"},                 {1.00000012f, "1"},           {8388607.5f, "8388608"},
        {999999.938f, "999999.9"},         {123456.789f, "123456.8"},    {0.000123456775f, "0.0001234568"},
        {5.00000048f, "5"},                {3.14159274f, "3.141593"},    {0.699999988f, "0.7"},
        {1000.00098f, "1000.001"},         {-2.5f, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatSingle(c.value), c.text) << c.text;
    EXPECT_EQ(formatSingle(-0.0125f, ","), "-0,0125");
    EXPECT_EQ(formatSingle(1234.5f, ","), "1234,5");
}

TEST(FormatSingle, WholeNumbersKeepTheirDigitsBelowTheLimitOnly) {
    // A whole number of seven digits is shown in full, and 10000000 is the first to switch to the
    // exponent form. The sign of a negative zero is dropped.
    const FormatCase singles[] = {
        {9999999, "9999999"}, {-1234567, "-1234567"}, {10000000, "1E+07"}, {16777216, "1.677722E+07"},
        {-1, "-1"},           {7, "7"},               {1000000, "1000000"}, {-0.0, "0"},
    };
    for (const auto& c : singles) EXPECT_EQ(formatSingle(static_cast<float>(c.value)), c.text) << c.text;
    // For a Double the switch comes at 10^15. 4503599627370497 has 16 digits; rounded to 15 it
    // ends in a zero, which is dropped and leaves 4.5035996273705E+15.
    const FormatCase doubles[] = {
        {-999999999999999, "-999999999999999"}, {100000000000000, "100000000000000"},
        {1e15, "1E+15"},                        {4503599627370497.0, "4.5035996273705E+15"},
    };
    for (const auto& c : doubles) EXPECT_EQ(formatDouble(c.value), c.text) << c.text;
}

// The significant digits (no trailing zeros) and the decimal exponent of the first one that a
// number's text shows: "-0.0125" and "1.25E-02" both give ("125", -2).
std::pair<std::string, int> digitsShown(std::string text) {
    int exponent = 0;
    if (const size_t e = text.find_first_of("Ee"); e != std::string::npos) {
        // stoi takes the sign too, so "+20" gives 20 and "-05" gives -5.
        exponent = std::stoi(text.substr(e + 1));
        text.erase(e);
    }
    if (text.front() == '-') text.erase(0, 1);
    // A text without a point is treated as if the point stood behind its last digit: "100" has it
    // at 3, which leads to the exponent 2.
    size_t point = text.find('.');
    if (point == std::string::npos)
        point = text.size();
    else
        text.erase(point, 1);
    // The text must hold a digit other than zero. For "0" nothing is found and substr would throw,
    // so callers leave out zero.
    const size_t first = text.find_first_not_of('0');
    // Trailing zeros go, so that "100" and "1E+02" both give ("1", 2).
    std::string digits = text.substr(first);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Both places are counted with the point taken out. "-0.0125" becomes "00125" with the point
    // at 1 and the first digit at 2, so 0 + 1 - 2 - 1 = -2. "1.25E-02" has the point at 1 and the
    // first digit at 0, so -2 + 1 - 0 - 1 = -2.
    return {digits, exponent + static_cast<int>(point) - static_cast<int>(first) - 1};
}

// What the format must show, found the slow way: the value rounded to 1, 2, ... significant
// digits until the text reads back as the value (as a Single when `single`), at most `maxDigits`.
std::pair<std::string, int> fewestDigitsThatReadBack(double value, int maxDigits, bool single) {
    char text[64];
    // The loop has no bound of its own; it ends at maxDigits at the latest, which must therefore
    // be at least 1.
    for (int digits = 1;; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        const double back = std::strtod(text, nullptr);
        // A Single is compared after narrowing. 0.1f widened to double is 0.10000000149..., which
        // "1e-01" does not equal as a double but does as a float, so one digit is enough.
        const bool same = single ? static_cast<float>(back) == static_cast<float>(value) : back == value;
        if (same || digits == maxDigits) return digitsShown(text);
    }
}

// Numbers of every size with every pattern of mantissa bits, against the slow search: the format
// takes a short cut through the shortest form, and must land where the search does.
TEST(FormatFloating, ShowsWhatTheDigitBySearchFinds) {
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int n = 0; n < 20000; ++n) {
        // Magnitudes run from about 8.7e-19 to 2.3e18, so both plain and exponent forms come up
        // for both types.
        const double magnitude = std::ldexp(mantissa(random), exponent(random));
        const double value = n % 2 ? -magnitude : magnitude;
        // A few short decimals too, whose neighbours the format must not take for them.
        const double decimal = std::round(value * 1000) / 1000;
        for (const double v : {value, decimal}) {
            // Magnitudes below 0.0005 round to a decimal of zero, which digitsShown cannot take.
            if (v == 0) continue;
            const float single = static_cast<float>(v);
            // ASSERT stops at the first mismatch, since one fault could otherwise report up to
            // 80000 failures.
            ASSERT_EQ(digitsShown(formatSingle(single)), fewestDigitsThatReadBack(single, 7, true)) << v;
            ASSERT_EQ(digitsShown(formatDouble(v)), fewestDigitsThatReadBack(v, 15, false)) << v;
        }
    }
}

TEST(FormatDouble, GivesTheShortestTextOfFifteenDigitsAtMost) {
    // Fifteen digits need not read back as the same double: 0.1 + 0.2 differs from 0.3 but shows
    // as "0.3". A float widened to double shows the digits of its binary value, as the last row
    // does.
    const FormatCase cases[] = {
        {0.1, "0.1"},           {0.1 + 0.2, "0.3"},            {1.0 / 3, "0.333333333333333"},
        {1e15, "1E+15"},        {999999999999999, "999999999999999"}, {123456789012345678.0, "1.23456789012346E+17"},
        {0.00001, "1E-05"},     {-1234.5, "-1234.5"},          {0.1f, "0.100000001490116"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDouble(c.value), c.text);
    }
    EXPECT_EQ(formatDouble(2.5, ","), "2,5");
    EXPECT_EQ(formatInteger(-5), "-5");
    EXPECT_EQ(formatInteger(0), "0");
}

TEST(FormatCount, GroupsDigitsByThreeWhateverTheLocale) {
    // Groups are counted from the right and the minus is no part of them. INT64_MIN has no
    // positive counterpart in 64 bits, so its digits cannot be had by simply negating it.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},   {40000, "40,000"},
        {-32768, "-32,768"}, {1234567, "1,234,567"}, {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatCount(value), text);
}

TEST(Trim, RemovesBlanksButNeverTabs) {
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("\ta\t"), "\ta\t");
    // A tab ends the trimming, so only the outermost blanks go and those behind the tabs stay.
    EXPECT_EQ(trim(" \t a \t "), "\t a \t");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trimLeft("  a  "), "a  ");
    EXPECT_EQ(trimRight("  a  "), "  a");
}

TEST(Split, KeepsEmptyParts) {
    // Every separator ends a part, so three of them give four parts, the last one empty.
    EXPECT_EQ(split("A\\\\B\\", "\\"), (std::vector<std::string>{"A", "", "B", ""}));
    EXPECT_EQ(split("\\A", "\\"), (std::vector<std::string>{"", "A"}));
    EXPECT_EQ(split("A", "\\"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(split("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    // Empty text is the exception: it gives no parts, not a single empty one.
    EXPECT_TRUE(split("", "\\").empty());
    EXPECT_EQ(join({"A", "", "B"}, "\\"), "A\\\\B");
    // The replacement holds the searched text itself, so inserted points must not be searched
    // again.
    EXPECT_EQ(replaceAll("a.b.c", ".", ".."), "a..b..c");
    // An empty search text would match at every place; the text comes back unchanged instead.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

// Comparing and hashing without a copy must agree with comparing the upper-cased copies, also for
// bytes that are no UTF-8 (a lone lead byte, a lead byte followed by another).
TEST(CaseFolding, ComparisonAndHashAgreeWithUpperCasedCopies) {
    const std::string texts[] = {"",        "a",         "A",         "abc",          "ABC",       "aBc ",
                                 "Ødegård", "øDEGÅRD",   "é",         "É",            "\xC3",      "\xC3\xC3\xA9",
                                 "\xC3\xC3\x89", "\xC3\xA9\xC3", "\xC3\x89\xC3", "÷",            "×",         "ß",
                                 "SS",      "ÿ",         "\xC3\xBF",  "Style.Name",   "STYLE.NAME", "style.nam"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            // The copies made by upper are the yardstick, so the test holds whatever upper does
            // with malformed bytes, as long as the other functions do the same.
            const bool same = upper(a) == upper(b);
            EXPECT_EQ(iequals(a, b), same) << '"' << a << "\" vs \"" << b << '"';
            // Hashes are compared in one direction only, because different texts may share a hash.
            // The single check after the loops is there to catch a hash that ignores its input.
            if (same) {
                EXPECT_EQ(ihash(a), ihash(b)) << '"' << a << "\" vs \"" << b << '"';
            }
        }
    }
    EXPECT_NE(ihash("Width"), ihash("Height"));
}

// Long texts fold eight bytes at a time where they can: every ASCII byte at every place, and a
// Latin-1 letter at every place against those eight bytes, fold as the C library folds ASCII.
TEST(CaseFolding, LongTextsFoldLikeTheCLibraryWhereverALetterFalls) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    for (size_t shift = 0; shift < 8; ++shift) {
        // Rotating by 0 to 7 places shifts the bytes against the groups of eight. The 127 bytes
        // make 15 groups and leave a tail of seven.
        const std::string text = ascii.substr(shift) + ascii.substr(0, shift);
        std::string upperCased = text;
        std::string lowerCased = text;
        // toupper and tolower are undefined for negative values other than EOF, hence the cast to
        // unsigned char first.
        for (char& c : upperCased) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lowerCased) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper(text), upperCased) << "shifted by " << shift;
        EXPECT_EQ(lower(text), lowerCased) << "shifted by " << shift;
    }
    const std::string words = "abcdefghijklmnopqrstuvwxyz";
    for (size_t at = 0; at <= 17; ++at) {
        // The text is 19 bytes long in each round: 17 plain letters and the two bytes of é. At 7
        // the letter straddles the first and second group of eight.
        const std::string text = words.substr(0, at) + "\xC3\xA9" + words.substr(at, 17 - at);
        std::string expected = text;
        for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The capital is put in by hand because toupper works on single bytes and knows nothing of
        // UTF-8. Both forms take two bytes, so the length stays the same.
        expected.replace(at, 2, "\xC3\x89");
        EXPECT_EQ(upper(text), expected) << "at " << at;
        EXPECT_EQ(lower(expected), text) << "at " << at;
        std::string folded;
        upperInto(text, folded);
        EXPECT_EQ(folded, expected) << "at " << at;
    }
}

TEST(CaseFolding, FoldsAsciiAndLatin1LettersOnly) {
    // ÿ stays as it is, since its capital lies outside Latin-1.
    EXPECT_EQ(upper("abc é ø ÿ"), "ABC É Ø ÿ");
    EXPECT_EQ(lower("ABC É Ø"), "abc é ø");
    EXPECT_EQ(upper("ß ÷ µ ą"), "ß ÷ µ ą");
    EXPECT_EQ(lower("× Ą"), "× Ą");
    EXPECT_TRUE(iequals("Ødegård", "øDEGÅRD"));
    EXPECT_TRUE(iequals("é", "É"));
    // In Latin-1 these two signs are 0x20 apart, just like a letter and its capital, so a fold by
    // that distance alone would wrongly match them.
    EXPECT_FALSE(iequals("÷", "×"));
    EXPECT_FALSE(iequals("ß", "SS"));
    EXPECT_FALSE(iequals("a", "ab"));
    EXPECT_TRUE(istartsWith("Økonomi", "øK"));
    // A prefix longer than the text never matches, even if the text agrees as far as it goes.
    EXPECT_FALSE(istartsWith("Ø", "Øk"));
    EXPECT_TRUE(icontains("Style.OptionSwitchOverride", "switchover"));
    EXPECT_FALSE(icontains("abc", "abd"));
}

TEST(CharacterAccess, CountsCharactersNotBytes) {
    // Seven characters in nine bytes, as Ø and å take two each; a count or cut by bytes would show
    // up below.
    const std::string name = "Ødegård";
    EXPECT_EQ(length(name), 7u);
    EXPECT_EQ(length(""), 0u);
    EXPECT_EQ(length("€1"), 2u);
    EXPECT_EQ(left(name, 2), "Ød");
    EXPECT_EQ(left(name, 20), name);
    EXPECT_EQ(right(name, 3), "ård");
    EXPECT_EQ(right(name, 7), name);
    EXPECT_EQ(right(name, 0), "");
    // Positions start at 1. A start behind the end gives empty text, while a start of 0 is an
    // error; without a length the rest of the text is taken.
    EXPECT_EQ(mid(name, 1, 1), "Ø");
    EXPECT_EQ(mid(name, 5, 2), "år");
    EXPECT_EQ(mid(name, 6), "rd");
    EXPECT_EQ(mid(name, 8), "");
    EXPECT_EQ(mid(name, 20, 2), "");
    expectRuntimeError([&] { mid(name, 0); }, RuntimeError::InvalidArgument);
}

TEST(CharacterAccess, PadsOrCutsToAWidthInCharacters) {
    EXPECT_EQ(padRight("Ød", 4), "Ød  ");
    EXPECT_EQ(padLeft("Ød", 4), "  Ød");
    EXPECT_EQ(padRight("Ødegård", 3), "Øde");
    // Both functions cut at the right end, so padLeft also keeps the first characters, not the
    // last.
    EXPECT_EQ(padLeft("Ødegård", 3), "Øde");
    EXPECT_EQ(padRight("", 2), "  ");
    EXPECT_EQ(padLeft("abc", 3), "abc");
}

// A table for the terminal: columns as wide as their widest text in characters, two blanks apart,
// nothing trailing, short rows and empty cells kept in their columns.
TEST(Columns, LinesUpCellsByCharactersWithoutTrailingBlanks) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        const char* table;
    };
    // In the row with the empty middle cell, "A" is padded to width 2 and followed by two blanks,
    // and the empty cell takes another 2 + 2, so C starts at place 8, right above CC.
    const Case cases[] = {
        {"no rows", {}, ""},
        {"one cell", {{"Name"}}, "Name\n"},
        {"widest cell sets the width", {{"Name", "Path"}, {"Plant", "/iso"}}, "Name   Path\nPlant  /iso\n"},
        {"characters, not bytes", {{"Ødegård", "x"}, {"Name", "y"}}, "Ødegård  x\nName     y\n"},
        {"empty last cell leaves no blanks", {{"Name", "Locked by"}, {"Dock", ""}}, "Name  Locked by\nDock\n"},
        {"empty middle cell keeps the column", {{"A", "", "C"}, {"AA", "BB", "CC"}}, "A       C\nAA  BB  CC\n"},
        {"short row", {{"  File", "Bytes"}, {"  Std.opl"}}, "  File     Bytes\n  Std.opl\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(columns(c.rows), c.table) << c.name;
}

// The search goes eight bytes at a time: a break is found at every place of a text, across the
// words and in the tail, and bytes that differ from CR or LF only in their high bit or by one are
// no break.
TEST(ControlCharacters, ALineBreakIsFoundWhereverItStands) {
    // Lengths up to 19 cover texts shorter than one group of eight, whole groups, and two groups
    // with a tail of up to three bytes.
    for (size_t length = 0; length <= 19; ++length) {
        const std::string plain(length, 'x');
        EXPECT_FALSE(text::holdsLineBreak(plain)) << length;
        for (size_t at = 0; at < length; ++at) {
            for (char lineBreak : {'\r', '\n'}) {
                // This local string does not hide the namespace in the calls below, because a name
                // before :: is looked up among namespaces and types only.
                std::string text = plain;
                text[at] = lineBreak;
                EXPECT_TRUE(text::holdsLineBreak(text)) << length << " " << at;
            }
            for (char near : {'\x8A', '\x8D', '\x0B', '\x0C', '\x09', '\x0E', '\x00', '\xFF'}) {
                std::string text = plain;
                text[at] = near;
                // The byte is shown as a number, since most of these values do not print.
                EXPECT_FALSE(text::holdsLineBreak(text)) << length << " " << at << " " << int(near);
            }
        }
    }
    // Only the view's own bytes count, not those that follow it.
    EXPECT_FALSE(text::holdsLineBreak(std::string_view("abcdefghij\n", 10)));
}

TEST(ControlCharacters, AreFoundAndShownEscaped) {
    struct Case {
        // A string_view with an explicit length can carry the NUL of one row; a plain C string
        // would end there.
        std::string_view text;
        bool control;
        bool lineBreak;
        std::string_view shown;
    };
    // CR, LF and tab have short escapes, other control characters get \x and two upper-case hex
    // digits, and bytes of UTF-8 letters pass unchanged. A tab is a control character but no line
    // break.
    const Case cases[] = {
        {"plain \xC3\xA9 text", false, false, "plain \xC3\xA9 text"},
        {"a\r\nFONT-FILE b", true, true, "a\\r\\nFONT-FILE b"},
        {"a\nb", true, true, "a\\nb"},
        {"a\rb", true, true, "a\\rb"},
        {"tab\there", true, false, "tab\\there"},
        {std::string_view("nul\0x", 5), true, false, "nul\\x00x"},
        {"esc\x1B del\x7F", true, false, "esc\\x1B del\\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown));
        EXPECT_EQ(text::holdsControlCharacter(c.text), c.control);
        EXPECT_EQ(text::holdsLineBreak(c.text), c.lineBreak);
        EXPECT_EQ(text::escapeControls(c.text), c.shown);
    }
}

}  // namespace
}  // namespace kestrium::text
