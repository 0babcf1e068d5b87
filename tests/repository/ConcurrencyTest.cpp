// Several users on one isometric directory, each through a process of their own: changes to the
// list files and to one style serialise, and none is lost without an error.
#include "kestrium/DataFiles.h"
#include "kestrium/Supplementary.h"
#include "repository/StyleFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

namespace kestrium {
namespace {

// Runs `work` in two child processes at once (each with an object model of its own, as two
// users' hosts have), with the letter "A" or "B"; true when both ended well.
bool inTwoProcesses(const std::function<void(const std::string&)>& work) {
    pid_t children[2];
    const char* letters[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        if (children[i] < 0) return false;
        if (children[i] != 0) continue;
        int status = 0;
        try {
            work(letters[i]);
        } catch (const ComError& error) {
            std::fprintf(stderr, "%s: %s\n", letters[i], text::escapeControls(error.description()).c_str());
            status = 1;
        }
        ::_exit(status);
    }
    bool ok = true;
    for (pid_t child : children) {
        int status = -1;
        ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

size_t countOf(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), expression),
                                             std::sregex_iterator()));
}

class ConcurrencyTest : public test::StyleTestBase {};

TEST_F(ConcurrencyTest, TwoProcessesAddingProjectsLoseNone) {
    writeProjectList("");
    ASSERT_TRUE(inTwoProcesses([&](const std::string& letter) {
        auto host = std::make_shared<Kestrium>();
        auto projects = host->IsometricDirs()->Item("Iso")->Projects();
        for (int i = 0; i < 40; ++i) projects->Add(letter + std::to_string(i), letter + std::to_string(i));
    }));
    const std::string list = test::readBytes(listFile());
    EXPECT_EQ(countOf(list, "<PROJECT Name=\"A[0-9]+\""), 40u);
    EXPECT_EQ(countOf(list, "<PROJECT Name=\"B[0-9]+\""), 40u);
    EXPECT_EQ(start()->Count(), 80);
}

TEST_F(ConcurrencyTest, TwoProcessesAddingDirectoriesLoseNone) {
    ASSERT_TRUE(inTwoProcesses([&](const std::string& letter) {
        auto host = std::make_shared<Kestrium>();
        auto dirs = host->IsometricDirs();
        for (int i = 0; i < 25; ++i) dirs->Add(install.dir() / (letter + std::to_string(i)), letter + std::to_string(i));
    }));
    const std::string list = test::readBytes(install.appDataFolder() + "/IsoDirList.xml");
    EXPECT_EQ(countOf(list, "<NAME>A[0-9]+</NAME>"), 25u);
    EXPECT_EQ(countOf(list, "<NAME>B[0-9]+</NAME>"), 25u);
}

// Each process reads the style, makes its change and saves; a save that someone else's save
// overtook is refused, and the user reads again and repeats the change. Every change ends up in
// the file.
TEST_F(ConcurrencyTest, TwoProcessesSavingOneStyleKeepEveryChange) {
    startWithStyle("Std", test::styleFile(""));
    ASSERT_TRUE(inTwoProcesses([&](const std::string& letter) {
        auto host = std::make_shared<Kestrium>();
        auto project = host->IsometricDirs()->Item("Iso")->Projects()->Item("Plant");
        auto style = project->Styles()->Item(Variant("Std"));
        for (int i = 0; i < 40; ++i) {
            for (;;) {
                style->ReadStyle();
                style->Supplementary()->DataFiles()->Add("K", letter + std::to_string(i));
                std::string name;
                try {
                    style->WriteStyle(name);
                    break;
                } catch (const ComError& error) {
                    if (error.number() != test::objectError(22101)) throw;
                }
            }
        }
    }));
    const std::string file = test::readBytes(stylePath("Std"));
    EXPECT_EQ(countOf(file, "FilePath=\"A[0-9]+\""), 40u);
    EXPECT_EQ(countOf(file, "FilePath=\"B[0-9]+\""), 40u);
}

}  // namespace
}  // namespace kestrium
