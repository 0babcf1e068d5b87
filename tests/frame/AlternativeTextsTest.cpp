/*
 * Checks the list of alternative texts: the lines it exports, the limit set by the file's 1000
 * lines, the numbers it accepts and its XML form. SetUp loads three default texts into the
 * catalogue; Add and GetVORTANDefault look numbers up there, while AddMemberObject takes a member
 * without that lookup. ExportATexts checks the whole list before it stores a line, so a failed
 * export leaves the buffer as it was. The validation switch and the style state belong to the
 * global check, so tests set them before the step that depends on them.
 */
#include "kestrium/AlternativeTexts.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::expectMessageError;
using test::readElement;
using test::writtenElement;

class AlternativeTextsTest : public ::testing::Test {
protected:
    // The rows cover three kinds of number: -305 and -210 have a default text, and -201 is known
    // but its text is NULL. A number such as -999 has no row.
    void SetUp() override {
        root = install.startObjectModel(
            "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-305, 'Continued'), (-210, 'Support'), "
            "(-201, NULL);");
    }
    static int32_t state() { return globalCheck()->StyleState(); }
    static void setState(int32_t value) { globalCheck()->setStyleState(value); }
    // The buffer starts at count 0 and ExportATexts leaves the count at its last line, so
    // usedLines needs no adjustment.
    std::vector<std::string> exported() {
        ExportLines lines;
        texts->ExportATexts(lines);
        return lines.usedLines();
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root;
    std::shared_ptr<AlternativeTexts> texts = std::make_shared<AlternativeTexts>();
};

TEST_F(AlternativeTextsTest, FileLinesComeHighestNumberFirstUnderTheHeader) {
    texts->Add(-305, "Continued text   ");
    texts->Add(-210, "Support text");
    texts->Add(-305, "");
    // Four header lines, three texts and an empty last line make eight. -210 comes before -305,
    // and the two texts for -305 stay in the order they were added. Trailing spaces are cut, so an
    // empty text leaves the bare number.
    const std::vector<std::string> expected = {
        "ATEXT  ", " NO.  ALTERNATIVE TEXT", "----- ----------------", "", "-210  Support text",
        "-305  Continued text", "-305", ""};
    EXPECT_EQ(exported(), expected);
}

TEST_F(AlternativeTextsTest, EmptyListAddsNoLine) {
    ExportLines lines;
    lines.setCount(3);
    texts->ExportATexts(lines);
    EXPECT_EQ(lines.count(), 3);
}

TEST_F(AlternativeTextsTest, TextNumberOutsideTheGeneratorsRangeFailsTheLines) {
    auto member = texts->GetMemberObject();
    member->set<int16_t>("VORTANTextID", -1000);
    // AddMemberObject is used because Add would refuse -1000, which has no catalogue row. The
    // setter accepts it since validation has not been switched on.
    texts->AddMemberObject(member);
    ExportLines lines;
    expectMessageError([&] { texts->ExportATexts(lines); }, 22064, "Kestrium.AlternativeTexts",
                       "Error writing Atext file - check filename and output source permissions\r\n"
                       "alternative text number -1000; the generator's text numbers lie above -1000");
    EXPECT_EQ(lines.count(), 0) << "nothing is stored";
}

// The .alt file's buffer holds 1000 lines: the header, one line per text and the empty last line.
// A list read from a style file may hold more; its export names the count and the limit before
// any line is stored, under the file's own message, and no 16-bit count hides a larger list.
TEST_F(AlternativeTextsTest, ListTheFileCannotHoldIsNamedWithItsCount) {
    struct Case {
        int members;
        std::string detail;  // "" when the list fits
    };
    globalCheck()->setValidationEnabled(false);  // as when a style is read
    // Four header lines, 995 texts and the last line fill exactly 1000, so 996 is the first size
    // refused. In signed 16 bits 40000 would turn into -25536 and seem to fit, and 70000 would
    // turn into 4464 and be reported wrongly.
    const Case cases[] = {
        {995, ""},
        {996, "996 alternative texts; the file holds at most 995"},
        {40000, "40,000 alternative texts; the file holds at most 995"},
        {70000, "70,000 alternative texts; the file holds at most 995"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        std::string xml = "<ALTERNATIVE-TEXTS>";
        for (int i = 0; i < c.members; ++i) xml += R"(<ATEXT VORTANTextID="-210" AlternateText="t"/>)";
        xml += "</ALTERNATIVE-TEXTS>";
        // The same list serves all four cases; each read replaces its contents, so the count
        // equals this case's members and not a running total.
        readElement(xml, [&](const xml::Element& element) { texts->ReadXML(element); });
        EXPECT_EQ(texts->Count(), c.members) << "reading keeps every text of the file";
        ExportLines lines;
        if (c.detail.empty()) {
            texts->ExportATexts(lines);
            EXPECT_EQ(lines.count(), ExportLines::kCapacity);
            EXPECT_EQ(lines.usedLines().size(), 1000u);
            continue;
        }
        expectMessageError([&] { texts->ExportATexts(lines); }, 22064, "Kestrium.AlternativeTexts",
                           "Error writing Atext file - check filename and output source permissions\r\n" + c.detail);
        EXPECT_EQ(lines.count(), 0);
        // The first line is still empty, so not even the header was stored before the refusal.
        EXPECT_EQ(lines.line(1), "");
    }
}

// Other sections' lines before the texts leave less room, and the message says so.
TEST_F(AlternativeTextsTest, RoomLeftByEarlierLinesIsWhatTheMessageNames) {
    texts->Add(-210, "a");
    texts->Add(-305, "b");
    ExportLines lines;
    // After 994 lines there are 6 left, and the header and last line take 5 of them. That leaves
    // room for 1 text, one fewer than the list holds.
    lines.setCount(994);
    expectMessageError([&] { texts->ExportATexts(lines); }, 22064, "Kestrium.AlternativeTexts",
                       "Error writing Atext file - check filename and output source permissions\r\n"
                       "2 alternative texts; the file holds at most 1 after the lines before them");
}

// Add and AddMemberObject (the importer's and a fragment merge's way in) refuse the text that the
// file could not hold; the list stays as it was.
TEST_F(AlternativeTextsTest, CollectionRefusesTheTextBeyondTheFilesLimit) {
    // Members without a number are accepted this way, so the list can be filled without any
    // catalogue lookup.
    for (int i = 0; i < 995; ++i) texts->AddMemberObject(texts->GetMemberObject());
    const std::string refusal = "Subscript out of range: 995 alternative texts already; the .alt file holds at most 995";
    const std::function<void()> adds[] = {
        [&] { texts->Add(-210, "one too many"); },
        [&] { texts->AddMemberObject(texts->GetMemberObject()); },
    };
    for (const auto& add : adds) {
        ComError error = test::expectComError(add);
        EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::SubscriptOutOfRange));
        EXPECT_EQ(error.source(), "Kestrium.AlternativeTexts");
        EXPECT_EQ(error.description(), refusal);
    }
    EXPECT_EQ(texts->Count(), 995);
    // One removal brings the list to 994, and the limit is tested against the present count, so
    // the next Add succeeds.
    texts->invoke("Remove", {Variant(int32_t(1))});
    EXPECT_NE(texts->Add(-210, "fits again"), nullptr);
}

TEST_F(AlternativeTextsTest, AddNeedsACatalogueNumberWhateverTheSwitch) {
    // The order matters: the loop ends with validation on, and the setter check further down
    // depends on that.
    for (bool validation : {false, true}) {
        globalCheck()->setValidationEnabled(validation);
        expectMessageError([&] { texts->Add(-999, "x"); }, 22061, "Kestrium.AlternativeTexts",
                           "VORTANTextID not valid - check list of defaults");
    }
    EXPECT_EQ(texts->Count(), 0);
    // With validation on, the number setter asks too; an unchanged number is not asked about.
    auto member = texts->GetMemberObject();
    expectMessageError([&] { member->set<int16_t>("VORTANTextID", -999); }, 22061, "Kestrium.AlternativeTexts",
                       "VORTANTextID not valid - check list of defaults");
    // The refused number was not stored, so the member still has 0, and AddMemberObject then takes
    // it even with validation on.
    EXPECT_EQ(member->VORTANTextID(), 0);
    EXPECT_EQ(texts->AddMemberObject(member), cmAddOK);
}

TEST_F(AlternativeTextsTest, RemovalMarksTheStyleAndAQuestionDoesNot) {
    texts->Add(-210, "Support text");
    // Add has marked the style, so it is reset here; the state checked after the three questions
    // is then theirs alone.
    setState(kUnchanged);
    EXPECT_EQ(texts->GetVORTANDefault(-305), "Continued");
    // A NULL default text and a number with no row both give an empty string, so the answer does
    // not tell a caller whether the number is known.
    EXPECT_EQ(texts->GetVORTANDefault(-201), "");
    EXPECT_EQ(texts->GetVORTANDefault(-999), "");
    EXPECT_EQ(state(), kUnchanged);
    texts->invoke("Remove", {Variant(int32_t(1))});
    EXPECT_EQ(state(), kExportAndSavePending);
}

TEST_F(AlternativeTextsTest, ReadingPassesOverABrokenEntryAndKeepsTheRest) {
    readElement(R"(<ALTERNATIVE-TEXTS><ATEXT VORTANTextID="-210" AlternateText="Support"/>)"
                R"(<ATEXT AlternateText="no number"/><ATEXT VORTANTextID="-201"/><ATEXT VORTANTextID="x" AlternateText="y"/>)"
                R"(<ATEXT VORTANTextID="-305" AlternateText="Continued &amp; more"/></ALTERNATIVE-TEXTS>)",
                [&](const xml::Element& e) { texts->ReadXML(e); });
    // Of the five entries, one has no number, one no text and one a number that does not convert.
    // The other two come back in their order, and the ampersand is escaped again on writing.
    EXPECT_EQ(writtenElement("ALTERNATIVE-TEXTS", [&](xml::Element& e) { texts->WriteXML(e); }),
              R"(<ALTERNATIVE-TEXTS><ATEXT VORTANTextID="-210" AlternateText="Support"/>)"
              R"(<ATEXT VORTANTextID="-305" AlternateText="Continued &amp; more"/></ALTERNATIVE-TEXTS>)");
}

}  // namespace
}  // namespace kestrium
