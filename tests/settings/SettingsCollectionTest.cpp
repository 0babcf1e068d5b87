#include "kestrium/settings/SettingsCollection.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "support/TestInstall.h"

#include <stdexcept>

namespace kestrium {
namespace {

// A member of two settings; Size is a number, so an entry whose Size does not convert is bad.
class Entry : public SettingsObject {
public:
    Entry() : SettingsObject("Drawing.Entries.Entry") {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Entry>("Entry", [](auto& c) {
            c.setting("Name", &Entry::name_, {.write = 1, .read = 1, .validated = false});
            c.setting("Size", &Entry::size_, {.write = 2, .read = 2, .validated = false});
        });
        return info;
    }

private:
    std::string name_;
    int16_t size_ = 0;
};

// The reading rules a collection row may declare, one class each (a class has one row table).
constexpr CollectionOptions kRules[] = {
    {.element = "ENTRY"},
    {.element = "ENTRY", .members = MemberReading::Whole},
    {.element = "ENTRY", .within = "ENTRIES"},
    {.element = "ENTRY", .emptyingMarksChanged = true, .needsElement = true},
    {.element = "ENTRY", .members = MemberReading::Whole, .memberErrorsRaise = true},
    {.element = "ENTRY", .listedAsAdded = true},
};
enum Rule { Plain, Whole, Within, Needs, Raise, Listed };

template <Rule R>
class Entries : public SettingsCollection<Entry> {
public:
    // At most two members from a host; AddMemberObject marks the change state.
    Entries()
        : SettingsCollection("Drawing.Entries",
                             CollectionPolicy{.className = "Entries",
                                              .addMemberMarksChanged = true,
                                              .limit = {.most = 2, .what = "entries", .holder = "the test"}}) {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Entries>("Entries", [](auto& c) {
            c.setting("Title", &Entries::title_, {.write = 1, .read = 1, .validated = false});
            c.collection(&Entries::list_, kRules[R]);
        });
        return info;
    }

private:
    std::string title_;
};

class SettingsCollectionTest : public ::testing::Test {
protected:
    test::TestInstall install;

    template <Rule R>
    static void read(Entries<R>& entries, const std::string& xml) {
        test::readElement(xml, [&](const xml::Element& e) { entries.ReadXML(e); });
    }
    template <Rule R>
    static std::string written(const Entries<R>& entries) {
        return test::writtenElement("LIST", [&](xml::Element& e) { entries.WriteXML(e); });
    }
    template <Rule R>
    static std::vector<std::string> names(const Entries<R>& entries) {
        std::vector<std::string> result;
        for (const auto& entry : entries.NewEnum()) result.push_back(entry->template get<std::string>("Name"));
        return result;
    }
    static int32_t state() { return globalCheck()->StyleState(); }
    static void resetState() { globalCheck()->setStyleState(kUnchanged); }
};

using Names = std::vector<std::string>;

// Three entries, the second with a Size that does not convert, the third without a Size, and an
// element of another name between them.
const std::string kThree =
    R"(<LIST Title="T"><ENTRY Name="a" Size="1"/><ENTRY Name="b" Size="x"/><OTHER Name="o"/><ENTRY Name="c"/></LIST>)";

TEST_F(SettingsCollectionTest, MembersAreReadFromTheirElementsByTheRowsRule) {
    Entries<Plain> plain;
    read(plain, kThree);
    EXPECT_EQ(names(plain), (Names{"a", "b", "c"})) << "each member reads what it can";
    EXPECT_EQ(plain.get<std::string>("Title"), "T");

    Entries<Whole> whole;
    read(whole, kThree);
    EXPECT_EQ(names(whole), (Names{"a"})) << "a member without every attribute is passed over";

    Entries<Raise> raising;
    EXPECT_THROW(read(raising, kThree), ComError);
    EXPECT_EQ(names(raising), (Names{"a"})) << "the members before the bad one are kept";

    Entries<Within> within;
    read(within, R"(<LIST><ENTRY Name="outside"/><ENTRIES><ENTRY Name="a"/><ENTRY Name="b"/></ENTRIES></LIST>)");
    EXPECT_EQ(names(within), (Names{"a", "b"}));
}

TEST_F(SettingsCollectionTest, AWrittenElementReadsBackToTheSameMembers) {
    Entries<Plain> plain;
    read(plain, kThree);
    EXPECT_EQ(written(plain),
              R"(<LIST Title="T"><ENTRY Name="a" Size="1"/><ENTRY Name="b" Size="0"/><ENTRY Name="c" Size="0"/></LIST>)");
    Entries<Plain> again;
    read(again, written(plain));
    EXPECT_EQ(written(again), written(plain));

    Entries<Within> within;
    EXPECT_EQ(written(within), R"(<LIST Title=""><ENTRIES/></LIST>)") << "the holder is written without members too";
    read(within, R"(<LIST><ENTRIES><ENTRY Name="a" Size="2"/></ENTRIES></LIST>)");
    EXPECT_EQ(written(within), R"(<LIST Title=""><ENTRIES><ENTRY Name="a" Size="2"/></ENTRIES></LIST>)");
}

// Reading empties the list first; only a row that says so counts that as a change, and only a
// row that needs its element raises without one (after emptying the list).
TEST_F(SettingsCollectionTest, ReadingEmptiesTheListAndMarksOrRaisesOnlyWhereTheRowSaysSo) {
    Entries<Plain> plain;
    read(plain, kThree);
    resetState();
    read(plain, "<LIST/>");
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_EQ(state(), kUnchanged);
    read(plain, kThree);
    plain.ReadXML(xml::Element());
    EXPECT_EQ(plain.Count(), 0);

    Entries<Needs> needs;
    read(needs, kThree);
    resetState();
    read(needs, "<LIST/>");
    EXPECT_EQ(state(), kExportAndSavePending);
    read(needs, kThree);
    resetState();
    test::expectRuntimeError([&] { needs.ReadXML(xml::Element()); }, RuntimeError::ObjectNotSet, "Entries");
    EXPECT_EQ(needs.Count(), 0);
    EXPECT_EQ(state(), kExportAndSavePending);
    resetState();
    read(needs, "<LIST/>");
    EXPECT_EQ(state(), kUnchanged) << "emptying an empty list is no change";
}

// Members appended as read are all kept, also beyond the host's limit; a row that lists them
// through AddMemberObject gets its checks.
TEST_F(SettingsCollectionTest, MembersAreAppendedAsReadUnlessTheRowListsThemAsAdded) {
    const std::string four = R"(<LIST><ENTRY Name="a"/><ENTRY Name="b"/><ENTRY Name="c"/><ENTRY Name="d"/></LIST>)";
    Entries<Plain> appended;
    read(appended, four);
    EXPECT_EQ(appended.Count(), 4);

    Entries<Listed> listed;
    read(listed, four);
    EXPECT_EQ(names(listed), (Names{"a", "b"}));
}

// The row gives hosts the collection's members by name, whichever rule it reads by.
TEST_F(SettingsCollectionTest, TheRowGivesTheCollectionsMembersByName) {
    Entries<Whole> entries;
    const Variant member = entries.invoke("GetMemberObject");
    EXPECT_EQ(entries.invoke("AddMemberObject", {member}).toLong(), static_cast<int32_t>(cmAddOK));
    EXPECT_EQ(entries.getProperty("Count").toLong(), 1);
    EXPECT_EQ(entries.invoke("Item", {Variant(int32_t{1})}).toObject(), member.toObject());
    entries.invoke("Remove", {Variant(int32_t{1})});
    EXPECT_EQ(entries.Count(), 0);
    EXPECT_EQ(entries.settingsClass().collection()->element, "ENTRY");
}

struct Holder : SettingsObject {
    const ClassInfo& classInfo() const override {
        static const ClassInfo info("Holder");
        return info;
    }
    std::shared_ptr<Entries<Plain>> child_ = std::make_shared<Entries<Plain>>();
    SettingsList<Entry> list_{CollectionPolicy{.className = "Holder"}};
};

// The members' element (or the element that holds them) may not be a child's element too: reading
// could not tell them apart.
TEST(SettingsClassDeclaration, ACollectionElementThatIsAChildsElementIsRefused) {
    const char* outer[] = {"ENTRY", "ENTRIES"};
    for (const char* element : outer) {
        SCOPED_TRACE(element);
        try {
            SettingsClass::build<Holder>("Holder", [&](auto& c) {
                c.child("Child", &Holder::child_, {.element = element, .position = 1});
                c.collection(&Holder::list_, {.element = "ENTRY", .within = element == outer[1] ? outer[1] : nullptr});
            });
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Settings class Holder: element \"" + std::string(element) + "\" is declared twice");
        }
    }
}

}  // namespace
}  // namespace kestrium
