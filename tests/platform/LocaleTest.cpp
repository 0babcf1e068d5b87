/*
 * Checks how text is read as a number under the current locale, which supplies a decimal separator
 * and a group separator. The two helpers put the same text to parseNumber and isNumber, so a
 * change to one that the other does not share shows up. Tests that set no ScopedLocale rely on the
 * default separators, and the last test shows that a setting stays within its thread.
 */
#include "platform/Locale.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::ScopedLocale;

struct ParseCase {
    const char* text;
    double value;
};

void expectParses(const ParseCase& c) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_DOUBLE_EQ(Locale::current().parseNumber(c.text), c.value);
    EXPECT_TRUE(Locale::current().isNumber(c.text));
}

// For text that is no number, parseNumber raises TypeMismatch while isNumber just answers false.
void expectRefuses(const char* text) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    expectRuntimeError([&] { Locale::current().parseNumber(text); }, RuntimeError::TypeMismatch);
    EXPECT_FALSE(Locale::current().isNumber(text));
}

TEST(Locale, DefaultsToAFullStopAndNoGrouping) {
    EXPECT_EQ(Locale::current().decimalSeparator(), ".");
    EXPECT_EQ(Locale::current().groupSeparator(), "");
    for (const auto& c : {ParseCase{"1.5", 1.5}, ParseCase{"-1.5", -1.5}, ParseCase{"+2", 2}, ParseCase{".5", 0.5},
                          ParseCase{"5.", 5}, ParseCase{"  1.5  ", 1.5}, ParseCase{"1e3", 1000},
                          ParseCase{"1E-2", 0.01}, ParseCase{"2.5e+1", 25}, ParseCase{"007", 7},
                          ParseCase{"-32768", -32768}, ParseCase{"+0012", 12}, ParseCase{"999999999999999", 999999999999999},
                          ParseCase{"12345678901234567", 12345678901234567.0}, ParseCase{"-0", 0}})
        expectParses(c);
    // -0 and 0 compare equal, so the table above cannot show that the sign is kept; signbit can.
    EXPECT_TRUE(std::signbit(Locale::current().parseNumber("-0")));
    EXPECT_FALSE(std::signbit(Locale::current().parseNumber("+0")));
    // Blanks may surround a number but not split it, and both the number and an exponent that has
    // been started need at least one digit.
    for (const char* text : {"1,5", "", "   ", "-", "+", ".", "abc", "1 5", "1.2.3", "1x", "1e", "1e+", "- 1",
                             "1e 3", "--1"})
        expectRefuses(text);
}

// A number beyond a Double cannot be converted (overflow), but the question whether a text is a
// number still has an answer.
TEST(Locale, AnswersWhetherNumberForNumbersBeyondADouble) {
    // The exponent of the third text would fit by itself; its long run of digits takes the value
    // out of range.
    for (const char* text : {"1e309", "-1e309", "1" "000000000000000000000000000000000000000000000000000000000000e300"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Locale::current().isNumber(text));
        expectRuntimeError([&] { Locale::current().parseNumber(text); }, RuntimeError::Overflow);
    }
    // The largest Double is about 1.8e308, so this one still fits.
    EXPECT_TRUE(Locale::current().isNumber("1e308"));
    EXPECT_TRUE(Locale::current().isNumber("1e-400"));  // too small to hold is 0, not an error
}

TEST(Locale, ReadsTheDecimalSeparatorItIsGiven) {
    ScopedLocale locale(",");
    for (const auto& c : {ParseCase{"1,5", 1.5}, ParseCase{"-0,25", -0.25}, ParseCase{" 1,5 ", 1.5},
                          ParseCase{"1,5E2", 150}, ParseCase{",5", 0.5}})
        expectParses(c);
    // Once the comma is the decimal separator, the full stop is no longer accepted in its place.
    for (const char* text : {"1.5", "1,5,5", "1 5"}) expectRefuses(text);
}

TEST(Locale, SkipsGroupSeparatorsBetweenDigitsBeforeTheDecimalSeparator) {
    ScopedLocale locale(",", ".");
    // Group separators are dropped without checking that groups have three digits, so "1.5" reads
    // as 15 here and not as 1.5.
    for (const auto& c : {ParseCase{"1.234,5", 1234.5}, ParseCase{"1.234.567", 1234567}, ParseCase{"-12.345", -12345},
                          ParseCase{"1.5", 15}})
        expectParses(c);
    // A group separator is refused before the first digit and after the decimal separator, and a
    // second decimal separator is refused too.
    for (const char* text : {".5", "1,5.0", "1,2,3"}) expectRefuses(text);
}

TEST(Locale, RaisesOverflowBeyondADouble) {
    expectRuntimeError([] { Locale::current().parseNumber("1e400"); }, RuntimeError::Overflow);
    expectRuntimeError([] { Locale::current().parseNumber("-2e308"); }, RuntimeError::Overflow);
    EXPECT_EQ(Locale::current().parseNumber("1e-400"), 0);
}

TEST(Locale, BelongsToOneThread) {
    ScopedLocale locale(",", ".");
    std::string otherDecimal;
    std::string otherGroup;
    // The new thread sets no locale of its own, so it must see the defaults and not the comma and
    // full stop set above.
    std::thread other([&] {
        otherDecimal = Locale::current().decimalSeparator();
        otherGroup = Locale::current().groupSeparator();
    });
    // The strings are written by the other thread, so they may be read only after the join.
    other.join();
    EXPECT_EQ(otherDecimal, ".");
    EXPECT_EQ(otherGroup, "");
}

}  // namespace
}  // namespace kestrium
