/*
 * Pins down the helpers of Globals, group by group. AddTextLines stores a text in an ExportLines
 * buffer after the buffer's count, and WriteLinesToFile turns the used lines of such a buffer into
 * a file, so both depend on where the count stands. Attribute codes and path separators depend on
 * their argument alone. Context, decimal separator and unit factors rely on state that outlives a
 * call, so their tests set up a TestInstall first.
 */
#include "catalogue/Globals.h"

#include "kestrium/AttributeMap.h"
#include "kestrium/Kestrium.h"
#include "kestrium/TextColumn.h"
#include "kestrium/XYColumn.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/Locale.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectComError;
using test::expectRuntimeError;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Text blocks

TEST(GlobalsAddTextLines, SplitsAtEveryLineBreakAndLeavesOneEmptyLineAfterTheBlock) {
    // A text of n lines raises the count by n + 1, the last of these being the empty line after
    // the block. markBlank replaces empty lines of the text itself but not that closing line:
    // "\r\n" holds one empty line and gives 'BLANK', while "" holds no line and gives only the
    // closing one.
    struct Case {
        const char* text;
        bool markBlank;
        Lines expected;
    };
    const Case cases[] = {
        {"A\r\n\r\nB", true, {"A", "'BLANK'", "B", ""}},
        {"A\r\n\r\nB", false, {"A", "", "B", ""}},
        {"", true, {""}},
        {"A\r\n", false, {"A", ""}},  // a break at the very end gives no extra line
        {"\r\n", true, {"'BLANK'", ""}},
        {"A\nB\rC\r\n\nD", false, {"A", "B", "C", "", "D", ""}},  // LF and CR alone end lines too
        {"  x\t", true, {"  x\t", ""}},                             // lines are kept as they stand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExportLines lines;
        Globals::AddTextLines(c.text, lines, c.markBlank);
        EXPECT_EQ(lines.usedLines(), c.expected);
    }
}

TEST(GlobalsAddTextLines, ContinuesAfterTheCountAndFailsPastTheBuffer) {
    ExportLines lines(ExportLines::kTitleBlockCapacity);
    lines.append("HEADER");
    Globals::AddTextLines("A\r\nB", lines, false);
    EXPECT_EQ(lines.usedLines(), (Lines{"HEADER", "A", "B", ""}));

    lines.setCount(40);
    // Refused before any line is stored, naming the lines and the room left.
    expectRuntimeError([&] { Globals::AddTextLines("1\r\n2\r\n3", lines, false); }, RuntimeError::SubscriptOutOfRange,
                       "3 text lines; the file holds at most 1 after the lines before them");
    EXPECT_EQ(lines.count(), 40);
    EXPECT_EQ(lines.line(41), "");
}

// ---------------------------------------------------------------------------------------------
// Writing generator files

class GlobalsWriteLines : public ::testing::Test {
protected:
    test::TempDir dir;
    // Must stay below dir, because members are initialised in the order of declaration and this
    // path is built from dir.
    std::string file = dir / "Style.ddf";
};

TEST_F(GlobalsWriteLines, WritesWindows1252WithCrLfAfterEveryLine) {
    // The old content is longer than the new, so a write that did not cut the file would leave a
    // visible rest.
    test::writeBytes(file, "an older and much longer file\r\n");
    ExportLines lines;
    lines.append("Caf\xC3\xA9 \xE2\x82\xAC");  // é and € have single bytes in Windows-1252
    lines.advance();
    lines.append("x\ny");  // a line that holds a break becomes two lines of the file
    EXPECT_TRUE(Globals::WriteLinesToFile(file, lines));
    EXPECT_EQ(test::readBytes(file), "Caf\xE9 \x80\r\n\r\nx\r\ny\r\n");
}

TEST_F(GlobalsWriteLines, NothingToWriteDeletesTheOldFileAndReportsFalse) {
    for (int16_t count : {0, -1}) {
        // Written again in each pass, because the pass before has deleted it. A count of 0 and a
        // negative count both mean that no line is used.
        test::writeBytes(file, "old\r\n");
        ExportLines lines;
        lines.setCount(count);
        EXPECT_FALSE(Globals::WriteLinesToFile(file, lines));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    ExportLines empty;
    EXPECT_FALSE(Globals::WriteLinesToFile(file, empty));  // no old file: nothing to delete
}

TEST_F(GlobalsWriteLines, ReadOnlyOrDifferentlyCasedOldFileIsReplaced) {
    std::string upperCased = dir / "STYLE.DDF";
    test::writeBytes(upperCased, "old\r\n");
    fs::setReadOnly(upperCased, true);
    ExportLines lines;
    lines.append("new");
    EXPECT_TRUE(Globals::WriteLinesToFile(file, lines));
    // This relies on a file system that tells names apart by case. There the old file would stay
    // beside the new one unless it is looked for without regard to case.
    EXPECT_FALSE(std::filesystem::exists(upperCased));
    EXPECT_EQ(test::readBytes(file), "new\r\n");
}

TEST_F(GlobalsWriteLines, FailedWriteIsRaisedNotReportedAsNothingWritten) {
    ExportLines lines;
    lines.append("line");
    auto error = expectComError([&] { Globals::WriteLinesToFile(dir / "missing/Style.ddf", lines); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::PathNotFound));
    EXPECT_EQ(error.source(), kRuntimeSource);

    // A count past the buffer is a fault of the export, not an empty file; the old file stays.
    test::writeBytes(file, "old\r\n");
    // One more than the 1,000 lines of the buffer. The error has to come before the old file is
    // deleted or opened for writing, otherwise its content would be lost.
    lines.setCount(1001);
    expectRuntimeError([&] { Globals::WriteLinesToFile(file, lines); }, RuntimeError::SubscriptOutOfRange,
                       "line 1,001; the file holds at most 1,000 lines");
    EXPECT_EQ(test::readBytes(file), "old\r\n");
}

// ---------------------------------------------------------------------------------------------
// Attribute codes, context, separators

TEST(GlobalsAttributeCode, NumberedAttributesBecomeNegativeCodes) {
    // The offset changes at 100: numbers up to 99 give -(600 + n), so 99 becomes -699, and from
    // 100 on it is -(800 + n), so 100 becomes -900 and 150 becomes -950. Names that do not begin
    // with ATTRIBUTE come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"ATTRIBUTE1", "-601"},    {"attribute99", "-699"},  {"ATTRIBUTE100", "-900"},
        {"Attribute150", "-950"},  {"DESCRIPTION", "DESCRIPTION"}, {"ATTRIB", "ATTRIB"},
        {"", ""},                  {"XATTRIBUTE1", "XATTRIBUTE1"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(Globals::AttributeCode(name), code) << name;
}

TEST(GlobalsAttributeCode, NumberedNameWithoutNumberIsATypeMismatch) {
    // Everything after ATTRIBUTE must be a number; the leading 7 of "7A" is not enough.
    for (const char* name : {"ATTRIBUTE", "ATTRIBUTEX", "ATTRIBUTE7A"}) {
        SCOPED_TRACE(name);
        expectRuntimeError([&] { Globals::AttributeCode(name); }, RuntimeError::TypeMismatch);
    }
}

TEST(GlobalsSetContext, PlusExtendsTheContextAndAnyOtherPrefixStartsIt) {
    test::TestInstall install;
    TextColumn textColumn;
    XYColumn xyColumn;
    // The calls build on each other, so their order matters. The "+" itself is dropped and the
    // rest is appended with the class name. No separator is added, which is why "DDF " brings its
    // own blank and "ATX" runs straight into TextColumn.
    Globals::SetContext("DDF ", textColumn);
    EXPECT_EQ(apartment().context(), "DDF TextColumn");
    Globals::SetContext("+.", xyColumn);
    EXPECT_EQ(apartment().context(), "DDF TextColumn.XYColumn");
    Globals::SetContext("ATX", textColumn);
    EXPECT_EQ(apartment().context(), "ATXTextColumn");
    Globals::SetContext("", xyColumn);
    EXPECT_EQ(apartment().context(), "XYColumn");
}

TEST(GlobalsAddBackslash, AddsOneSeparatorUnlessThePathEndsWithOne) {
    // A backslash at the end counts as a separator too, but the one that is added is "/", even for
    // an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"}, {"/plots", "/plots/"}, {"/plots/", "/plots/"}, {"C:\\plots\\", "C:\\plots\\"}};
    for (const auto& [path, expected] : cases) EXPECT_EQ(Globals::AddBackslash(path), expected) << path;
}

TEST(GlobalsDecimalSeparator, IsTheLocalesAndKeptAfterTheFirstCall) {
    test::TestInstall install;
    {
        // The first call has to fall inside this scope. Once the scope ends the locale is back to
        // ".", so the "," returned below can only be the kept value.
        test::ScopedLocale comma(",");
        EXPECT_EQ(Globals::DecimalSeparator(), ",");
    }
    EXPECT_EQ(Locale::current().decimalSeparator(), ".");
    EXPECT_EQ(Globals::DecimalSeparator(), ",");
}

TEST(GlobalsDecimalSeparator, EmptySeparatorIsAnInvalidArgument) {
    test::TestInstall install;
    test::ScopedLocale none("");
    expectRuntimeError([] { Globals::DecimalSeparator(); }, RuntimeError::InvalidArgument);
}

// ---------------------------------------------------------------------------------------------
// Unit factors

class GlobalsApplyFactor : public ::testing::Test {
protected:
    test::TestInstall install;
    // Declared after install, which creates it, and therefore released before it. The tests do not
    // use root by name; holding it keeps the object model alive while they run.
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO Validation (AttributeName, DataType, Factor) VALUES "
        "('Test.Single', 'Single', 1), ('Test.Integer', 'Integer', 1), ('Test.Inches', ' single ', 25.4),"
        "('Test.NoFactor', 'Single', 0), ('Test.NullFactor', 'Single', NULL);");
};

TEST_F(GlobalsApplyFactor, RoundsHalvesToEvenAndGivesTextForSingleSettings) {
    // With a comma locale, "0,75" is read as a number, yet the resulting texts still have a point,
    // as in "0.12".
    test::ScopedLocale comma(",");
    struct Case {
        Variant value;
        const char* id;
        int16_t decimals;
        Variant expected;
    };
    // The value is multiplied by the factor and then rounded: 2 * 25.4 gives 50.8, and 0.125 at
    // two decimals is a tie that goes to the even 0.12. The result is a text only for a Single
    // setting with decimals, without padding zeros, so 1.5 at two decimals stays "1.5".
    const Case cases[] = {
        {Variant(2.5), "Test.Integer", 0, Variant(2.0)},
        {Variant(3.5), "Test.Integer", 0, Variant(4.0)},
        {Variant(2.5), "Test.Single", 0, Variant(2.0)},  // no decimals: a number
        {Variant(0.125), "Test.Single", 2, Variant("0.12")},
        {Variant(0.125f), "Test.Single", 2, Variant("0.12")},
        {Variant(1.5), "Test.Single", 2, Variant("1.5")},
        {Variant(int16_t{3}), "Test.Single", 2, Variant("3")},
        {Variant(int16_t{2}), "test.inches", 1, Variant("50.8")},  // IDs ignore case; type is trimmed
        {Variant(1.25), "Test.NoFactor", 1, Variant("1.2")},      // a factor of 0 counts as 1
        {Variant(1.35), "Test.NullFactor", 1, Variant("1.4")},
        {Variant("0,75"), "Test.Single", 1, Variant("0.8")},  // a text is a number by the locale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.value.toString());
        EXPECT_EQ(Globals::ApplyFactor(c.value, c.id, c.decimals), c.expected);
    }
}

TEST_F(GlobalsApplyFactor, AnyFailureGivesBackTheValueUnchanged) {
    // An unknown setting, a text that is no number, a null and negative decimals all return the
    // input with its type and raise nothing. A caller therefore cannot tell a failure from a value
    // that needed no change.
    EXPECT_EQ(Globals::ApplyFactor(Variant(1.234), "Test.Unknown", 1), Variant(1.234));
    EXPECT_EQ(Globals::ApplyFactor(Variant("abc"), "Test.Single", 1), Variant("abc"));
    EXPECT_EQ(Globals::ApplyFactor(Variant::null(), "Test.Single", 1), Variant::null());
    EXPECT_EQ(Globals::ApplyFactor(Variant(1.25), "Test.Single", -1), Variant(1.25));
}

}  // namespace
}  // namespace kestrium
