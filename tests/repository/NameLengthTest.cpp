// Names given to the object model at the folder's limit, in bytes: Styles.Add and Copy take a
// style name only where its style file and the working names beside it fit, Projects.Copy a
// project name only where its data file and their working names do, and refuse one byte more
// before anything is made, with the message of a name that cannot be had and why. A style that
// has such a name already is read, and a save or an export of it is refused saying to rename it.
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "repository/StyleExportFixture.h"

#include <unistd.h>

#include <filesystem>

namespace kestrium {
namespace {

using test::objectError;
using test::readBytes;

class NameLengthTest : public test::StyleExportTestBase {
protected:
    size_t limit() const { return static_cast<size_t>(::pathconf(plantFolder().c_str(), _PC_NAME_MAX)); }
    // The longest style name: room for ".xml" and a save's temporary beside it.
    size_t longestStyle() const { return limit() - std::string(".xml.radXXXXX.tmp").size(); }
};

TEST_F(NameLengthTest, StylesAddAndCopyTakeTheLongestNameAndRefuseOneByteMore) {
    writePlant(R"(<STYLE Name="Std"/>)");
    writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
    auto styles = startStyles();
    auto source = styles->Item(Variant("Std"));
    const std::string longest(longestStyle(), 'a');
    const std::string tooLong = longest + "b";
    const std::string said = "Style name reserved\r\nThe style name \"" + tooLong + "\" is " +
                             std::to_string(tooLong.size()) + " bytes long: in " + plantFolder() +
                             ", whose file system takes names of up to " + std::to_string(limit()) +
                             " bytes, a style name may have at most " + std::to_string(longest.size()) + " bytes";
    const std::string list = readBytes(listFile());
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"Add", [&] { styles->Add("Std", tooLong, styleFolder("Std")); }},
        {"Copy", [&] {
             std::string name = tooLong;
             styles->Copy(source, name);
         }},
    };
    for (const auto& [way, refusal] : refusals) {
        SCOPED_TRACE(way);
        const ComError error = test::expectComError(refusal);
        EXPECT_EQ(error.number(), objectError(22074));
        EXPECT_EQ(error.source(), "Kestrium.Styles");
        EXPECT_TRUE(error.description().starts_with(said)) << error.description();
        EXPECT_FALSE(std::filesystem::exists(styleFolder(tooLong)));
        EXPECT_EQ(readBytes(listFile()), list);
    }
    auto added = styles->Add("Std", longest, styleFolder("Std"));
    std::string copyName = std::string(longest.size(), 'c');
    auto copied = styles->Copy(source, copyName);
    for (const auto& style : {added, copied}) {
        style->ReadStyle();
        std::string name;
        style->WriteStyle(name);
        style->ExportStyle();
        EXPECT_TRUE(std::filesystem::exists(style->OutputBasePath() + ".opl"));
    }
    EXPECT_EQ(styles->Count(), 3);
}

TEST_F(NameLengthTest, ProjectsCopyRefusesANameWithoutRoomForItsDataFileBeforeCopying) {
    writePlant("");
    auto projects = start();
    const std::string longest(limit() - std::string("_BadData.xml.radXXXXX.tmp").size(), 'p');
    const std::string list = readBytes(listFile());
    std::string folder = longest + "p";
    std::string name;
    const ComError error = test::expectComError([&] { projects->Copy(projects->Item("Plant"), folder, name); });
    EXPECT_EQ(error.number(), objectError(22058));
    EXPECT_EQ(error.source(), "Kestrium.Projects");
    EXPECT_TRUE(error.description().starts_with("Error Copying Project\r\nThe project name \"" + folder + "\" is " +
                                                std::to_string(folder.size()) + " bytes long"))
        << error.description();
    EXPECT_FALSE(std::filesystem::exists(projectFolder(folder)));
    EXPECT_EQ(readBytes(listFile()), list);

    folder = longest;
    name.clear();
    auto copy = projects->Copy(projects->Item("Plant"), folder, name);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(std::filesystem::exists(copy->dataFilePath()));
    EXPECT_TRUE(copy->SetReadAccess(""));
    root.reset();
    EXPECT_EQ(start()->Count(), 2);
}

// Made before such names were refused: read as it is; its save and its export refused with the
// way on, and nothing written; a save under another name is that way.
TEST_F(NameLengthTest, AStyleWhoseNameLeavesNoRoomIsReadAndItsChangesSayToRenameIt) {
    writePlant("");
    const std::string name(longestStyle() + 1, 'n');
    writePlant("<STYLE Name=\"" + name + "\"/>");
    writeStyle(name, test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
    auto style = startStyles()->Item(Variant(name));
    style->ReadStyle();
    const std::string held = readBytes(stylePath(name));
    const std::string rename = "Nothing was changed: rename the style";
    const ComError saved = test::expectComError([&] {
        std::string same;
        style->WriteStyle(same);
    });
    EXPECT_EQ(saved.number(), objectError(22144));
    EXPECT_NE(saved.description().find(rename), std::string::npos) << saved.description();
    const ComError exported = test::expectComError([&] { style->ExportStyle(); });
    EXPECT_EQ(exported.number(), objectError(22140));
    EXPECT_NE(exported.description().find(rename), std::string::npos) << exported.description();
    EXPECT_EQ(readBytes(stylePath(name)), held);
    EXPECT_FALSE(std::filesystem::exists(styleFolder(name) + "/" + name + ".opl"));

    std::string renamed = "Renamed";
    style->WriteStyle(renamed);
    auto copy = startStyles()->Item(Variant("Renamed"));
    copy->ReadStyle();
    copy->ExportStyle();
    EXPECT_TRUE(std::filesystem::exists(copy->OutputBasePath() + ".opl"));
}

}  // namespace
}  // namespace kestrium
