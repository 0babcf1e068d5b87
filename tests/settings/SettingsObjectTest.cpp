#include "kestrium/settings/SettingsObject.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "support/TestInstall.h"
#include "support/WrittenAttributes.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium {
namespace {

// A small settings class declared the way every settings section declares itself: four settings
// whose write order differs from their read order, and an older attribute read into one of them.
class Sample : public SettingsObject {
public:
    Sample() : SettingsObject("Drawing.Sample") {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Sample>("Sample", [](auto& c) {
            c.setting("Name", &Sample::name_, {.write = 2, .read = 1});
            c.setting("Size", &Sample::size_, {.write = 1, .read = 3});
            c.setting("Shown", &Sample::shown_, {.write = 3, .read = 4});
            c.setting("Length", &Sample::length_, {.write = 4, .read = 5, .readAs = ReadAs::LeadingSingle});
            c.olderAttribute("Width", "Size", 2, ReadAs::Integer);
            c.setting("Companion", &Sample::companion_,
                      {.inElement = InElement::NoAttribute, .internal = true, .validated = false});
        });
        return info;
    }
    void AddOptionSwitches(SwitchArray& switches) const override { addSwitches<"Size">(*this, switches); }

private:
    std::string name_;
    int16_t size_ = 0;
    bool shown_ = false;
    float length_ = 0;
    std::string companion_;
};

// One setting of each type the rows convert to, and two whose row reads them otherwise.
class Typed : public SettingsObject {
public:
    Typed() : SettingsObject("Drawing.Typed") {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Typed>("Typed", [](auto& c) {
            c.setting("Text", &Typed::text_, {.write = 1, .read = 1});
            c.setting("Flag", &Typed::flag_, {.write = 2, .read = 2});
            c.setting("Small", &Typed::small_, {.write = 3, .read = 3});
            c.setting("Large", &Typed::large_, {.write = 4, .read = 4});
            c.setting("Ratio", &Typed::ratio_, {.write = 5, .read = 5});
            c.setting("FlagText", &Typed::flagText_, {.write = 6, .read = 6, .readAs = ReadAs::Boolean});
            c.setting("Whole", &Typed::whole_, {.write = 7, .read = 7, .readAs = ReadAs::LocaleSingle});
        });
        return info;
    }

private:
    std::string text_ = "initial";
    bool flag_ = true;
    int16_t small_ = 11;
    int32_t large_ = 12;
    float ratio_ = 13.5f;
    std::string flagText_ = "initial";
    int16_t whole_ = 14;
};

class SettingsObjectTest : public ::testing::Test {
protected:
    test::TestInstall install;
    Sample sample;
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
    globalCheck()->setStyleState(kUnchanged);
    sample.set<std::string>("Name", "Plot");
    EXPECT_EQ(state(), kUnchanged);
    sample.set<std::string>("Name", "PLOT");  // texts compare exactly: another letter case is a change
    EXPECT_EQ(sample.get<std::string>("Name"), "PLOT");
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, AttributesAreReadByTheirRulesAndBadOnesSkipped) {
    read(sample, R"(<S Name="A" Size="40000" Shown="-1" Length="1,5x"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "A");
    EXPECT_EQ(sample.get<int16_t>("Size"), 0);  // out of range: skipped
    EXPECT_TRUE(sample.get<bool>("Shown"));
    EXPECT_FLOAT_EQ(sample.get<float>("Length"), 1.0f);
}

// Reading converts an attribute's text straight to the setting's type; the value (or the refusal
// that leaves the setting as it was) must be exactly what converting the text as a variant gives.
template <class T>
void expectReadAsAVariantConverts(const char* setting, ReadAs readAs) {
    const char* texts[] = {"7",  "7.5",   "6.5",   " -3 ", "1e3",  "40000", "3000000000", "abc", "",
                           "True", " false ", "0", "-0.5", "1,5", "1.5x", "1E+39", "2.5e-3"};
    for (const char* text : texts) {
        Typed typed;
        T expected = typed.get<T>(setting);
        try {
            expected = VariantCast<T>::from(convertAttribute(Variant(std::string(text)), readAs));
        } catch (const ComError&) {
        }
        const std::string element = std::string("<T ") + setting + "=\"" + text + "\"/>";
        test::readElement(element.c_str(), [&](const xml::Element& e) { typed.ReadXML(e); });
        EXPECT_EQ(typed.get<T>(setting), expected) << setting << "=\"" << text << '"';
    }
}

TEST_F(SettingsObjectTest, EachTypeReadsItsTextAsAVariantWouldConvertIt) {
    expectReadAsAVariantConverts<std::string>("Text", ReadAs::Text);
    expectReadAsAVariantConverts<bool>("Flag", ReadAs::Boolean);
    expectReadAsAVariantConverts<int16_t>("Small", ReadAs::Integer);
    expectReadAsAVariantConverts<int32_t>("Large", ReadAs::Long);
    expectReadAsAVariantConverts<float>("Ratio", ReadAs::LocaleSingle);
    expectReadAsAVariantConverts<std::string>("FlagText", ReadAs::Boolean);
    expectReadAsAVariantConverts<int16_t>("Whole", ReadAs::LocaleSingle);
}

// A text read from a file follows the setter's rule: the text already stored (compared exactly)
// is no change, another one is stored and marks the change state, an empty one included.
TEST_F(SettingsObjectTest, ReadingATextStoresItOnlyWhereItDiffers) {
    struct Case {
        const char* element;
        const char* name;
        int32_t state;
    };
    for (const Case& c : {Case{R"(<S Name="Plot"/>)", "Plot", kUnchanged},
                          Case{R"(<S Name="PLOT"/>)", "PLOT", kExportAndSavePending},
                          Case{R"(<S Name=""/>)", "", kExportAndSavePending},
                          Case{R"(<S Name="A much longer name than the buffer of a short text"/>)",
                               "A much longer name than the buffer of a short text", kExportAndSavePending},
                          Case{R"(<S Other="x"/>)", "Plot", kUnchanged}}) {
        Sample target;
        read(target, R"(<S Name="Plot"/>)");
        globalCheck()->setStyleState(kUnchanged);
        read(target, c.element);
        EXPECT_EQ(target.get<std::string>("Name"), c.name) << c.element;
        EXPECT_EQ(state(), c.state) << c.element;
    }
}

// Validation is off while a style is read, but a one-line setting still refuses a line break.
TEST_F(SettingsObjectTest, ALineBreakIsRefusedWhileReadingAndTheOtherSettingsAreRead) {
    ASSERT_FALSE(globalCheck()->ValidationEnabled());
    read(sample, R"(<S Name="A&#10;B" Size="3"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "");
    EXPECT_EQ(sample.get<int16_t>("Size"), 3);
    read(sample, R"(<S Name="A&#13;" Size="4"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "");
    EXPECT_EQ(sample.get<int16_t>("Size"), 4);
}

// An element that already holds attributes keeps them: the settings replace theirs in place and
// the others come after.
TEST_F(SettingsObjectTest, WritingIntoAnElementWithAttributesReplacesInPlace) {
    sample.set<std::string>("Name", "New");
    test::readElement(R"(<S Extra="x" Name="old"/>)", [&](const xml::Element& e) {
        xml::Element target = e;
        sample.WriteXML(target);
        EXPECT_EQ(target.xml(), R"(<S Extra="x" Name="New" Size="0" Shown="False" Length="0"/>)");
    });
}

TEST_F(SettingsObjectTest, AnOlderAttributeGivesWayToTheCurrentOne) {
    read(sample, R"(<S Width="5"/>)");
    EXPECT_EQ(sample.get<int16_t>("Size"), 5);
    Sample both;
    read(both, R"(<S Size="6" Width="5"/>)");
    EXPECT_EQ(both.get<int16_t>("Size"), 6);
}

TEST_F(SettingsObjectTest, WrittenAttributesFollowTheWriteOrderAndReadBackToTheSameValues) {
    sample.set<std::string>("Name", "A & B");
    sample.set<int16_t>("Size", -7);
    sample.set<bool>("Shown", true);
    sample.set<float>("Length", 0.1f);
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
    const Member* member = sample.classInfo().find("Companion");
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->internal);
    EXPECT_FALSE(sample.classInfo().find("Name")->internal);
    const std::string xml = test::writtenElement("S", [&](xml::Element& e) { sample.WriteXML(e); });
    EXPECT_EQ(xml.find("Companion"), std::string::npos);
}

// One setting of each type a row writes straight from its field, one whose getter makes its value,
// one written through another getter and one written in the locale's form.
class Written : public SettingsObject {
public:
    Written() : SettingsObject("Drawing.Written") {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Written>("Written", [](auto& c) {
            c.setting("Text", &Written::text, {.write = 1, .read = 1});
            c.setting("Flag", &Written::flag, {.write = 2, .read = 2});
            c.setting("Small", &Written::small, {.write = 3, .read = 3});
            c.setting("Large", &Written::large, {.write = 4, .read = 4});
            c.setting("Single", &Written::single, {.write = 5, .read = 5});
            c.setting(
                "Made", [](const Written& self) { return self.text + "|" + self.shown; },
                [](Written&, const std::string&) {}, {.write = 6, .read = 6});
            c.setting("Shown", &Written::shown, {.write = 7, .read = 7});
            c.writtenAs("Shown", &Written::stored);
            c.setting("Local", &Written::local, {.write = 8, .read = 8, .writeAs = WriteAs::LocaleText});
        });
        return info;
    }
    const std::string& stored() const { return text; }

    std::string text;
    bool flag = false;
    int16_t small = 0;
    int32_t large = 0;
    float single = 0;
    std::string shown;
    float local = 0;
};

TEST_F(SettingsObjectTest, EverySettingIsWrittenAsItsVariantWouldBe) {
    struct Case {
        std::string text;
        bool flag;
        int16_t small;
        int32_t large;
        float single;
    };
    const Case cases[] = {
        {"", false, 0, 0, 0.0f},
        {"A & <B> \"C\" 'D'", true, -32768, -2147483647 - 1, -0.0f},
        {"tab\tline\nreturn\r\x01\x1F end", false, 32767, 2147483647, 1e-45f},
        {std::string("before\0after", 12), true, -1, 40000, 3.4028235e38f},
        {"M\xC3\xBCller \xC2\xB0 5", false, 7, -40000, 0.1f},
        {"]]> &amp;", true, 1, 1, -123456.7f},
        {"x", false, 2, 2, 1.0f / 3},
        {"y", true, 3, 3, 1e-7f},
    };
    for (const char* separator : {".", ","}) {
        test::ScopedLocale locale(separator);
        for (const Case& c : cases) {
            Written object;
            object.text = c.text;
            object.flag = c.flag;
            object.small = c.small;
            object.large = c.large;
            object.single = c.single;
            object.shown = "shown";
            object.local = c.single;
            EXPECT_EQ(test::writtenAttributes(object), test::attributesThroughVariants(object))
                << separator << " " << testing::PrintToString(c.text);
        }
    }
    // The row written through another getter writes that getter's value, the locale's row its text.
    Written object;
    object.text = "t";
    object.shown = "s";
    object.local = 1.5f;
    const std::string written = [&] {
        test::ScopedLocale locale(",");
        return test::writtenElement("S", [&](xml::Element& e) { object.WriteXML(e); });
    }();
    EXPECT_EQ(written, R"(<S Text="t" Flag="False" Small="0" Large="0" Single="0" Made="t|s" Shown="t" Local="1,5"/>)");
}

// Two settings for the declarations the tests below get wrong.
struct Broken : SettingsObject {
    const ClassInfo& classInfo() const override {
        static const ClassInfo info("Broken");
        return info;
    }
    int16_t a_ = 0;
    int16_t b_ = 0;
};

// A slip in a class's declaration fails when the class is first described, so every test that
// touches the class fails with it.
TEST(SettingsClassDeclaration, SlipsAreRefusedNamingTheClassAndTheSlip) {
    struct Slip {
        int first;
        int second;
        const char* attribute;
        const char* expected;
    };
    const Slip slips[] = {
        {1, 1, "B", "Settings class Broken: write position 1 is taken twice (at B)"},
        {1, 3, "B", "Settings class Broken: write position 2 is missing (at B)"},
        {1, 2, "A", "Settings class Broken: attribute \"A\" is declared twice"},
    };
    for (const auto& slip : slips) {
        try {
            SettingsClass::build<Broken>("Broken", [&](auto& c) {
                c.setting("A", &Broken::a_, {.write = slip.first, .read = 1});
                if (std::string(slip.attribute) == "A")
                    c.olderAttribute("A", "B", 2, ReadAs::Integer);
                c.setting("B", &Broken::b_, {.write = slip.second, .read = std::string(slip.attribute) == "A" ? 3 : 2});
            });
            ADD_FAILURE() << "accepted: " << slip.expected;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), slip.expected);
        }
    }
    try {
        SettingsClass::build<Broken>("Broken", [](auto& c) {
            c.setting("A", &Broken::a_, {.write = 1, .read = 1});
            c.olderAttribute("Width", "Wide", 2, ReadAs::Integer);
        });
        ADD_FAILURE() << "an older attribute read into no setting was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "Settings class Broken: \"Width\" is read into \"Wide\", which is no setting");
    }
    // A save writes the rows' names unchecked, so a name that is no XML name is refused here.
    try {
        SettingsClass::build<Broken>("Broken", [](auto& c) {
            c.setting("A", &Broken::a_, {.write = 1, .read = 1, .attribute = "1 A"});
        });
        ADD_FAILURE() << "an attribute that is no XML name was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "Settings class Broken: attribute \"1 A\" is no XML name");
    }
}

// A switch step whose condition never holds still has its name resolved: the class's code gives
// the names, and sealing the class fails on one that is no setting.
class SwitchSlip : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<SwitchSlip>(
            "SwitchSlip", [](auto& c) { c.setting("Size", &SwitchSlip::size_, {.write = 1, .read = 1}); });
        return info;
    }
    void AddOptionSwitches(SwitchArray& switches) const override {
        addSwitches<"Size">(*this, switches);
        if (size_ == 12345) addSwitches<"Sise">(*this, switches);
    }

private:
    int16_t size_ = 0;
};

TEST_F(SettingsObjectTest, SwitchStepsAddTheirSettingsAndAMisspeltOneFailsWhenTheClassIsSealed) {
    install.startObjectModel();
    auto switches = makeSwitchArray();
    EXPECT_NO_THROW(sample.AddOptionSwitches(switches));
    try {
        SwitchSlip().classInfo();
        ADD_FAILURE() << "a misspelt switch step was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()), "Settings class SwitchSlip: switch step \"Sise\" names no setting");
    }
}

// A row in one order only, or in neither, must say so; one that says so must be so.
TEST(SettingsClassDeclaration, ARowStandsInTheOrdersItDeclares) {
    struct Case {
        int write;
        int read;
        InElement inElement;
        const char* expected;  // nullptr: accepted
    };
    const Case cases[] = {
        {2, 2, InElement::ReadAndWritten, nullptr},
        {2, 0, InElement::WrittenOnly, nullptr},
        {0, 2, InElement::ReadOnly, nullptr},
        {0, 0, InElement::NoAttribute, nullptr},
        {2, 0, InElement::ReadAndWritten,
         "Settings class Row: setting \"B\" has a write position and no read position and does not say so"},
        {0, 2, InElement::ReadAndWritten,
         "Settings class Row: setting \"B\" has a read position and no write position and does not say so"},
        {0, 0, InElement::ReadAndWritten, "Settings class Row: setting \"B\" stands in neither order and does not say so"},
        {2, 2, InElement::ReadOnly,
         "Settings class Row: setting \"B\" is declared read-only but stands in the orders otherwise"},
        {0, 2, InElement::WrittenOnly,
         "Settings class Row: setting \"B\" is declared written-only but stands in the orders otherwise"},
        {2, 0, InElement::NoAttribute,
         "Settings class Row: setting \"B\" is declared without an attribute but stands in the orders otherwise"},
    };
    for (const auto& c : cases) {
        try {
            SettingsClass::build<Broken>("Row", [&](auto& b) {
                b.setting("A", &Broken::a_, {.write = 1, .read = 1});
                b.setting("B", &Broken::b_, {.write = c.write, .read = c.read, .inElement = c.inElement});
            });
            EXPECT_EQ(c.expected, nullptr) << "accepted: " << c.expected;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), std::string(c.expected ? c.expected : "")) << c.write << "/" << c.read;
        }
    }
}

// A row that reads into its field stores what it reads without the setter's rules (the setter
// here would double the value and mark the change state); it is still written, and set through
// its setter.
class ReadIntoField : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<ReadIntoField>("ReadIntoField", [](auto& c) {
            c.setting("Size", &ReadIntoField::size_, {.write = 1, .read = 1, .validated = false, .readIntoField = true},
                      &ReadIntoField::setSize);
        });
        return info;
    }
    int16_t size_ = 0;

private:
    void setSize(int16_t value) {
        size_ = static_cast<int16_t>(value * 2);
        markChanged();
    }
};

TEST_F(SettingsObjectTest, AReadIntoFieldRowBypassesItsSetterOnlyWhenRead) {
    ReadIntoField object;
    globalCheck()->setStyleState(kUnchanged);
    test::readElement(R"(<S Size="7"/>)", [&](const xml::Element& e) { object.ReadXML(e); });
    EXPECT_EQ(object.size_, 7);
    EXPECT_EQ(state(), kUnchanged);
    EXPECT_EQ(test::writtenElement("S", [&](xml::Element& e) { object.WriteXML(e); }), R"(<S Size="7"/>)");
    object.set<int16_t>("Size", 4);
    EXPECT_EQ(object.size_, 8);
    EXPECT_EQ(state(), kExportAndSavePending);
}


// More settings than an element usually holds, read in the reverse of the order they are written:
// each attribute must reach its own setting whatever its place in the element.
class Wide : public SettingsObject {
public:
    static constexpr int kSettings = 120;
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Wide>("Wide", [](auto& c) {
            for (int i = 0; i < kSettings; ++i)
                c.setting(
                    std::string("A").append(std::to_string(i)), [i](const Wide& self) { return self.values_[static_cast<size_t>(i)]; },
                    [i](Wide& self, int16_t value) { self.values_[static_cast<size_t>(i)] = value; },
                    RowOptions{.write = i + 1, .read = kSettings - i});
        });
        return info;
    }
    std::vector<int16_t> values_ = std::vector<int16_t>(kSettings, -1);
};

TEST_F(SettingsObjectTest, EachAttributeReachesItsSettingWhateverItsPlaceInTheElement) {
    auto attribute = [](int i, int value) { return " A" + std::to_string(i) + "=\"" + std::to_string(value) + "\""; };
    std::string written;
    std::string reversed;
    std::string shifted = " Unknown=\"1\"";  // every attribute one place after where it is written
    for (int i = 0; i < Wide::kSettings; ++i) {
        written += attribute(i, i);
        reversed = attribute(i, i) + reversed;
        shifted += attribute(i, i);
        if (i == 5) shifted += attribute(5, 999);  // a name met twice: the first counts
    }
    for (const std::string& attributes : {written, reversed, shifted}) {
        Wide wide;
        test::readElement("<W" + attributes + "/>", [&](const xml::Element& e) { wide.ReadXML(e); });
        for (int i = 0; i < Wide::kSettings; ++i) ASSERT_EQ(wide.values_[static_cast<size_t>(i)], i) << attributes;
    }
    Sample partial;
    read(partial, R"(<S Extra="x" Length="2.5" Shown="True" Name="N"/>)");
    EXPECT_EQ(partial.get<std::string>("Name"), "N");
    EXPECT_TRUE(partial.get<bool>("Shown"));
    EXPECT_FLOAT_EQ(partial.get<float>("Length"), 2.5f);
}

// Two containers of the same two children: one finds each child's element by its exact name among
// its direct children (the first counts), the other gives every child element in document order
// to the child of its local name.
class Leaf : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Leaf>("Leaf", [](auto& c) {
            c.setting("V", &Leaf::value_, {.write = 1, .read = 1, .validated = false});
        });
        return info;
    }
    std::string value_;
};

template <ChildSearch Search>
class Tree : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Tree>("Tree", [](auto& c) {
            c.children(Search, ChildErrors::Contained);
            c.child("First", &Tree::first_, {.element = "FIRST", .position = 1});
            c.child("Second", &Tree::second_, {.element = "SECOND", .position = 2});
        });
        return info;
    }
    std::shared_ptr<Leaf> first_ = std::make_shared<Leaf>();
    std::shared_ptr<Leaf> second_ = std::make_shared<Leaf>();
};

TEST_F(SettingsObjectTest, ChildElementsAreFoundByTheContainersSearch) {
    const char* element = R"(<T><SECOND V="s1"/>text<OTHER V="o"/><p:FIRST V="prefixed"/><first V="case"/>)"
                          R"(<FIRST V="f1"/><SECOND V="s2"/></T>)";
    Tree<ChildSearch::FirstDirectChild> direct;
    test::readElement(element, [&](const xml::Element& e) { direct.ReadXML(e); });
    EXPECT_EQ(direct.first_->value_, "f1");
    EXPECT_EQ(direct.second_->value_, "s1");
    Tree<ChildSearch::DocumentOrder> ordered;
    test::readElement(element, [&](const xml::Element& e) { ordered.ReadXML(e); });
    EXPECT_EQ(ordered.first_->value_, "f1");  // read as "prefixed", then again as "f1"
    EXPECT_EQ(ordered.second_->value_, "s2");
    Tree<ChildSearch::DocumentOrder> prefixedLast;
    test::readElement(R"(<T><FIRST V="f1"/><p:FIRST V="prefixed"/></T>)",
                      [&](const xml::Element& e) { prefixedLast.ReadXML(e); });
    EXPECT_EQ(prefixedLast.first_->value_, "prefixed");
}

}  // namespace
}  // namespace kestrium
