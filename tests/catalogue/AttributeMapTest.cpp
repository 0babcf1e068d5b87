/*
 * Exercises the translation of attribute names between a host and the catalogue in both
 * directions, and the question whether an attribute belongs to a domain. The first fixture writes
 * one XML file with several contexts, which its tests load by context name, and failures are
 * compared by number, source and text. The second fixture starts an object model instead, because
 * domain answers come from table rows and from the validation switch of the thread's shared check,
 * not from a loaded XML map.
 */
#include "kestrium/AttributeMap.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectComError;

// Adds the message number to the COM error base, so 22012 (0x55FC) gives 0x800455FC. The sum is
// unsigned because the base does not fit an int32_t; the cast then gives the negative number that
// errors carry.
constexpr int32_t number(int message) { return static_cast<int32_t>(0x80040000u + message); }

void expectMapError(const std::function<void()>& action, int message, const char* text) {
    auto error = expectComError(action);
    EXPECT_EQ(error.number(), number(message));
    EXPECT_EQ(error.source(), "Kestrium.AttributeMap");
    EXPECT_EQ(error.description(), text);
}

class AttributeMapTest : public ::testing::Test {
protected:
    // Also runs while the fixture is being constructed, through the initialiser of sites, so it
    // may use only members declared before that one.
    std::string write(const std::string& name, const std::string& xml) {
        std::string path = dir / name;
        test::writeBytes(path, xml);
        return path;
    }

    // Must stay declared ahead of sites: members are initialised in declaration order, and the
    // write for sites needs the folder to exist.
    test::TempDir dir;
    AttributeMap map;
    // Two contexts that map the same host names differently; the maps may sit anywhere.
    std::string sites = write("sites.xml", R"xml(<CONFIG><Other><ATTRIBUTE-MAPS>
        <North>
          <EXTERNAL-MAP Name="DESCRIPTION" ExternalName="Desc"/>
          <GROUP><EXTERNAL-MAP Name="OWNER-REF" ExternalName="Owner's Ref"/></GROUP>
          <EXTERNAL-MAP ExternalName="Weight"/>
          <EXTERNAL-MAP Name="WEIGHT" ExternalName="Weight"/>
          <EXTERNAL-MAP Name="SECOND-WEIGHT" ExternalName="Weight"/>
          <EXTERNAL-MAP Name="SHOUTED" ExternalName="DESC"/>
        </North>
        <South><EXTERNAL-MAP Name="TEXT" ExternalName="Desc"/></South>
        </ATTRIBUTE-MAPS></Other>
        <Elsewhere><West><EXTERNAL-MAP Name="WEST" ExternalName="Desc"/></West></Elsewhere></CONFIG>)xml");
};

TEST_F(AttributeMapTest, WithoutMapNothingIsMapped) {
    // The two directions differ when nothing matches: a host name gives an empty text, while a
    // catalogue name comes back unchanged.
    EXPECT_EQ(map.GetVortanAttribute("Desc"), "");
    EXPECT_EQ(map.GetHostAttribute("DESCRIPTION"), "DESCRIPTION");
}

TEST_F(AttributeMapTest, LoadedContextMapsBothWays) {
    EXPECT_TRUE(map.Initialise(sites, "North"));
    struct Case {
        const char* host;
        const char* vortan;
    };
    // North holds three entries for Weight: the first has no Name and is passed over, WEIGHT
    // answers, and SECOND-WEIGHT is never reached.
    const Case cases[] = {
        {"Desc", "DESCRIPTION"},
        {"DESC", "SHOUTED"},          // host names compare with case
        {"Owner's Ref", "OWNER-REF"},  // at any depth; a quote is just a character
        {"Weight", "WEIGHT"},          // the first entry that has a Name wins
        {"Unknown", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(map.GetVortanAttribute(c.host), c.vortan) << c.host;
    EXPECT_EQ(map.GetHostAttribute("DESCRIPTION"), "Desc");
    // Catalogue names compare with case too, and a name that misses is returned as it was asked.
    EXPECT_EQ(map.GetHostAttribute("description"), "description");
    EXPECT_EQ(map.GetHostAttribute("TEXT"), "TEXT");  // another context's entry

    // Loading again replaces the earlier context rather than adding to it: Desc now gives South's
    // TEXT and no longer North's DESCRIPTION.
    EXPECT_TRUE(map.Initialise(sites, "South"));
    EXPECT_EQ(map.GetVortanAttribute("Desc"), "TEXT");
}

TEST_F(AttributeMapTest, ContextMustBeAChildOfAnAttributeMapsElement) {
    // West is in the file and has an entry, but its parent is Elsewhere, so it does not count as a
    // context. The next case differs from North in its first letter's case alone.
    expectMapError([&] { map.Initialise(sites, "West"); }, 22012, "Context name not found in XML");
    expectMapError([&] { map.Initialise(sites, "north"); }, 22012, "Context name not found in XML");
    // A name is never taken as a query.
    expectMapError([&] { map.Initialise(sites, "*"); }, 22012, "Context name not found in XML");
    // Placed between quotes in a query, this text would close the literal and add a condition that
    // is always true. The error shows that it is compared as a plain name.
    expectMapError([&] { map.Initialise(sites, "North' or '1'='1"); }, 22012, "Context name not found in XML");
}

TEST_F(AttributeMapTest, MissingOrBrokenFileKeepsTheMapAndAMissingContextDropsIt) {
    ASSERT_TRUE(map.Initialise(sites, "North"));
    // The file is located and parsed before the loaded map is touched, so after both of these
    // failures Desc still answers from North.
    expectMapError([&] { map.Initialise(dir / "absent.xml", "North"); }, 22011,
                   "Cannot locate Attribute Map XML file specified");
    std::string broken = write("broken.xml", "<ATTRIBUTE-MAPS><North>");
    expectMapError([&] { map.Initialise(broken, "North"); }, 22015, "Loading Attribute Map XML failed");
    EXPECT_EQ(map.GetVortanAttribute("Desc"), "DESCRIPTION");

    // This file parses, so the old map has already been given up when the context turns out to be
    // absent. From here on lookups answer as if nothing had been loaded.
    expectMapError([&] { map.Initialise(sites, "East"); }, 22012, "Context name not found in XML");
    EXPECT_EQ(map.GetVortanAttribute("Desc"), "");
    EXPECT_EQ(map.GetHostAttribute("DESCRIPTION"), "DESCRIPTION");
}

TEST_F(AttributeMapTest, AddedSetComesAfterTheMapsOwnEntries) {
    std::string extra = write("extra.xml", R"xml(<ATTRIBUTE-MAPS><Extra>
        <EXTERNAL-MAP Name="OTHER" ExternalName="Desc"/>
        <EXTERNAL-MAP Name="GRADE" ExternalName="Grade"/>
        </Extra></ATTRIBUTE-MAPS>)xml");
    ASSERT_TRUE(map.Initialise(sites, "South"));
    EXPECT_TRUE(map.AddAttributeSet(extra, "Extra"));
    // Desc now has two entries, South's TEXT and the added OTHER. The first in order wins, so an
    // added set cannot override the map it extends.
    EXPECT_EQ(map.GetVortanAttribute("Desc"), "TEXT");
    EXPECT_EQ(map.GetVortanAttribute("Grade"), "GRADE");
    // The added entry is shadowed in the other direction but can still be found by its own Name.
    EXPECT_EQ(map.GetHostAttribute("OTHER"), "Desc");

    // Unlike a failed Initialise, a failed addition leaves the map as it was, including the set
    // added before.
    expectMapError([&] { map.AddAttributeSet(extra, "Missing"); }, 22012, "Context name not found in XML");
    EXPECT_EQ(map.GetVortanAttribute("Grade"), "GRADE");
}

TEST_F(AttributeMapTest, AddingASetWithoutMapIsAnObjectError) {
    std::string empty = write("empty.xml", "<ATTRIBUTE-MAPS><Extra/></ATTRIBUTE-MAPS>");
    EXPECT_TRUE(map.AddAttributeSet(empty, "Extra"));  // nothing to append yet
    // South has an entry to append and there is no map to take it, so this fails where the empty
    // Extra context passed.
    test::expectRuntimeError([&] { map.AddAttributeSet(sites, "South"); }, RuntimeError::ObjectNotSet);
}

TEST_F(AttributeMapTest, MembersAreReachableByName) {
    auto shared = std::make_shared<AttributeMap>();
    // The member is found although its name is written in lower case, and the Boolean result comes
    // back inside a Variant.
    EXPECT_TRUE(shared->invoke("initialise", {Variant(sites), Variant("North")}).toBoolean());
    EXPECT_EQ(shared->invoke("GetVortanAttribute", {Variant("Desc")}).toString(), "DESCRIPTION");
    EXPECT_EQ(shared->TypeName(), "AttributeMap");
}

class AttributeDomains : public ::testing::Test {
protected:
    // Declared before root, whose initialiser uses it. In destruction the order is reversed, so
    // root lets go of the object model before the installation goes.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO AttMapValidation (VortanAttributeName, MaterialListStyles, WeldListSummary, DwgInfoFile) "
        "VALUES ('DESCRIPTION', 1, 0, NULL), ('WELD-NO', 0, 1, 0);");
    AttributeMap map;
};

TEST_F(AttributeDomains, WithValidationOffEveryAttributeAndDomainPasses) {
    // The validation switch is off here, so neither an unlisted attribute nor an unknown domain is
    // held against the caller.
    EXPECT_TRUE(map.IsValidVortanAttribute("UNLISTED", "WeldListSummary"));
    EXPECT_TRUE(map.IsValidVortanAttribute("DESCRIPTION", "NoSuchDomain"));
}

TEST_F(AttributeDomains, WithValidationOnTheCatalogueDecides) {
    // The map is handed no check of its own; it follows the switch that is set through the shared
    // one.
    globalCheck()->setValidateDBOnRead(true);
    struct Case {
        const char* attribute;
        const char* domain;
        bool valid;
    };
    // The domain names a column of the attribute's row: 1 passes, while 0 and the NULL in
    // DwgInfoFile both refuse. With an empty domain the row's existence decides.
    const Case cases[] = {
        {"DESCRIPTION", "MaterialListStyles", true}, {"DESCRIPTION", "WeldListSummary", false},
        {"DESCRIPTION", "DwgInfoFile", false},       {"WELD-NO", "WeldListSummary", true},
        {"UNLISTED", "WeldListSummary", false},      {"DESCRIPTION", "", true},  // listed at all
        {"UNLISTED", "", false},                     {"O'NEIL", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.IsValidVortanAttribute(c.attribute, c.domain), c.valid) << c.attribute << " " << c.domain;
}

TEST_F(AttributeDomains, UnknownDomainIsRefusedWhileValidating) {
    globalCheck()->setValidateDBOnRead(true);
    // Domain names compare with case, so the lower-case spelling of a real column is refused like
    // an unknown one. An error, rather than False, keeps a wrong domain apart from an attribute
    // that is not valid in it.
    for (const char* domain : {"NoSuchDomain", "materialliststyles", "User"}) {
        SCOPED_TRACE(domain);
        expectMapError([&] { map.IsValidVortanAttribute("DESCRIPTION", domain); }, 22017,
                       "Illegal or Empty Domain name for User attribute");
    }
}

TEST_F(AttributeDomains, FilterLeftByAnotherUserDoesNotHideRowsAndIsCleared) {
    globalCheck()->setValidateDBOnRead(true);
    auto& rows = apartment().rows(CatalogueTable::AttMapValidation);
    // The row set is shared within the apartment, so this filter leaves WELD-NO visible and hides
    // the row the next question needs.
    rows.setFilter("VortanAttributeName = 'WELD-NO'");
    EXPECT_TRUE(map.IsValidVortanAttribute("DESCRIPTION", "MaterialListStyles"));
    // Both rows count again, so the lookup has removed the filter and not merely worked around it.
    EXPECT_EQ(rows.RecordCount(), 2u);
}

}  // namespace
}  // namespace kestrium
