#include "kestrium/catalogue/ExportLines.h"

#include "kestrium/platform/Text.h"
#include "support/TestSupport.h"

namespace kestrium {
namespace {

using test::expectRuntimeError;

TEST(ExportLines, TheTwoWaysOfAdvancingLeaveTheCountOnDifferentLines) {
    ExportLines lines;
    lines.append("A");  // count + 1, then store: the count names the line used
    EXPECT_EQ(lines.count(), 1);
    lines.advance();  // an empty line
    lines.append("B");
    EXPECT_EQ(lines.usedLines(), (std::vector<std::string>{"A", "", "B"}));

    ExportLines other;
    other.setCount(1);
    other.storeThenAdvance("A");  // store, then count + 1: the count names the next free line
    other.storeThenAdvance("B");
    EXPECT_EQ(other.count(), 3);
    EXPECT_EQ(other.usedLines(), (std::vector<std::string>{"A", "B", ""}));
}

TEST(ExportLines, StoringOutsideTheBufferRaisesTheSubscriptError) {
    for (int16_t capacity : {ExportLines::kCapacity, ExportLines::kTitleBlockCapacity}) {
        SCOPED_TRACE(capacity);
        ExportLines lines(capacity);
        lines.setCount(static_cast<int16_t>(capacity - 1));
        lines.append("last");
        EXPECT_EQ(lines.line(capacity), "last");
        // Past the end, the error names the line and the file's limit.
        const std::string past = "line " + text::formatCount(capacity + 1) + "; the file holds at most " +
                                 text::formatCount(capacity) + " lines";
        expectRuntimeError([&] { lines.append("one too many"); }, RuntimeError::SubscriptOutOfRange, past);
        expectRuntimeError([&] { lines.setLine(0, "x"); }, RuntimeError::SubscriptOutOfRange);
        // An advance over the end stores nothing, but writing the buffer out then fails.
        expectRuntimeError([&] { lines.usedLines(); }, RuntimeError::SubscriptOutOfRange, past);
    }
}

TEST(ExportLines, StoringAtACountOfZeroRaisesTheSubscriptError) {
    ExportLines lines;
    expectRuntimeError([&] { lines.storeThenAdvance("x"); }, RuntimeError::SubscriptOutOfRange);
    EXPECT_TRUE(lines.usedLines().empty());
}

TEST(ExportLines, CountIsASixteenBitInteger) {
    ExportLines lines;
    lines.setCount(32766);
    lines.advance();
    EXPECT_EQ(lines.count(), 32767);
    expectRuntimeError([&] { lines.advance(); }, RuntimeError::Overflow);
    lines.setCount(-5);
    EXPECT_TRUE(lines.usedLines().empty());
}

// A contributor asks for the room its lines need before it stores any: the lines of its own before
// and after its members, and so many lines per member. Counts are 64-bit, so a list of more
// members than a 16-bit count reaches is refused as such, never wrapped into a fit.
TEST(ExportLines, RoomIsCountedBeforeAnyLineAndNamedWhenShort) {
    struct Case {
        int16_t count;  // on entry
        ExportLines::Room room;
        const char* shortage;  // nullptr when the lines fit
    };
    const Case cases[] = {
        {0, {.members = 1000, .what = "texts"}, nullptr},
        {0, {.members = 1001, .what = "texts"}, "1,001 texts; the file holds at most 1,000"},
        {0, {.members = 995, .what = "texts", .before = 4, .after = 1}, nullptr},
        {0, {.members = 996, .what = "texts", .before = 4, .after = 1}, "996 texts; the file holds at most 995"},
        {0, {.members = 500, .what = "pairs", .each = 2}, nullptr},
        {0, {.members = 501, .what = "pairs", .each = 2, .before = 1}, "501 pairs; the file holds at most 499"},
        {990, {.members = 11, .what = "texts"}, "11 texts; the file holds at most 10 after the lines before them"},
        {1000, {.members = 2, .what = "texts", .after = 1}, "2 texts; the file holds at most 0 after the lines before them"},
        {0, {.members = 65536 + 10, .what = "texts"}, "65,546 texts; the file holds at most 1,000"},
        {0, {.members = int64_t(1) << 40, .what = "texts", .each = 1 << 20},
         "1,099,511,627,776 texts; the file holds at most 0"},
        {0, {.members = 0, .what = "texts", .before = 1000}, nullptr},
    };
    for (const auto& c : cases) {
        ExportLines lines;
        lines.setCount(c.count);
        const auto shortage = lines.shortage(c.room);
        SCOPED_TRACE(std::to_string(c.count) + " + " + std::to_string(c.room.members));
        if (!c.shortage) {
            EXPECT_FALSE(shortage) << *shortage;
            lines.requireRoom(c.room);
            continue;
        }
        ASSERT_TRUE(shortage);
        EXPECT_EQ(*shortage, c.shortage);
        expectRuntimeError([&] { lines.requireRoom(c.room); }, RuntimeError::SubscriptOutOfRange, c.shortage);
        EXPECT_EQ(lines.count(), c.count) << "asking stores nothing";
    }
}

}  // namespace
}  // namespace kestrium
