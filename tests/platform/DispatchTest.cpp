/*
 * Checks how a Dispatch object is reached by member name: reading and setting properties, calling
 * methods, converting values, and the errors raised when any of that fails. Sample registers its
 * members in a ClassInfo, and the tests go in through getProperty, setProperty and invoke, then
 * compare with its typed getters, which skip the lookup by name. Other carries nothing but a class
 * name and serves as an object of the wrong class. The expected values rest on Sample's initial
 * field values and on the order in which it registers its members.
 */
#include "kestrium/platform/Dispatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::ScopedLocale;

// Has one property for each kind of conversion under test: a 16-bit integer, a boolean, a single,
// a string and an object, plus a read-only Id. GivesEachPropertyInItsOwnType expects the initial
// field values, so a changed initializer needs a change there too.
class Sample : public Dispatch {
public:
    int16_t Size() const { return size_; }
    void setSize(int16_t value) { size_ = value; }
    bool Visible() const { return visible_; }
    void setVisible(bool value) { visible_ = value; }
    float Scale() const { return scale_; }
    void setScale(float value) { scale_ = value; }
    const std::string& Name() const { return name_; }
    void setName(const std::string& value) { name_ = value; }
    int32_t Id() const { return 4711; }
    std::shared_ptr<Sample> Child() const { return child_; }
    void setChild(std::shared_ptr<Sample> value) { child_ = std::move(value); }

    std::string Label(int16_t number, const std::string& prefix) const { return prefix + std::to_string(number); }
    void Clear() {
        size_ = 0;
        name_.clear();
    }
    // Its six parameters differ in type so that the signature test sees a name for each. The tests
    // read its signature and do not call it.
    void Place(float x, double y, bool visible, int32_t layer, const Variant& key, std::shared_ptr<Sample> after) {
        scale_ = x + static_cast<float>(y) + static_cast<float>(visible) + static_cast<float>(layer);
        name_ = key.toString();
        child_ = std::move(after);
    }

    const ClassInfo& classInfo() const override {
        // Built on the first call and shared by every Sample after that. DescribesItsClass expects
        // the members in the order they are registered here.
        static const ClassInfo info = ClassInfo::build<Sample>("Sample", [](auto& c) {
            c.property("Size", &Sample::Size, &Sample::setSize);
            c.property("Visible", &Sample::Visible, &Sample::setVisible);
            c.property("Scale", &Sample::Scale, &Sample::setScale);
            c.property("Name", &Sample::Name, &Sample::setName);
            c.readOnly("Id", &Sample::Id);
            c.property("Child", &Sample::Child, &Sample::setChild);
            c.method("Label", &Sample::Label);
            c.method("Clear", &Sample::Clear);
            // The 2 is the number of required arguments: x and y must be given, and the other four
            // stand in brackets in the signature.
            c.method("Place", &Sample::Place, 2);
        });
        return info;
    }

private:
    int16_t size_ = 1;
    bool visible_ = false;
    float scale_ = 1;
    std::string name_ = "first";
    std::shared_ptr<Sample> child_;
};

// Registers no members. It is given to Child to show that an object of another class is refused.
class Other : public Dispatch {
public:
    const ClassInfo& classInfo() const override {
        static const ClassInfo info("Other");
        return info;
    }
};

class DispatchTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each starts with a Sample in its initial
    // state.
    std::shared_ptr<Sample> sample = std::make_shared<Sample>();
};

TEST_F(DispatchTest, ReachesMembersByNameInAnyCase) {
    for (const char* name : {"Size", "size", "SIZE", "sIzE"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sample->hasMember(name));
        sample->setProperty(name, int16_t{7});
        EXPECT_EQ(sample->getProperty(name), Variant(int16_t{7}));
    }
    EXPECT_EQ(sample->invoke("label", {int16_t{3}, "No. "}), Variant("No. 3"));
    // A name that merely begins with a member's name is no match.
    EXPECT_FALSE(sample->hasMember("Sizes"));
}

TEST_F(DispatchTest, GivesEachPropertyInItsOwnType) {
    const std::pair<const char*, Variant> cases[] = {
        {"Size", int16_t{1}}, {"Visible", false}, {"Scale", 1.0f}, {"Name", "first"}, {"Id", int32_t{4711}},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sample->getProperty(name), value);
    }
    // Invoking a property's name without arguments reads the property; with an argument it is
    // refused, as a later test shows.
    EXPECT_EQ(sample->invoke("Name"), Variant("first"));
}

TEST_F(DispatchTest, ConvertsAValueToThePropertysType) {
    sample->setProperty("Size", "12");
    EXPECT_EQ(sample->Size(), 12);
    // The half goes down to 2 here, not up to 3.
    sample->setProperty("Size", "2.5");
    EXPECT_EQ(sample->Size(), 2);
    // True becomes -1 as an integer, not 1.
    sample->setProperty("Size", true);
    EXPECT_EQ(sample->Size(), -1);
    sample->setProperty("Visible", "True");
    EXPECT_TRUE(sample->Visible());
    sample->setProperty("Visible", "0");
    EXPECT_FALSE(sample->Visible());
    sample->setProperty("Scale", "0.1");
    // Compared with the float 0.1f, since the double 0.1 is a different number and would never be
    // equal.
    EXPECT_EQ(sample->Scale(), 0.1f);
    sample->setProperty("Name", int16_t{12});
    EXPECT_EQ(sample->Name(), "12");
    {
        // The decimal separator counts in both directions: "1,5" is read as 1.5, and 2.5 is
        // written as "2,5".
        ScopedLocale locale(",");
        sample->setProperty("Scale", "1,5");
        EXPECT_EQ(sample->Scale(), 1.5f);
        sample->setProperty("Name", 2.5);
        EXPECT_EQ(sample->Name(), "2,5");
    }
}

TEST_F(DispatchTest, KeepsTheValueWhenTheConversionFails) {
    struct Case {
        const char* name;
        Variant value;
        RuntimeError error;
    };
    // 70000 is above 32767, the most an int16_t holds, and 1e39 is above the largest float, about
    // 3.4e38. Text that is no number at all, the empty string included, is a type mismatch
    // instead.
    const Case cases[] = {
        {"Size", "abc", RuntimeError::TypeMismatch},      {"Size", "", RuntimeError::TypeMismatch},
        {"Size", "70000", RuntimeError::Overflow},        {"Size", Variant::null(), RuntimeError::InvalidUseOfNull},
        {"Visible", "yes", RuntimeError::TypeMismatch},  {"Scale", "1e39", RuntimeError::Overflow},
        {"Name", Variant::null(), RuntimeError::InvalidUseOfNull},
        {"Child", "abc", RuntimeError::TypeMismatch},    {"Child", std::make_shared<Other>(), RuntimeError::TypeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value.typeName());
        // Read anew for each case, because all the cases share one sample.
        Variant before = sample->getProperty(c.name);
        expectRuntimeError([&] { sample->setProperty(c.name, c.value); }, c.error);
        EXPECT_EQ(sample->getProperty(c.name), before);
    }
}

TEST_F(DispatchTest, SetsAndGivesObjectProperties) {
    auto child = std::make_shared<Sample>();
    sample->setProperty("Child", child);
    EXPECT_EQ(sample->Child(), child);
    Variant got = sample->getProperty("child");
    EXPECT_EQ(got.typeName(), "Sample");
    EXPECT_EQ(got.as<Sample>(), child);
    sample->setProperty("Child", ObjectRef());
    EXPECT_EQ(sample->Child(), nullptr);
    // Child is set again so that the empty Variant has something to clear, as the empty ObjectRef
    // had before it.
    sample->setProperty("Child", child);
    sample->setProperty("Child", Variant());
    EXPECT_EQ(sample->Child(), nullptr);
    EXPECT_EQ(sample->getProperty("Child").typeName(), "Nothing");
}

TEST_F(DispatchTest, RaisesObjectDoesNotSupportForUnknownNamesAndReadOnlyProperties) {
    expectRuntimeError([&] { sample->getProperty("Nope"); }, RuntimeError::ObjectDoesNotSupport, "Sample.Nope");
    expectRuntimeError([&] { sample->setProperty("Nope", 1.0); }, RuntimeError::ObjectDoesNotSupport, "Sample.Nope");
    expectRuntimeError([&] { sample->invoke("Nope"); }, RuntimeError::ObjectDoesNotSupport, "Sample.Nope");
    // The error names the member as it was registered, "Id", though the caller wrote "id".
    expectRuntimeError([&] { sample->setProperty("id", int32_t{1}); }, RuntimeError::ObjectDoesNotSupport,
                       "Sample.Id");
    // A method cannot be assigned to, and below, a property cannot be called with arguments; both
    // raise the same error as an unknown name.
    expectRuntimeError([&] { sample->setProperty("Clear", int32_t{1}); }, RuntimeError::ObjectDoesNotSupport,
                       "Sample.Clear");
    expectRuntimeError([&] { sample->invoke("Size", {int16_t{1}}); }, RuntimeError::ObjectDoesNotSupport,
                       "Sample.Size");
    EXPECT_EQ(sample->Id(), 4711);
}

TEST_F(DispatchTest, CallsMethodsWithConvertedArguments) {
    // "2.5" becomes the number 2 and 7.0 the prefix "7"; Label puts the prefix first, which gives
    // "72".
    EXPECT_EQ(sample->invoke("Label", {"2.5", 7.0}), Variant("72"));
    // True becomes -1 and the empty Variant an empty prefix.
    EXPECT_EQ(sample->invoke("Label", {true, Variant()}), Variant("-1"));
    sample->setSize(9);
    EXPECT_EQ(sample->invoke("Clear"), Variant());
    EXPECT_EQ(sample->Size(), 0);
    EXPECT_EQ(sample->Name(), "");
    // Size is set again so that the 0 below proves that reading Clear as a property ran the
    // method.
    sample->setSize(9);
    EXPECT_EQ(sample->getProperty("Clear"), Variant());
    EXPECT_EQ(sample->Size(), 0);
    expectRuntimeError([&] { sample->invoke("Label", {"abc", "x"}); }, RuntimeError::TypeMismatch);
}

TEST_F(DispatchTest, RaisesInvalidArgumentForAWrongArgumentCount) {
    // Label takes two arguments, so none, one and three are all wrong.
    const std::vector<Variant> counts[] = {{}, {int16_t{1}}, {int16_t{1}, "a", "b"}};
    for (const auto& arguments : counts) {
        SCOPED_TRACE(arguments.size());
        expectRuntimeError([&] { sample->invoke("Label", arguments); }, RuntimeError::InvalidArgument);
    }
    // Reading a method as a property calls it without arguments, which Label does not accept.
    expectRuntimeError([&] { sample->getProperty("Label"); }, RuntimeError::InvalidArgument);
    sample->setSize(9);
    expectRuntimeError([&] { sample->invoke("Clear", {int16_t{1}}); }, RuntimeError::InvalidArgument);
    // Still 9, so the count was checked before Clear ran.
    EXPECT_EQ(sample->Size(), 9);
}

// What a person calling a method by name is shown: each argument's runtime type, the optional ones
// in brackets.
TEST_F(DispatchTest, ShowsEachMethodWithItsArguments) {
    const struct {
        const char* method;
        const char* signature;
    } cases[] = {
        {"Label", "Label(Integer, String)"},
        {"Clear", "Clear()"},
        {"Place", "Place(Single, Double, [Boolean], [Long], [Variant], [Object])"},
    };
    for (const auto& c : cases) {
        // The signature uses runtime type names: int16_t is Integer, int32_t is Long, float is
        // Single, and a pointer to Sample is plain Object.
        const Member* member = sample->classInfo().find(c.method);
        ASSERT_NE(member, nullptr) << c.method;
        EXPECT_EQ(member->signature(), c.signature);
    }
}

TEST_F(DispatchTest, DescribesItsClass) {
    EXPECT_EQ(sample->TypeName(), "Sample");
    EXPECT_EQ(Variant(sample).typeName(), "Sample");
    EXPECT_EQ(std::make_shared<Other>()->TypeName(), "Other");
    std::vector<std::string> names;
    for (const auto& member : sample->classInfo().members()) names.push_back(member.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Size", "Visible", "Scale", "Name", "Id", "Child", "Label", "Clear", "Place"}));
    // The lookup ignores case, but the member found keeps its registered spelling.
    const Member* id = sample->classInfo().find("ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->name, "Id");
    EXPECT_FALSE(id->isMethod());
    // An empty setter is what marks a property as read-only.
    EXPECT_FALSE(static_cast<bool>(id->set));
    EXPECT_TRUE(sample->classInfo().find("label")->isMethod());
}

}  // namespace
}  // namespace kestrium
