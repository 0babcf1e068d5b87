// The style's path macros, its write tests and the folder operations that the collections use.
#include "kestrium/Style.h"

#include "kestrium/platform/Environment.h"
#include "repository/StyleFixture.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::styleFile;
using test::writeBytes;

// Checks how a style expands path macros, judges whether it may be exported or written, and
// creates, empties or deletes its folder. Most tests write a project list and a style file to
// disk, start the object model and then compare the style's answers with what is really on disk.
// Two build a Style by hand through Initialise instead, to control which parent it gets. The
// fixture's files must be written before startStyles, because the collection is built from the
// project list.
class StyleMacrosTest : public test::StyleTestBase {};

TEST_F(StyleMacrosTest, MacrosAreReplacedExactlyAndEveryTime) {
    auto style = startWithStyle("Std", styleFile(""));
    const std::string folder = styleFolder("Std");
    struct Case {
        std::string in;
        std::string out;
    };
    // Matching is case-sensitive and touches nothing but the macro: "$style$" stays as written,
    // and the backslash or slash after "$STYLE$" is kept, so one text can mix both separators.
    const Case cases[] = {
        {"$STYLE$\\a.txt;$STYLE$/b.txt", folder + "\\a.txt;" + folder + "/b.txt"},
        {"$style$/a.txt", "$style$/a.txt"},
        {"/plain/path.txt", "/plain/path.txt"},
        {"$INSTALL$|$ISODIR$|$PROJECT$", env::componentFolder() + "|" + isoFolder() + "|" + plantFolder()},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(style->MacroSubstitution(c.in), c.out) << c.in;
    EXPECT_EQ(style->invoke("MacroSubstitution", {Variant("$STYLE$")}).toString(), folder);
}

TEST_F(StyleMacrosTest, AReplacementThatHoldsALaterMacroHasItReplacedToo) {
    // The project folder's own name holds "$STYLE$", so expanding "$PROJECT$" brings in a macro
    // that was not in the input. That one is replaced as well, which gives the path up to "p"
    // followed by the style's path. The style's path itself contains "p$STYLE$", and that text
    // stays, so the replacement is not repeated on its own result.
    writeProjectList(test::projectEntry("Plant", "p$STYLE$", R"(<STYLE Name="Std"/>)"));
    writeProject("p$STYLE$", "Plant");
    auto style = startStyles()->Item(Variant(int32_t(1)));
    EXPECT_EQ(style->MacroSubstitution("$PROJECT$"), projectFolder("p") + style->Path());
}

TEST_F(StyleMacrosTest, MacrosNeedTheStylesProjectAndDirectory) {
    auto style = std::make_shared<Style>();
    style->Initialise("Loose", "/tmp", nullptr, nullptr, nullptr);
    // The text "x" holds no macro, yet the call still raises: the parent objects are needed before
    // any text is looked at.
    test::expectRuntimeError([&] { style->MacroSubstitution("x"); }, RuntimeError::ObjectNotSet);
}

TEST_F(StyleMacrosTest, WriteTestsFollowFolderFileAndAccessRights) {
    auto style = startWithStyle("Std", styleFile(""));
    EXPECT_TRUE(style->CanExport());
    EXPECT_TRUE(style->CanWrite());

    // Only the file loses its write permission, which separates the two tests: CanExport stays
    // true while CanWrite turns false.
    std::filesystem::permissions(stylePath("Std"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_TRUE(style->CanExport());
    EXPECT_FALSE(style->CanWrite()) << "read-only style file";
    // The permission must come back before the project is made read-only, or the last check would
    // pass because of the file and prove nothing about the project.
    std::filesystem::permissions(stylePath("Std"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    style->Parent()->ParentProject()->SetReadAccess("pw");
    EXPECT_TRUE(style->CanExport());
    EXPECT_FALSE(style->getProperty("CanWrite").toBoolean()) << "read-only project";
}

TEST_F(StyleMacrosTest, AccessRightsCompareTrimmedAndWithoutCase) {
    // The value is " write ", in lower case with a blank on each side, and must still count as
    // write access.
    const std::string data = R"(<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/>)"
                             R"(<ProjectAccess AccessRights=" write "/></PROJECT-DATA>)";
    writePlant(R"(<STYLE Name="Std"/>)", data);
    writeStyle("Std", styleFile(""));
    EXPECT_TRUE(startStyles()->Item(Variant("Std"))->CanWrite());
}

TEST_F(StyleMacrosTest, NoFolderMeansNoExportAndNoWrite) {
    // The style is listed but no file is written for it, so its folder does not exist.
    writePlant(R"(<STYLE Name="Std"/>)");
    auto style = startStyles()->Item(Variant(int32_t(1)));
    EXPECT_FALSE(style->CanExport());
    EXPECT_FALSE(style->CanWrite());
}

TEST_F(StyleMacrosTest, ANameThatIsNotOneFolderLevelGivesNoFolder) {
    writePlant(R"(<STYLE Name="../outside"/><STYLE Name=".."/><STYLE Name=""/>)");
    // "../outside" seen from the project folder leads to this real folder. Without it, DeleteDir
    // and ClearOutputFolders could return false merely because nothing was there.
    std::filesystem::create_directories(isoFolder() + "/outside");
    writeBytes(isoFolder() + "/outside/outside.xml", styleFile(""));
    auto styles = startStyles();
    ASSERT_EQ(styles->Count(), 3);
    for (const auto& style : styles->NewEnum()) {
        EXPECT_EQ(style->Path(), "") << style->Name();
        EXPECT_EQ(style->styleFilePath(), "") << style->Name();
        EXPECT_FALSE(style->DeleteDir());
        EXPECT_FALSE(style->ClearOutputFolders());
        // With no path to name, the error is the bare text, unlike the one for a missing file in a
        // valid folder, which adds the path.
        test::expectMessageError([&] { style->ReadStyle(); }, 22100, "Kestrium.Style", "Style Database Invalid");
    }
    EXPECT_TRUE(std::filesystem::exists(isoFolder() + "/outside/outside.xml"));
}

TEST_F(StyleMacrosTest, StyleFileIsCopiedFromTheSourceOfTheSameNameByDefault) {
    writePlant("");
    auto styles = startStyles();
    const std::string source = install.dir() / "templates";
    writeBytes(source + "/New.xml", "<STYLE/>");
    writeBytes(source + "/Other.xml", "<STYLE Other=\"1\"/>");
    auto style = std::make_shared<Style>();
    // The style is not in the project list; the collection is passed only as its parent, and the
    // test itself makes no folder "New".
    style->Initialise("New", plantFolder(), styles, nullptr, nullptr);
    EXPECT_TRUE(style->CreateStyleFile(source, ""));
    EXPECT_EQ(test::readBytes(stylePath("New")), "<STYLE/>");
    // A second call replaces the existing style file, and the target keeps the style's name
    // although the source is Other.xml.
    EXPECT_TRUE(style->CreateStyleFile(source, "Other"));
    EXPECT_EQ(test::readBytes(stylePath("New")), "<STYLE Other=\"1\"/>");
    test::expectMessageError([&] { style->CreateStyleFile(source, "Missing"); }, 22076, "Kestrium.Style",
                             "Error Setting up Style. Possible cause: part of style directory structure already "
                             "exists");
}

TEST_F(StyleMacrosTest, OutputFoldersAreEmptiedWhenAllThreeExist) {
    auto style = startWithStyle("Std", styleFile(""));
    // Each folder comes into being through the file written into it, so there is something to
    // remove.
    for (const char* name : {"Messages", "Reports", "Drawings"}) writeBytes(styleFolder("Std") + "/" + name + "/old", "x");
    EXPECT_TRUE(style->ClearOutputFolders());
    for (const char* name : {"Messages", "Reports", "Drawings"}) {
        EXPECT_TRUE(std::filesystem::is_directory(styleFolder("Std") + "/" + name));
        EXPECT_FALSE(std::filesystem::exists(styleFolder("Std") + "/" + name + "/old"));
    }
}

TEST_F(StyleMacrosTest, WithoutMessagesTheOtherOutputFoldersAreLeftAlone) {
    auto style = startWithStyle("Std", styleFile(""));
    writeBytes(styleFolder("Std") + "/Reports/old", "x");
    writeBytes(styleFolder("Std") + "/Drawings/old", "x");
    // A missing Messages folder stops the clearing before anything is removed, and the folder is
    // not created either.
    EXPECT_FALSE(style->ClearOutputFolders());
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Std") + "/Messages"));
    EXPECT_TRUE(std::filesystem::exists(styleFolder("Std") + "/Reports/old"));
    EXPECT_TRUE(std::filesystem::exists(styleFolder("Std") + "/Drawings/old"));
}

TEST_F(StyleMacrosTest, DeleteDirRemovesTheStyleFolder) {
    auto style = startWithStyle("Std", styleFile(""));
    EXPECT_TRUE(style->DeleteDir());
    EXPECT_FALSE(std::filesystem::exists(styleFolder("Std")));
    // The folder is already gone, so a repeated call answers false instead of raising an error.
    EXPECT_FALSE(style->DeleteDir());
}

}  // namespace
}  // namespace kestrium
