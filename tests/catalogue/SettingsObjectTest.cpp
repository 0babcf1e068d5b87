/*
 * Exercises the settings base class through a small subclass that declares its settings in a table
 * of names, member pointers and separate write and read positions. Setting a value by name stores
 * it in the member and, if it differs, marks the style changed in the global check. ReadXML and
 * WriteXML work from the same table, each in its own order, so a round trip must give the values
 * back. The later tests build faulty tables, or name a setting that does not exist, and expect a
 * std::logic_error with the exact text.
 */
#include "catalogue/SettingsObject.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "support/TestInstall.h"

#include <stdexcept>

namespace kestrium {
namespace {

// A small settings class declared the way every settings section declares itself: four settings
// whose write order differs from their read order, and an older attribute read into one of them.
class Sample : public SettingsObject {
public:
    Sample() : SettingsObject("Drawing.Sample") {}
    const ClassInfo& classInfo() const override {
        // Built on the first call and shared by all Sample objects; it holds pointers to members,
        // not values, so one table serves every instance.
        static const SettingsClass info = SettingsClass::build<Sample>("Sample", [](auto& c) {
            c.setting("Name", &Sample::name_, {.write = 2, .read = 1});
            c.setting("Size", &Sample::size_, {.write = 1, .read = 3});
            c.setting("Shown", &Sample::shown_, {.write = 3, .read = 4});
            c.setting("Length", &Sample::length_, {.write = 4, .read = 5, .readAs = ReadAs::LeadingSingle});
            // Read position 2 comes before Size's own 3, so when an element has both attributes
            // the current one is read last and wins.
            c.olderAttribute("Width", "Size", 2, ReadAs::Integer);
            // It has no write or read position, as it takes no part in the XML.
            c.setting("Companion", &Sample::companion_, {.internal = true, .validated = false});
        });
        return info;
    }
    void AddOptionSwitches(SwitchArray& switches) const override { addSwitch(switches, switchStep_); }
    // Public so that a test can put in a name that no setting has.
    std::string switchStep_ = "Size";

private:
    std::string name_;
    int16_t size_ = 0;
    bool shown_ = false;
    float length_ = 0;
    std::string companion_;
};

class SettingsObjectTest : public ::testing::Test {
protected:
    test::TestInstall install;
    Sample sample;
    // The change state is kept by the global check, not by the sample, so tests reset it there.
    int32_t state() const { return globalCheck()->StyleState(); }
    void read(Sample& target, const char* xml) {
        test::readElement(xml, [&](const xml::Element& e) { target.ReadXML(e); });
    }
};

TEST_F(SettingsObjectTest, AttributeIdIsObjectPathAndPropertyName) {
    EXPECT_EQ(sample.attributeId("Size"), "Drawing.Sample.Size");
}

TEST_F(SettingsObjectTest, StoringAChangedValueMarksTheStyleChanged) {
    sample.set<int16_t>("Size", 4);
    EXPECT_EQ(sample.get<int16_t>("Size"), 4);
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, StoringTheSameValueLeavesTheChangeStateAlone) {
    sample.set<std::string>("Name", "Plot");
    // The first set has already marked the style changed; without this reset the second could not
    // be shown to leave the state alone.
    globalCheck()->setStyleState(kUnchanged);
    sample.set<std::string>("Name", "Plot");
    EXPECT_EQ(state(), kUnchanged);
    sample.set<std::string>("Name", "PLOT");  // texts compare exactly: another letter case is a change
    EXPECT_EQ(sample.get<std::string>("Name"), "PLOT");
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, AttributesAreReadByTheirRulesAndBadOnesSkipped) {
    // 40000 is above the int16_t maximum of 32767, so Size keeps its initial 0. Shown takes -1 as
    // true. Length is read up to the comma, so "1,5x" gives 1 and not 1.5.
    read(sample, R"(<S Name="A" Size="40000" Shown="-1" Length="1,5x"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "A");
    EXPECT_EQ(sample.get<int16_t>("Size"), 0);  // out of range: skipped
    EXPECT_TRUE(sample.get<bool>("Shown"));
    EXPECT_FLOAT_EQ(sample.get<float>("Length"), 1.0f);
}

TEST_F(SettingsObjectTest, AnOlderAttributeGivesWayToTheCurrentOne) {
    read(sample, R"(<S Width="5"/>)");
    EXPECT_EQ(sample.get<int16_t>("Size"), 5);
    // A fresh object, so the 5 read above cannot affect the result.
    Sample both;
    read(both, R"(<S Size="6" Width="5"/>)");
    EXPECT_EQ(both.get<int16_t>("Size"), 6);
}

TEST_F(SettingsObjectTest, WrittenAttributesFollowTheWriteOrderAndReadBackToTheSameValues) {
    sample.set<std::string>("Name", "A & B");
    sample.set<int16_t>("Size", -7);
    sample.set<bool>("Shown", true);
    sample.set<float>("Length", 0.1f);
    // Size comes first because its write position is 1, although Name is read first. The ampersand
    // is escaped, and 0.1f is written with a float's short digits, not as the longer expansion it
    // has as a double.
    const std::string xml = test::writtenElement("S", [&](xml::Element& e) { sample.WriteXML(e); });
    EXPECT_EQ(xml, R"(<S Size="-7" Name="A &amp; B" Shown="True" Length="0.1"/>)");

    Sample copy;
    read(copy, xml.c_str());
    EXPECT_EQ(copy.get<std::string>("Name"), "A & B");
    EXPECT_EQ(copy.get<int16_t>("Size"), -7);
    EXPECT_TRUE(copy.get<bool>("Shown"));
    EXPECT_FLOAT_EQ(copy.get<float>("Length"), 0.1f);
}

TEST_F(SettingsObjectTest, AnInternalSettingIsReachableByNameButNeitherListedNorStored) {
    sample.setProperty("companion", Variant("WELD"));
    EXPECT_EQ(sample.get<std::string>("Companion"), "WELD");
    // The lookup still returns an internal setting; the flag on the member is what sets it apart.
    const Member* member = sample.classInfo().find("Companion");
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->internal);
    EXPECT_FALSE(sample.classInfo().find("Name")->internal);
    const std::string xml = test::writtenElement("S", [&](xml::Element& e) { sample.WriteXML(e); });
    EXPECT_EQ(xml.find("Companion"), std::string::npos);
}

// A slip in a class's declaration fails when the class is first described, so every test that
// touches the class fails with it.
TEST(SettingsClassDeclaration, SlipsAreRefusedNamingTheClassAndTheSlip) {
    // One faulty declaration: the write positions of A and B, a switch for the older attribute,
    // and the message expected. The attribute "A" adds an older attribute of that same name; "B"
    // adds none.
    struct Slip {
        int first;
        int second;
        const char* attribute;
        const char* expected;
    };
    // Write positions 1 and 1 collide, and 1 and 3 leave out 2. The last row has good positions,
    // so only the repeated name can be at fault.
    const Slip slips[] = {
        {1, 1, "B", "Settings class Broken: write position 1 is taken twice (at B)"},
        {1, 3, "B", "Settings class Broken: write position 2 is missing (at B)"},
        {1, 2, "A", "Settings class Broken: attribute \"A\" is declared twice"},
    };
    // Its classInfo is a plain one without settings. The tables under test go straight to build,
    // so each slip gets a new table instead of one kept in a static.
    struct Broken : SettingsObject {
        const ClassInfo& classInfo() const override {
            static const ClassInfo info("Broken");
            return info;
        }
        int16_t a_ = 0;
        int16_t b_ = 0;
    };
    for (const auto& slip : slips) {
        try {
            SettingsClass::build<Broken>("Broken", [&](auto& c) {
                c.setting("A", &Broken::a_, {.write = slip.first, .read = 1});
                if (std::string(slip.attribute) == "A")
                    c.olderAttribute("A", "B", 2, ReadAs::Integer);
                // When the older attribute is declared it takes read position 2 and B moves to 3.
                // The read order thus has no gap or repeat, and only the intended slip can be
                // reported.
                c.setting("B", &Broken::b_, {.write = slip.second, .read = std::string(slip.attribute) == "A" ? 3 : 2});
            });
            // Reached only when build returns normally. ADD_FAILURE does not leave the function,
            // so the remaining slips are still tried.
            ADD_FAILURE() << "accepted: " << slip.expected;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), slip.expected);
        }
    }
    try {
        SettingsClass::build<Broken>("Broken", [](auto& c) {
            c.setting("A", &Broken::a_, {.write = 1, .read = 1});
            // The target must be a setting of the same table; "Wide" is none, so Width would have
            // no member to go into.
            c.olderAttribute("Width", "Wide", 2, ReadAs::Integer);
        });
        ADD_FAILURE() << "an older attribute read into no setting was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "Settings class Broken: \"Width\" is read into \"Wide\", which is no setting");
    }
}

TEST_F(SettingsObjectTest, ASwitchStepNamingNoSettingFailsAtOnce) {
    install.startObjectModel();
    auto switches = makeSwitchArray();
    // The valid step runs first, so the failure below can come only from the changed name.
    EXPECT_NO_THROW(sample.AddOptionSwitches(switches));
    sample.switchStep_ = "Sise";
    try {
        // The name is checked when the switch is added, so the misspelling surfaces in this call.
        sample.AddOptionSwitches(switches);
        ADD_FAILURE() << "a misspelt switch step was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "Settings class Sample: no setting named \"Sise\"");
    }
}

}  // namespace
}  // namespace kestrium
