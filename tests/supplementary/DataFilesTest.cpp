// The file entries and the style's two file lists: the entry's setters and element, the
// settings-collection members, the keyed accessors that file-bearing settings go through, and the
// lists' lines of the generator's file list.
#include "kestrium/DataFiles.h"

#include "kestrium/ReportFiles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "repository/StyleFixture.h"

namespace kestrium {
namespace {

using test::expectMessageError;
using test::writeBytes;

using test::setStyleState;
using test::styleState;

// ---- The file entry ----

class VORTANFileTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: the install must exist before startObjectModel is
    // called on it.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel();
    std::shared_ptr<VORTANFile> entry = std::make_shared<VORTANFile>();
};

TEST_F(VORTANFileTest, StartsEnabledWithTheEditText) {
    EXPECT_EQ(entry->FilePath(), "");
    EXPECT_EQ(entry->FileType(), "");
    EXPECT_EQ(entry->FileText(), "<Edit>");
    EXPECT_TRUE(entry->Enabled());
    EXPECT_EQ(entry->TypeName(), "VORTANFile");
}

TEST_F(VORTANFileTest, PathAndKeywordMarkTheStyleChangedOnEveryCall) {
    entry->setFilePath("a.txt");
    EXPECT_EQ(styleState(), kExportAndSavePending);
    // Reset between the calls; otherwise the state left by the first call would satisfy the second
    // check even if the setter skipped an equal value.
    setStyleState(kUnchanged);
    entry->setFilePath("a.txt");
    EXPECT_EQ(styleState(), kExportAndSavePending);
    setStyleState(kUnchanged);
    entry->setProperty("FileType", Variant("FONT-FILE"));
    EXPECT_EQ(entry->FileType(), "FONT-FILE");
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(VORTANFileTest, FileTextAlwaysReadsEditButMarksTheStyleChanged) {
    // The value written is dropped, yet the write still counts as a change to the style.
    entry->setProperty("FileText", Variant("Mine"));
    EXPECT_EQ(entry->getProperty("FileText").toString(), "<Edit>");
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(VORTANFileTest, EnabledAndInitLeaveTheChangeState) {
    // Switched off before Init, so the check below shows that Init replaces path and keyword but
    // keeps the flag.
    entry->setEnabled(false);
    EXPECT_TRUE(entry->Init("p.dat", "FONT-FILE"));
    EXPECT_EQ(entry->FilePath(), "p.dat");
    EXPECT_EQ(entry->FileType(), "FONT-FILE");
    EXPECT_FALSE(entry->Enabled());
    EXPECT_EQ(styleState(), kUnchanged);
    EXPECT_FALSE(entry->hasMember("Enabled"));
}

TEST_F(VORTANFileTest, ElementHoldsKeywordPathAndEnabledInThisOrder) {
    // Init and setEnabled leave the change state alone, so the pending state checked at the end
    // comes from the round trip and not from this setup.
    entry->Init("$STYLE$\\Fonts.fif", "FONT-FILE");
    entry->setEnabled(false);
    const std::string xml = test::writtenElement("VORTAN-FILE", [&](xml::Element& e) { entry->WriteXML(e); });
    // The whole text is compared, so attribute order and the spelling False are part of the
    // format; the macro and the backslash are written unresolved.
    EXPECT_EQ(xml, R"(<VORTAN-FILE FileType="FONT-FILE" FilePath="$STYLE$\Fonts.fif" Enabled="False"/>)");

    auto back = std::make_shared<VORTANFile>();
    test::readElement(xml, [&](const xml::Element& e) { back->ReadXML(e); });
    EXPECT_EQ(back->FileType(), "FONT-FILE");
    EXPECT_EQ(back->FilePath(), "$STYLE$\\Fonts.fif");
    EXPECT_FALSE(back->Enabled());
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(VORTANFileTest, ReadingSkipsWhatIsMissingOrDoesNotConvert) {
    struct Case {
        const char* xml;
        const char* fileType;
        const char* filePath;
        bool enabled;
    };
    // A missing attribute leaves the new entry's value: empty text, or true for the flag. "yes"
    // does not convert, so the flag stays true; "0" and "fALSE" give false, the latter showing
    // that letter case does not matter.
    const Case cases[] = {
        {R"(<VORTAN-FILE/>)", "", "", true},
        {R"(<VORTAN-FILE FilePath="x" Enabled="yes"/>)", "", "x", true},
        {R"(<VORTAN-FILE FileType="K" Enabled="0"/>)", "K", "", false},
        {R"(<VORTAN-FILE Enabled="fALSE"/>)", "", "", false},
        {R"(<VORTAN-FILE Enabled="-1"/>)", "", "", true},
    };
    for (const auto& c : cases) {
        // A new entry for each case, because a skipped attribute keeps what the object held before
        // and would carry a value over from the previous case.
        auto read = std::make_shared<VORTANFile>();
        test::readElement(c.xml, [&](const xml::Element& e) { read->ReadXML(e); });
        EXPECT_EQ(read->FileType(), c.fileType) << c.xml;
        EXPECT_EQ(read->FilePath(), c.filePath) << c.xml;
        EXPECT_EQ(read->Enabled(), c.enabled) << c.xml;
    }
}

// ---- The lists ----

class FileListTest : public ::testing::Test {
protected:
    test::TestInstall install;
    // Each row ties an object path to the keyword of its list entry, with a flag for append mode.
    // The bending report has a row for each mode, the other objects have one row. Style.Unknown,
    // used below, has none and so stands for an object without a keyword.
    std::shared_ptr<Kestrium> root = install.startObjectModel(
        "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
        "('Supplementary.Fonts', 'FONT-FILE', 0), ('Style.Messages', 'MESSAGE', 1), "
        "('Supplementary.BendingReport', 'BENDING-REPORT', 0), "
        "('Supplementary.BendingReport', 'BENDING-REPORT-APPEND', 1), "
        "('Supplementary.RepeatFile', 'REPEAT-FILE', 1);");
    std::shared_ptr<DataFiles> data = std::make_shared<DataFiles>();
    std::shared_ptr<ReportFiles> reports = std::make_shared<ReportFiles>();
};

TEST_F(FileListTest, ListsCarryTheirObjectPaths) {
    EXPECT_EQ(data->ObjectPath(), "Supplementary.DataFiles");
    EXPECT_EQ(reports->ObjectPath(), "Supplementary.ReportFiles");
    EXPECT_EQ(data->TypeName(), "DataFiles");
    EXPECT_EQ(reports->TypeName(), "ReportFiles");
}

TEST_F(FileListTest, AddGivesTheEntryItsPathAndMarksTheStyleChanged) {
    auto entry = data->Add("FONT-FILE", "/fonts/a.fif");
    EXPECT_EQ(entry->FileType(), "FONT-FILE");
    EXPECT_EQ(entry->FilePath(), "/fonts/a.fif");
    EXPECT_EQ(entry->ObjectPath(), "Supplementary.DataFiles.VORTANFile");
    EXPECT_EQ(data->Count(), 1);
    // Positions start at 1, and the comparison is of pointers: the list holds the very object Add
    // returned.
    EXPECT_EQ(data->Item(Variant(int32_t(1))), entry);
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(FileListTest, MemberObjectsAreAddedAsTheyAreWithoutChange) {
    auto entry = data->GetMemberObject();
    EXPECT_EQ(data->Count(), 0);
    // Init instead of the setters, which would mark the style changed and spoil the last check.
    // Unlike Add, this route gives the entry no object path.
    entry->Init("p", "K");
    EXPECT_EQ(data->invoke("AddMemberObject", {Variant(entry)}).toLong(), cmAddOK);
    EXPECT_EQ(data->Count(), 1);
    EXPECT_EQ(entry->ObjectPath(), "");
    EXPECT_EQ(styleState(), kUnchanged);
}

TEST_F(FileListTest, RemoveTakesOnlyAPositionInRange) {
    data->Add("A", "a");
    data->Add("B", "b");
    // With two entries, 0 and 3 lie just outside the range. Text is refused even when it is a
    // keyword in the list or reads as a number, as "1" does.
    for (const Variant& index : {Variant(int32_t(0)), Variant(int32_t(3)), Variant("A"), Variant("1")}) {
        expectMessageError([&] { data->Remove(index); }, 22030, "Kestrium.DataFiles",
                           "Invalid index in Remove method of collection");
    }
    expectMessageError([&] { reports->Remove(Variant("x")); }, 22030, "Kestrium.ReportFiles",
                       "Invalid index in Remove method of collection");
    // The two Add calls have already marked the style, so the state is cleared to show that Remove
    // marks it by itself. B then moves up to position 1.
    setStyleState(kUnchanged);
    data->invoke("Remove", {Variant(int32_t(1))});
    EXPECT_EQ(data->Count(), 1);
    EXPECT_EQ(data->Item(Variant(int32_t(1)))->FileType(), "B");
    EXPECT_EQ(styleState(), kExportAndSavePending);
}

TEST_F(FileListTest, ItemGivesNoObjectForAnythingButAPositionInRange) {
    data->Add("A", "a");
    // Where Remove raises an error for a bad index, Item returns a null pointer, so callers have
    // to test the result.
    EXPECT_EQ(data->Item(Variant(int32_t(0))), nullptr);
    EXPECT_EQ(data->Item(Variant(int32_t(2))), nullptr);
    EXPECT_EQ(data->Item(Variant("A")), nullptr);
    // A floating-point number is accepted as a position, unlike text.
    EXPECT_EQ(data->Item(Variant(1.0)), data->NewEnum().front());
}

TEST_F(FileListTest, EntryIsFoundByKeywordWithoutRegardToBlanksAndCase) {
    // The longer keyword comes first, so a match on the beginning of the keyword would return
    // "wrong". The catalogue's MESSAGE has to equal the whole entry keyword once blanks and case
    // are set aside.
    reports->Add("MESSAGES", "wrong");
    reports->Add(" message ", "right");
    EXPECT_EQ(reports->GetFilePath("Style.Messages", true), "right");
    EXPECT_TRUE(reports->HasFile("Style.Messages"));
    EXPECT_FALSE(reports->HasFile("Style.Unknown"));
}

TEST_F(FileListTest, SetFileAddsOrUpdatesTheEntryWhenTheCatalogueNamesOne) {
    EXPECT_FALSE(data->SetFile("Style.Unknown", "x"));
    EXPECT_EQ(data->Count(), 0);
    EXPECT_EQ(styleState(), kUnchanged);

    EXPECT_TRUE(data->SetFile("Supplementary.Fonts", "/f/one.fif"));
    EXPECT_EQ(styleState(), kExportAndSavePending);
    // The second call finds the FONT-FILE entry made by the first and rewrites its path, so the
    // count stays at 1.
    EXPECT_TRUE(data->SetFile("Supplementary.Fonts", "/f/two.fif"));
    ASSERT_EQ(data->Count(), 1);
    auto entry = data->Item(Variant(int32_t(1)));
    EXPECT_EQ(entry->FileType(), "FONT-FILE");
    EXPECT_EQ(entry->FilePath(), "/f/two.fif");
    EXPECT_TRUE(entry->Enabled());
}

// A path of more than one line is refused whether the object has its entry yet or not; nothing is
// stored either way, and the setter of the path hears of it.
TEST_F(FileListTest, APathTheEntryRefusesIsRefusedAlsoForANewEntry) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing entry" : "new entry");
        // Clears what the previous round left; in the first round there is nothing to remove,
        // which is no error.
        data->RemoveFile("Supplementary.Fonts");
        if (existing) data->SetFile("Supplementary.Fonts", "/f/old.fif");
        const ComError refused = test::expectComError([&] { data->SetFile("Supplementary.Fonts", "/f/a\nb.fif"); });
        EXPECT_EQ(refused.number(), messageErrorNumber(22000));
        // A refused new entry must not stay behind half made: the count is 0 without an earlier
        // entry, and 1 with the old path intact otherwise.
        EXPECT_EQ(data->Count(), existing ? 1 : 0);
        EXPECT_EQ(data->GetFilePath("Supplementary.Fonts"), existing ? "/f/old.fif" : "");
        test::expectComError([&] { data->SetFilePath("/f/a\rb.fif", "Supplementary.Fonts"); });
        EXPECT_EQ(data->GetFilePath("Supplementary.Fonts"), existing ? "/f/old.fif" : "");
    }
}

TEST_F(FileListTest, EmptyPathRemovesTheEntrySoTheSettingReadsSwitchedOff) {
    data->SetFilePath("/f/a.fif", "Supplementary.Fonts");
    EXPECT_TRUE(data->GetFileEnabled("Supplementary.Fonts"));
    // Clears the mark left by setting the path. Removal through an empty path then leaves the
    // state unchanged, in contrast to Remove, which marks the style.
    setStyleState(kUnchanged);
    data->SetFilePath("", "Supplementary.Fonts");
    EXPECT_FALSE(data->HasFile("Supplementary.Fonts"));
    EXPECT_FALSE(data->GetFileEnabled("Supplementary.Fonts"));
    EXPECT_EQ(data->GetFilePath("Supplementary.Fonts"), "");
    EXPECT_EQ(styleState(), kUnchanged);
    data->SetFilePath("", "Supplementary.Fonts");
    EXPECT_EQ(data->Count(), 0);
}

TEST_F(FileListTest, SwitchingOnWithoutEntryAddsOneWithAnEmptyPath) {
    // A missing entry already reads as off, so switching off has nothing to store and adds
    // nothing.
    data->SetFileEnabled(false, "Supplementary.Fonts");
    EXPECT_EQ(data->Count(), 0);
    data->SetFileEnabled(true, "Supplementary.Fonts");
    ASSERT_EQ(data->Count(), 1);
    EXPECT_EQ(data->GetFilePath("Supplementary.Fonts"), "");
    setStyleState(kUnchanged);
    // Switching off keeps the entry with its flag cleared; the count is still 1 at the end of the
    // test.
    data->SetFileEnabled(false, "Supplementary.Fonts");
    EXPECT_FALSE(data->GetFileEnabled("Supplementary.Fonts"));
    EXPECT_EQ(styleState(), kUnchanged);
    data->SetFileEnabled(true, "Style.Unknown");
    EXPECT_EQ(data->Count(), 1);
}

TEST_F(FileListTest, ReportModesWithTheirOwnKeywordsAreSeparateEntries) {
    // The last argument picks the catalogue row: false leads to BENDING-REPORT, true to
    // BENDING-REPORT-APPEND.
    reports->SetFilePath("/r/plain.txt", "Supplementary.BendingReport", false);
    reports->SetFilePath("/r/append.txt", "Supplementary.BendingReport", true);
    EXPECT_EQ(reports->Count(), 2);
    EXPECT_EQ(reports->GetFilePath("Supplementary.BendingReport", false), "/r/plain.txt");
    EXPECT_EQ(reports->GetFilePath("Supplementary.BendingReport", true), "/r/append.txt");
    EXPECT_TRUE(reports->RemoveFile("Supplementary.BendingReport", true));
    EXPECT_EQ(reports->GetFilePath("Supplementary.BendingReport", true), "");
    EXPECT_EQ(reports->GetFilePath("Supplementary.BendingReport", false), "/r/plain.txt");
    // An object with a single row has it whatever the mode asked for.
    reports->SetFilePath("/r/repeat.txt", "Supplementary.RepeatFile", false);
    // The row of this object is flagged for append mode, yet setting with false and reading with
    // true both reach its one entry.
    EXPECT_EQ(reports->GetFilePath("Supplementary.RepeatFile", true), "/r/repeat.txt");
}

TEST_F(FileListTest, ElementHoldsOneVortanFilePerEntryInOrder) {
    data->Add("FONT-FILE", "/f/a.fif");
    data->Add("OTHER", "b")->setEnabled(false);
    const std::string xml = test::writtenElement("DATA-FILES", [&](xml::Element& e) { data->WriteXML(e); });
    EXPECT_EQ(xml, R"(<DATA-FILES><VORTAN-FILE FileType="FONT-FILE" FilePath="/f/a.fif" Enabled="True"/>)"
                   R"(<VORTAN-FILE FileType="OTHER" FilePath="b" Enabled="False"/></DATA-FILES>)");

    auto back = std::make_shared<DataFiles>();
    // An entry already present shows that reading replaces the list: the count afterwards is 2,
    // not 3.
    back->Add("OLD", "old");
    test::readElement(xml, [&](const xml::Element& e) { back->ReadXML(e); });
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->Item(Variant(int32_t(1)))->FileType(), "FONT-FILE");
    EXPECT_FALSE(back->Item(Variant(int32_t(2)))->Enabled());
}

TEST_F(FileListTest, ReadingWithoutElementEmptiesTheListAndFails) {
    data->Add("OLD", "old");
    // The list is emptied before the missing element raises the error, and the old entries are not
    // put back. A caller that catches the error is left with an empty list.
    test::expectRuntimeError([&] { data->ReadXML(xml::Element()); }, RuntimeError::ObjectNotSet, "DataFiles");
    EXPECT_EQ(data->Count(), 0);
}

// ---- The lists' lines of the file list ----

class FileListExportTest : public test::StyleTestBase {
protected:
    void SetUp() override {
        style = startWithStyle("Std", test::styleFile(""));
        style->ReadStyle();
    }
    // Fetched from the style on every call and not kept, because reading a style again gives it a
    // new section with its own lists.
    std::shared_ptr<DataFiles> data() const { return style->Supplementary()->DataFiles(); }
    std::shared_ptr<ReportFiles> reports() const { return style->Supplementary()->ReportFiles(); }

    std::shared_ptr<Style> style;
};

TEST_F(FileListExportTest, DataFilesListEnabledFilesThatExistWithMacrosReplaced) {
    const std::string folder = styleFolder("Std");
    writeBytes(folder + "/Title.txt", "t");
    writeBytes(folder + "/Off.txt", "o");
    data()->NewEnum().front()->setEnabled(false);  // the default font file, which does not exist here
    // Of the entries added here one qualifies: Title.txt exists and is enabled, Missing.txt has no
    // file, and Off.txt exists but is switched off.
    data()->Add("TITLE-FILE", "$STYLE$\\Title.txt");
    data()->Add("MISSING-FILE", "$STYLE$/Missing.txt");
    data()->Add("OFF-FILE", "$STYLE$/Off.txt")->setEnabled(false);
    // A line break precedes the line and none follows it, so the text can be appended straight to
    // earlier lines. The backslash after the macro comes out as a slash.
    EXPECT_EQ(data()->ExportFLS(*style), "\r\nTITLE-FILE " + folder + "/Title.txt");
}

TEST_F(FileListExportTest, ReportFilesListEntriesWhoseFolderExists) {
    const std::string folder = styleFolder("Std");
    // The folder is created but Repeat.txt is not: a report's file need not exist yet, in contrast
    // to a data file. The entry under Nowhere drops out because its folder is missing.
    std::filesystem::create_directories(folder + "/Reports");
    reports()->Add("REPEAT-FILE", "$STYLE$\\Reports\\Repeat.txt");
    reports()->Add("BENDING-REPORT", "$STYLE$/Nowhere/Bend.txt");
    reports()->Add("SPOOL-FILE", "$PROJECT$/Spools.txt");
    EXPECT_EQ(reports()->ExportFLS(*style), "\r\nREPEAT-FILE " + folder + "/Reports/Repeat.txt\r\nSPOOL-FILE " +
                                                plantFolder() + "/Spools.txt");
}

TEST_F(FileListExportTest, NoQualifyingEntryGivesNoText) {
    // The export adds the list's name to the context and leaves it there on return, even when it
    // produces no text.
    apartment().setContext("FLS Style");
    EXPECT_EQ(reports()->ExportFLS(*style), "");
    EXPECT_EQ(apartment().context(), "FLS Style.ReportFiles");
}

}  // namespace
}  // namespace kestrium
