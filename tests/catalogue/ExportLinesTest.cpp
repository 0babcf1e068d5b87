#include "catalogue/ExportLines.h"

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
        expectRuntimeError([&] { lines.append("one too many"); }, RuntimeError::SubscriptOutOfRange);
        expectRuntimeError([&] { lines.setLine(0, "x"); }, RuntimeError::SubscriptOutOfRange);
        // An advance over the end stores nothing, but writing the buffer out then fails.
        expectRuntimeError([&] { lines.usedLines(); }, RuntimeError::SubscriptOutOfRange);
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

}  // namespace
}  // namespace kestrium
