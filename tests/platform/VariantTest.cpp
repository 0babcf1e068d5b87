/*
 * Pins down how a Variant converts, prints and compares what it holds: Empty, Null, a Boolean, a
 * number, a text or an object. Tables pair a Variant with the expected result, while refused
 * conversions go as lambdas through expectErrors, which checks the RuntimeError each one raises.
 * Numbers in text are read and written by the current locale, so some tests put other separators
 * in force with a ScopedLocale; checks placed before that object count on the decimal point. Short
 * digit texts are also compared with the full reading by the locale, errors included.
 */
#include "kestrium/platform/Variant.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Text.h"
#include "platform/Locale.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::ScopedLocale;

// The smallest object a Variant can hold. The name given to its ClassInfo is the one that typeName
// reports for such a Variant.
class Widget : public Dispatch {
public:
    const ClassInfo& classInfo() const override {
        // One ClassInfo serves all widgets and lives until the program ends, so the returned
        // reference outlasts the object it was asked from.
        static const ClassInfo info("Widget");
        return info;
    }
};

// A bare literal such as 1 is an int and would not make an Integer; the int16_t parameter picks
// that type, as int32_t{1} picks Long.
Variant integer(int16_t value) { return Variant(value); }

struct ErrorCase {
    const char* label;
    // std::function lets lambdas of different types share one table; each runs only when its case
    // is checked.
    std::function<void()> action;
    RuntimeError error;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectRuntimeError(c.action, c.error);
    }
}

TEST(VariantBoolean, AcceptsTrueFalseInAnyCaseOrANumber) {
    // Text may be a number as well as a word, and blanks around it do not matter. The value is not
    // rounded to a whole number first, so "0.4" and 0.5 are true.
    const std::pair<Variant, bool> cases[] = {
        {"True", true},   {"false", false}, {"TRUE", true},    {" True ", true}, {"0", false},
        {"-1", true},     {"2", true},      {"0.0", false},    {"0.4", true},    {Variant(), false},
        {integer(0), false}, {0.5, true},   {true, true},      {false, false},   {int32_t{7}, true},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.typeName() + " " + (value.isString() ? value.toString() : ""));
        EXPECT_EQ(value.toBoolean(), expected);
    }
}

TEST(VariantBoolean, RefusesOtherTextsNullAndObjects) {
    // Empty text is refused although an Empty Variant converts to False. Null has an error of its
    // own, apart from the mismatch that texts and objects raise.
    expectErrors({
        {"yes", [] { Variant("yes").toBoolean(); }, RuntimeError::TypeMismatch},
        {"empty text", [] { Variant("").toBoolean(); }, RuntimeError::TypeMismatch},
        {"blanks", [] { Variant("  ").toBoolean(); }, RuntimeError::TypeMismatch},
        {"Null", [] { Variant::null().toBoolean(); }, RuntimeError::InvalidUseOfNull},
        {"object", [] { Variant(std::make_shared<Widget>()).toBoolean(); }, RuntimeError::TypeMismatch},
    });
}

TEST(VariantInteger, ConvertsByTheLocaleAndRoundsHalvesToEven) {
    // True counts as -1 and Empty as 0. Text takes the same rounding as numbers, so "2.5" gives 2
    // and "3.5" gives 4, and -32768.5 still fits because it goes to the even -32768.
    const std::pair<Variant, int16_t> cases[] = {
        {true, -1},          {false, 0},       {"2.5", 2},        {"3.5", 4},       {" 12 ", 12},
        {"-2.5", -2},        {"1e3", 1000},    {2.5f, 2},         {3.5, 4},         {Variant(), 0},
        {int32_t{-32768}, -32768}, {-32768.5, -32768},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.typeName() + " " + value.toString());
        EXPECT_EQ(value.toInteger(), expected);
    }
    // With the comma in force "2.5" is no number any more and raises a mismatch; there is no
    // falling back to the point.
    ScopedLocale locale(",");
    EXPECT_EQ(Variant("2,5").toInteger(), 2);
    EXPECT_EQ(Variant("3,5").toInteger(), 4);
    expectRuntimeError([] { Variant("2.5").toInteger(); }, RuntimeError::TypeMismatch);
}

TEST(VariantInteger, RaisesMismatchOverflowAndNullErrors) {
    // "12abc" is refused as a whole, whereas text::valueOf would read the leading 12. "40000" is a
    // valid number but above 32767, so it is an overflow and not a mismatch.
    expectErrors({
        {"abc", [] { Variant("abc").toInteger(); }, RuntimeError::TypeMismatch},
        {"empty text", [] { Variant("").toInteger(); }, RuntimeError::TypeMismatch},
        {"value of text is not used", [] { Variant("12abc").toInteger(); }, RuntimeError::TypeMismatch},
        {"40000", [] { Variant("40000").toInteger(); }, RuntimeError::Overflow},
        {"32767.5", [] { Variant(32767.5).toInteger(); }, RuntimeError::Overflow},
        {"Long 70000", [] { Variant(int32_t{70000}).toInteger(); }, RuntimeError::Overflow},
        {"Null", [] { Variant::null().toInteger(); }, RuntimeError::InvalidUseOfNull},
        {"object", [] { Variant(std::make_shared<Widget>()).toInteger(); }, RuntimeError::TypeMismatch},
    });
}

// The value a conversion gives, or the error it raises, as a text that two ways can be compared by.
template <class Read>
std::string outcome(Read read) {
    // Only a ComError counts as an outcome; any other exception passes through and fails the test.
    try {
        return std::to_string(read());
    } catch (const ComError& error) {
        return "error " + std::to_string(error.number());
    }
}

// Short runs of digits take a shorter way than the locale's number reading; each must still give
// what that reading and the rounding to the type give, overflow included, in both conventions of
// separators. Runs of one digit more than the short way takes are checked too.
TEST(VariantNumbers, ShortDigitRunsReadAsTheLocaleReadsThem) {
    std::vector<std::string> texts;
    for (int value = 0; value < 10000; ++value) {
        const std::string digits = std::to_string(value);
        // Each value appears at every width from its own length up to five digits: 7 gives "7",
        // "07", "007", "0007" and "00007".
        for (size_t width = digits.size(); width <= 5; ++width) texts.push_back(std::string(width - digits.size(), '0') + digits);
    }
    // 32767 and 32768 lie on either side of the Integer limit, 2147483647 and 2147483648 on either
    // side of the Long limit. The texts of zeros check that length alone is not taken for size.
    for (const char* longer : {"10000", "32767", "32768", "65535", "99999", "999999999", "000000001", "123456789",
                               "2147483647", "2147483648", "9999999999", "0000000000"})
        texts.emplace_back(longer);
    // Empty text, signs, blanks, letters, separators and a digit outside ASCII: a short way for
    // plain digits must not misread any of these.
    for (const char* other : {"", "-1", "+7", " 5", "5 ", "1a", "1.5", "1,5", "٣"}) texts.emplace_back(other);
    for (const auto& [decimal, group] : {std::pair<const char*, const char*>{".", ""}, {",", "."}}) {
        ScopedLocale locale(decimal, group);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + " with decimal separator " + decimal);
            // The expected side reads the text into a number and then rounds it, so a failed
            // reading and an overflow both turn into an outcome to compare.
            const std::string byLocale16 = outcome([&] { return text::toInteger(Locale::current().parseNumber(text)); });
            ASSERT_EQ(outcome([&] { return Variant::textToInteger(text); }), byLocale16);
            const std::string byLocale32 = outcome([&] { return text::toLong(Locale::current().parseNumber(text)); });
            ASSERT_EQ(outcome([&] { return Variant::textToLong(text); }), byLocale32);
        }
    }
}

TEST(VariantNumbers, ConvertToLongSingleAndDouble) {
    EXPECT_EQ(Variant("70000").toLong(), 70000);
    EXPECT_EQ(Variant(2147483646.5).toLong(), 2147483646);
    EXPECT_EQ(Variant(true).toLong(), -1);
    EXPECT_EQ(Variant("0.1").toSingle(), 0.1f);
    EXPECT_EQ(Variant(integer(-3)).toSingle(), -3.0f);
    EXPECT_EQ(Variant("1e3").toDouble(), 1000);
    EXPECT_EQ(Variant(true).toDouble(), -1);
    EXPECT_EQ(Variant().toDouble(), 0);
    // Widening keeps the binary value of the float, which is not the double 0.1.
    EXPECT_DOUBLE_EQ(Variant(0.1f).toDouble(), static_cast<double>(0.1f));
    ScopedLocale locale(",", ".");
    // The group separator is skipped, so this gives 1234.5, where text::valueOf reads 1.234 from
    // the same text.
    EXPECT_EQ(Variant("1.234,5").toDouble(), 1234.5);
    EXPECT_EQ(Variant("1,5").toSingle(), 1.5f);
    // These run with the comma still in force, so their texts use neither separator.
    expectErrors({
        {"Long overflow", [] { Variant(2147483648.0).toLong(); }, RuntimeError::Overflow},
        {"Single overflow", [] { Variant(1e39).toSingle(); }, RuntimeError::Overflow},
        {"Double from text overflow", [] { Variant("1e400").toDouble(); }, RuntimeError::Overflow},
        {"Long from Null", [] { Variant::null().toLong(); }, RuntimeError::InvalidUseOfNull},
        {"Single from Null", [] { Variant::null().toSingle(); }, RuntimeError::InvalidUseOfNull},
        {"Double from Null", [] { Variant::null().toDouble(); }, RuntimeError::InvalidUseOfNull},
        {"Double from abc", [] { Variant("abc").toDouble(); }, RuntimeError::TypeMismatch},
    });
}

TEST(VariantText, GivesTheRuntimeTextForms) {
    // A Single is written with its own seven digits, so 0.1f gives "0.1" and not the longer text
    // of its widened value. Text comes back unchanged, trailing blank included.
    const std::pair<Variant, const char*> cases[] = {
        {Variant(), ""},           {true, "True"},              {false, "False"},      {integer(-5), "-5"},
        {int32_t{70000}, "70000"}, {0.1f, "0.1"},               {1e20f, "1E+20"},      {0.00001f, "1E-05"},
        {1234567.0f, "1234567"},   {12345678.0f, "1.234568E+07"}, {0.1, "0.1"},        {-2.5, "-2.5"},
        {"as is ", "as is "},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(value.toString(), expected);
    }
}

TEST(VariantText, UsesTheLocaleDecimalSeparator) {
    ScopedLocale locale(",");
    EXPECT_EQ(Variant(0.1f).toString(), "0,1");
    EXPECT_EQ(Variant(2.5).toString(), "2,5");
    EXPECT_EQ(Variant(1.5e20f).toString(), "1,5E+20");
    // An Integer has no decimal part, so the separator leaves its text alone.
    EXPECT_EQ(Variant(integer(12)).toString(), "12");
}

TEST(VariantText, RefusesNullAndObjects) {
    // Null raises an error where Empty gives empty text, and a Variant holding Nothing is refused
    // like any other object.
    expectErrors({
        {"Null", [] { Variant::null().toString(); }, RuntimeError::InvalidUseOfNull},
        {"object", [] { Variant(std::make_shared<Widget>()).toString(); }, RuntimeError::TypeMismatch},
        {"Nothing", [] { Variant(ObjectRef()).toString(); }, RuntimeError::TypeMismatch},
    });
}

TEST(VariantObject, HoldsAnObjectOrNothing) {
    auto widget = std::make_shared<Widget>();
    Variant held(widget);
    EXPECT_TRUE(held.isObject());
    // The Variant hands back the same object, not a copy; the comparison is by pointer.
    EXPECT_EQ(held.toObject(), widget);
    EXPECT_EQ(held.as<Widget>(), widget);
    // Nothing is an object value whose pointer is null, so asking for it succeeds, while Empty and
    // text raise a mismatch.
    EXPECT_EQ(Variant(ObjectRef()).toObject(), nullptr);
    expectRuntimeError([] { Variant("Widget").toObject(); }, RuntimeError::TypeMismatch);
    expectRuntimeError([] { Variant().toObject(); }, RuntimeError::TypeMismatch);
}

TEST(VariantType, NamesEachType) {
    const std::pair<Variant, const char*> cases[] = {
        {Variant(), "Empty"},        {Variant::null(), "Null"},       {true, "Boolean"},
        {integer(1), "Integer"},     {int32_t{1}, "Long"},            {1.0f, "Single"},
        {1.0, "Double"},             {"1", "String"},                 {std::make_shared<Widget>(), "Widget"},
        {ObjectRef(), "Nothing"},
    };
    for (const auto& [value, name] : cases) EXPECT_EQ(value.typeName(), name);
    // The answer depends on the type held, not on whether a conversion would work: "1" and Empty
    // both convert to a number but are not numeric.
    EXPECT_TRUE(Variant(true).isNumeric());
    EXPECT_TRUE(Variant(1.0f).isNumeric());
    EXPECT_FALSE(Variant("1").isNumeric());
    EXPECT_FALSE(Variant().isNumeric());
}

struct EqualsCase {
    const char* label;
    Variant a;
    Variant b;
    bool equal;
};

TEST(VariantEquals, ComparesNumbersByValueAndTextsExactly) {
    auto widget = std::make_shared<Widget>();
    // Equality here is not transitive: Empty equals both empty text and 0, yet those two differ.
    // Null equals nothing, not even Null. Numbers are compared without rounding to the narrower
    // type, so 0.1f and 0.1 differ, and True equals -1 but not 1.
    const EqualsCase cases[] = {
        {"Integer and Double", integer(1), 1.0, true},
        {"True and -1", true, integer(-1), true},
        {"True and 1", true, int32_t{1}, false},
        {"Single and Double of 0.1", 0.1f, 0.1, false},
        {"same text", "abc", "abc", true},
        {"text in another case", "abc", "ABC", false},
        {"numeric texts compare as texts", "1.0", "1", false},
        {"Empty and empty text", Variant(), "", true},
        {"empty text and Empty", "", Variant(), true},
        {"Empty and 0", Variant(), integer(0), true},
        {"Empty and Empty", Variant(), Variant(), true},
        {"numeric text and number", "1.5", 1.5, true},
        {"number and numeric text", 1.5, " 1.5 ", true},
        {"other text and 0", "abc", integer(0), false},
        {"empty text and 0", "", integer(0), false},
        {"Null and Null", Variant::null(), Variant::null(), false},
        {"Null and Empty", Variant::null(), Variant(), false},
        {"same object", widget, widget, true},
        {"two objects", widget, std::make_shared<Widget>(), false},
        {"object and Nothing", widget, ObjectRef(), false},
        {"object and text", widget, "Widget", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a.equals(c.b), c.equal);
    }
    // A text compared with a number is read by the locale, so the same pair can be equal under one
    // separator and different under another.
    ScopedLocale locale(",");
    EXPECT_TRUE(Variant("1,5").equals(1.5));
    EXPECT_FALSE(Variant("1.5").equals(1.5));
}

TEST(VariantIdentity, RequiresTheSameTypeAndValue) {
    // The operators are stricter than equals: an Integer 1 and a Long 1 differ, as do Empty and
    // empty text. Null, on the other hand, is identical to Null here, though equals denies it.
    EXPECT_EQ(Variant(integer(1)), Variant(integer(1)));
    EXPECT_NE(Variant(integer(1)), Variant(int32_t{1}));
    EXPECT_NE(Variant(), Variant(""));
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant::null(), Variant());
    EXPECT_NE(Variant("a"), Variant("A"));
}

}  // namespace
}  // namespace kestrium
