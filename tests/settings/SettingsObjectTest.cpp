/*
 * Small settings classes declare their attributes, children and flags as rows inside a lambda
 * given to SettingsClass::build, and the tests then drive those rows through get, set, ReadXML and
 * WriteXML. Each sample class keeps the built description in a static inside classInfo, from where
 * the base class finds the rows by name, by read order or by write order. The change state is
 * shared through globalCheck, so a test that measures it sets it back to kUnchanged after its
 * preparation and before the step it judges. Tests of faulty declarations call build directly and
 * compare the text of the std::logic_error it throws.
 */
#include "kestrium/settings/SettingsObject.h"

#include "catalogue/Globals.h"
#include "kestrium/AttributeMap.h"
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
    // The path given to the base class is the front part of each attribute id: the setting Size of
    // this object gets the id Drawing.Sample.Size.
    Sample() : SettingsObject("Drawing.Sample") {}
    const ClassInfo& classInfo() const override {
        // The description is built on the first call and then shared by all objects of the class.
        // If build throws, the static stays uninitialised, so the next call runs the declaration
        // again and throws again.
        static const SettingsClass info = SettingsClass::build<Sample>("Sample", [](auto& c) {
            c.setting("Name", &Sample::name_, {.write = 2, .read = 1});
            c.setting("Size", &Sample::size_, {.write = 1, .read = 3});
            c.setting("Shown", &Sample::shown_, {.write = 3, .read = 4});
            // LeadingSingle takes the number at the start of the text and ignores the rest, so
            // "1,5x" gives 1 instead of being refused.
            c.setting("Length", &Sample::length_, {.write = 4, .read = 5, .readAs = ReadAs::LeadingSingle});
            // Width takes read position 2 and Size position 3, so where both are present the value
            // from Size is stored last and wins. Swapping the two positions would let the older
            // attribute overwrite the current one.
            c.olderAttribute("Width", "Size", 2, ReadAs::Integer);
            // This row has neither a write nor a read position, and it has to say so with
            // NoAttribute, since build refuses a row that stands in no order without declaring it.
            c.setting("Companion", &Sample::companion_,
                      {.inElement = InElement::NoAttribute, .internal = true, .validated = false});
        });
        return info;
    }
    // The setting's name is a template argument and not a run-time string, which lets a wrong name
    // be found when the class is built, even if this method is not called.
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
            // The field is a text but the row reads it as a Boolean, so the attribute passes
            // through a Boolean conversion first and what is stored is the text of that Boolean,
            // not the attribute's own text.
            c.setting("FlagText", &Typed::flagText_, {.write = 6, .read = 6, .readAs = ReadAs::Boolean});
            // An integer field is read here by way of a single, so the text is converted twice:
            // first by the locale's rule for singles, then to the 16-bit type.
            c.setting("Whole", &Typed::whole_, {.write = 7, .read = 7, .readAs = ReadAs::LocaleSingle});
        });
        return info;
    }

private:
    // The starting values are chosen so that a refused text shows. None of the numbers 11, 12,
    // 13.5 and 14 comes out of the texts tried below, so a field that still holds its number was
    // left alone, while a wrongly stored zero or empty text would differ.
    std::string text_ = "initial";
    bool flag_ = true;
    int16_t small_ = 11;
    int32_t large_ = 12;
    float ratio_ = 13.5f;
    std::string flagText_ = "initial";
    int16_t whole_ = 14;
};

// Each test gets its own install and its own Sample. The install is declared first, so it is set
// up before the sample is constructed and outlives it.
class SettingsObjectTest : public ::testing::Test {
protected:
    test::TestInstall install;
    Sample sample;
    // This is one state for the whole program, not one for each object: a change to any settings
    // object in a test shows here, including the changes made while preparing it.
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
    // The first store has already marked the state as changed. Without this reset the check after
    // the second, equal store would see that earlier mark and fail.
    globalCheck()->setStyleState(kUnchanged);
    sample.set<std::string>("Name", "Plot");
    EXPECT_EQ(state(), kUnchanged);
    sample.set<std::string>("Name", "PLOT");  // texts compare exactly: another letter case is a change
    EXPECT_EQ(sample.get<std::string>("Name"), "PLOT");
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(SettingsObjectTest, AttributesAreReadByTheirRulesAndBadOnesSkipped) {
    // Size stands before Shown and Length in the read order, so the two later values show that a
    // bad attribute does not end the reading. 40000 is above 32767, the largest 16-bit value, so
    // Size keeps its 0; "-1" converts to True; Length stops at the comma and becomes 1.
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
    // The texts aim at the edges of the conversions: 6.5 and 7.5 tell rounding to even (6 and 8)
    // from rounding halves up (7 and 8), 40000 is too large for 16 bits, 3000000000 for 32 bits
    // and 1E+39 for a single. The others try blanks around the text, exponents, a decimal comma,
    // trailing letters and texts that are no number.
    const char* texts[] = {"7",  "7.5",   "6.5",   " -3 ", "1e3",  "40000", "3000000000", "abc", "",
                           "True", " false ", "0", "-0.5", "1,5", "1.5x", "1E+39", "2.5e-3"};
    for (const char* text : texts) {
        // A new object for each text keeps the tries apart. With a shared one, a refused text
        // would leave the value of the text before it instead of the starting value.
        Typed typed;
        // The expectation begins as the field's starting value. If the conversion below throws,
        // the assignment does not happen and this value stays, which is what a setting that
        // refuses its text must still hold; the empty catch is therefore part of the check.
        T expected = typed.get<T>(setting);
        try {
            // Two steps make the expected value: the row's reading rule turns the text into a
            // variant, then the variant is cast to the field's type. A ComError from either step
            // counts as a refusal.
            expected = VariantCast<T>::from(convertAttribute(Variant(std::string(text)), readAs));
        } catch (const ComError&) {
        }
        // The text goes into the attribute without escaping, so a text added to the list must not
        // contain a double quote, an ampersand or a less-than sign.
        const std::string element = std::string("<T ") + setting + "=\"" + text + "\"/>";
        test::readElement(element.c_str(), [&](const xml::Element& e) { typed.ReadXML(e); });
        EXPECT_EQ(typed.get<T>(setting), expected) << setting << "=\"" << text << '"';
    }
}

// The rule passed here must be the one the row really uses. The first five rows name no rule, so
// these lines also pin the default for each type, for instance LocaleSingle for a float; the last
// two repeat the rule that the row names itself.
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
    // An empty attribute and a missing one are different cases: Name="" replaces "Plot" with an
    // empty text and marks a change, while an element without Name leaves both the text and the
    // state as they were.
    for (const Case& c : {Case{R"(<S Name="Plot"/>)", "Plot", kUnchanged},
                          Case{R"(<S Name="PLOT"/>)", "PLOT", kExportAndSavePending},
                          Case{R"(<S Name=""/>)", "", kExportAndSavePending},
                          Case{R"(<S Name="A much longer name than the buffer of a short text"/>)",
                               "A much longer name than the buffer of a short text", kExportAndSavePending},
                          Case{R"(<S Other="x"/>)", "Plot", kUnchanged}}) {
        Sample target;
        read(target, R"(<S Name="Plot"/>)");
        // Reading "Plot" into the new object was a change in itself, so the state is set back here
        // and only the second reading is judged.
        globalCheck()->setStyleState(kUnchanged);
        read(target, c.element);
        EXPECT_EQ(target.get<std::string>("Name"), c.name) << c.element;
        EXPECT_EQ(state(), c.state) << c.element;
    }
}

// Validation is off while a style is read, but a one-line setting still refuses a line break.
TEST_F(SettingsObjectTest, ALineBreakIsRefusedWhileReadingAndTheOtherSettingsAreRead) {
    // The precondition matters for the meaning of the test: with validation on, a refusal could
    // come from the validation and would say nothing about the line-break rule.
    ASSERT_FALSE(globalCheck()->ValidationEnabled());
    // The line break is written as a character reference because an XML parser turns a literal
    // line break inside an attribute into a blank, and the setting would then not see one. Name is
    // read before Size, so the 3 shows that the reading went on after the refusal.
    read(sample, R"(<S Name="A&#10;B" Size="3"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "");
    EXPECT_EQ(sample.get<int16_t>("Size"), 3);
    // A carriage return is refused as well, even as the last character of the text. Size changes
    // from 3 to 4 to prove that this second element was really read.
    read(sample, R"(<S Name="A&#13;" Size="4"/>)");
    EXPECT_EQ(sample.get<std::string>("Name"), "");
    EXPECT_EQ(sample.get<int16_t>("Size"), 4);
}

// An element that already holds attributes keeps them: the settings replace theirs in place and
// the others come after.
TEST_F(SettingsObjectTest, WritingIntoAnElementWithAttributesReplacesInPlace) {
    sample.set<std::string>("Name", "New");
    // Name is second in the write order but keeps its old place after Extra, because its attribute
    // exists already. Size, Shown and Length are new to the element and are appended in write
    // order.
    test::readElement(R"(<S Extra="x" Name="old"/>)", [&](const xml::Element& e) {
        // WriteXML needs an element it may change, and the callback receives a const one, so the
        // writing goes through a copy, whose text is then checked.
        xml::Element target = e;
        sample.WriteXML(target);
        EXPECT_EQ(target.xml(), R"(<S Extra="x" Name="New" Size="0" Shown="False" Length="0"/>)");
    });
}

TEST_F(SettingsObjectTest, AnOlderAttributeGivesWayToTheCurrentOne) {
    read(sample, R"(<S Width="5"/>)");
    EXPECT_EQ(sample.get<int16_t>("Size"), 5);
    Sample both;
    // Size comes first in the element here. If the order of the attributes decided, Width would be
    // stored last and the result would be 5; the read positions make it 6.
    read(both, R"(<S Size="6" Width="5"/>)");
    EXPECT_EQ(both.get<int16_t>("Size"), 6);
}

TEST_F(SettingsObjectTest, WrittenAttributesFollowTheWriteOrderAndReadBackToTheSameValues) {
    sample.set<std::string>("Name", "A & B");
    sample.set<int16_t>("Size", -7);
    sample.set<bool>("Shown", true);
    sample.set<float>("Length", 0.1f);
    const std::string xml = test::writtenElement("S", [&](xml::Element& e) { sample.WriteXML(e); });
    // The order is that of the write positions, with Size at 1 and Name at 2, although Name is
    // declared first. The ampersand is escaped, the Boolean is written as a word, and 0.1f comes
    // out in its short form and not as the longer decimal that a float really holds.
    EXPECT_EQ(xml, R"(<S Size="-7" Name="A &amp; B" Shown="True" Length="0.1"/>)");

    Sample copy;
    read(copy, xml.c_str());
    EXPECT_EQ(copy.get<std::string>("Name"), "A & B");
    EXPECT_EQ(copy.get<int16_t>("Size"), -7);
    EXPECT_TRUE(copy.get<bool>("Shown"));
    EXPECT_FLOAT_EQ(copy.get<float>("Length"), 0.1f);
}

TEST_F(SettingsObjectTest, AnInternalSettingIsReachableByNameButNeitherListedNorStored) {
    // The name is given in lower case on purpose: access by property name ignores the letter case.
    // Attribute names in an element are matched exactly instead.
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
            // The getter returns a new string on each call, so there is no field a writer could
            // take the value from. The setter does nothing, which means an attribute Made in an
            // element that is read has no effect.
            c.setting(
                "Made", [](const Written& self) { return self.text + "|" + self.shown; },
                [](Written&, const std::string&) {}, {.write = 6, .read = 6});
            c.setting("Shown", &Written::shown, {.write = 7, .read = 7});
            // Only the written value is replaced: get and set still work on the field shown, while
            // the element receives what stored returns.
            c.writtenAs("Shown", &Written::stored);
            c.setting("Local", &Written::local, {.write = 8, .read = 8, .writeAs = WriteAs::LocaleText});
        });
        return info;
    }
    // It returns text and not shown, so that a row written from its own field instead of this
    // getter is noticed in the output.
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
    // The rows hold the limits of each type along with texts that need escaping, control
    // characters, UTF-8 and an embedded zero. The explicit length 12 (6 + 1 + 5) keeps the part
    // after the zero, where a plain literal would end. The smallest 32-bit value is written as a
    // subtraction because 2147483648 alone does not fit an int.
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
    // Both decimal separators are tried because the row Local follows the locale while Single must
    // not: 1.5 is written as "1,5" by the first under a comma locale.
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
            // One side is what WriteXML produces by its direct route from the fields, the other
            // what the same settings give when each value passes through a variant. A faster way
            // of writing a type must keep the two equal.
            EXPECT_EQ(test::writtenAttributes(object), test::attributesThroughVariants(object))
                << separator << " " << testing::PrintToString(c.text);
        }
    }
    // The row written through another getter writes that getter's value, the locale's row its text.
    Written object;
    object.text = "t";
    object.shown = "s";
    object.local = 1.5f;
    // The locale object exists only inside the lambda, so the comma applies while the element is
    // written and ends before the comparison.
    const std::string written = [&] {
        test::ScopedLocale locale(",");
        return test::writtenElement("S", [&](xml::Element& e) { object.WriteXML(e); });
    }();
    // Made joins text and shown to "t|s", Shown carries the "t" of its written getter and not its
    // own "s", and only Local has the decimal comma.
    EXPECT_EQ(written, R"(<S Text="t" Flag="False" Small="0" Large="0" Single="0" Made="t|s" Shown="t" Local="1,5"/>)");
}

// Two settings for the declarations the tests below get wrong.
struct Broken : SettingsObject {
    // A plain ClassInfo is enough here: the struct lends its fields to declarations that each test
    // builds on its own, and those are not what this method returns.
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
    // Each case contains exactly one slip: both rows at write position 1, a jump from 1 to 3, and
    // an older attribute that has the name of a setting's own attribute.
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
                // In the third case the older attribute occupies read position 2, so B moves to 3;
                // otherwise B takes 2. That keeps the read order free of gaps and repeats, and the
                // message can only be about the intended slip.
                c.setting("B", &Broken::b_, {.write = slip.second, .read = std::string(slip.attribute) == "A" ? 3 : 2});
            });
            // This line is reached only if build did not throw. Without it a declaration that is
            // wrongly accepted would let the test pass in silence.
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
            // The attribute option replaces the name used in the element, so the setting's own
            // name A is fine and only "1 A" is at fault: an XML name may neither begin with a
            // digit nor contain a blank.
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
        // size_ starts at 0 and is not changed by the test, so this branch does not run. The name
        // is still compiled in through the template argument, and that is how the slip is found
        // without the step being executed.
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
        // Asking for the class description is what builds and seals the class; AddOptionSwitches
        // is not called at all, yet its misspelt name must be reported.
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
    // The first four cases pair each declaration with matching positions and are accepted. The
    // next three leave out a position without declaring it, and the last three declare one thing
    // while the positions say another.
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
            // The class name in the messages is the string passed to build, so "Row" appears there
            // although the fields belong to Broken.
            SettingsClass::build<Broken>("Row", [&](auto& b) {
                // A fills position 1 in both orders, so B at position 2 leaves no gap and only its
                // own declaration can be the reason for a refusal.
                b.setting("A", &Broken::a_, {.write = 1, .read = 1});
                b.setting("B", &Broken::b_, {.write = c.write, .read = c.read, .inElement = c.inElement});
            });
            EXPECT_EQ(c.expected, nullptr) << "accepted: " << c.expected;
        } catch (const std::logic_error& error) {
            // For an accepted case expected is null, and making a std::string from null is
            // undefined, so an empty text stands in. An unexpected refusal then fails because its
            // message is not empty.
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
    // Doubling the value and marking the change leave two separate traces, so a test can tell from
    // the number as well as from the state whether the setter ran.
    void setSize(int16_t value) {
        size_ = static_cast<int16_t>(value * 2);
        markChanged();
    }
};

TEST_F(SettingsObjectTest, AReadIntoFieldRowBypassesItsSetterOnlyWhenRead) {
    ReadIntoField object;
    globalCheck()->setStyleState(kUnchanged);
    // Reading stores 7 as it stands, where the setter would have made it 14 and marked a change.
    // The later set of 4 goes through the setter and gives 8.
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
            // Write positions run up and read positions run down: A0 is written first and read
            // last (1 and 120), A119 is written last and read first (120 and 1). The index is
            // captured by value because the getters and setters are used long after the loop has
            // ended.
            for (int i = 0; i < kSettings; ++i)
                c.setting(
                    std::string("A").append(std::to_string(i)), [i](const Wide& self) { return self.values_[static_cast<size_t>(i)]; },
                    [i](Wide& self, int16_t value) { self.values_[static_cast<size_t>(i)] = value; },
                    RowOptions{.write = i + 1, .read = kSettings - i});
        });
        return info;
    }
    // The fields start at -1, a value that none of the attributes carries, so a setting that was
    // not reached cannot be mistaken for one that read its 0.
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
        // The second A5 carries 999 and must lose to the 5 before it. It also moves the attributes
        // after it by one more place, so a reader that guesses places from the write order has to
        // recover twice.
        if (i == 5) shifted += attribute(5, 999);  // a name met twice: the first counts
    }
    for (const std::string& attributes : {written, reversed, shifted}) {
        Wide wide;
        test::readElement("<W" + attributes + "/>", [&](const xml::Element& e) { wide.ReadXML(e); });
        for (int i = 0; i < Wide::kSettings; ++i) ASSERT_EQ(wide.values_[static_cast<size_t>(i)], i) << attributes;
    }
    // Here attributes are absent as well as out of order: Size is missing and Extra belongs to no
    // setting, and the three others must still arrive.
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

// The search is a template parameter because the class description is a static: each search gets
// its own class, and with it its own description.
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
    // The element mixes in what must be told apart: a prefixed FIRST, one in lower case, an
    // unknown element, loose text, and a second SECOND after the first.
    const char* element = R"(<T><SECOND V="s1"/>text<OTHER V="o"/><p:FIRST V="prefixed"/><first V="case"/>)"
                          R"(<FIRST V="f1"/><SECOND V="s2"/></T>)";
    Tree<ChildSearch::FirstDirectChild> direct;
    test::readElement(element, [&](const xml::Element& e) { direct.ReadXML(e); });
    // The direct search passes over p:FIRST and first because their names are not exactly FIRST,
    // and it stops at the first SECOND, which gives "s1".
    EXPECT_EQ(direct.first_->value_, "f1");
    EXPECT_EQ(direct.second_->value_, "s1");
    Tree<ChildSearch::DocumentOrder> ordered;
    test::readElement(element, [&](const xml::Element& e) { ordered.ReadXML(e); });
    EXPECT_EQ(ordered.first_->value_, "f1");  // read as "prefixed", then again as "f1"
    // In document order both SECOND elements are read into the same child, one after the other, so
    // the last one, "s2", remains.
    EXPECT_EQ(ordered.second_->value_, "s2");
    Tree<ChildSearch::DocumentOrder> prefixedLast;
    // With the prefixed element last, its value is the one that stays. This proves that the prefix
    // is ignored, which the element above cannot show because "f1" overwrites "prefixed" there.
    test::readElement(R"(<T><FIRST V="f1"/><p:FIRST V="prefixed"/></T>)",
                      [&](const xml::Element& e) { prefixedLast.ReadXML(e); });
    EXPECT_EQ(prefixedLast.first_->value_, "prefixed");
}


// ---- Row options ----

struct Positioned : SettingsObject {
    const ClassInfo& classInfo() const override {
        static const ClassInfo info("Positioned");
        return info;
    }
    int16_t a_ = 0, b_ = 0, c_ = 0, d_ = 0, e_ = 0, f_ = 0;
};

// Most settings stand at one place in both orders: a row read and written is read at its write
// position unless it names another; a row in one order only, or in neither, is read nowhere
// unless it names a place.
TEST(SettingsClassDeclaration, AReadPositionDefaultsToTheWritePositionOfARowReadAndWritten) {
    const SettingsClass info = SettingsClass::build<Positioned>("Positioned", [](auto& c) {
        c.setting("A", &Positioned::a_, {.write = 1});
        c.setting("B", &Positioned::b_, {.write = 2, .read = 3});
        c.setting("C", &Positioned::c_, {.write = 3, .read = 2});
        c.setting("D", &Positioned::d_, {.write = 4, .inElement = InElement::WrittenOnly});
        c.setting("E", &Positioned::e_, {.read = 4, .inElement = InElement::ReadOnly});
        c.setting("F", &Positioned::f_, {.inElement = InElement::NoAttribute});
    });
    // A read position of 0 means that the row is not read: D is only written and F has no
    // attribute. A names no read position and takes its write position, 1.
    const std::pair<const char*, int> expected[] = {{"A", 1}, {"B", 3}, {"C", 2}, {"D", 0}, {"E", 4}, {"F", 0}};
    for (const auto& [name, read] : expected) EXPECT_EQ(info.setting(name).read, read) << name;
    std::string order;
    for (const SettingRow& row : info.readOrder()) order += row.name;
    // Sorted by read position the rows are A at 1, C at 2, B at 3 and E at 4; D and F do not
    // appear in the read order.
    EXPECT_EQ(order, "ACBE");
}

// A list member that must carry its own settings: the label and size are read each on its own,
// the two counts must be there and convert, and the note comes after them.
class LabelledEntry : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<LabelledEntry>("Entry", [](auto& c) {
            c.setting("Label", &LabelledEntry::label_, {.write = 1, .validated = false});
            c.setting("Size", &LabelledEntry::size_, {.write = 2, .validated = false});
            // A required row turns a missing or unreadable attribute into an error, where an
            // ordinary row would just keep its value. No read positions are given, so the rows are
            // read in the order in which they are written.
            c.setting("Columns", &LabelledEntry::columns_, {.write = 3, .validated = false, .required = true});
            c.setting("Lines", &LabelledEntry::lines_, {.write = 4, .validated = false, .required = true});
            c.setting("Note", &LabelledEntry::note_, {.write = 5, .validated = false});
        });
        return info;
    }
    // The starting values "-" and -1 do not occur in the test's elements, so they mark the fields
    // that the reading did not touch.
    std::string label_ = "-";
    int16_t size_ = -1;
    int16_t columns_ = -1;
    int16_t lines_ = -1;
    std::string note_ = "-";
};

TEST_F(SettingsObjectTest, ARequiredRowThatIsMissingOrUnreadableEndsTheReading) {
    struct Case {
        const char* element;
        // A value of -1 stands for an error whose number is not checked, as for the text "many",
        // which fails in its conversion and not by being absent.
        int32_t error;  // 0: read without error
        const char* label;
        int16_t size;
        int16_t columns;
        int16_t lines;
        const char* note;
    };
    const int32_t missing = static_cast<int32_t>(RuntimeError::InvalidUseOfNull);
    // Rows are read up to the failing one and keep their values. Without Columns, Label and Size
    // are stored, but Lines is not, although its attribute is there; without Lines, Columns keeps
    // its 3 and Note stays untouched. In the second case the bad Size is only skipped, because
    // that row is not required.
    const Case cases[] = {
        {R"(<E Label="a" Size="2" Columns="3" Lines="4" Note="n"/>)", 0, "a", 2, 3, 4, "n"},
        {R"(<E Note="n" Lines="4" Columns="3" Size="x"/>)", 0, "-", -1, 3, 4, "n"},
        {R"(<E Label="a" Size="2" Lines="4" Note="n"/>)", missing, "a", 2, -1, -1, "-"},
        {R"(<E Label="a" Columns="3" Note="n"/>)", missing, "a", -1, 3, -1, "-"},
        {R"(<E Label="a" Columns="many" Lines="4" Note="n"/>)", -1, "a", -1, -1, -1, "-"},
    };
    for (const Case& c : cases) {
        LabelledEntry entry;
        test::readElement(c.element, [&](const xml::Element& e) {
            try {
                entry.ReadXML(e);
                // Reaching this line means that no error was raised, so it fails for each case
                // that expects one.
                EXPECT_EQ(c.error, 0) << c.element;
            } catch (const ComError& error) {
                EXPECT_NE(c.error, 0) << c.element << ": " << error.description();
                if (c.error > 0) {
                    EXPECT_EQ(error.number(), c.error) << c.element;
                }
            }
        });
        EXPECT_EQ(entry.label_, c.label) << c.element;
        EXPECT_EQ(entry.size_, c.size) << c.element;
        EXPECT_EQ(entry.columns_, c.columns) << c.element;
        EXPECT_EQ(entry.lines_, c.lines) << c.element;
        EXPECT_EQ(entry.note_, c.note) << c.element;
    }
}

// A flag the owner keeps beside its one setting: written after it, read straight into its field.
class Flagged : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Flagged>("Flagged", [](auto& c) {
            c.setting("Path", &Flagged::path_, {.write = 1, .validated = false});
            // The flag becomes an attribute of the element but not a setting of the class, so it
            // cannot be found as a member and it names no positions of its own.
            c.fieldAttribute("Enabled", &Flagged::enabled_);
        });
        return info;
    }
    std::string path_;
    bool enabled_ = true;
};

TEST_F(SettingsObjectTest, AFieldAttributeIsWrittenAfterTheSettingsAndReadIntoItsFieldAlone) {
    Flagged flagged;
    EXPECT_FALSE(flagged.hasMember("Enabled"));
    flagged.path_ = "p";
    flagged.enabled_ = false;
    const std::string xml = test::writtenElement("F", [&](xml::Element& e) { flagged.WriteXML(e); });
    EXPECT_EQ(xml, R"(<F Path="p" Enabled="False"/>)");

    // The cases cover what counts as a Boolean and as the right name: "0" reads as False, "yes"
    // does not convert, and enabled in lower case is another attribute. In the last three the
    // field keeps the True it started with.
    struct Case {
        const char* element;
        bool enabled;
    };
    // Missing or not a Boolean: the field keeps what it held.
    for (const Case& c : {Case{R"(<F Enabled="False"/>)", false}, Case{R"(<F Enabled="0" Path="q"/>)", false},
                          Case{R"(<F Enabled="yes"/>)", true}, Case{R"(<F Path="q"/>)", true},
                          Case{R"(<F enabled="False"/>)", true}}) {
        Flagged target;
        // Path is an ordinary setting whose reading marks a change when the text differs. Giving
        // it "q" beforehand makes the elements with Path="q" no change, so a marked state could
        // only come from the flag.
        target.path_ = "q";
        globalCheck()->setStyleState(kUnchanged);
        test::readElement(c.element, [&](const xml::Element& e) { target.ReadXML(e); });
        EXPECT_EQ(target.enabled_, c.enabled) << c.element;
        EXPECT_EQ(state(), kUnchanged) << c.element << ": the flag marks no change";
    }
}

TEST(SettingsClassDeclaration, AFieldAttributeNeedsANameOfItsOwnThatIsAnXmlName) {
    struct Case {
        const char* attribute;
        const char* expected;
    };
    // "PATH" clashes with the setting Path although only the letter case differs, so the check for
    // repeated names is stricter than the reading, which matches attribute names exactly.
    for (const Case& c : {Case{"PATH", "Settings class Flagged: attribute \"PATH\" is declared twice"},
                          Case{"1 E", "Settings class Flagged: attribute \"1 E\" is no XML name"}}) {
        try {
            SettingsClass::build<Flagged>("Flagged", [&](auto& b) {
                b.setting("Path", &Flagged::path_, {.write = 1, .validated = false});
                b.fieldAttribute(c.attribute, &Flagged::enabled_);
            });
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

// A child whose element older files spell otherwise.
class Renamed : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Renamed>("Renamed", [](auto& c) {
            c.children(ChildSearch::FirstDirectChild, ChildErrors::Raised);
            // The older spelling differs from the element only in letter case, which works because
            // this search compares names exactly. It is used when no FIRST is found among the
            // direct children.
            c.child("First", &Renamed::first_, {.element = "FIRST", .position = 1, .olderElement = "First"});
            c.child("Second", &Renamed::second_, {.element = "SECOND", .position = 2});
        });
        return info;
    }
    std::shared_ptr<Leaf> first_ = std::make_shared<Leaf>();
    std::shared_ptr<Leaf> second_ = std::make_shared<Leaf>();
};

TEST_F(SettingsObjectTest, AnOlderElementIsReadOnlyWhereTheElementIsMissingAndNeverWritten) {
    struct Case {
        const char* element;
        const char* first;
    };
    for (const Case& c : {Case{R"(<T><First V="old"/><SECOND V="s"/></T>)", "old"},
                          Case{R"(<T><First V="old"/><FIRST V="new"/></T>)", "new"},
                          Case{R"(<T><FIRST V="new"/><First V="old"/></T>)", "new"},
                          Case{R"(<T><first V="case"/></T>)", "kept"}, Case{R"(<T/>)", "kept"}}) {
        Renamed renamed;
        // The child starts with a value of its own, so "kept" in the result means that no element
        // was read into it, as for the element first in lower case.
        renamed.first_->value_ = "kept";
        test::readElement(c.element, [&](const xml::Element& e) { renamed.ReadXML(e); });
        EXPECT_EQ(renamed.first_->value_, c.first) << c.element;
        const std::string written = test::writtenElement("T", [&](xml::Element& e) { renamed.WriteXML(e); });
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the text. The end is left open because the value of SECOND differs between
        // the cases.
        EXPECT_EQ(written.rfind(std::string(R"(<T><FIRST V=")") + c.first + R"("/><SECOND V=")", 0), 0u) << written;
        EXPECT_EQ(written.find("<First"), std::string::npos) << written;
    }
}

TEST(SettingsClassDeclaration, AnOlderElementIsReadByTheFirstDirectChildSearchUnderANameOfItsOwn) {
    struct Case {
        ChildSearch search;
        const char* older;
        const char* expected;
    };
    // An older spelling is refused together with the document-order search, and also when it
    // equals the element of another child, even one that is declared after it.
    const Case cases[] = {
        {ChildSearch::DocumentOrder, "First",
         "Settings class Renamed: older element \"First\" needs the first-direct-child search"},
        {ChildSearch::FirstDirectChild, "SECOND", "Settings class Renamed: element \"SECOND\" is declared twice"},
    };
    for (const Case& c : cases) {
        try {
            SettingsClass::build<Renamed>("Renamed", [&](auto& b) {
                b.children(c.search, ChildErrors::Raised);
                b.child("First", &Renamed::first_, {.element = "FIRST", .position = 1, .olderElement = c.older});
                b.child("Second", &Renamed::second_, {.element = "SECOND", .position = 2});
            });
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

// A child that keeps the attribute map, and containers that hold it directly and one level down,
// declared out of their element order.
class Keeper : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Keeper>("Keeper", [](auto&) {});
        return info;
    }
    // The override only remembers the map, so the test can see whether it arrived. The containers
    // below do not override this method and rely on the base class to pass the map on to their
    // children.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { map_ = map; }
    std::shared_ptr<AttributeMap> map_;
};

class Inner : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Inner>("Inner", [](auto& c) {
            c.child("Keeper", &Inner::keeper_, {.element = "KEEPER", .position = 1});
        });
        return info;
    }
    std::shared_ptr<Keeper> keeper_ = std::make_shared<Keeper>();
};

class Outer : public SettingsObject {
public:
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Outer>("Outer", [](auto& c) {
            // The positions, not the order of these lines, decide where a child stands: Inner is
            // first, Plain second and Keeper third.
            c.child("Keeper", &Outer::keeper_, {.element = "KEEPER", .position = 3});
            c.child("Plain", &Outer::plain_, {.element = "PLAIN", .position = 2});
            c.child("Inner", &Outer::inner_, {.element = "INNER", .position = 1});
            c.child("Gone", &Outer::gone_, {.element = "GONE", .position = 4});
        });
        return info;
    }
    // The names come from each child's own class and not from its row, so the child declared as
    // Plain is listed as Leaf.
    std::vector<std::string> children() const {
        std::vector<std::string> names;
        eachChild([&](const SettingsObject& child) { names.push_back(child.TypeName()); });
        return names;
    }
    std::shared_ptr<Keeper> keeper_ = std::make_shared<Keeper>();
    std::shared_ptr<Leaf> plain_ = std::make_shared<Leaf>();
    std::shared_ptr<Inner> inner_ = std::make_shared<Inner>();
    std::shared_ptr<Keeper> gone_;  // released, as a container releases a child before it ends
};

TEST_F(SettingsObjectTest, TheAttributeMapAndTheExportStepsReachTheChildrenTheRowsList) {
    Outer outer;
    // Three names are expected for four rows: the pointer behind Gone is null, and a null child is
    // passed over. Setting the map below relies on the same rule.
    EXPECT_EQ(outer.children(), (std::vector<std::string>{"Inner", "Leaf", "Keeper"}));
    const auto map = std::make_shared<AttributeMap>();
    outer.SetAttributeMap(map);
    // Comparing the shared pointers checks that both keepers hold the very same map and not an
    // equal copy. The second one lies inside Inner, so the map has to travel down two levels.
    EXPECT_EQ(outer.keeper_->map_, map);
    EXPECT_EQ(outer.inner_->keeper_->map_, map);
}
}  // namespace
}  // namespace kestrium
