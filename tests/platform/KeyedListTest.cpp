/*
 * Checks a list that keeps members in the order added and also finds them by an optional text key.
 * The fixture fills a list with four members before each of its tests, the third without a key,
 * and contents() flattens a list to strings so that one comparison covers order and keys together.
 * Positions count from 1, which leaves 0 free as the answer of positionOf for a key that is not
 * there.
 */
#include "kestrium/platform/KeyedList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::expectRuntimeError;

// Members in order as "key=value" ("=value" for a member without key), to see order and keys at once.
std::vector<std::string> contents(const KeyedList<std::string>& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.key + "=" + entry.value);
    return out;
}

class KeyedListTest : public testing::Test {
protected:
    // add takes the value first and the key second, but contents() prints the key first: "one"
    // added under "Alpha" reads "Alpha=one".
    void SetUp() override {
        list.add("one", "Alpha");
        list.add("two", "Ødegård");
        list.add("three");
        list.add("four", "delta");
    }

    KeyedList<std::string> list;
};

TEST_F(KeyedListTest, KeepsMembersInTheOrderAdded) {
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"Alpha=one", "Ødegård=two", "=three", "delta=four"}));
    EXPECT_EQ(list.item(1), "one");
    EXPECT_EQ(list.item(3), "three");
    EXPECT_EQ(list.keyAt(2), "Ødegård");
    EXPECT_EQ(list.keyAt(3), "");
}

TEST_F(KeyedListTest, FindsKeysWithoutRegardToCase) {
    // "ØDEGÅRD" must find "Ødegård", so folding case for ASCII letters alone would not be enough.
    const std::pair<const char*, const char*> cases[] = {
        {"Alpha", "one"}, {"ALPHA", "one"}, {"alpha", "one"}, {"ØDEGÅRD", "two"}, {"Delta", "four"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(list.item(key), value);
        ASSERT_NE(list.find(key), nullptr);
        EXPECT_EQ(*list.find(key), value);
        EXPECT_TRUE(list.contains(key));
    }
    EXPECT_EQ(list.positionOf("DELTA"), 4u);
    // "three" is a value and not a key, so the search by key does not find it.
    EXPECT_EQ(list.positionOf("three"), 0u);
    // Keys match whole and untrimmed, and the member without a key is not found under the empty
    // text.
    EXPECT_EQ(list.find("alph"), nullptr);
    EXPECT_EQ(list.find(""), nullptr);
    EXPECT_FALSE(list.contains(" Alpha"));
}

TEST_F(KeyedListTest, RefusesADuplicateKeyInAnyCase) {
    for (const char* key : {"Alpha", "ALPHA", "øDEGÅRD"}) {
        SCOPED_TRACE(key);
        expectRuntimeError([&] { list.add("again", key); }, RuntimeError::DuplicateKey, key);
    }
    // A refused add leaves no member behind, and a second member without a key is no duplicate.
    EXPECT_EQ(list.count(), 4u);
    list.add("five");
    EXPECT_EQ(list.count(), 5u);
}

TEST_F(KeyedListTest, RaisesForAMissingKeyOrAPositionOutOfRange) {
    expectRuntimeError([&] { list.item("gamma"); }, RuntimeError::InvalidArgument, "gamma");
    expectRuntimeError([&] { list.remove("gamma"); }, RuntimeError::InvalidArgument, "gamma");
    // The positions just outside the valid range of 1 to 4.
    for (size_t position : {size_t{0}, size_t{5}}) {
        SCOPED_TRACE(position);
        expectRuntimeError([&] { list.item(position); }, RuntimeError::SubscriptOutOfRange);
        expectRuntimeError([&] { list.keyAt(position); }, RuntimeError::SubscriptOutOfRange);
        expectRuntimeError([&] { list.remove(position); }, RuntimeError::SubscriptOutOfRange);
    }
    EXPECT_EQ(list.count(), 4u);
}

TEST_F(KeyedListTest, RemovingKeepsOrderAndKeysOfTheRest) {
    list.remove(2);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"Alpha=one", "=three", "delta=four"}));
    // "delta" moves from position 4 to 3, so the lookup by key has to follow the shift.
    EXPECT_EQ(list.positionOf("delta"), 3u);
    EXPECT_EQ(list.item("DELTA"), "four");
    EXPECT_FALSE(list.contains("Ødegård"));

    list.remove("ALPHA");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"=three", "delta=four"}));
    EXPECT_EQ(list.positionOf("delta"), 2u);

    // A removed key is free again, and goes to the end.
    list.add("again", "alpha");
    EXPECT_EQ(list.positionOf("Alpha"), 3u);
    EXPECT_EQ(list.item(3), "again");
}

TEST_F(KeyedListTest, ClearEmptiesListAndKeys) {
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.contains("Alpha"));
    // This add would raise DuplicateKey if clear dropped the members but kept their keys.
    list.add("new", "Alpha");
    EXPECT_EQ(list.positionOf("alpha"), 1u);
}

TEST(KeyedList, ChangesAMemberInPlace) {
    KeyedList<int> numbers;
    numbers.add(1, "a");
    // Key, pointer and position must all reach the same stored member: 1 is set to 10, then raised
    // to 11 and to 12.
    numbers.item("A") = 10;
    *numbers.find("a") += 1;
    numbers.item(1) += 1;
    EXPECT_EQ(numbers.item(1), 12);
    const KeyedList<int>& view = numbers;
    EXPECT_EQ(*view.find("A"), 12);
    EXPECT_EQ(view.item("a"), 12);
}

}  // namespace
}  // namespace kestrium
