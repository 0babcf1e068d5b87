/*
 * Drives a Profiler with a hand-set clock and compares the exact bytes it leaves in its log.
 * CreateTimer sizes the timers and appends a title, sTimer keeps a text and a start time under an
 * index, and eTimer appends that text with the seconds since. CreateTimer has to come first:
 * before it even index 0 is out of range. The last two tests use no fixture and check the real
 * clock's range and the calls by name.
 */
#include "kestrium/Profiler.h"

#include "support/TestSupport.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::expectRuntimeError;

class ProfilerTest : public ::testing::Test {
protected:
    ProfilerTest() {
        // The lambda reads the field at each call, so a test moves time by assigning now. The
        // members are initialised before this body runs, so profiler already exists here.
        profiler->setClock([this] { return now; });
    }

    std::string log() const { return test::readBytes(file); }

    test::TempDir dir;
    std::string file = dir / "timing.log";
    float now = 0;
    std::shared_ptr<Profiler> profiler = std::make_shared<Profiler>();
};

TEST_F(ProfilerTest, LogsDescriptionAndElapsedSecondsOfEachTiming) {
    test::writeBytes(file, "earlier run\r\n");
    profiler->CreateTimer(3, file, "Export");
    // Quarters and halves are exact in a float, so 12.75 - 10.5 prints as 2.25 without stray
    // digits.
    now = 10.5f;
    profiler->sTimer(2, "Write DDF");
    now = 12.75f;
    profiler->eTimer(2);
    now = 13.0f;
    profiler->eTimer(2);  // measured from the same start again
    EXPECT_EQ(log(), "earlier run\r\n\r\nExport\r\nWrite DDF 2.25 secs\r\nWrite DDF 2.5 secs\r\n");
}

TEST_F(ProfilerTest, ElapsedSecondsUseTheLocalesSeparator) {
    test::ScopedLocale comma(",");
    profiler->CreateTimer(1, file, "Run");
    now = 1.0f;
    profiler->sTimer(0, "Step");
    now = 1.5f;
    profiler->eTimer(0);
    EXPECT_EQ(log(), "\r\nRun\r\nStep 0,5 secs\r\n");
}

TEST_F(ProfilerTest, TimerNeverStartedCountsFromMidnightAndOneSpanningMidnightIsNegative) {
    profiler->CreateTimer(2, file, "Run");
    now = 100.5f;
    // Timer 0 has start 0 and an empty text, which leaves the line beginning with the separating
    // space.
    profiler->eTimer(0);
    now = 86399.5f;
    profiler->sTimer(1, "Late");
    // 0.5 - 86399.5 = -86399: no day is added back when the clock wraps.
    now = 0.5f;
    profiler->eTimer(1);
    EXPECT_EQ(log(), "\r\nRun\r\n 100.5 secs\r\nLate -86399 secs\r\n");
}

TEST_F(ProfilerTest, SecondCreateTimerClearsTheTimersAndLogsToTheNewFile) {
    profiler->CreateTimer(2, file, "First");
    profiler->sTimer(1, "Old");
    std::string other = dir / "other.log";
    profiler->CreateTimer(1, other, "Second");
    // Index 1 was valid with two levels; with one level only index 0 is left.
    expectRuntimeError([&] { profiler->eTimer(1); }, RuntimeError::SubscriptOutOfRange);
    now = 2.0f;
    profiler->eTimer(0);
    EXPECT_EQ(log(), "\r\nFirst\r\n");
    EXPECT_EQ(test::readBytes(other), "\r\nSecond\r\n 2 secs\r\n");
}

TEST_F(ProfilerTest, TimerOutsideTheLevelsIsASubscriptErrorAndWritesNothing) {
    expectRuntimeError([&] { profiler->sTimer(0, "Before"); }, RuntimeError::SubscriptOutOfRange);
    expectRuntimeError([&] { profiler->eTimer(0); }, RuntimeError::SubscriptOutOfRange);
    for (int32_t levels : {0, -1}) {
        SCOPED_TRACE(levels);
        expectRuntimeError([&] { profiler->CreateTimer(levels, file, "Run"); }, RuntimeError::SubscriptOutOfRange);
    }
    // The level count is refused before the file is touched, so not even a title is written.
    EXPECT_FALSE(std::filesystem::exists(file));

    profiler->CreateTimer(2, file, "Run");
    // Two levels allow 0 and 1; these are the nearest indexes outside on either side.
    for (int32_t index : {-1, 2}) {
        SCOPED_TRACE(index);
        expectRuntimeError([&] { profiler->sTimer(index, "x"); }, RuntimeError::SubscriptOutOfRange);
        expectRuntimeError([&] { profiler->eTimer(index); }, RuntimeError::SubscriptOutOfRange);
    }
    EXPECT_EQ(log(), "\r\nRun\r\n");
}

TEST_F(ProfilerTest, LogThatCannotBeWrittenRaisesTheFileError) {
    auto error = test::expectComError([&] { profiler->CreateTimer(1, dir / "missing/timing.log", "Run"); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::PathNotFound));
}

TEST(ProfilerClock, GivesSecondsSinceLocalMidnight) {
    float seconds = Profiler::secondsSinceMidnight();
    EXPECT_GE(seconds, 0.0f);
    EXPECT_LT(seconds, 86400.0f);
}

TEST(ProfilerByName, MembersReturnEmptyAndAreReachableByName) {
    test::TempDir dir;
    auto profiler = std::make_shared<Profiler>();
    // The lower-case name shows that lookup by name ignores case.
    EXPECT_TRUE(profiler->invoke("createtimer", {Variant(int32_t{1}), Variant(dir / "t.log"), Variant("Run")})
                    .isEmpty());
    EXPECT_TRUE(profiler->invoke("sTimer", {Variant(int32_t{0}), Variant("Step")}).isEmpty());
    EXPECT_TRUE(profiler->invoke("eTimer", {Variant(int32_t{0})}).isEmpty());
    EXPECT_EQ(profiler->TypeName(), "Profiler");
}

}  // namespace
}  // namespace kestrium
