// The built program itself: its exit statuses and what it prints on standard error, which only a
// real process shows.
#include "kestrium/platform/Xml.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kestrium {
namespace {

// Starts the built host with `arguments` without waiting for it, its output and errors going to
// the files named; the child's process id, -1 when it could not be started.
pid_t startHost(const std::vector<std::string>& arguments, const std::string& outFile, const std::string& errFile) {
    const std::string program = test::TestInstall::hostProgram();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The names of the directories in a directory list, which must be a list.
std::set<std::string> listedNames(const std::string& listFile) {
    xml::Document list;
    xml::ParseError error;
    if (!list.load(listFile, &error)) {
        ADD_FAILURE() << listFile << ": " << error.reason;
        return {};
    }
    EXPECT_EQ(list.root().name(), "TALVORIN-ISODIRLIST");
    std::set<std::string> names;
    for (const xml::Element& entry : list.root().children("ISODIR")) names.insert(entry.child("NAME").text());
    return names;
}

TEST(HostProcess, ExitStatusSaysDoneFailedOrNotUnderstood) {
    test::TestInstall install;
    install.writeCatalogue();

    auto run = install.runHost({"validate", "Drawing.Controls.IsoScale", "5"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("valid", 0), 0u) << run.out;

    run = install.runHost({"projects", "Nowhere"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Error 0x", 0), 0u) << run.err;

    // A usage mistake shows the usage of the command it was meant for, under the program's name.
    const struct {
        std::vector<std::string> words;
        const char* usage;
    } mistakes[] = {
        {{"switch", "abc"}, "Usage: kestrium switch [OPTIONS] N"},
        {{"frobnicate"}, "Usage: kestrium [OPTIONS] SUBCOMMAND"},
        {{"get"}, "Usage: kestrium get [OPTIONS] DIR/PROJECT/STYLE [ATTRIBUTE-ID]"},
        {{"styles"}, "Usage: kestrium styles [OPTIONS] [DIR/PROJECT] [SUBCOMMAND]"},
    };
    for (const auto& mistake : mistakes) {
        run = install.runHost(mistake.words);
        EXPECT_EQ(run.status, 2) << mistake.words[0];
        EXPECT_EQ(run.out, "") << mistake.words[0];
        EXPECT_NE(run.err.find(mistake.usage), std::string::npos) << run.err;
    }

    run = install.runHost({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("kestrium: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Usage: kestrium [OPTIONS] SUBCOMMAND"), std::string::npos) << run.out;
}

TEST(HostProcess, ANameBeginningWithAHyphenFollowsTheEndOfOptions) {
    test::TestInstall install;
    install.writeCatalogue();
    const std::string folder = install.dir() / "draft";
    auto run = install.runHost({"dirs", "add", "--", "-draft", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    run = install.runHost({"dirs"});
    EXPECT_NE(run.out.find("-draft"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder + "/ProjectList.xml"));
}

// Starts a host with the arguments, its output and errors going to the files named; its process id.
using HostStarter = std::function<pid_t(const std::vector<std::string>& arguments, const std::string& outFile,
                                        const std::string& errFile)>;

// The hosts of a batch of jobs start at once on an application-data folder that is not there yet
// (nor the folder above it): each makes the folders and the directory list or finds them made, and
// none that ends takes anything away from those still running. Every other round some of them add
// a directory meanwhile, and the list keeps every one. What the others leave is nothing, or a
// whole empty list; never a part, a temporary or a lock file, and never a list in the component
// folder, where a start-up that found its base gone would settle.
void startHostsAtOnce(const test::TestInstall& install, int rounds, const HostStarter& start) {
    constexpr int kHosts = 16;
    constexpr int kAddEvery = 4;  // in the rounds that add, every fourth host adds a directory
    const std::string output = install.dir() / "output";
    std::filesystem::create_directories(output);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool adding = round % 2 == 1;
        const std::string folder = install.dir() / ("round" + std::to_string(round));
        const std::string base = folder + "/appdata";
        std::vector<pid_t> hosts;
        std::set<std::string> added;
        for (int host = 0; host < kHosts; ++host) {
            std::vector<std::string> words{"--appdata", base, "dirs"};
            if (adding && host % kAddEvery == 0) {
                const std::string name = "Plant" + std::to_string(host);
                words.insert(words.end(), {"add", name, install.dir() / ("iso-" + std::to_string(round) + "-" + name)});
                added.insert(name);
            }
            const std::string stem = output + "/" + std::to_string(host);
            hosts.push_back(start(words, stem + ".out", stem + ".err"));
            ASSERT_GT(hosts.back(), 0) << "host " << host << " could not be started";
        }
        for (int host = 0; host < kHosts; ++host) {
            int status = 0;
            ASSERT_EQ(::waitpid(hosts[host], &status, 0), hosts[host]);
            const std::string errors = test::readBytes(output + "/" + std::to_string(host) + ".err");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "host " << host << ": " << errors;
            EXPECT_EQ(errors, "") << "host " << host;
        }
        const std::string listFile = base + "/Application Data/Morvane/IsoDirList.xml";
        if (adding || std::filesystem::exists(listFile)) {
            EXPECT_EQ(listedNames(listFile), added);
        }
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                EXPECT_TRUE(entry.is_directory() || entry.path() == listFile) << "left behind: " << entry.path();
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_FALSE(std::filesystem::exists(install.componentFolder() + "/Application Data"));
}

// The built program, started as a batch of jobs starts it. A start of the sanitizer build costs
// most of a second of processor time (the loader relocating the library), so two rounds of sixteen
// keep the test within some twenty seconds on two processors: one round that only lists, and one in
// which some hosts add.
TEST(HostProcess, HostsStartingAtOnceOnANewApplicationDataFolderAllStart) {
    test::TestInstall install;
    install.writeCatalogue();
    startHostsAtOnce(install, 2, startHost);
}

}  // namespace
}  // namespace kestrium
