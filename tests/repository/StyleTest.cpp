// Reading and saving a style: the current style, the change state through reading, setters and
// saving, the validation switch, the root attributes, the default font file, the errors of a
// style that is missing, unreadable, unread or not writable, saving under another name, and the
// import hand-off.
#include "kestrium/Style.h"

#include "kestrium/DataFiles.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/MatList.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/Database.h"
#include "platform/files/FaultPoint.h"
#include "repository/StyleData.h"
#include "repository/StyleFixture.h"
#include "support/TestSupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <filesystem>

#include <unistd.h>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::readBytes;
using test::styleFile;

class StyleTest : public test::StyleTestBase {
protected:
    // The style Std's file refused, with its path and what stands there (`why`).
    void expectStyleInvalid(const std::function<void()>& action, const std::string& why = "is missing") {
        expectMessageError(action, 22100, "Kestrium.Style",
                           "Style Database Invalid\r\n[" + stylePath("Std") + "]\r\nThe style file " + why + ".");
    }
};

TEST_F(StyleTest, StyleFolderAndFileLieBelowTheProject) {
    auto style = startWithStyle("Std", styleFile(""));
    EXPECT_EQ(style->Name(), "Std");
    EXPECT_EQ(style->Path(), styleFolder("Std"));
    EXPECT_EQ(style->styleFilePath(), stylePath("Std"));
    EXPECT_EQ(style->OutputBasePath(), styleFolder("Std") + "/Std");
    EXPECT_EQ(style->Parent()->ParentProject()->Name(), "Plant");
}

TEST_F(StyleTest, ChangeStateIsTheStoredStateAndItsText) {
    struct Case {
        std::string attributes;
        int32_t state;
        const char* text;
    };
    const Case cases[] = {
        {"", kUnchanged, "Unchanged"},
        {R"(StyleState="1")", kSavePending, "Save Pending"},
        {R"(StyleState="2")", kExportPending, "Export Pending"},
        {R"(StyleState="3")", kExportAndSavePending, "Export and Save Pending"},
        {R"(StyleState="9")", 9, ""},
        {R"(StyleState="2.5")", kExportPending, "Export Pending"},
        {R"(StyleState="three")", kUnchanged, "Unchanged"},
    };
    auto style = startWithStyle("Std", styleFile(""));
    for (const auto& c : cases) {
        writeStyle("Std", styleFile(c.attributes));
        setState(kExportAndSavePending);
        style->ReadStyle();
        EXPECT_EQ(state(), c.state) << c.attributes;
        EXPECT_EQ(style->StyleState(), c.text) << c.attributes;
    }
}

TEST_F(StyleTest, MissingBehaviourAndTypeTakeTheCataloguesFirstValues) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    EXPECT_EQ(style->ExportBehaviour(), "EXPORT WHEN CHANGED");
    EXPECT_EQ(style->StyleType(), "ISOMETRIC");

    writeStyle("Std", styleFile(R"(StyleType="SPOOL" ExportBehaviour="NEVER EXPORT")"));
    style->ReadStyle();
    EXPECT_EQ(style->ExportBehaviour(), "NEVER EXPORT");
    EXPECT_EQ(style->StyleType(), "SPOOL");
}

TEST_F(StyleTest, ExportBehaviourIsStoredAsGivenWithoutChange) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    style->setProperty("ExportBehaviour", Variant("anything"));
    EXPECT_EQ(style->ExportBehaviour(), "anything");
    EXPECT_EQ(state(), kUnchanged);
}

TEST_F(StyleTest, ReadingRestoresTheValidationSwitchAndSetsTheStyleFolder) {
    auto style = startWithStyle("Std", styleFile(""));
    for (bool before : {true, false}) {
        globalCheck()->setValidationEnabled(before);
        style->ReadStyle();
        EXPECT_EQ(globalCheck()->ValidationEnabled(), before);
    }
    EXPECT_EQ(globalCheck()->stylePath(), styleFolder("Std"));
    EXPECT_EQ(globalCheck()->CurrentStyle(), style);
}

TEST_F(StyleTest, MissingStyleFileFailsBeforeTheValidationSwitchIsTouched) {
    writePlant(R"(<STYLE Name="Std"/>)");
    std::filesystem::create_directories(styleFolder("Std"));
    auto style = startStyles()->Item(Variant(int32_t(1)));
    globalCheck()->setValidationEnabled(true);
    expectStyleInvalid([&] { style->ReadStyle(); });
    EXPECT_TRUE(globalCheck()->ValidationEnabled());
    EXPECT_EQ(globalCheck()->CurrentStyle(), style);
    EXPECT_EQ(style->Supplementary()->DataFiles()->Count(), 0) << "a new, empty tree";
}

// The style file is found under another letter case too, and only a regular file counts: a
// folder or a FIFO in its place is no style file, refused at once.
TEST_F(StyleTest, TheStyleFileIsARegularFileFoundWithoutRegardToCase) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="3")"));
    const std::string other = styleFolder("Std") + "/STD.XML";
    std::filesystem::rename(stylePath("Std"), other);
    setState(0);
    style->ReadStyle();
    EXPECT_EQ(state(), 3);
    std::filesystem::remove(other);
    for (const std::string& path : {stylePath("Std"), other}) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(path + (fifo ? " FIFO" : " folder"));
            ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
            const std::string standing = fifo ? "is a FIFO, not a file" : "is a folder, not a file";
            expectStyleInvalid([&] { style->ReadStyle(); }, standing);
            std::filesystem::remove(path);
        }
    }
}

TEST_F(StyleTest, UnreadableStyleFileFailsAndLeavesValidationOff) {
    auto style = startWithStyle("Std", styleFile(""));
    // A file that does not parse, or holds a name that saving would refuse, is named with the
    // place; a file missing a section its reader needs is refused as a whole.
    const std::string path = stylePath("Std");
    struct Case {
        std::string text;
        std::string description;
    };
    const Case cases[] = {
        {"<STYLE>\n<SUPPLEMENTARY>", "Style Database Invalid\r\n[" + path + "]\r\nStart-end tags mismatch, line 2"},
        {"<STYLE>\n<DRAWING-FRAME Ok=\"1\" B\xE9" "d=\"2\"/>" + std::string(test::kMinimalSupplementary) + "</STYLE>",
         "Style Database Invalid\r\n[" + path +
             "]\r\ninvalid attribute name \"B\\xE9d\" in element DRAWING-FRAME, line 2"},
        {"<STYLE><WELD-LIST><X\xFF/></WELD-LIST>" + std::string(test::kMinimalSupplementary) + "</STYLE>",
         "Style Database Invalid\r\n[" + path + "]\r\ninvalid element name \"X\\xFF\", line 1"},
        {styleFile("", "<SUPPLEMENTARY><DATA-FILES/></SUPPLEMENTARY>"), "Style Database Invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeStyle("Std", c.text);
        globalCheck()->setValidationEnabled(true);
        globalCheck()->setStylePath("before");
        expectMessageError([&] { style->ReadStyle(); }, 22100, "Kestrium.Style", c.description);
        EXPECT_FALSE(globalCheck()->ValidationEnabled());
        EXPECT_EQ(globalCheck()->stylePath(), "before");
    }
}

// Another client replaces the style file while it is read, through a share whose client may show
// the new bytes under the old size for a moment (a torn view), at each step of the reading: the
// reading answers with the old style or the new one (and a save after it takes the file it read
// for the one it read), never "Style Database Invalid". A damaged file is still refused with the
// same error: once it reads the same again (two readings, no wait), or once the reading gives up
// on a file that keeps changing and never parses.
TEST_F(StyleTest, AStyleFileReplacedUnderAReadingReadsOldOrNewAndADamagedOneIsRefused) {
    const std::string oldText = styleFile(R"(StyleState="1")");
    const std::string newText = styleFile(R"(StyleState="3" StyleType="SPOOL")");
    const std::string damaged = "<STYLE>\n<SUPPLEMENTARY>";
    auto style = startWithStyle("Std", oldText);
    const std::string path = stylePath("Std");
    // What a client that still holds the old size shows of the new file, and another such view.
    const std::string torn = newText.substr(0, oldText.size());
    const std::string tornOtherwise = newText.substr(0, oldText.size() - 5);
    // Bytes that another client puts at the name at the nth time the reading comes to the step:
    // as a new file renamed over the name, or written into the file that is there (which the
    // reading may hold open). An nth of 0 is every time, the bytes a little longer each time.
    enum class Put { Renamed, InPlace };
    struct View {
        Step step;
        int nth;
        std::string bytes;
        Put put = Put::Renamed;
    };
    struct Case {
        const char* what;
        std::string before;  // the file when the reading starts
        std::vector<View> views;
        int32_t state;  // the style read, or -1 when it is refused
    };
    const std::vector<Case> cases = {
        {"torn from before the open until the read, which holds it open",
         oldText, {{Step::ReadOpen, 1, torn}, {Step::ReadRead, 1, newText}}, 3},
        {"torn in the open file between the open and the read", oldText,
         {{Step::ReadRead, 1, torn, Put::InPlace}, {Step::ReadOpen, 2, newText}}, 3},
        {"torn from before the open until after the read", oldText,
         {{Step::ReadOpen, 1, torn}, {Step::ReadOpen, 2, newText}}, 3},
        {"torn one way, then another, then whole", oldText,
         {{Step::ReadOpen, 1, torn}, {Step::ReadOpen, 2, tornOtherwise}, {Step::ReadOpen, 3, newText}}, 3},
        {"replaced whole before the open", oldText, {{Step::ReadOpen, 1, newText}}, 3},
        {"replaced whole between the open and the read", oldText, {{Step::ReadRead, 1, newText}}, 1},
        {"damaged and the same at every reading", damaged, {}, -1},
        {"damaged otherwise at every reading", damaged, {{Step::ReadOpen, 0, damaged}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStyle("Std", c.before);
        std::map<Step, int> reached;
        {
            const test::ScopedFault replacing([&](Step step, const std::string& at) {
                if (at != path) return 0;
                const int nth = ++reached[step];
                for (const View& view : c.views) {
                    if (view.step != step || (view.nth != nth && view.nth != 0)) continue;
                    const std::string bytes = view.nth == 0 ? view.bytes + std::string(nth, ' ') : view.bytes;
                    if (view.put == Put::InPlace) {
                        test::writeBytes(path, bytes);
                        continue;
                    }
                    test::writeBytes(path + ".theirs", bytes);
                    std::filesystem::rename(path + ".theirs", path);
                }
                return 0;
            });
            if (c.state < 0) {
                expectMessageError([&] { style->ReadStyle(); }, 22100, "Kestrium.Style",
                                   "Style Database Invalid\r\n[" + path + "]\r\nStart-end tags mismatch, line 2");
            } else {
                EXPECT_NO_THROW(style->ReadStyle());
            }
        }
        if (c.state < 0) {
            // Read once and again; a file that keeps changing, again and again.
            if (c.views.empty()) {
                EXPECT_EQ(reached[Step::ReadOpen], 2) << "a file that reads the same again was waited for";
            } else {
                EXPECT_GT(reached[Step::ReadOpen], 2);
            }
            continue;
        }
        EXPECT_EQ(state(), c.state);
        // A save goes over the file the reading read, and only over that one.
        std::string name;
        if (c.state == 3) {
            EXPECT_NO_THROW(style->WriteStyle(name)) << "the reading kept the stamp of other bytes";
        } else {
            EXPECT_THROW(style->WriteStyle(name), ComError);
        }
    }
}

// A catalogue that cannot be read (gone since the start-up, a table it has not read yet) is no
// style file that cannot be used: the reading raises the engine's error, which names the catalogue.
TEST_F(StyleTest, ReadingWithACatalogueThatCannotBeReadRaisesTheEnginesError) {
    auto style = startWithStyle("Std", styleFile(""));
    root.reset();  // its end closes the catalogue: a table first used later is read from the file
    std::filesystem::remove(install.catalogueFile());
    const ComError error = test::expectComError([&] { style->ReadStyle(); });
    EXPECT_EQ(error.number(), db::kEngineError);
    EXPECT_NE(error.description().find(install.catalogueFile()), std::string::npos) << error.description();
}

// A save must not undo what another user saved after this reading: it is refused, with the file
// named and the advice to read again, and the other user's file stays as it is.
TEST_F(StyleTest, SaveOverAFileChangedSinceReadingIsRefused) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="0")"));
    style->ReadStyle();
    const std::string theirs = styleFile(R"(StyleState="0" StyleType="SPOOL")");
    writeStyle("Std", theirs);
    std::string name;
    // What happened leads; the message's own text follows it.
    expectMessageError([&] { style->WriteStyle(name); }, 22101, "Kestrium.Style",
                       "The style file [" + stylePath("Std") +
                           "] was changed by someone else after it was read; nothing was saved.\r\nStyle has not "
                           "been read in since that change: read the style again and repeat the change.");
    EXPECT_EQ(readBytes(stylePath("Std")), theirs);

    // Read again, the same save goes through, and so does the next one: a save takes a new stamp.
    style->ReadStyle();
    style->WriteStyle(name);
    style->WriteStyle(name);
    EXPECT_NE(readBytes(stylePath("Std")).find(R"(StyleType="SPOOL")"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(stylePath("Std") + ".lock"));
}

// A change as one holds the style's lock from its reading to its save, so no one else saves between:
// a save refused there as changed since the reading read what a share's client still showed from
// before another machine's save. The change is made again on the file as it stands, after a pause
// and with a warning, and keeps both; a file changed at every try is refused after a few.
TEST_F(StyleTest, AChangeAsOneWhoseReadingWasAnOldCopyIsMadeAgainOnTheFileAsItStands) {
    const std::string theirs = styleFile(R"(StyleState="0" StyleType="SPOOL")");
    struct Case {
        const char* what;
        int changedTries;  // how many tries see the file changed behind their reading
        int runs;          // how many times the change runs
        bool saved;
    };
    const Case cases[] = {
        {"an old copy read once", 1, 2, true},
        {"an old copy read at every try", 100, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto style = startWithStyle("Std", styleFile(R"(StyleState="0")"));
        fs::takeWarnings();
        test::ScopedPauseCount pauses;
        int runs = 0;
        const auto change = [&] {
            style->ReadStyle();
            if (runs++ < c.changedTries) writeStyle("Std", runs % 2 ? theirs : styleFile(R"(StyleState="0")"));
            style->setExportBehaviour("NEVER EXPORT");
            std::string name;
            style->WriteStyle(name);
        };
        if (c.saved) {
            style->changeAsOne(change);
            const std::string saved = readBytes(stylePath("Std"));
            EXPECT_NE(saved.find(R"(StyleType="SPOOL")"), std::string::npos) << saved;
            EXPECT_NE(saved.find("NEVER EXPORT"), std::string::npos) << saved;
        } else {
            const ComError refused = test::expectComError([&] { style->changeAsOne(change); });
            EXPECT_NE(refused.description().find("changed by someone else"), std::string::npos) << refused.description();
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(pauses.count(), c.runs - 1);
        const auto warnings = fs::takeWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("was a copy from before another's last save"), std::string::npos) << warnings[0];
        EXPECT_FALSE(std::filesystem::exists(stylePath("Std") + ".lock"));
    }
}

TEST_F(StyleTest, ReadingStyleBAfterAMovesTheCurrentStyleAndState) {
    writePlant(R"(<STYLE Name="A"/><STYLE Name="B"/>)");
    writeStyle("A", styleFile(R"(StyleState="1")"));
    writeStyle("B", styleFile(R"(StyleState="2")"));
    auto styles = startStyles();
    auto a = styles->Item(Variant("A"));
    auto b = styles->Item(Variant("B"));
    a->ReadStyle();
    auto entryOfA = a->Supplementary()->DataFiles()->Add("K", "p");
    b->ReadStyle();
    EXPECT_EQ(globalCheck()->CurrentStyle(), b);
    EXPECT_EQ(globalCheck()->stylePath(), styleFolder("B"));
    EXPECT_EQ(a->StyleState(), "Export Pending") << "every style reports the one state";
    entryOfA->setFilePath("q");
    EXPECT_EQ(b->StyleState(), "Export and Save Pending");
}

TEST_F(StyleTest, EachReadingBuildsAFreshTree) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    auto first = style->Supplementary();
    style->ReadStyle();
    EXPECT_NE(style->Supplementary(), first);
}

TEST_F(StyleTest, DefaultFontFileJoinsTheFontFolderWithOneSeparator) {
    struct Case {
        const char* fontPath;
        const char* expected;
    };
    const Case cases[] = {{"/opt/fonts/", "/opt/fonts/Fontstd.fif"}, {"/opt/prog/Data", "/opt/prog/Data/Fontstd.fif"}};
    auto style = startWithStyle("Std", styleFile(""));
    for (const auto& c : cases) {
        apartment().setFontPath(c.fontPath);
        style->ReadStyle();
        auto data = style->Supplementary()->DataFiles();
        ASSERT_EQ(data->Count(), 1);
        EXPECT_EQ(data->Item(Variant(int32_t(1)))->FileType(), "FONT-FILE");
        EXPECT_EQ(data->Item(Variant(int32_t(1)))->FilePath(), c.expected);
        EXPECT_EQ(state(), kUnchanged) << "the entry is added before the stored state is taken";
    }
}

TEST_F(StyleTest, AStylesOwnFontFileIsKept) {
    auto style = startWithStyle(
        "Std", styleFile("", R"(<SUPPLEMENTARY><DATA-FILES><VORTAN-FILE FileType=" font-file " FilePath="$STYLE$\My.fif" )"
                             R"(Enabled="False"/></DATA-FILES><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/>)"
                             R"(<TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>)"));
    style->ReadStyle();
    auto data = style->Supplementary()->DataFiles();
    ASSERT_EQ(data->Count(), 1);
    EXPECT_EQ(data->Item(Variant(int32_t(1)))->FilePath(), "$STYLE$\\My.fif");
}

TEST_F(StyleTest, SectionsAnswerToTheirClassNames) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    struct Case {
        const char* property;
        const char* typeName;
    };
    const Case cases[] = {{"AlternativeTexts", "AlternativeTexts"}, {"Drawing", "Drawing"},
                          {"DrawingFrame", "DrawingFrame"},         {"MaterialList", "MatList"},
                          {"Supplementary", "Supplementary"},       {"WeldList", "WeldList"}};
    for (const auto& c : cases) EXPECT_EQ(style->getProperty(c.property).toObject()->TypeName(), c.typeName);
    auto attributes = style->DrawingFrame()->getProperty("Attributes").toObject();
    EXPECT_EQ(attributes->TypeName(), "DFAttributes");
    EXPECT_EQ(style->DrawingFrame()->Attributes(), attributes) << "the same object for the frame's life";
    EXPECT_EQ(style->MaterialList()->getProperty("CutList").toObject()->TypeName(), "MLCutList");
}

TEST_F(StyleTest, SectionsNeedAReadingFirst) {
    auto style = startWithStyle("Std", styleFile(""));
    for (const char* section :
         {"AlternativeTexts", "Drawing", "DrawingFrame", "MaterialList", "Supplementary", "WeldList"})
        test::expectRuntimeError([&] { style->getProperty(section); }, RuntimeError::ObjectNotSet);
    std::string name;
    expectMessageError([&] { style->WriteStyle(name); }, 22101, "Kestrium.Style", "Style has not been read in");
}

TEST_F(StyleTest, SavingClearsTheSavePartAndWritesTheClearedState) {
    struct Case {
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {{kExportAndSavePending, kExportPending},
                          {kSavePending, kUnchanged},
                          {kExportPending, kExportPending},
                          {kUnchanged, kUnchanged},
                          {5, 5}};
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    for (const auto& c : cases) {
        setState(c.before);
        std::string name;
        style->WriteStyle(name);
        EXPECT_EQ(name, "Std");
        EXPECT_EQ(state(), c.after);
        EXPECT_NE(readBytes(stylePath("Std")).find("StyleState=\"" + std::to_string(c.after) + "\""), std::string::npos);
    }
}

// A reading of a style whose file is missing, where nothing waits for it (no staging folder, or one
// without the save's pending file), is told at once: the pending file is looked for once, no lock is
// taken and nothing pauses, for nothing can come.
TEST_F(StyleTest, AReadingOfAMissingStyleFileWhereNothingWaitsNeverWaits) {
    for (const bool staging : {false, true}) {
        SCOPED_TRACE(staging ? "an empty staging folder" : "no staging folder");
        auto style = startWithStyle("Std", styleFile(""));
        std::filesystem::remove(stylePath("Std"));
        std::filesystem::remove_all(styleFolder("Std") + "/.kestrium");
        if (staging) std::filesystem::create_directory(styleFolder("Std") + "/.kestrium");
        int looks = 0;
        int pauses = 0;
        int locks = 0;
        const test::ScopedFault counted([&](Step step, const std::string& path) {
            if (step == Step::Openat2 && path.ends_with(".new")) ++looks;
            if (step == Step::Pause) ++pauses;
            if (step == Step::LockCreate) ++locks;
            return 0;
        });
        expectStyleInvalid([&] { style->ReadStyle(); });
        EXPECT_LE(looks, 1);
        EXPECT_EQ(pauses, 0);
        EXPECT_EQ(locks, 0);
    }
}

// A reading that fails leaves settings that are not the file's: no save writes them, not even once
// the file holds again the bytes the last good reading read, nor under another name, and none
// makes a style file where there is none.
TEST_F(StyleTest, ASaveAfterAFailedReadingChangesNoFile) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="0")"));
    style->ReadStyle();
    const std::string bytes = readBytes(stylePath("Std"));
    writeStyle("Std", "garbage");
    EXPECT_EQ(test::expectComError([&] { style->ReadStyle(); }).number(), test::objectError(22100));
    writeStyle("Std", bytes);
    const auto refusedSave = [&](std::string name) {
        const ComError error = test::expectComError([&] { style->WriteStyle(name); });
        EXPECT_EQ(error.number(), test::objectError(22100));
        EXPECT_NE(error.description().find("The last reading of the style file [" + stylePath("Std") + "] failed"),
                  std::string::npos)
            << error.description();
    };
    const auto project = test::treeSnapshot(plantFolder());
    for (const char* name : {"", "Std", "Copy"}) {
        SCOPED_TRACE(name);
        refusedSave(name);
        EXPECT_EQ(test::treeSnapshot(plantFolder()), project);
    }
    std::filesystem::remove(stylePath("Std"));
    refusedSave("");
    EXPECT_FALSE(std::filesystem::exists(stylePath("Std")));
}

TEST_F(StyleTest, SaveThatFailsKeepsTheStyleMarkedUnsaved) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    setState(kExportAndSavePending);
    // A folder in the style file's place: the folder tests pass, writing the file does not.
    std::filesystem::remove(stylePath("Std"));
    std::filesystem::create_directories(stylePath("Std") + "/in-the-way");
    std::string name;
    EXPECT_THROW(style->WriteStyle(name), ComError);
    EXPECT_EQ(state(), kExportAndSavePending);
}

// A style many times larger than a piece of its text goes to its file as it is written: a write
// that fails midway leaves the file as it was, nothing beside it, and the style unsaved; a save
// that goes through keeps the stamp of what it wrote, so the next save takes the file for its own
// and a change by anyone else is still seen.
TEST_F(StyleTest, ALargeStyleIsSavedAsItIsWrittenAndKeepsTheStampOfItsFile) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    auto dataFiles = style->Supplementary()->DataFiles();
    const int32_t entries = dataFiles->Count() + 2000;
    for (int i = 0; i < 2000; ++i) dataFiles->Add("EXTRA-FILE", "/data/" + std::to_string(i) + std::string(200, 'p'));
    setState(kExportAndSavePending);
    const std::string before = readBytes(stylePath("Std"));
    std::string name;
    {
        test::ScopedWriteFault fault(Step::FileWrite, 3, ENOSPC, "Std.xml");
        EXPECT_THROW(style->WriteStyle(name), ComError);
        EXPECT_EQ(fault.reached(), 3);
    }
    EXPECT_EQ(readBytes(stylePath("Std")), before);
    EXPECT_EQ(state(), kExportAndSavePending);
    for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std"))) {
        if (entry.path().filename() == ".kestrium") {
            EXPECT_TRUE(std::filesystem::is_empty(entry.path())) << "left behind";
            continue;
        }
        EXPECT_EQ(entry.path().filename(), "Std.xml") << "left behind";
    }

    style->WriteStyle(name);
    const std::string saved = readBytes(stylePath("Std"));
    EXPECT_GT(saved.size(), size_t{400000});
    EXPECT_EQ(state(), kExportPending);
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(stylePath("Std")), saved);
    writeStyle("Std", saved + " ");
    const ComError refused = test::expectComError([&] { style->WriteStyle(name); });
    EXPECT_NE(refused.description().find("changed by someone else"), std::string::npos) << refused.description();
    style->ReadStyle();
    EXPECT_EQ(style->Supplementary()->DataFiles()->Count(), entries);
}

TEST_F(StyleTest, SavingNeedsWriteAccess) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    style->Parent()->ParentProject()->SetReadAccess("pw");
    setState(kExportAndSavePending);
    std::string name;
    expectMessageError([&] { style->WriteStyle(name); }, 22144, "Kestrium.Style", "No write access to style xml file");
    EXPECT_EQ(state(), kExportAndSavePending);
}

// A style file or folder that cannot be written refuses the save before anything is touched: the
// file keeps its bytes, the style stays unsaved, the name given comes back as it was, and neither
// a lock file nor a temporary file is left. (Root writes into a read-only folder, so that case
// needs another user.)
TEST_F(StyleTest, SavingIntoAFileOrFolderThatCannotBeWrittenIsRefusedUntouched) {
    struct Case {
        const char* name;
        const char* readOnly;  // relative to the style folder; "" for the folder itself
    };
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    setState(kExportAndSavePending);
    const std::string before = readBytes(stylePath("Std"));
    for (const Case& c : {Case{"the style file", "Std.xml"}, Case{"the style folder", ""}}) {
        SCOPED_TRACE(c.name);
        if (std::string(c.readOnly).empty() && ::geteuid() == 0) continue;
        const std::filesystem::path target = std::filesystem::path(styleFolder("Std")) / c.readOnly;
        const auto writable = std::filesystem::status(target).permissions();
        std::filesystem::permissions(target, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                 std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        std::string name;
        expectMessageError([&] { style->WriteStyle(name); }, 22144, "Kestrium.Style",
                           "No write access to style xml file");
        std::filesystem::permissions(target, writable);
        EXPECT_EQ(name, "");
        EXPECT_EQ(state(), kExportAndSavePending);
        EXPECT_EQ(readBytes(stylePath("Std")), before);
        for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Std")))
            EXPECT_EQ(entry.path().filename(), "Std.xml") << "left behind";
    }
}

// A volume that is full is told as full, never as a style file that may not be written: a save on
// a volume with no free inode (the lock file cannot be made) or no free block (the new style file
// cannot be written) names the file and the system's reason, and one on a read-only volume is
// still told as no write access. Each volume is a small tmpfs put over the style folder in a
// child process with a mount namespace of its own, so that nothing outside the child sees it.
TEST_F(StyleTest, SavingOnAFullVolumeSaysItIsFullAndKeepsTheStyleFile) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    setState(kExportAndSavePending);
    const std::string folder = styleFolder("Std");
    const std::string bytes = readBytes(stylePath("Std"));
    const std::string told = install.dir() / "told";  // what the child was told, outside its volume
    const size_t pages = (bytes.size() + 4095) / 4096;
    struct Case {
        const char* what;
        std::string options;  // the tmpfs's; it holds nothing but the style file
        bool readOnly;
        std::string said;
    };
    const Case cases[] = {
        {"no free inode", "nr_inodes=2", false, folder + "/Std.xml.lock (No space left on device)"},
        {"no free block", "size=" + std::to_string(pages * 4096), false, folder + "/Std.xml (No space left on device)"},
        {"read-only", "", true, "No write access to style xml file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(told);
        const int status = test::inChildProcess([&] {
            const auto tell = [&](const std::string& what) { test::writeBytes(told, what); };
            const auto cannot = [&](const std::string& what) { tell("skip: " + what + ": " + std::strerror(errno)); };
            if (::unshare(CLONE_NEWNS) != 0) return cannot("no mount namespace of its own");
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannot("no private mounts");
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, c.options.c_str()) != 0) return cannot("no tmpfs");
            test::writeBytes(stylePath("Std"), bytes);
            if (c.readOnly && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return cannot("no read-only remount");
            std::string said = "saved";
            try {
                std::string name;
                style->WriteStyle(name);
            } catch (const ComError& error) {
                said = error.description();
            }
            tell(said + (readBytes(stylePath("Std")) == bytes ? "\nkept" : "\nchanged"));
        });
        ASSERT_EQ(status, 0);
        const std::string result = readBytes(told);
        if (result.starts_with("skip: ")) GTEST_SKIP() << result.substr(6);
        EXPECT_NE(result.find(c.said), std::string::npos) << result;
        EXPECT_EQ(result.find("No write access") != std::string::npos, c.readOnly) << result;
        EXPECT_TRUE(result.ends_with("\nkept")) << result;
    }
}

TEST_F(StyleTest, SavingUnderAnotherNameMakesANewStyleWithTheCurrentSettings) {
    auto style = startWithStyle("Std", styleFile(R"(StyleState="0" StyleType="SPOOL")"));
    style->ReadStyle();
    style->Supplementary()->DataFiles()->Add("EXTRA-FILE", "/x");
    const std::string before = readBytes(stylePath("Std"));
    std::string name = "Copy";
    style->WriteStyle(name);
    EXPECT_EQ(name, "Copy");
    EXPECT_EQ(readBytes(stylePath("Std")), before) << "this style's own file stays as it was";
    EXPECT_EQ(state(), kExportAndSavePending) << "and so does its change state";

    auto styles = style->Parent();
    ASSERT_EQ(styles->Count(), 2);
    auto copy = styles->Item(Variant("Copy"));
    EXPECT_EQ(style->settings()->filePath(), stylePath("Copy"));
    copy->ReadStyle();
    EXPECT_EQ(copy->StyleType(), "SPOOL");
    EXPECT_EQ(copy->StyleState(), "Export Pending");
    EXPECT_EQ(copy->Supplementary()->DataFiles()->Count(), 2);
    EXPECT_NE(readBytes(listFile()).find(R"(<STYLE Name="Copy"/>)"), std::string::npos);
}

TEST_F(StyleTest, SavingByNameTakesTheNameAsAValue) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    setState(kSavePending);
    style->invoke("WriteStyle", {Variant("")});
    EXPECT_EQ(state(), kUnchanged);
}

TEST_F(StyleTest, ImportsAreHandedOnToTheImporter) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    const std::string log = install.dir() / "import.log";
    test::writeBytes(install.dataFolder() + "/ImportSettings.xml", "<M/>");
    EXPECT_FALSE(style->Import("/legacy/std.opt", log));
    EXPECT_EQ(state(), kExportAndSavePending);
    EXPECT_EQ(readBytes(log), "StyleFile not set\r\n");
    setState(kUnchanged);
    EXPECT_FALSE(style->ImportStyleFragment("/fragments/title.xml", log));
    EXPECT_EQ(state(), kExportAndSavePending);
    EXPECT_NE(readBytes(log).find("Error loading Style data from /fragments/title.xml\r\n"), std::string::npos);
}

// A collection always hands its styles the importer; a style made by hand without one says so
// instead of reporting a failed import, and its drawing frame's merge, which never raises, fails.
TEST_F(StyleTest, StyleMadeWithoutAnImporterRefusesToImport) {
    writePlant("");
    auto style = std::make_shared<Style>();
    style->Initialise("Loose", plantFolder(), startStyles(), nullptr, nullptr);
    const std::string log = install.dir() / "import.log";
    test::expectRuntimeError([&] { style->Import("/legacy/std.opt", log); }, RuntimeError::ObjectNotSet);
    test::expectRuntimeError([&] { style->ImportStyleFragment("/fragments/f.xml", log); }, RuntimeError::ObjectNotSet);
    EXPECT_FALSE(style->MergeTemplateFragment("/fragments/f.xml"));
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(state(), kUnchanged);
}

TEST_F(StyleTest, ImportWithoutLogDoesNothingButMarkTheState) {
    auto style = startWithStyle("Std", styleFile(""));
    style->ReadStyle();
    EXPECT_FALSE(style->Import("/legacy/std.opt", ""));
    EXPECT_EQ(state(), kExportAndSavePending);
    EXPECT_FALSE(style->invoke("ImportStyleFragment", {Variant("f.xml"), Variant("")}).toBoolean());
}

}  // namespace
}  // namespace kestrium
