// The styles collection of a project: the style list in ProjectList.xml, adding, copying and
// removing styles with their folders and entries, and choosing a style by position or name.
#include "kestrium/Styles.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/Project.h"
#include "kestrium/Style.h"
#include "platform/files/BatchJournal.h"
#include "repository/StyleFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace kestrium {
namespace {

using test::expectMessageError;
using test::projectEntry;
using test::readBytes;
using test::styleFile;
using test::writeBytes;

const char* const kDuplicate = "Cannot use duplicate name for styles";
const char* const kSetUp = "Error Setting up Style. Possible cause: part of style directory structure already exists";

class StylesTest : public test::StyleTestBase {
protected:
    std::string templates() const { return install.dir() / "templates"; }
    void writeTemplate(const std::string& name) const { writeBytes(templates() + "/" + name + ".xml", styleFile("")); }

    static void expectStylesError(const std::function<void()>& action, int message, const char* text) {
        expectMessageError(action, message, "Kestrium.Styles", text);
    }
};

// Two entries of one project name cannot both be projects; the list may still come to hold them
// when it is edited after the start-up.
TEST_F(StylesTest, OfTwoEntriesOfTheProjectTheFirstIsReadAndBothGetANewStyle) {
    writePlant(R"(<STYLE Name="A"/>)");
    writeTemplate("Std");
    auto styles = startStyles();
    writeProjectList(projectEntry("Other", "other", R"(<STYLE Name="X"/>)") +
                     projectEntry("Plant", "plant", R"(<STYLE Name="A"/><STYLE Name="B"/>)") +
                     projectEntry("Plant", "plant2", R"(<STYLE Name="C"/>)"));
    styles->ReadStyleList();
    ASSERT_EQ(styles->Count(), 2);
    EXPECT_EQ(styles->Item(Variant(int32_t(1)))->Name(), "A");
    EXPECT_EQ(styles->Item(Variant(int32_t(2)))->Name(), "B");
    EXPECT_EQ(styles->ParentProject()->Name(), "Plant");

    styles->Add("Std", "", templates());
    EXPECT_EQ(readBytes(listFile()),
              test::projectList(projectEntry("Other", "other", R"(<STYLE Name="X"/>)") +
                                projectEntry("Plant", "plant", R"(<STYLE Name="A"/><STYLE Name="B"/><STYLE Name="Std"/>)") +
                                projectEntry("Plant", "plant2", R"(<STYLE Name="C"/><STYLE Name="Std"/>)")));
}

TEST_F(StylesTest, AddCreatesTheFolderTheFileAndTheEntry) {
    writePlant("");
    writeTemplate("Template");
    auto styles = startStyles();
    auto style = styles->Add("Template", "Pipework", templates());
    EXPECT_EQ(style->Name(), "Pipework");
    EXPECT_EQ(readBytes(stylePath("Pipework")), styleFile(""));
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_EQ(styles->Item(Variant("Pipework")), style);
    EXPECT_NE(readBytes(listFile()).find(R"(<STYLE Name="Pipework"/>)"), std::string::npos);
    EXPECT_EQ(state(), kUnchanged) << "nothing here touches the change state";
}

TEST_F(StylesTest, NewNamesAreRefusedBeforeAnythingIsCreated) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeTemplate("Std");
    const std::string listBefore = readBytes(listFile());
    auto styles = startStyles();
    struct Case {
        const char* name;
        int message;
        const char* text;
    };
    const Case cases[] = {
        {"Pipes", 22074, "Style name reserved"}, {"inputs", 22074, "Style name reserved"},
        {"EXPORTS", 22074, "Style name reserved"}, {"STD", 22070, kDuplicate},
        {"../Escape", 22076, kSetUp},          {"..", 22076, kSetUp},
        {"a/b", 22076, kSetUp},                 {"a\\b", 22076, kSetUp},
    };
    for (const auto& c : cases) {
        expectStylesError([&] { styles->Add("Std", c.name, templates()); }, c.message, c.text);
        EXPECT_EQ(styles->Count(), 1) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(styleFolder("STD")));
    EXPECT_FALSE(std::filesystem::exists(isoFolder() + "/Escape"));
    EXPECT_EQ(readBytes(listFile()), listBefore);
}

// A name that is not UTF-8 cannot be written into the list file, which is UTF-8: Add and Copy
// refuse it, saying so, before anything is made.
TEST_F(StylesTest, ANameThatIsNotUtf8IsRefusedByAddAndCopy) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeTemplate("Std");
    const std::string listBefore = readBytes(listFile());
    auto styles = startStyles();
    const std::string refused = std::string(kSetUp) +
                                "\r\nThe name \"Caf\\xE9\" is not UTF-8 (a byte shown as \\xNN is no part of a UTF-8 "
                                "character), and the list file, which is UTF-8, cannot hold it; nothing was changed.";
    expectStylesError([&] { styles->Add("Std", "Caf\xE9", templates()); }, 22076, refused.c_str());
    std::string name = "Caf\xE9";
    expectStylesError([&] { styles->Copy(styles->Item(Variant("Std")), name); }, 22076, refused.c_str());
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Caf\xE9")));
    EXPECT_EQ(readBytes(listFile()), listBefore);
}

// A file that cannot be read as a style would be listed and fail every command of the style: Add
// refuses it with the reading's error, naming the file and what is wrong with it, and makes
// nothing. The catalogue's current style and change state stay as they were.
TEST_F(StylesTest, AStyleFileThatCannotBeReadIsRefusedWhenAdded) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    const std::string listBefore = readBytes(listFile());
    auto styles = startStyles();
    auto current = styles->Item(Variant("Std"));
    current->ReadStyle();
    std::filesystem::create_directories(templates() + "/Folder.xml");
    const struct {
        const char* name;
        std::string content;  // none for the folder
        std::string why;
    } cases[] = {
        {"Empty", "", "is empty"},
        {"Text", "root:x:0:0:root:/root:/bin/sh\n", "is not XML: No document element found, line 2"},
        {"Other", "<TALVORIN-PROJECTLIST/>", "is not a style file: its root element is TALVORIN-PROJECTLIST, not STYLE"},
        {"Broken", "<STYLE><SUPPLEMENTARY/></STYLE>", "holds settings that cannot be read as a style's: "},
        {"Folder", {}, "is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = templates() + "/" + c.name + ".xml";
        if (std::string(c.name) != "Folder") writeBytes(file, c.content);
        try {
            styles->Add(c.name, "New", templates());
            ADD_FAILURE() << "added";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), messageErrorNumber(22100));
            EXPECT_EQ(error.source(), "Kestrium.Styles");
            const std::string said = "Style Database Invalid\r\nThe style file to start from [" + file + "] " + c.why;
            EXPECT_EQ(error.description().substr(0, said.size()), said) << error.description();
            EXPECT_TRUE(error.description().ends_with("; nothing was added.")) << error.description();
        }
        EXPECT_EQ(styles->Count(), 1);
        EXPECT_FALSE(std::filesystem::exists(styleFolder("New")));
        EXPECT_EQ(readBytes(listFile()), listBefore);
        EXPECT_EQ(globalCheck()->CurrentStyle(), current);
        EXPECT_EQ(state(), kUnchanged);
    }
}

TEST_F(StylesTest, MissingTemplateAddsNoStyle) {
    writePlant("");
    auto styles = startStyles();
    expectMessageError([&] { styles->Add("Nothing", "New", templates()); }, 22076, "Kestrium.Style", kSetUp);
    EXPECT_EQ(styles->Count(), 0);
    EXPECT_EQ(readBytes(listFile()).find("STYLE"), std::string::npos);
}

// A failed Add takes away what it made, so the same Add can be tried again.
TEST_F(StylesTest, UnparseableListFailsAndTakesTheNewStyleAway) {
    writePlant("");
    writeTemplate("Std");
    auto styles = startStyles();
    writeBytes(listFile(), "<TALVORIN-PROJECTLIST>");
    expectStylesError([&] { styles->Add("Std", "", templates()); }, 22057, "Error parsing ProjectList.xml file");
    EXPECT_EQ(styles->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Std")));
    writePlant("");
    styles->Add("Std", "", templates());
    EXPECT_EQ(styles->Count(), 1);
}

TEST_F(StylesTest, ChangesNeedAWritableProject) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeTemplate("Std");
    auto styles = startStyles();
    auto existing = styles->Item(Variant("Std"));
    styles->ParentProject()->SetReadAccess("pw");
    const std::function<void()> changes[] = {
        [&] { styles->Add("Std", "New", templates()); },
        [&] {
            std::string name = "New";
            styles->Copy(existing, name);
        },
        [&] { styles->Remove(Variant(int32_t(1))); },
    };
    for (const auto& change : changes) {
        auto error = test::expectComError(change);
        EXPECT_EQ(error.number(), 22059) << "the bare number";
        EXPECT_EQ(error.source(), "Kestrium.Styles");
        EXPECT_EQ(error.description(), "No write access to ProjectList.xml file");
    }
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_TRUE(std::filesystem::exists(stylePath("Std")));
}

TEST_F(StylesTest, CopyWithoutNewNameMeetsTheStyleItself) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    auto styles = startStyles();
    std::string name;
    expectStylesError([&] { styles->Copy(styles->Item(Variant("Std")), name); }, 22070, kDuplicate);
    EXPECT_EQ(name, "Std");
}

TEST_F(StylesTest, CopyFromAnotherProjectTakesTheFolderUnderTheNewName) {
    writeProjectList(projectEntry("Other", "other", R"(<STYLE Name="S1"/>)") + projectEntry("Plant", "plant"));
    writeProject("other", "Other");
    writeProject("plant", "Plant");
    const std::string source = projectFolder("other") + "/S1";
    writeBytes(source + "/S1.xml", styleFile(R"(StyleType="SPOOL")"));
    writeBytes(source + "/S1.opl", "switches");
    writeBytes(source + "/Messages/S1.mes", "old messages");
    writeBytes(source + "/Reports/r.txt", "old report");
    writeBytes(source + "/Drawings/d.dxf", "old drawing");
    auto projects = start();
    auto existing = projects->Item(Variant("Other"))->Styles()->Item(Variant("S1"));
    auto styles = projects->Item(Variant("Plant"))->Styles();

    std::string name = "S2";
    auto copy = styles->Copy(existing, name);
    EXPECT_EQ(copy->Name(), "S2");
    EXPECT_EQ(readBytes(stylePath("S2")), styleFile(R"(StyleType="SPOOL")"));
    EXPECT_FALSE(std::filesystem::exists(styleFolder("S2") + "/S1.xml"));
    EXPECT_EQ(readBytes(styleFolder("S2") + "/S1.opl"), "switches") << "other files keep their names";
    for (const char* output : {"Messages", "Reports", "Drawings"}) {
        EXPECT_TRUE(std::filesystem::is_directory(styleFolder("S2") + "/" + output));
        EXPECT_TRUE(std::filesystem::is_empty(styleFolder("S2") + "/" + output));
    }
    EXPECT_TRUE(std::filesystem::exists(source + "/Messages/S1.mes")) << "the original keeps its output";
    EXPECT_EQ(readBytes(listFile()), test::projectList(projectEntry("Other", "other", R"(<STYLE Name="S1"/>)") +
                                                       projectEntry("Plant", "plant", R"(<STYLE Name="S2"/>)")));
    copy->ReadStyle();
    EXPECT_EQ(copy->StyleType(), "SPOOL");
}

TEST_F(StylesTest, CopyIsRefusedWhereTheNewFolderExistsAlready) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeBytes(styleFolder("Leftover") + "/keep.txt", "someone's file");
    auto styles = startStyles();
    std::string name = "leftover";
    expectStylesError([&] { styles->Copy(styles->Item(Variant("Std")), name); }, 22076, kSetUp);
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_EQ(readBytes(styleFolder("Leftover") + "/keep.txt"), "someone's file");
}

TEST_F(StylesTest, ByNameAStyleNeedsItsExactNameAndItsStyleFile) {
    writePlant(R"(<STYLE Name="Std"/><STYLE Name="NoFile"/>)");
    writeStyle("Std", styleFile(""));
    auto styles = startStyles();
    EXPECT_EQ(styles->Item(Variant("Std"))->Name(), "Std");
    for (const char* name : {"NoFile", "std", "Unknown"}) {
        expectStylesError([&] { styles->Item(Variant(name)); }, 22031, "Invalid index in Item method of collection");
        expectStylesError([&] { styles->Remove(Variant(name)); }, 22030,
                          "Invalid index in Remove method of collection");
    }
    for (int32_t position : {0, 3}) {
        expectStylesError([&] { styles->Item(Variant(position)); }, 22031, "Invalid index in Item method of collection");
        expectStylesError([&] { styles->Remove(Variant(position)); }, 22030,
                          "Invalid index in Remove method of collection");
    }
    EXPECT_EQ(styles->Item(Variant(int32_t(2)))->Name(), "NoFile") << "by position the style is found";
    EXPECT_EQ(styles->Count(), 2);
}

TEST_F(StylesTest, RemoveDeletesTheFolderAndTheEntry) {
    writePlant(R"(<STYLE Name="A"/><STYLE Name="B"/>)");
    writeStyle("A", styleFile(""));
    writeStyle("B", styleFile(""));
    auto styles = startStyles();
    styles->Remove(Variant("B"));
    EXPECT_FALSE(std::filesystem::exists(styleFolder("B")));
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_EQ(readBytes(listFile()), test::projectList(projectEntry("Plant", "plant", R"(<STYLE Name="A"/>)")));
    styles->invoke("Remove", {Variant(int32_t(1))});
    EXPECT_EQ(styles->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(styleFolder("A")));
    EXPECT_EQ(readBytes(listFile()), test::projectList(projectEntry("Plant", "plant")));
}

// A list that cannot be read is no list without the style's entry: the folder it names stays, and
// the message says why the style could not be removed.
TEST_F(StylesTest, RemoveWhenTheListCannotBeReadKeepsTheFolder) {
    writePlant(R"(<STYLE Name="A"/>)");
    writeStyle("A", styleFile(""));
    auto styles = startStyles();
    writeBytes(listFile(), "<TALVORIN-PROJECTLIST>");
    expectStylesError([&] { styles->Remove(Variant("A")); }, 22075,
                      ("Error Deleting Style, probably sharing violation. Remove Directory using Explorer\r\n[" +
                       listFile() + "]\r\nError parsing ProjectList.xml file")
                          .c_str());
    EXPECT_TRUE(std::filesystem::exists(stylePath("A")));
    EXPECT_EQ(readBytes(listFile()), "<TALVORIN-PROJECTLIST>");
    EXPECT_EQ(styles->Count(), 0);
}

TEST_F(StylesTest, NamesDifferingOnlyInCaseInTheListFailTheStartUp) {
    writePlant(R"(<STYLE Name="Std"/><STYLE Name="STD"/>)");
    auto error = test::expectComError([&] { startStyles(); });
    EXPECT_EQ(error.number(), test::objectError(22145));
}

TEST_F(StylesTest, ProjectCopyRecreatesTheOutputFoldersOfItsStyles) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeBytes(styleFolder("Std") + "/Messages/old.mes", "x");
    writeBytes(styleFolder("Std") + "/Reports/old.txt", "x");
    writeBytes(styleFolder("Std") + "/Drawings/old.dxf", "x");
    auto projects = start();
    std::string folder = "plant2";
    std::string name = "Plant2";
    auto copy = projects->Copy(projects->Item(Variant("Plant")), folder, name);
    ASSERT_EQ(copy->Styles()->Count(), 1);
    const std::string copied = projectFolder("plant2") + "/Std";
    for (const char* output : {"Messages", "Reports", "Drawings"})
        EXPECT_TRUE(std::filesystem::is_empty(copied + "/" + output)) << output;
    EXPECT_TRUE(std::filesystem::exists(styleFolder("Std") + "/Messages/old.mes"));
}

// A copy takes the source under its lock, once an interrupted change of its folder is finished,
// and takes every file of the user's along, whatever its name, but never the source's staging
// folder or any name of a lock's (the lock held meanwhile, a break lock left, an earlier
// version's lock file). So does a copy of the project, beside the project's own files too.
TEST_F(StylesTest, ACopyFinishesTheSourcesInterruptedChangeFirstAndTakesEveryUserFile) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    const std::string source = styleFolder("Std");
    writeBytes(source + "/Std.opl", "old switches\r\n");
    // An export killed after its commit: the new switches wait in the staging folder.
    writeBytes(source + "/.kestrium/abcdefgh.0", "new switches\r\n");
    writeBytes(source + "/.kestrium/journal",
               test::wholeJournal("id abcdefgh\n" + test::journalPut(0, "new switches\r\n", 0644, source + "/Std.opl", "Std.opl")));
    // Files of the user's whose names look like working names.
    const std::set<std::string> userFiles = {"Std.xml.rad0A1B2.tmp", "Std.ddf.zzzzzzzz.new", "notes.20240131.old",
                                             "Std.xml.20241201.old", "Std.opl.abcdefgh.new", "notes.txt"};
    for (const std::string& name : userFiles) writeBytes(source + "/" + name, "the user's own\r\n");
    writeBytes(source + "/Std.xml.lock.break/holder", "a killed breaker's\n");
    auto projects = start();
    auto styles = projects->Item(Variant("Plant"))->Styles();
    std::string name = "Copy";
    styles->Copy(styles->Item(Variant("Std")), name);
    EXPECT_EQ(readBytes(source + "/Std.opl"), "new switches\r\n") << "the source's export was finished first";
    EXPECT_FALSE(std::filesystem::exists(source + "/.kestrium/journal"));
    std::set<std::string> copied;
    for (const auto& entry : std::filesystem::directory_iterator(styleFolder("Copy")))
        if (!entry.is_directory()) copied.insert(entry.path().filename());
    std::set<std::string> expected = userFiles;
    expected.insert({"Copy.xml", "Std.opl"});
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(readBytes(styleFolder("Copy") + "/Std.opl"), "new switches\r\n");
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Copy") + "/.kestrium"));
    const auto lockNames = [](const std::string& folder, const std::string& guarded) {
        std::vector<std::string> found;
        for (const char* suffix : {".lock", ".lock.break"})
            if (std::filesystem::exists(folder + "/" + guarded + suffix)) found.push_back(guarded + suffix);
        return found;
    };
    for (const std::string guarded : {"Std.xml", "Copy.xml"})
        EXPECT_EQ(lockNames(styleFolder("Copy"), guarded), std::vector<std::string>{});

    std::string folder = "plant2";
    std::string projectName = "Plant2";
    std::filesystem::remove_all(source + "/Std.xml.lock.break");
    writeBytes(source + "/Std.xml.lock", "");
    writeBytes(projectFolder("plant") + "/notes.txt", "the user's own\r\n");
    writeBytes(projectFolder("plant") + "/notes.txt.lock.break/holder", "a killed breaker's\n");
    projects->Copy(projects->Item(Variant("Plant")), folder, projectName);
    std::set<std::string> inProjectCopy;
    for (const auto& entry : std::filesystem::directory_iterator(projectFolder("plant2") + "/Std"))
        if (!entry.is_directory()) inProjectCopy.insert(entry.path().filename());
    expected = userFiles;
    expected.insert({"Std.xml", "Std.opl"});
    EXPECT_EQ(inProjectCopy, expected);
    EXPECT_FALSE(std::filesystem::exists(projectFolder("plant2") + "/Std/.kestrium"));
    EXPECT_EQ(lockNames(projectFolder("plant2") + "/Std", "Std.xml"), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(projectFolder("plant2") + "/notes.txt"));
    EXPECT_EQ(lockNames(projectFolder("plant2"), "notes.txt"), std::vector<std::string>{});
}

// A copy whose source's journal cannot be acted on copies nothing and says why.
TEST_F(StylesTest, ACopyOfAStyleWhoseJournalCannotBeActedOnIsRefused) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(""));
    writeBytes(styleFolder("Std") + "/.kestrium/journal", "kestrium batch journal 2\nid abcdefgh\nkind export\nend\n");
    auto styles = startStyles();
    std::string name = "Copy";
    const ComError error = test::expectComError([&] { styles->Copy(styles->Item(Variant("Std")), name); });
    EXPECT_EQ(error.number(), test::objectError(22076));
    EXPECT_NE(error.description().find(styleFolder("Std") + "/.kestrium/journal of an interrupted change cannot be acted on: "
                                       "it was written by an earlier version"),
              std::string::npos)
        << error.description();
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Copy")));
    EXPECT_EQ(styles->Count(), 1);
}

// A copy killed at any step leaves nothing of it beside the user's files, or, once its folder took
// its place, the whole folder that the list does not name yet; the next copy of that name makes
// the whole copy, or is refused where that folder stands.
TEST_F(StylesTest, ACopyKilledAtAnyStepIsWholeOnceCopiedAgain) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", styleFile(R"(StyleType="SPOOL")"));
    writeBytes(styleFolder("Std") + "/Std.opl", "switches\r\n");
    writeBytes(styleFolder("Std") + "/Reports/r.txt", "report\r\n");
    // Each command starts the object model afresh, as a process of its own would.
    const auto fresh = [&] {
        root.reset();
        test::resetApartment();
        return startStyles();
    };
    const auto copy = [&] {
        auto styles = fresh();
        std::string name = "Copy";
        styles->Copy(styles->Item(Variant("Std")), name);
    };
    const auto undo = [&] {
        std::filesystem::remove_all(styleFolder("Copy"));
        writeProjectList(projectEntry("Plant", "plant", R"(<STYLE Name="Std"/>)"));
    };
    const auto before = test::treeSnapshot(isoFolder());
    copy();
    const auto whole = test::treeSnapshot(isoFolder());
    undo();
    ASSERT_EQ(test::treeSnapshot(isoFolder()), before);
    test::TempDir notes;
    int killed = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        const int status = test::inChildProcess([&] {
            test::endProcessAtStep(nth, notes / "step");
            copy();
        });
        if (status == 0) break;
        ASSERT_EQ(status, test::kEndedAtStep);
        ++killed;
        // The next command: the copy again while the list does not name it, else a reading of
        // every style, as a listing of the project does. Either way the project then holds the
        // whole copy.
        auto styles = fresh();
        auto expected = whole;
        if (styles->Count() == 1 && std::filesystem::exists(styleFolder("Copy"))) {
            std::string name = "Copy";
            expectStylesError([&] { styles->Copy(styles->Item(Variant("Std")), name); }, 22076, kSetUp);
            expected["ProjectList.xml"] = before.at("ProjectList.xml");
        } else if (styles->Count() == 1) {
            std::string name = "Copy";
            styles->Copy(styles->Item(Variant("Std")), name);
        } else {
            for (const auto& style : styles->NewEnum()) style->ReadStyle();
        }
        // A save of the project list killed midway leaves its temporary, or its whole new list
        // under its pending name, beside the list, for a later save of the list to remove once it
        // is surely abandoned, or to replace; killed once the list is in place, it leaves its lock
        // (its folder, with its holder) for the next change of the list to take over. None is part
        // of the copy.
        auto found = test::treeSnapshot(isoFolder());
        std::erase_if(found, [](const auto& entry) {
            return entry.first.starts_with("ProjectList.xml.rad") || entry.first == "ProjectList.xml.new" ||
                   entry.first.starts_with("ProjectList.xml.lock");
        });
        EXPECT_EQ(found, expected) << "killed at " << readBytes(notes / "step");
        undo();
        ASSERT_LT(nth, 300);
    }
    EXPECT_GT(killed, 3);
}

}  // namespace
}  // namespace kestrium
