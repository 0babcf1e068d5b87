// The commands on a share reached through the real clients users mount it with: sshfs over a local
// SSH server, smbnetfs and a desktop's SMB client (gvfs) over a local SMB server, each share
// mounted twice, two clients standing for two machines. Many writers on both machines beside an
// export, a project's additions and removals and a reader on each: no command refused, no lock
// taken over (none was left), no addition lost; every kind of reading and change goes through,
// the other machine going on from it; and a client killed during a change's renames leaves the
// style old or new, nothing reported done lost (the lock of a command killed with its client is
// taken over, as left).
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FaultPoint.h"
#include "support/RealShare.h"
#include "support/TestInstall.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrium {
namespace realshare {
namespace {

using test::holds;
using test::readBytes;
using test::RealShare;
using test::writeBytes;
namespace stdfs = std::filesystem;
using Client = RealShare::Client;
using HostRun = test::TestInstall::HostRun;


// The lock names left anywhere under `folder`.
std::vector<std::string> locksIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (holds(entry.path().filename().string(), ".lock")) found.push_back(entry.path().string());
    return found;
}

class RealShareTest : public test::ChangingCommandsTest, public ::testing::WithParamInterface<Client> {
protected:
    RealShareTest()
        : share_(GetParam(), install.dir() / "share"), trace_("KESTRIUM_LOCK_TRACE", install.dir() / "takeovers") {}

    void SetUp() override {
        if (!share_.unavailable().empty())
            GTEST_SKIP() << "no " << RealShare::nameOf(GetParam()) << " share here: " << share_.unavailable();
        // The directory through each machine's mount: "One" and "Two".
        addDirectory("One", share_.root(0) + "/iso");
        writeEarlierFiles(share_.root(0) + "/iso/ref/Standard");
        const auto added = test::runCommand({"dirs", "add", "Two", share_.root(1) + "/iso"});
        ASSERT_EQ(added.status, 0) << added.out << added.err;
    }

    std::string servedStyle() const { return share_.served() + "/iso/ref/Standard/Standard.xml"; }
    // The lock takeovers the commands traced.
    std::string takeovers() const {
        const std::string trace = install.dir() / "takeovers";
        return stdfs::exists(trace) ? readBytes(trace) : "";
    }

    // Runs `command` in a forked child after `before`, what it said handed back through files.
    HostRun runInChild(const std::vector<std::string>& command, const std::function<void()>& before = {}) const {
        return test::runCommandInChild(command, install.dir() / "said", before);
    }

    RealShare share_;
    test::ScopedEnv trace_;
    // What a user of these clients has: a lock showing no holder watched 90 s, an I/O error tried
    // again some seconds; the other tests shorten both.
    const test::ScopedEnv watch_{"KESTRIUM_LOCK_WATCH_MS", std::nullopt};
    const test::ScopedEnv ioRetry_{"KESTRIUM_IO_RETRY_MS", std::nullopt};
};

std::string clientName(const ::testing::TestParamInfo<Client>& info) { return RealShare::nameOf(info.param); }

// Three processes on each machine add instrument SKEYs (six each, or KESTRIUM_SHARE_ADDITIONS) to one style, while a fourth on
// the first exports it again and again and a fourth on the second adds and removes projects of
// its directory, and a fifth on each reads the style, each command with the default budget of a
// minute (sshfs may show a lock let go as held some 20 s, at each turn of the other machine's):
// every command goes through, or is refused by a lock whose holder held it past the budget, and
// then within its one deadline; none takes a lock over (no one left one), every addition reported
// done is in the style and the style file stands, no lock is left.
TEST_P(RealShareTest, ManyWritersOnTwoMachinesAreRefusedNothingTakeNoLockOverAndLoseNothing) {
    const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", std::nullopt);
    constexpr int kProcesses = 3;
    // Six additions each by default, as the test suite runs it beside the other tests;
    // KESTRIUM_SHARE_ADDITIONS asks for more (twenty, to measure a longer run).
    const char* asked = std::getenv("KESTRIUM_SHARE_ADDITIONS");
    const int kAdditions = asked ? std::max(4, std::atoi(asked)) : 6;
    // Each process's commands by label; it writes, one per line, each label and its status, then
    // what a refused one said.
    using Commands = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Writer {
        std::string result;
        Commands commands;
    };
    std::vector<Writer> writers;
    std::vector<std::string> texts;
    for (const std::string machine : {"One", "Two"}) {
        for (int process = 0; process < kProcesses; ++process) {
            Writer writer{install.dir() / (machine + std::to_string(process)), {}};
            for (int addition = 0; addition < kAdditions; ++addition) {
                char text[32];
                std::snprintf(text, sizeof text, "%s-%d-%02d", machine.c_str(), process, addition);
                texts.push_back(text);
                writer.commands.push_back({text, {"call", machine + "/Refinery/Standard", "Supplementary.InstrumentSKEYS.Add", text}});
            }
            writers.push_back(writer);
        }
    }
    Writer exports{install.dir() / "exports", {}};
    for (int run = 0; run < kAdditions / 2; ++run)
        exports.commands.push_back({"export-" + std::to_string(run), {"export", "One/Refinery/Standard", "--always"}});
    Writer projects{install.dir() / "projects", {}};
    for (int run = 0; run < kAdditions / 4; ++run) {
        const std::string name = "Added" + std::to_string(run);
        projects.commands.push_back({"add-" + name, {"projects", "add", "Two", name, "added" + std::to_string(run)}});
        projects.commands.push_back({"remove-" + name, {"projects", "remove", "Two", name}});
    }
    writers.push_back(exports);
    writers.push_back(projects);
    // A reader on each machine, of the style the writers change: readers beside the writers, on the
    // same mounts, are what a client's caches and shared handles trip on (a reading served from a
    // handle opened before the last save, a change that then reads the style as it was), and a
    // share's passing errors while the other client adds and removes projects read as themselves,
    // never as a directory, project or style that is not there.
    for (const std::string machine : {"One", "Two"}) {
        Writer reader{install.dir() / ("reader" + machine), {}};
        for (int run = 0; run < kAdditions; ++run)
            reader.commands.push_back({"get-" + machine + "-" + std::to_string(run),
                                       {"get", machine + "/Refinery/Standard", "Drawing.Controls.IsoScale"}});
        writers.push_back(reader);
    }
    std::vector<int> children;
    for (const Writer& writer : writers) {
        children.push_back(test::startChildProcess([&writer] {
            std::string lines;
            for (const auto& [label, command] : writer.commands) {
                const auto began = std::chrono::steady_clock::now();
                const auto run = test::runCommand(command);
                const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
                lines += label + " " + std::to_string(run.status) + " " + std::to_string(took.count()) + "\n";
                // A refusal is told with its command's word, then what it said.
                if (run.status != 0)
                    lines += "  " + command[0] + ":\n  " + text::replaceAll(run.out + run.err, "\n", "\n  ") + "\n";
            }
            writeBytes(writer.result, lines);
        }));
    }
    for (const int child : children) EXPECT_EQ(test::waitForChild(child), 0);

    // A machine as busy as a test run makes it may hold a holder past the timeout: the lock then
    // refuses, which the design allows, but only once its one deadline has come, never minutes later.
    // The bound is far beyond any load: the budget, and as long again for the command's own steps.
    constexpr long kRefusalBoundSeconds = 2 * 60 + 10;
    int commands = 0;
    int refusals = 0;  // other than a lock's within the bound
    std::set<std::string> done;  // the labels of the commands that went through
    std::map<std::string, int> reasons;  // how often each refusal's reason came, the temporary folder left out
    for (const Writer& writer : writers) {
        std::istringstream lines(readBytes(writer.result));
        std::string reason;  // the lines of the refusal read so far, after its error number
        long took = 0;       // how long the refused command took, in seconds
        const auto tell = [&] {
            if (reason.empty()) return;
            const bool lockInTime = holds(reason, ".lock (locked by") && took <= kRefusalBoundSeconds;
            if (!lockInTime) ++refusals;
            ++reasons[(lockInTime ? "(a lock's, in time) " : "") + std::to_string(took) + " s: " +
                      text::replaceAll(reason.substr(0, 400), install.dir().path(), "")];
            reason.clear();
        };
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("  ")) {
                if (!line.starts_with("  Error 0x") && line.size() > 2) reason += (reason.empty() ? "" : " | ") + line.substr(2);
                continue;
            }
            tell();
            ++commands;
            std::istringstream words(line);
            std::string label;
            int status = 0;
            words >> label >> status >> took;
            if (status == 0) done.insert(label);
        }
        tell();
    }
    std::size_t given = 0;
    for (const Writer& writer : writers) given += writer.commands.size();
    EXPECT_EQ(commands, static_cast<int>(given));
    std::string tally;
    for (const auto& [why, count] : reasons) tally += std::to_string(count) + " x " + why + "\n";
    EXPECT_EQ(refusals, 0) << "of " << commands << " commands refused, for:\n" << tally;
    if (!tally.empty()) std::cout << "Refusals:\n" << tally;
    const std::string tookOver = takeovers();
    EXPECT_EQ(std::count(tookOver.begin(), tookOver.end(), '\n'), 0) << "locks taken over, the first:\n" << tookOver.substr(0, 1000);
    ASSERT_TRUE(stdfs::exists(servedStyle()));
    const std::string style = readBytes(servedStyle());
    std::string lost;
    int losses = 0;
    for (const std::string& text : texts) {
        if (!done.contains(text) || holds(style, "ISKEYText=\"" + text + "\"")) continue;
        lost += text + " ";
        ++losses;
    }
    EXPECT_EQ(losses, 0) << "of " << texts.size() << " additions reported done and lost: " << lost;
    const auto read = test::runCommand({"get", "Two/Refinery/Standard", "Supplementary.InstrumentSKEYS"});
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    const auto listed = test::runCommand({"projects", "One"});
    EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
    EXPECT_FALSE(holds(listed.out, "Added")) << listed.out;
    EXPECT_EQ(locksIn(share_.served()), std::vector<std::string>{});
}

// Every kind of reading and change, each on the machine the other just changed from: each exits 0,
// and what it changed is on the share.
TEST_P(RealShareTest, EveryKindOfReadingAndChangeGoesThroughOnEitherMachine) {
    const std::string log = install.dir() / "import.log";
    struct Step {
        std::vector<std::string> command;
        std::string shown;  // what it prints, where it prints something to check
    };
    const std::vector<Step> steps = {
        {{"get", "One/Refinery/Standard", "Drawing.Controls.IsoScale"}, "= 100"},
        {{"style", "Two/Refinery/Standard"}, "EXPORT WHEN CHANGED"},
        {{"set", "One/Refinery/Standard", "Drawing.Controls.IsoScale", "50"}, ""},
        {{"get", "Two/Refinery/Standard", "Drawing.Controls.IsoScale"}, "= 50"},
        {{"call", "Two/Refinery/Standard", "Supplementary.InstrumentSKEYS.Add", "Added"}, ""},
        {{"get", "One/Refinery/Standard", "Supplementary.InstrumentSKEYS"}, "Count  1"},
        {{"export", "One/Refinery/Standard", "--always"}, "vortan.fls"},
        {{"import", "Two/Refinery/Standard", legacyStyle(), "--log", log}, "Import completed"},
        {{"save", "One/Refinery/Standard"}, ""},
        {{"styles", "copy", "Two/Refinery/Standard", "Copy"}, ""},
        {{"styles", "One/Refinery"}, "Copy"},
        {{"get", "One/Refinery/Copy", "Drawing.Controls.IsoScale"}, "= 50"},
        {{"styles", "remove", "One/Refinery/Copy"}, ""},
        {{"projects", "add", "Two", "Added", "added"}, ""},
        {{"projects", "copy", "One", "Added", "Copied"}, ""},
        {{"projects", "Two"}, "Copied"},
        {{"projects", "remove", "Two", "Added"}, ""},
        {{"projects", "remove", "One", "Copied"}, ""},
        {{"export", "Two/Refinery/Standard"}, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(text::join(step.command, " "));
        const auto run = test::runCommand(step.command);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(holds(run.out, step.shown)) << run.out;
    }
    const std::string folder = share_.served() + "/iso";
    const std::string style = readBytes(servedStyle());
    EXPECT_TRUE(holds(style, R"(IsoScale="50")")) << style;
    EXPECT_TRUE(holds(style, R"(ISKEYText="Added")")) << style;
    EXPECT_TRUE(holds(style, R"(TemplateFile="$STYLE$\Legacy.dxf")")) << style;
    EXPECT_EQ(readBytes(folder + "/ref/Standard/Legacy.dxf"), "legacy frame");
    EXPECT_TRUE(stdfs::is_regular_file(folder + "/ref/Standard/vortan.fls"));
    EXPECT_FALSE(stdfs::exists(folder + "/ref/Copy"));
    EXPECT_FALSE(stdfs::exists(folder + "/added"));
    EXPECT_FALSE(stdfs::exists(folder + "/Copied"));
    EXPECT_EQ(locksIn(share_.served()), std::vector<std::string>{});
    EXPECT_EQ(takeovers(), "");
}

INSTANTIATE_TEST_SUITE_P(Clients, RealShareTest, ::testing::Values(Client::Sshfs, Client::Smbnetfs, Client::Gvfs),
                         clientName);

// The client of the first machine killed at the renames of a change in turn, at once or a moment
// after the rename set out: once it is mounted again, a reading on either machine goes through,
// the style file is whole and old or new, a change reported done is there, and no lock is left that
// the next change would wait for.
using KilledClientTest = RealShareTest;

TEST_P(KilledClientTest, AClientKilledAtARenameLeavesTheStyleOldOrNewAndLosesNothingReportedDone) {
    const std::string style = "One/Refinery/Standard";
    const std::string folder = share_.served() + "/iso/ref/Standard";
    // Each change, and what shows that it went through.
    struct Change {
        std::vector<std::string> command;
        std::string file;  // in the style folder
        std::string made;  // a part of what it holds then
    };
    const std::vector<Change> changes = {
        {{"set", style, "Drawing.Controls.IsoScale", "50"}, "Standard.xml", R"(IsoScale="50")"},
        {{"call", style, "Supplementary.InstrumentSKEYS.Add", "Killed"}, "Standard.xml", R"(ISKEYText="Killed")"},
        {{"export", style, "--always"}, "vortan.fls", "Standard.opl"},
    };
    // The style folder before each change, put back as another machine would replace each file, so
    // that no client shows one cut to an old size.
    const std::vector<std::string> names = {"Standard.xml", "vortan.fls"};
    std::map<std::string, std::string> initial;
    for (const std::string& name : names) initial[name] = readBytes(folder + "/" + name);
    const auto putBack = [&] {
        for (const auto& [name, bytes] : initial) {
            writeBytes(folder + "/" + name + ".back", bytes);
            stdfs::rename(folder + "/" + name + ".back", folder + "/" + name);
        }
    };
    int kills = 0;
    for (const Change& change : changes) {
        // Every rename of a save; every third of an export's, which makes many. The kill comes at
        // once, or 3 ms after the rename set out, in turn.
        const int every = change.command.front() == "export" ? 3 : 1;
        for (int nth = 1;; nth += every) {
            const int delayMs = (nth / every) % 2 == 0 ? 0 : 3;
            SCOPED_TRACE(change.command.front() + ", killed " + std::to_string(delayMs) + " ms after its rename " +
                         std::to_string(nth));
            ASSERT_LT(nth, 40);
            putBack();
            const std::string killed = install.dir() / "killed";
            stdfs::remove(killed);
            const auto run = runInChild(change.command, [&] {
                FaultPoint::setHook([&, renames = 0](Step step, const std::string&) mutable {
                    if ((step == Step::Rename || step == Step::FileRename) && ++renames == nth) {
                        writeBytes(killed, "");
                        std::thread([&] {
                            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                            share_.killClient(0);
                        }).detach();
                        if (delayMs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    return 0;
                });
            });
            if (!stdfs::exists(killed)) {
                EXPECT_EQ(run.status, 0) << run.out << run.err;
                EXPECT_TRUE(holds(readBytes(folder + "/" + change.file), change.made));
                break;
            }
            ++kills;
            ASSERT_EQ(share_.mountAgain(0), "");
            for (const std::string machine : {"Two", "One"}) {
                const auto next = test::runCommand({"get", machine + "/Refinery/Standard", "Drawing.Controls.IsoScale"});
                EXPECT_EQ(next.status, 0) << machine << ": " << next.out << next.err;
            }
            const std::string now = readBytes(folder + "/" + change.file);
            EXPECT_TRUE(now == initial.at(change.file) || holds(now, change.made)) << now;
            if (run.status == 0) {
                EXPECT_TRUE(holds(now, change.made)) << "reported done, and lost: " << now << "\n" << run.out << run.err;
            }
            const std::string styleNow = readBytes(servedStyle());
            EXPECT_TRUE(holds(styleNow, "<STYLE") && holds(styleNow, "</STYLE>")) << styleNow;
            // A kill between the holder's removal and the folder's leaves a lock that shows no holder,
            // which a share's watch (90 s) outlasts a command's default budget (60 s): such a command is
            // refused saying how long is left, and the next one takes the lock over once the watch has
            // passed. The next command here has a budget past the watch, as a user may set it, so that
            // it takes the lock over itself, however this user's memory of the lock's looks was kept.
            const test::ScopedEnv pastTheWatch("KESTRIUM_LOCK_TIMEOUT_MS", "150000");
            auto again = test::runCommand(change.command);
            if (again.status != 0 && holds(again.err, "it is taken over once it has shown just this for"))
                again = test::runCommand(change.command);
            EXPECT_EQ(again.status, 0) << again.out << again.err;
            EXPECT_EQ(locksIn(share_.served()), std::vector<std::string>{});
        }
    }
    EXPECT_GT(kills, 0);
}

INSTANTIATE_TEST_SUITE_P(Clients, KilledClientTest, ::testing::Values(Client::Sshfs, Client::Smbnetfs), clientName);

}  // namespace
}  // namespace realshare
}  // namespace kestrium
