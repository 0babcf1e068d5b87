// The title texts and the instrument SKEYs: Add's duplicate rule, the change state of Add and
// Remove, and the .tib and .sin files a style export writes from them.
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/Supplementary.h"
#include "kestrium/TitleTexts.h"
#include "repository/StyleExportFixture.h"

namespace kestrium {
namespace {

class TitleTextsTest : public ::testing::Test {
protected:
    static int32_t state() { return globalCheck()->StyleState(); }
    static std::string textOf(const std::shared_ptr<TitleText>& member) { return member->get<std::string>("TText"); }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel();
    TitleTexts list;
};

// Texts are compared exactly, so a different case or a leading blank makes a new text. A refused
// one comes back as no member and raises no error. Of the four attempts three are stored.
TEST_F(TitleTextsTest, AddRefusesOnlyAnExactDuplicate) {
    ASSERT_TRUE(list.Add("Plant A"));
    EXPECT_FALSE(list.Add("Plant A"));
    EXPECT_TRUE(list.Add("plant a"));
    EXPECT_TRUE(list.Add(" Plant A"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(textOf(list.Item(Variant(int32_t(3)))), " Plant A");
}

TEST_F(TitleTextsTest, AddOfTheEmptyTextLeavesTheChangeStateOnce) {
    globalCheck()->setStyleState(kUnchanged);
    EXPECT_TRUE(list.Add(""));
    EXPECT_EQ(state(), kUnchanged);
    EXPECT_FALSE(list.Add(""));
    // This last Add shows that the list does mark changes, so the unchanged state found above
    // belongs to that one text.
    EXPECT_TRUE(list.Add("x"));
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(TitleTextsTest, RemovingATextMarksTheStyleChanged) {
    list.Add("a");
    // Add marks the style as well, so the state is reset between the two calls to leave Remove as
    // the only cause.
    globalCheck()->setStyleState(kUnchanged);
    list.Remove(Variant(int32_t(1)));
    EXPECT_EQ(state(), kExportAndSavePending);
}

// A member element without its attribute still becomes a member. If it were skipped, "c" would
// move up to position 2 and positions would no longer match the file.
TEST_F(TitleTextsTest, AMemberElementWithoutItsTextKeepsItsPlace) {
    test::readElement(R"(<TITLE-TEXTS><TITLE-TEXT TText="a"/><TITLE-TEXT/><TITLE-TEXT TText="c"/></TITLE-TEXTS>)",
                      [&](const xml::Element& e) { list.ReadXML(e); });
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(textOf(list.Item(Variant(int32_t(2)))), "");
    EXPECT_EQ(textOf(list.Item(Variant(int32_t(3)))), "c");
}

// ---- Generator files ----

class TextListExportTest : public test::StyleExportTestBase {
protected:
    // Wraps the given member elements in a section that also has the three required elements,
    // without which the style would not read.
    static std::string supplementaryWithLists(const std::string& skeys, const std::string& titles) {
        return "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><INSTRUMENT-SKEYS>" + skeys + "</INSTRUMENT-SKEYS><TITLE-TEXTS>" +
               titles + "</TITLE-TEXTS><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>";
    }
};

TEST_F(TextListExportTest, TitleBlockAndSpecialInstrumentsFilesHoldTheTextsUnchanged) {
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")",
                         supplementaryWithLists(R"(<INSTRUMENT-SKEY ISKEYText="PG"/><INSTRUMENT-SKEY ISKEYText="ti "/>)",
                                                R"(<TITLE-TEXT TText="  Plant &amp; Co"/><TITLE-TEXT TText=""/>)"
                                                R"(<TITLE-TEXT TText="Area 7"/>)"));
    style->ExportStyle();
    // Three heading lines come first (title, rule, empty line), then one line for each text.
    // Leading blanks, the empty text and, in the .sin file, the trailing blank of "ti " all
    // survive, and only the XML escape is resolved.
    EXPECT_EQ(test::readBytes(stdFile("Std.tib")), "TITLE BLOCK TEXT\r\n----------------\r\n\r\n  Plant & Co\r\n\r\nArea 7\r\n");
    EXPECT_EQ(test::readBytes(stdFile("Std.sin")), "SKEYS\r\n-----\r\n\r\nPG\r\nti \r\n");
}

// Without texts not even the heading is written: the files are not created at all.
TEST_F(TextListExportTest, EmptyListsWriteNoFile) {
    auto style = readStd();
    style->ExportStyle();
    EXPECT_FALSE(exists("Std.tib"));
    EXPECT_FALSE(exists("Std.sin"));
}

// The title block's buffer holds 42 lines: the title's three and 39 texts. The collection refuses
// the fortieth text from the host, the importer and a fragment merge alike, naming the limit.
TEST_F(TextListExportTest, ThirtyNineTitleTextsFillTheTitleBlockAndAFortiethIsRefused) {
    std::string titles;
    for (int i = 1; i <= 39; ++i) titles += "<TITLE-TEXT TText=\"T" + std::to_string(i) + "\"/>";
    auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", supplementaryWithLists("", titles));
    style->ExportStyle();
    // The three heading lines and 39 texts make exactly 42, so the largest allowed list still
    // exports.
    EXPECT_EQ(linesOf("Std.tib").size(), 42u);

    auto list = style->Supplementary()->TitleTexts();
    // Two ways into the full list: by text, and by a ready-made member, which skips the duplicate
    // test. Both must meet the same limit.
    const std::function<void()> adds[] = {
        [&] { list->Add("T40"); },
        [&] { list->AddMemberObject(list->GetMemberObject()); },
    };
    for (const auto& add : adds) {
        auto error = test::expectComError(add);
        EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::SubscriptOutOfRange));
        EXPECT_EQ(error.source(), "Kestrium.TitleTexts");
        EXPECT_EQ(error.description(), "Subscript out of range: 39 title texts already; the .tib file holds at most 39");
    }
    EXPECT_EQ(list->Count(), 39);
    // The duplicate test comes before the limit test: "T1" is already in the full list, so Add
    // returns no member, where "T40" raises the error.
    EXPECT_FALSE(list->Add("T1")) << "a duplicate is still answered with no member";
}

// A style file may hold more texts than the files take (written by hand or by an older version):
// reading keeps them all, so a save loses none, and the export names the list and its limit.
TEST_F(TextListExportTest, ListsTheFilesCannotHoldAreNamedWithTheirCountsAtExport) {
    struct Case {
        int titles;
        int skeys;
        std::string detail;
        std::string context;
    };
    // 40 and 998 are the first counts over their limits of 39 and 997. The 10,000 case covers the
    // thousands separator in the message.
    const Case cases[] = {
        {40, 0, "Subscript out of range: 40 title texts; the file holds at most 39", "TIB Style.Supplementary.TitleTexts"},
        {10000, 0, "Subscript out of range: 10,000 title texts; the file holds at most 39",
         "TIB Style.Supplementary.TitleTexts"},
        {0, 998, "Subscript out of range: 998 instrument SKEYs; the file holds at most 997",
         "SIN Style.Supplementary.InstrumentSKEYS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        std::string titles;
        for (int i = 0; i < c.titles; ++i) titles += "<TITLE-TEXT TText=\"T" + std::to_string(i) + "\"/>";
        std::string skeys;
        for (int i = 0; i < c.skeys; ++i) skeys += "<INSTRUMENT-SKEY ISKEYText=\"S" + std::to_string(i) + "\"/>";
        auto style = readStd(R"(ExportBehaviour="ALWAYS EXPORT")", supplementaryWithLists(skeys, titles));
        // Checked before the export: reading goes past the limit that Add enforces, and no text is
        // dropped.
        EXPECT_EQ(style->Supplementary()->TitleTexts()->Count(), c.titles);
        EXPECT_EQ(style->Supplementary()->InstrumentSKEYS()->Count(), c.skeys);
        auto error = test::expectComError([&] { style->ExportStyle(); });
        EXPECT_EQ(error.number(), messageErrorNumber(22140));
        // The export's message carries the list's own error text, then a line break and the
        // context, which names the list at fault.
        EXPECT_EQ(error.description(), c.detail + "\r\nContext : " + c.context);
        // The failure leaves neither file behind, so no shortened list can be taken for a complete
        // one.
        EXPECT_FALSE(exists("Std.tib"));
        EXPECT_FALSE(exists("Std.sin"));
    }
}

}  // namespace
}  // namespace kestrium
