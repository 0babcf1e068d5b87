// The contract every settings collection keeps, whatever its members: GetMemberObject gives a new
// member outside the list, AddMemberObject appends the same object without a test, Item and Remove
// take a position from 1 to Count. A test program includes this header once (in its
// ConformanceTest.cpp) and instantiates the suite with its collections, each added to its own way.
#pragma once

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/AddMemberReturn.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrium::test {

struct CollectionCase {
    std::string name;
    std::function<std::shared_ptr<SettingsObject>()> make;
    // Adds one member the class's own way (its Add, with the arguments it takes).
    std::function<void(SettingsObject&)> add;
    const char* source;        // the collection's own "Kestrium." source
    bool badItemRaises;        // else a bad Item index gives no member
    bool removeMarksChanged;
    bool addMemberMarksChanged = false;
};

inline void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

inline std::string collectionCaseName(const ::testing::TestParamInfo<CollectionCase>& info) { return info.param.name; }

class CollectionContract : public ::testing::TestWithParam<CollectionCase> {
protected:
    void SetUp() override { root = install.startObjectModel(); }
    static int32_t count(SettingsObject& list) { return list.getProperty("Count").toLong(); }
    static int32_t state() { return globalCheck()->StyleState(); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
};

TEST_P(CollectionContract, GetMemberObjectGivesANewMemberOutsideTheList) {
    auto list = GetParam().make();
    const Variant member = list->invoke("GetMemberObject");
    ASSERT_TRUE(member.isObject() && member.toObject());
    EXPECT_EQ(count(*list), 0);
    EXPECT_NE(list->invoke("GetMemberObject").toObject(), member.toObject());
}

TEST_P(CollectionContract, AddMemberObjectAppendsTheSameObjectWithoutATest) {
    auto list = GetParam().make();
    GetParam().add(*list);
    const Variant member = list->invoke("GetMemberObject");
    globalCheck()->setStyleState(kUnchanged);
    EXPECT_EQ(list->invoke("AddMemberObject", {member}).toLong(), cmAddOK);
    EXPECT_EQ(state(), GetParam().addMemberMarksChanged ? kExportAndSavePending : kUnchanged);
    EXPECT_EQ(count(*list), 2);
    EXPECT_EQ(list->invoke("Item", {Variant(int32_t(2))}).toObject(), member.toObject());
    EXPECT_EQ(list->invoke("AddMemberObject", {member}).toLong(), cmAddOK);  // no duplicate test
}

TEST_P(CollectionContract, ItemAndRemoveTakeAPositionFromOneToCount) {
    auto list = GetParam().make();
    globalCheck()->setStyleState(kUnchanged);
    GetParam().add(*list);
    EXPECT_EQ(state(), kExportAndSavePending);  // Add marks the change state
    GetParam().add(*list);
    const ObjectRef second = list->invoke("Item", {Variant(int32_t(2))}).toObject();
    ASSERT_TRUE(second);

    for (const Variant& bad : {Variant(int32_t(0)), Variant(int32_t(3)), Variant("1"), Variant("nothing")}) {
        if (GetParam().badItemRaises)
            expectMessageError([&] { list->invoke("Item", {bad}); }, 22031, GetParam().source,
                               std::string(messageText(22031)));
        else
            EXPECT_FALSE(list->invoke("Item", {bad}).toObject()) << bad.toString();
        expectMessageError([&] { list->invoke("Remove", {bad}); }, 22030, GetParam().source,
                           std::string(messageText(22030)));
    }
    EXPECT_EQ(count(*list), 2);

    globalCheck()->setStyleState(kUnchanged);
    list->invoke("Remove", {Variant(int32_t(1))});
    EXPECT_EQ(count(*list), 1);
    EXPECT_EQ(list->invoke("Item", {Variant(int32_t(1))}).toObject(), second);
    EXPECT_EQ(state(), GetParam().removeMarksChanged ? kExportAndSavePending : kUnchanged);
}

}  // namespace kestrium::test
