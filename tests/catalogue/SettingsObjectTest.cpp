#include "catalogue/SettingsObject.h"

#include "catalogue/Globals.h"
#include "catalogue/StandInElement.h"
#include "kestrium/Check.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

// A small settings class declared the way every settings section declares itself.
class Sample : public SettingsObject {
public:
    Sample() : SettingsObject("Drawing.Sample") {}
    const ClassInfo& classInfo() const override {
        static const ClassInfo info = ClassInfo::build<Sample>("Sample", [](auto& c) {
            c.property("Name", &Sample::Name, &Sample::setName);
            c.property("Size", &Sample::Size, &Sample::setSize);
            c.property("Shown", &Sample::Shown, &Sample::setShown);
            c.property("Length", &Sample::Length, &Sample::setLength);
        });
        return info;
    }
    std::string Name() const { return name_; }
    void setName(std::string value) { store("Name", name_, value); }
    int16_t Size() const { return size_; }
    void setSize(int16_t value) { store("Size", size_, value); }
    bool Shown() const { return shown_; }
    void setShown(bool value) { store("Shown", shown_, value); }
    float Length() const { return length_; }
    void setLength(float value) { store("Length", length_, value); }

private:
    std::string name_;
    int16_t size_ = 0;
    bool shown_ = false;
    float length_ = 0;
};

class SettingsObjectTest : public ::testing::Test {
protected:
    test::TestInstall install;
    Sample sample;
    int32_t state() const { return globalCheck()->StyleState(); }
};

TEST_F(SettingsObjectTest, AttributeIdIsObjectPathAndPropertyName) {
    EXPECT_EQ(sample.attributeId("Size"), "Drawing.Sample.Size");
}

TEST_F(SettingsObjectTest, StoringAChangedValueMarksTheStyleChanged) {
    sample.setSize(4);
    EXPECT_EQ(sample.Size(), 4);
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, StoringTheSameValueLeavesTheChangeStateAlone) {
    sample.setName("Plot");
    globalCheck()->setStyleState(kUnchanged);
    sample.setName("Plot");
    EXPECT_EQ(state(), kUnchanged);
    sample.setName("PLOT");  // texts compare exactly: another letter case is a change
    EXPECT_EQ(sample.Name(), "PLOT");
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, AttributesAreReadByTheirRulesAndBadOnesSkipped) {
    xml::Document document;
    ASSERT_TRUE(document.loadXml(R"(<S Name="A" Size="40000" Shown="-1" Length="1,5x"/>)"));
    readAttributes(sample, document.root(),
                   {{"Name", "Name", ReadAs::Text},
                    {"Size", "Size", ReadAs::Integer},  // out of range: skipped
                    {"Shown", "Shown", ReadAs::Boolean},
                    {"Missing", "Size", ReadAs::Integer},
                    {"Length", "Length", ReadAs::LeadingSingle}});
    EXPECT_EQ(sample.Name(), "A");
    EXPECT_EQ(sample.Size(), 0);
    EXPECT_TRUE(sample.Shown());
    EXPECT_FLOAT_EQ(sample.Length(), 1.0f);
}

TEST_F(SettingsObjectTest, ReadingWithoutErrorTrapStopsAtTheFirstFailureKeepingEarlierValues) {
    xml::Document document;
    ASSERT_TRUE(document.loadXml(R"(<S Name="A" Shown="maybe" Size="3"/>)"));
    auto error = test::expectComError([&] {
        readAttributes(sample, document.root(),
                       {{"Name", "Name", ReadAs::Text},
                        {"Shown", "Shown", ReadAs::Boolean},
                        {"Size", "Size", ReadAs::Integer}},
                       false);
    });
    EXPECT_EQ(error.number(), 13);
    EXPECT_EQ(sample.Name(), "A");
    EXPECT_EQ(sample.Size(), 0);
}

TEST_F(SettingsObjectTest, WrittenAttributesReadBackToTheSameValues) {
    sample.setName("A & B");
    sample.setSize(-7);
    sample.setShown(true);
    sample.setLength(0.1f);
    xml::Document document;
    auto element = document.createRoot("S");
    writeAttributes(sample, element, {"Size", "Name", "Shown", "Length"});
    EXPECT_EQ(document.xml(), R"(<S Size="-7" Name="A &amp; B" Shown="True" Length="0.1"/>)");

    Sample copy;
    readAttributes(copy, document.root(),
                   {{"Name", "Name", ReadAs::Text},
                    {"Size", "Size", ReadAs::Integer},
                    {"Shown", "Shown", ReadAs::Boolean},
                    {"Length", "Length", ReadAs::LeadingSingle}});
    EXPECT_EQ(copy.Name(), "A & B");
    EXPECT_EQ(copy.Size(), -7);
    EXPECT_TRUE(copy.Shown());
    EXPECT_FLOAT_EQ(copy.Length(), 0.1f);
}

TEST(StandInElement, KeepsTheElementAsReadAndWritesItBackUnchanged) {
    const char* text = R"(<SECTION b="2" a="1"><X y="1"><!-- note --></X>text<Y/></SECTION>)";
    xml::Document source;
    ASSERT_TRUE(source.loadXml(text));
    StandInElement standIn;
    standIn.read(source.root());

    xml::Document target;
    auto element = target.createRoot("SECTION");
    standIn.write(element);
    EXPECT_EQ(target.xml(), text);
}

}  // namespace
}  // namespace kestrium
