/*
 * Checks how the drawing's dimension settings are stored, read from an element and turned into
 * option switches. A started object model supplies the validation rows, which decide the accepted
 * values and the switch, position and factor of a setting. The plain fixture starts it inside each
 * test, while the switch fixture does so in its setup and gives each setting a switch of its own,
 * so that one array entry shows the outcome of one condition.
 */
#include "kestrium/Dimensions.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::readElement;
using test::TestInstall;
using test::ValidationRow;

using test::setStyleState;
using test::styleState;

// Members are destroyed in reverse order, so the dimensions and the root go before the install
// that the model was started from.
class DimensionsTest : public ::testing::Test {
protected:
    void start(const std::string& rows = {}) { root = install.startObjectModel(rows); }

    TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<Dimensions> dimensions = std::make_shared<Dimensions>();
};

TEST_F(DimensionsTest, MinOffsetFromTenUpToTenPointZeroOneIsHeldAsNinePointNine) {
    start();
    struct Case {
        float value;
        float stored;
    };
    // The replaced range is half open: 10.005 becomes 9.9, but 10.01 stays. The sign counts, so
    // -10 is stored as given.
    const Case cases[] = {{10.0f, 9.9f},   {10.005f, 9.9f}, {10.01f, 10.01f}, {9.99f, 9.99f},
                          {20.0f, 20.0f},  {-10.0f, -10.0f}};
    for (const auto& c : cases) {
        auto fresh = std::make_shared<Dimensions>();
        setStyleState(kUnchanged);
        fresh->set<float>("MinOffset", c.value);
        EXPECT_EQ(fresh->get<float>("MinOffset"), c.stored) << c.value;
        EXPECT_EQ(styleState(), kExportAndSavePending) << c.value;
    }
    dimensions->set<float>("MinOffset", 9.9f);
    setStyleState(kUnchanged);
    dimensions->set<float>("MinOffset", 10.0f);
    EXPECT_EQ(dimensions->get<float>("MinOffset"), 9.9f);
    EXPECT_EQ(styleState(), kExportAndSavePending) << "10 over a held 9.9 is a change";
}

TEST_F(DimensionsTest, OneRefusedValueLeavesTheOthersOfTheElementRead) {
    start(insertSql({.AttributeName = "Drawing.Dimensions.Overall", .ValidValues = "ON\\OFF"}));
    globalCheck()->setValidationEnabled(true);
    // SOMETIMES is not in the list ON, OFF, so Overall keeps its initial empty text. The number in
    // "2,5" ends at the comma and gives 2. Attribute names are matched exactly, so the lower-case
    // inches="0" does not undo Inches="1".
    readElement(R"(<DIMENSIONS Overall="SOMETIMES" Gaskets="INCLUDE" ValveLimit="2,5" Inches="1" inches="0"/>)",
                [&](const xml::Element& element) { dimensions->ReadXML(element); });
    EXPECT_EQ(dimensions->get<std::string>("Overall"), "");
    EXPECT_EQ(dimensions->get<std::string>("Gaskets"), "INCLUDE");
    EXPECT_EQ(dimensions->get<float>("ValveLimit"), 2.0f);
    EXPECT_TRUE(dimensions->get<bool>("Inches"));
}

// Each setting that a condition decides about in a switch of its own.
class DimensionsSwitchTest : public DimensionsTest {
protected:
    void SetUp() override {
        auto row = [](const char* name, int number, const char* type, std::optional<double> factor = {}) {
            return insertSql({.AttributeName = std::string("Drawing.Dimensions.") + name, .DataType = type,
                              .CanValidate = false, .OptionSwitch = number, .Position = "1", .Factor = factor});
        };
        start(row("Inches", 1, "Boolean") + row("FtInTolerance", 2, "Integer") +
              insertSql({.AttributeName = "Drawing.Dimensions.SuppFormat", .ValidValues = "PLAIN\\BOXED",
                         .CanValidate = false, .OptionSwitch = 3, .Position = "1", .ValueMapping = "1\\2"}) +
              row("MinOffset", 4, "Single", 1) + row("SuppStandOut", 5, "Single", 10) + row("ValveLimit", 6, "Single"));
    }
    // The array is passed by value, so each call starts from fresh switches or from the caller's
    // untouched copy.
    SwitchArray add(SwitchArray switches = makeSwitchArray()) {
        dimensions->AddOptionSwitches(switches);
        return switches;
    }
};

TEST_F(DimensionsSwitchTest, InchesOrElseTheFeetAndInchesTolerance) {
    dimensions->set<int16_t>("FtInTolerance", 16);
    EXPECT_EQ(add()[1], 0);
    EXPECT_EQ(add()[2], 16);
    dimensions->set<bool>("Inches", true);
    EXPECT_EQ(add()[1], -1);  // True without a value list
    EXPECT_EQ(add()[2], 0);
}

TEST_F(DimensionsSwitchTest, SupportFormatOnlyWhenTheUnitsDigitOfSwitchFortyIsNotTwo) {
    dimensions->set<std::string>("SuppFormat", "BOXED");
    // The units digit counts without its sign, so -2 blocks the format just as 2 and 12 do. In the
    // second loop 20 has its 2 in the tens digit and blocks nothing; BOXED then gives its mapped
    // code 2.
    for (int32_t held : {2, 12, -2}) {
        SwitchArray before = makeSwitchArray();
        before[40] = held;
        EXPECT_EQ(add(before)[3], 0) << held;
    }
    for (int32_t held : {0, 1, 20, 3}) {
        SwitchArray before = makeSwitchArray();
        before[40] = held;
        EXPECT_EQ(add(before)[3], 2) << held;
    }
}

TEST_F(DimensionsSwitchTest, ScaledLengthsAreRoundedHalfToEven) {
    struct Case {
        float offset;
        float standOut;
        int32_t offsetSwitch;
        int32_t standOutSwitch;
    };
    // With factor 1, 2.5 goes to 2 and 3.5 to 4. With factor 10, 0.25 becomes 2.5 and then 2, and
    // 0.75 becomes 7.5 and then 8. These values are exact in binary, so they are true ties.
    const Case cases[] = {{2.5f, 0.25f, 2, 2}, {3.5f, 0.75f, 4, 8}};
    for (const auto& c : cases) {
        dimensions->set<float>("MinOffset", c.offset);
        dimensions->set<float>("SuppStandOut", c.standOut);
        dimensions->set<float>("ValveLimit", 7.0f);
        const SwitchArray s = add();
        EXPECT_EQ(s[4], c.offsetSwitch) << c.offset;
        EXPECT_EQ(s[5], c.standOutSwitch) << c.standOut;
        EXPECT_EQ(s[6], 7) << "as stored";
    }
}

}  // namespace
}  // namespace kestrium
