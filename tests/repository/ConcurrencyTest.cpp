// Several users on one isometric directory, each through a process of their own: changes to the
// list files and to one style serialise, and none is lost without an error.
#include "kestrium/DataFiles.h"
#include "kestrium/Supplementary.h"
#include "repository/StyleFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <utility>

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

// One of two processes that copy a style to one new name in rounds: before each round it starts
// an object model of its own, says it is ready and waits for the signal to copy; then it writes
// how the copy went to its result file and says it is done.
class CopyingProcess {
public:
    CopyingProcess(std::string source, std::string result) : source_(std::move(source)), result_(std::move(result)) {
        if (::pipe(command_) != 0 || ::pipe(reply_) != 0) throw std::runtime_error("no pipes");
    }
    ~CopyingProcess() { stop(); }
    CopyingProcess(const CopyingProcess&) = delete;
    CopyingProcess& operator=(const CopyingProcess&) = delete;

    // Starts the process, which reads the signal to copy from the pipe `go`. It keeps no end of a
    // pipe that is not its own, so that the end of either process, or of the test, shows at once.
    void start(const int go[2], const CopyingProcess& other) {
        child_ = test::startChildProcess([&] {
            for (const int fd : {go[1], command_[1], reply_[0], other.command_[0], other.command_[1], other.reply_[0],
                                 other.reply_[1]})
                if (fd >= 0) ::close(fd);
            serve(go[0]);
        });
        ::close(command_[0]);
        ::close(reply_[1]);
        command_[0] = reply_[1] = -1;
    }
    // Tells the process to make ready for the next round; false when it is gone.
    bool prepare() { return ::write(command_[1], "r", 1) == 1; }
    // Waits for the process's word ('y': ready, 'd': done); false when it ended instead.
    bool heard(char word) {
        char said = 0;
        return ::read(reply_[0], &said, 1) == 1 && said == word;
    }
    // Ends the process: its end of the commands closes, and it stops; its exit status.
    int stop() {
        if (command_[1] >= 0) ::close(command_[1]);
        command_[1] = -1;
        const int status = child_ > 0 ? test::waitForChild(child_) : -1;
        child_ = -1;
        for (int* fd : {&command_[0], &reply_[0], &reply_[1]})
            if (*fd >= 0) ::close(std::exchange(*fd, -1));
        return status;
    }

private:
    void serve(int go) {
        char byte = 0;
        while (::read(command_[0], &byte, 1) == 1) {
            test::resetApartment();
            auto host = std::make_shared<Kestrium>();
            auto styles = host->IsometricDirs()->Item("Iso")->Projects()->Item(Variant("Plant"))->Styles();
            auto source = styles->Item(Variant(source_));
            if (::write(reply_[1], "y", 1) != 1 || ::read(go, &byte, 1) != 1) return;
            std::string name = "New";
            try {
                styles->Copy(source, name);
                test::writeBytes(result_, "copied");
            } catch (const ComError& error) {
                test::writeBytes(result_, std::to_string(error.number()) + " " + error.description());
            }
            if (::write(reply_[1], "d", 1) != 1) return;
        }
    }

    std::string source_;
    std::string result_;
    int command_[2] = {-1, -1};
    int reply_[2] = {-1, -1};
    int child_ = -1;
};

// Two users copy two different styles to one new name at the same moment, a hundred times over.
// Each time one copy becomes the style of that name, listed once, its folder the whole of its own
// source with the style file under the new name; the other is refused as a style whose folder is
// there already, and neither source is touched. Two processes, each with an object model of its
// own for each round, wait for one signal before they copy.
TEST_F(ConcurrencyTest, TwoCopiesToOneNameAtOnceMakeOneWholeStyleAndRefuseTheOther) {
    const std::string sources[2] = {"S1", "S2"};
    const std::string listed = test::projectEntry("Plant", "plant", R"(<STYLE Name="S1"/><STYLE Name="S2"/>)");
    writePlant(R"(<STYLE Name="S1"/><STYLE Name="S2"/>)");
    for (const std::string& source : sources) {
        // Files of different names, sizes and contents in each, so that a mix of the two shows.
        writeStyle(source, test::styleFile("StyleType=\"" + std::string(source == "S1" ? "SPOOL" : "ISOMETRIC") + "\""));
        test::writeBytes(styleFolder(source) + "/" + source + ".opl", source + " switches\r\n");
        test::writeBytes(styleFolder(source) + "/Frames/Frame.dxf", std::string(source == "S1" ? 70000 : 3000, source[1]));
        test::writeBytes(styleFolder(source) + "/notes.txt", "notes of " + source);
        for (const char* output : {"Messages", "Reports", "Drawings"})
            std::filesystem::create_directories(styleFolder(source) + "/" + output);
    }
    std::map<std::string, std::string> before[2];
    std::map<std::string, std::string> copied[2];
    for (int i = 0; i < 2; ++i) {
        before[i] = test::treeSnapshot(styleFolder(sources[i]));
        copied[i] = before[i];
        copied[i]["New.xml"] = copied[i].at(sources[i] + ".xml");
        copied[i].erase(sources[i] + ".xml");
    }
    const std::string withCopy = test::projectList(
        test::projectEntry("Plant", "plant", R"(<STYLE Name="S1"/><STYLE Name="S2"/><STYLE Name="New"/>)"));
    const std::string refusal = std::to_string(test::objectError(22076)) +
                                " Error Setting up Style. Possible cause: part of style directory structure already exists";

    test::TempDir results;
    CopyingProcess first(sources[0], results / sources[0]);
    CopyingProcess second(sources[1], results / sources[1]);
    CopyingProcess* copiers[2] = {&first, &second};
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Closed before the processes are stopped, however the test ends, so that none waits for it.
    const std::unique_ptr<int, void (*)(int*)> goSignal(&go[1], [](int* fd) { ::close(*fd); });
    first.start(go, second);
    second.start(go, first);
    ::close(go[0]);

    int wins[2] = {0, 0};
    for (int round = 1; round <= 100 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(styleFolder("New"));
        writeProjectList(listed);
        for (CopyingProcess* copier : copiers) ASSERT_TRUE(copier->prepare());
        for (CopyingProcess* copier : copiers) ASSERT_TRUE(copier->heard('y'));
        // Both wait on the one pipe: one write lets both go.
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        for (CopyingProcess* copier : copiers) ASSERT_TRUE(copier->heard('d'));

        const std::string told[2] = {test::readBytes(results / sources[0]), test::readBytes(results / sources[1])};
        const int winner = told[0] == "copied" ? 0 : 1;
        ++wins[winner];
        ASSERT_EQ(told[winner], "copied") << told[1 - winner];
        EXPECT_EQ(told[1 - winner], refusal);
        EXPECT_EQ(test::readBytes(listFile()), withCopy);
        EXPECT_EQ(test::treeSnapshot(styleFolder("New")), copied[winner]);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(test::treeSnapshot(styleFolder(sources[i])), before[i]);
        std::set<std::string> inProject;
        for (const auto& entry : std::filesystem::directory_iterator(plantFolder())) inProject.insert(entry.path().filename());
        EXPECT_EQ(inProject, (std::set<std::string>{".kestrium", "New", "Plant_Data.xml", "S1", "S2"}));
        EXPECT_TRUE(std::filesystem::is_empty(plantFolder() + "/.kestrium")) << "no working copy is left";
    }
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
    // Which one wins is the system's choice; the test records how often each did.
    RecordProperty("S1_won", wins[0]);
    RecordProperty("S2_won", wins[1]);
}

}  // namespace
}  // namespace kestrium
