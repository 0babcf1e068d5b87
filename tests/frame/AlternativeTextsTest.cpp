#include "kestrium/AlternativeTexts.h"

#include "catalogue/ExportLines.h"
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
    void SetUp() override {
        root = install.startObjectModel(
            "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-305, 'Continued'), (-210, 'Support'), "
            "(-201, NULL);");
    }
    static int32_t state() { return globalCheck()->StyleState(); }
    static void setState(int32_t value) { globalCheck()->setStyleState(value); }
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
    texts->AddMemberObject(member);
    ExportLines lines;
    expectMessageError([&] { texts->ExportATexts(lines); }, 22064, "Kestrium.AlternativeTexts",
                       "Error writing Atext file - check filename and output source permissions");
}

TEST_F(AlternativeTextsTest, AddNeedsACatalogueNumberWhateverTheSwitch) {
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
    EXPECT_EQ(member->VORTANTextID(), 0);
    EXPECT_EQ(texts->AddMemberObject(member), cmAddOK);
}

TEST_F(AlternativeTextsTest, RemovalMarksTheStyleAndAQuestionDoesNot) {
    texts->Add(-210, "Support text");
    setState(kUnchanged);
    EXPECT_EQ(texts->GetVORTANDefault(-305), "Continued");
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
    EXPECT_EQ(writtenElement("ALTERNATIVE-TEXTS", [&](xml::Element& e) { texts->WriteXML(e); }),
              R"(<ALTERNATIVE-TEXTS><ATEXT VORTANTextID="-210" AlternateText="Support"/>)"
              R"(<ATEXT VORTANTextID="-305" AlternateText="Continued &amp; more"/></ALTERNATIVE-TEXTS>)");
}

}  // namespace
}  // namespace kestrium
