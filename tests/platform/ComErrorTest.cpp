/*
 * Checks that errors raised through raiseRuntime and raiseComError arrive with the number, source
 * and description they should carry, and that tryStep swallows some failures and lets others
 * through. The tests provoke an error inside a lambda, take the thrown ComError back from
 * test::expectComError and examine its parts. The tryStep test then shows which errors become a
 * false result and which end the sequence of steps.
 */
#include "kestrium/platform/ComError.h"

#include "platform/Database.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace kestrium {
namespace {

TEST(RuntimeErrors, CarryTheRuntimeTextsUnderTheRuntimeSource) {
    // Pairs an enumerator with the exact text a caller sees. The number has no column of its own,
    // since the loop takes it from the enumerator's value.
    const std::pair<RuntimeError, const char*> cases[] = {
        {RuntimeError::InvalidArgument, "Invalid procedure call or argument"},
        {RuntimeError::Overflow, "Overflow"},
        {RuntimeError::SubscriptOutOfRange, "Subscript out of range"},
        {RuntimeError::TypeMismatch, "Type mismatch"},
        {RuntimeError::FileNotFound, "File not found"},
        {RuntimeError::FileAlreadyExists, "File already exists"},
        {RuntimeError::PermissionDenied, "Permission denied"},
        {RuntimeError::PathFileAccess, "Path/File access error"},
        {RuntimeError::PathNotFound, "Path not found"},
        {RuntimeError::ObjectNotSet, "Object variable or With block variable not set"},
        {RuntimeError::InvalidUseOfNull, "Invalid use of Null"},
        {RuntimeError::ObjectDoesNotSupport, "Object doesn't support this property or method"},
        {RuntimeError::DuplicateKey, "This key is already associated with an element of this collection"},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        const RuntimeError number = error;  // clang 14 cannot capture a structured binding
        ComError raised = test::expectComError([&] { raiseRuntime(number); });
        EXPECT_EQ(raised.number(), static_cast<int32_t>(error));
        EXPECT_EQ(raised.source(), "Kestrium");
        EXPECT_EQ(raised.description(), text);
        // what() must give the same text as description(), so a handler that knows only
        // std::exception still reports the full message.
        EXPECT_EQ(std::string(raised.what()), text);
    }
}

TEST(RuntimeErrors, AppendTheDetailAfterAColon) {
    ComError raised = test::expectComError([] { raiseRuntime(RuntimeError::PathNotFound, "/no/such"); });
    // 76 is written out rather than taken from the enumerator, so renumbering PathNotFound fails
    // here even though the table test above would still pass.
    EXPECT_EQ(raised.number(), 76);
    EXPECT_EQ(raised.description(), "Path not found: /no/such");
}

TEST(ComError, PassesAnyNumberSourceAndTextOnAsTheyStand) {
    ComError raised = test::expectComError(
        [] { raiseComError(kObjectErrorBase + 22100, "Kestrium.Style", "line one\r\nline two"); });
    EXPECT_EQ(raised.number(), static_cast<int32_t>(0x80040000u + 22100));
    // The unsigned sum 0x80040000 + 22100 is 2147767892, above the int32_t maximum. Taken as a
    // signed 32-bit number it is 2147767892 - 4294967296 = -2147199404, the negative value callers
    // compare against.
    EXPECT_EQ(raised.number(), -2147199404);
    EXPECT_EQ(raised.source(), "Kestrium.Style");
    EXPECT_EQ(raised.description(), "line one\r\nline two");
}

// A statement's own error is ignored and the next one runs; a catalogue that cannot be read, and
// anything that is no ComError (a failed allocation), ends the run of statements.
TEST(TryStep, IgnoresAStatementsErrorButNotAnUnreadableCatalogue) {
    int ran = 0;
    EXPECT_TRUE(tryStep([&] { ++ran; }));
    EXPECT_FALSE(tryStep([&] { raiseRuntime(RuntimeError::TypeMismatch); }));
    EXPECT_FALSE(tryStep([&] { raiseComError(kObjectErrorBase + 22000, "Kestrium.Check", "refused"); }));
    // Still 1: the counter belongs to the first step alone, and the two refused steps reported
    // false without throwing out of tryStep.
    EXPECT_EQ(ran, 1);
    // The outer expectComError sees the error only because tryStep rethrows or passes on this
    // number and source; if it were ignored, no ComError would reach it.
    const ComError passed = test::expectComError(
        [] { tryStep([] { raiseComError(db::kEngineError, db::kEngineSource, "/x/SysConfig.mdb cannot be read"); }); });
    EXPECT_EQ(passed.number(), db::kEngineError);
    EXPECT_EQ(passed.description(), "/x/SysConfig.mdb cannot be read");
    EXPECT_THROW(tryStep([] { throw std::bad_alloc(); }), std::bad_alloc);
}

}  // namespace
}  // namespace kestrium
