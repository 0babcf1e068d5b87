// The checks every settings class and every settings collection passes, whatever it holds. Each
// test program includes this header once (in its ConformanceTest.cpp) and instantiates the two
// suites with a small table of its own classes:
//
//     INSTANTIATE_TEST_SUITE_P(Drawing, SettingsConformance,
//                              ::testing::Values(test::settingsCase<Controls>("Controls")));
//
// A class's own tests then cover only what the class adds: couplings, clamps, conditional switch
// steps, generator-file bytes.
#pragma once

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/AddMemberReturn.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"
#include "support/WrittenAttributes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrium::test {

struct SettingsCase {
    std::string name;
    std::function<std::shared_ptr<SettingsObject>()> make;
};

// A new object of class T; `prepare` gives it what its owner would (an object path, a map).
template <class T>
SettingsCase settingsCase(std::string name, std::function<void(T&)> prepare = {}) {
    return {std::move(name), [prepare] {
                auto object = std::make_shared<T>();
                if (prepare) prepare(*object);
                return std::static_pointer_cast<SettingsObject>(object);
            }};
}

// A value of the setting's own type that differs for every row.
inline std::string distinctText(const Variant& current, size_t i) {
    switch (current.type()) {
    case Variant::Type::Boolean: return i % 2 ? "True" : "False";
    case Variant::Type::Integer: return std::to_string(i + 1);
    case Variant::Type::Long: return std::to_string(i + 100);
    case Variant::Type::Single: return std::to_string(i + 1) + ".5";
    default: return "T" + std::to_string(i);
    }
}

inline void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

inline std::string settingsCaseName(const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; }

class SettingsConformance : public ::testing::TestWithParam<SettingsCase> {
protected:
    // The rows of the class, with the class described first: a slip in its declaration (a
    // position taken twice or missing, a name declared twice) raises here.
    static const SettingsClass& rowsOf(const SettingsObject& object) {
        try {
            return object.settingsClass();
        } catch (const std::logic_error& slip) {
            ADD_FAILURE() << slip.what();
            throw;
        }
    }
    // Reads into the object the element of a new object of its case (so that every child element a
    // reading needs is there), with a distinct value in every attribute the class reads.
    static void readDistinctValues(SettingsObject& object, const SettingsCase& settings) {
        xml::Document source;
        xml::Element element = source.createRoot("SETTINGS");
        settings.make()->WriteXML(element);
        size_t i = 0;
        for (const auto& row : rowsOf(object).readOrder())
            if (!row.older) element.setAttribute(row.attribute, distinctText(object.getProperty(row.name), ++i));
        object.ReadXML(element);
    }

    TestInstall install;
};

TEST_P(SettingsConformance, EverySetterValidatesUnderItsObjectPathAndName) {
    auto object = GetParam().make();
    const SettingsClass& rows = rowsOf(*object);
    // A catalogue in which every setting refuses the value it holds: those that are validated
    // must raise 22000 under their own attribute ID, the others must not ask.
    std::string sql;
    for (const auto& row : rows.settings()) {
        if (row.older) continue;
        const Variant current = object->getProperty(row.name);
        ValidationRow refusing{.AttributeName = object->attributeId(row.name)};
        switch (current.type()) {
        case Variant::Type::Boolean: refusing.DataType = "Boolean"; break;
        case Variant::Type::Integer: refusing.DataType = "Integer"; break;
        case Variant::Type::Long: refusing.DataType = "Long"; break;
        case Variant::Type::Single: refusing.DataType = "Single"; break;
        default: refusing.ValidValues = "NOT-THIS-ONE\\NOR-THIS-ONE"; break;
        }
        if (!current.isString()) {
            refusing.MinValue = 12345;
            refusing.MaxValue = 12346;
        }
        sql += insertSql(refusing);
    }
    auto root = install.startObjectModel(sql);
    globalCheck()->setValidationEnabled(true);
    for (const auto& row : rows.settings()) {
        if (row.older) continue;
        // A number or Boolean other than the one held (outside the range; some setters only ask
        // about a value that differs), a text that is not in the list.
        const Variant current = object->getProperty(row.name);
        Variant refused;
        switch (current.type()) {
        case Variant::Type::Boolean: refused = Variant(!current.toBoolean()); break;
        case Variant::Type::Integer: refused = Variant(static_cast<int16_t>(current.toInteger() + 1)); break;
        case Variant::Type::Long: refused = Variant(current.toLong() + 1); break;
        case Variant::Type::Single: refused = Variant(current.toSingle() + 1.0f); break;
        default: refused = Variant("NOT-LISTED"); break;
        }
        if (!row.validated) {
            // Its own rules may still refuse (no map, no style), but never through the catalogue.
            try {
                object->setProperty(row.name, refused);
            } catch (const ComError& error) {
                EXPECT_NE(error.number(), messageErrorNumber(22000)) << row.name << " is validated";
            }
            continue;
        }
        try {
            object->setProperty(row.name, refused);
            ADD_FAILURE() << row.name << " stored a value the catalogue refuses";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), messageErrorNumber(22000)) << row.name << ": " << error.description();
            EXPECT_NE(error.description().find(object->attributeId(row.name) + ": "), std::string::npos)
                << row.name << ": " << error.description();
        }
    }
}

TEST_P(SettingsConformance, AWrittenElementReadsBackToTheSameSettings) {
    auto root = install.startObjectModel();
    auto first = GetParam().make();
    const SettingsClass& rows = rowsOf(*first);
    readDistinctValues(*first, GetParam());

    const std::string written = writtenElement("SETTINGS", [&](xml::Element& e) { first->WriteXML(e); });
    auto second = GetParam().make();
    readElement(written, [&](const xml::Element& e) { second->ReadXML(e); });
    EXPECT_EQ(writtenElement("SETTINGS", [&](xml::Element& e) { second->WriteXML(e); }), written);
    for (const auto& row : rows.writeOrder()) {
        EXPECT_EQ(second->getProperty(row.name), first->getProperty(row.name)) << row.name;
        EXPECT_NE(written.find(" " + row.attribute + "=\""), std::string::npos) << row.name;
    }
}

// Every row that writes its value without a variant writes the variant's bytes: the new object's
// values, and the distinct ones read into it.
TEST_P(SettingsConformance, EachAttributeIsWrittenAsItsVariantWouldBe) {
    auto root = install.startObjectModel();
    auto object = GetParam().make();
    EXPECT_EQ(writtenAttributes(*object), attributesThroughVariants(*object));
    readDistinctValues(*object, GetParam());
    EXPECT_EQ(writtenAttributes(*object), attributesThroughVariants(*object));
}

TEST_P(SettingsConformance, EverySwitchStepNamesASetting) {
    auto root = install.startObjectModel();
    auto object = GetParam().make();
    auto switches = makeSwitchArray();
    try {
        object->AddOptionSwitches(switches);
    } catch (const std::logic_error& slip) {
        ADD_FAILURE() << slip.what();
    }
}

// ---- Settings collections ----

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

// Not every test program has a collection of its own.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CollectionContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SettingsConformance);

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
