// Files a user put in a style folder under names that look like a program's working names (a date
// or a random word between the name and ".old" or ".new") are the user's: every command that
// changes the style folder keeps them byte for byte, and a copy of the style takes them along.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

class UserFileNamesTest : public test::ChangingCommandsTest {
protected:
    UserFileNamesTest() { addDirectory("Plant", iso()); }

    std::string iso() const { return install.dir() / "iso"; }
    std::string folder(const std::string& style) const { return iso() + "/ref/" + style; }

    // The user's files as treeSnapshot shows them (bits and bytes), from the folder of `style`.
    std::map<std::string, std::string> userFilesIn(const std::string& style) const {
        std::map<std::string, std::string> found;
        const auto tree = test::treeSnapshot(folder(style));
        for (const std::string& name : kUserFiles)
            found[name] = tree.contains(name) ? tree.at(name) : "missing";
        return found;
    }

    static inline const std::vector<std::string> kUserFiles = {"notes.20240131.old", "Standard.xml.20241201.old",
                                                                "Standard.opl.abcdefgh.new"};
};

TEST_F(UserFileNamesTest, NamesLikeWorkingNamesSurviveEveryChangeAndGoAlongWithACopy) {
    for (const std::string& name : kUserFiles) writeBytes(folder("Standard") + "/" + name, "the user's " + name + "\r\n");
    std::filesystem::permissions(folder("Standard") + "/notes.20240131.old", std::filesystem::perms(0640));
    const auto before = userFilesIn("Standard");

    struct Case {
        std::vector<std::string> arguments;
        std::string file;   // a file of the style folder that shows the command did its work,
        std::string holds;  // with what it holds then
    };
    const std::string style = "Plant/Refinery/Standard";
    const Case cases[] = {
        {{"set", style, "Drawing.Controls.IsoScale", "50"}, "Standard.xml", R"(IsoScale="50")"},
        {{"export", style}, "Standard.opl", ""},
        {{"import", style, legacyStyle(), "--log", install.dir() / "import.log"}, "Legacy.dxf", "legacy frame"},
        {{"save", style}, "Standard.xml", R"(TemplateFile="$STYLE$\Legacy.dxf")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto run = test::runCommand(c.arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(readBytes(folder("Standard") + "/" + c.file).find(c.holds), std::string::npos);
        EXPECT_EQ(userFilesIn("Standard"), before);
    }

    const auto copied = test::runCommand({"styles", "copy", style, "Copy"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(userFilesIn("Copy"), before);
    EXPECT_EQ(userFilesIn("Standard"), before);
}

}  // namespace
}  // namespace kestrium
