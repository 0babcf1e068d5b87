// Change commands of many shells side by side on one style: each command reads the style, makes
// its one change and saves it as one change, so that all take effect in some order and none is
// refused for another's change.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/LockHolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

using SideBySideChangesTest = test::ChangingCommandsTest;

// Ten shells each add five layers with call, one sets the scale five times, and one exports with
// --always again and again meanwhile: every command exits 0, the style holds every layer added and
// the scale last set, and the generator files are whole.
TEST_F(SideBySideChangesTest, ChangeCommandsEachTakeEffectInSomeOrder) {
    constexpr int kCallers = 10;
    constexpr int kCallsEach = 5;
    const std::string iso = install.dir() / "iso";
    addDirectory("Plant", iso);
    // The style starts without layers, so that it takes the fifty added, its most.
    const std::string file = iso + "/ref/Standard/Standard.xml";
    writeBytes(file, text::replaceAll(readBytes(file), R"(<LAYER Name="OLD" LayerNumber="9" LayerColour="1"/>)", ""));
    const std::string style = "Plant/Refinery/Standard";
    const std::string notes = install.dir() / "notes";
    std::filesystem::create_directories(notes);
    const std::string stop = notes + "/stop";

    // Each child notes every command that did not exit 0, with what it said, in a file of its own.
    auto runAll = [&](const std::string& note, const std::vector<std::vector<std::string>>& commands) {
        std::string failures;
        for (const auto& command : commands) {
            const auto run = test::runCommand(command);
            if (run.status != 0)
                failures += command.front() + " exited " + std::to_string(run.status) + ": " + run.out + run.err;
        }
        writeBytes(notes + "/" + note, failures);
    };
    std::vector<int> children;
    children.push_back(test::startChildProcess([&] {
        std::string failures;
        int exports = 0;
        // At least two exports, the last one after every other command has ended.
        for (bool last = false; !last || exports < 2; ++exports) {
            last = std::filesystem::exists(stop);
            const auto run = test::runCommand({"export", style, "--always"});
            if (run.status != 0) failures += "export exited " + std::to_string(run.status) + ": " + run.out + run.err;
            // A pause between exports leaves the lock to the others now and then, as a loop in a
            // shell would, and keeps the test short.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        writeBytes(notes + "/export", failures);
    }));
    for (int caller = 0; caller < kCallers; ++caller) {
        children.push_back(test::startChildProcess([&, caller] {
            std::vector<std::vector<std::string>> calls;
            for (int call = 0; call < kCallsEach; ++call)
                calls.push_back({"call", style, "Drawing.Layers.Add", std::to_string(10 + caller * kCallsEach + call),
                                 "L" + std::to_string(caller) + "-" + std::to_string(call)});
            runAll("caller" + std::to_string(caller), calls);
        }));
    }
    children.push_back(test::startChildProcess([&] {
        std::vector<std::vector<std::string>> sets;
        for (int value = 41; value <= 45; ++value) sets.push_back({"set", style, "Drawing.Controls.IsoScale", std::to_string(value)});
        runAll("set", sets);
    }));
    for (size_t child = 1; child < children.size(); ++child) EXPECT_EQ(test::waitForChild(children[child]), 0);
    writeBytes(stop, "");
    EXPECT_EQ(test::waitForChild(children.front()), 0);

    for (const auto& entry : std::filesystem::directory_iterator(notes)) {
        if (entry.path() == stop) continue;
        EXPECT_EQ(readBytes(entry.path()), "") << entry.path().filename();
    }
    const std::string styleFile = readBytes(file);
    for (int caller = 0; caller < kCallers; ++caller)
        for (int call = 0; call < kCallsEach; ++call) {
            const std::string name = "L" + std::to_string(caller) + "-" + std::to_string(call);
            EXPECT_NE(styleFile.find("Name=\"" + name + "\""), std::string::npos) << name << " is missing";
        }
    EXPECT_NE(styleFile.find(R"(IsoScale="45")"), std::string::npos) << styleFile;
    EXPECT_FALSE(std::filesystem::exists(iso + "/ref/Standard/.kestrium/journal"));
    const auto get = test::runCommand({"get", style, "Drawing.Layers.Count"});
    EXPECT_EQ(get.out, "Drawing.Layers.Count = " + std::to_string(kCallers * kCallsEach) + "\n") << get.err;
}

// A journal beside a lock whose holder this machine cannot judge (another machine's) is waited for
// as a reading waits, about a second, as for a change cut short there. Where the journal goes
// meanwhile, it was another's change under way; where it stands past that second, it may be a save
// under way on a slow share all the same. Either way the command waits for that lock as for any
// other and makes its change under it, never beside the other's.
TEST_F(SideBySideChangesTest, AChangeBesideAnotherMachinesChangeUnderWayWaitsForItsLock) {
    struct Case {
        const char* name;
        int journalGoesAfterMs;  // the other's journal goes after so long, then its save and its lock
    };
    for (const Case& c : {Case{"its journal going within the second", 400}, Case{"its journal standing past it", 2600}}) {
        SCOPED_TRACE(c.name);
        const std::string iso = install.dir() / c.name;
        addDirectory("Plant" + std::to_string(c.journalGoesAfterMs), iso);
        const std::string folder = iso + "/ref/Standard";
        const std::string lock = folder + "/Standard.xml.lock";
        const std::string journal = folder + "/.kestrium/journal";
        std::string holder = LockHolder::current(1).text();
        const size_t boot = holder.find("\nboot ") + 6;
        holder.replace(boot, holder.find('\n', boot) - boot, "1c0ffee0-0000-4000-8000-000000000000");
        std::filesystem::create_directories(lock);
        writeBytes(lock + "/holder", holder);
        std::filesystem::create_directories(folder + "/.kestrium");
        writeBytes(journal, "");
        const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "20000");
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.journalGoesAfterMs));
            std::filesystem::remove(journal);
            // The other machine's change, saved before it lets go of its lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(3000 - c.journalGoesAfterMs));
            const std::string file = folder + "/Standard.xml";
            writeBytes(file + ".other", text::replaceAll(readBytes(file), R"(IsoScale="100")", R"(IsoScale="77")"));
            std::filesystem::rename(file + ".other", file);
            std::filesystem::remove_all(lock);
        });
        const auto set = test::runCommand({"set", "Plant" + std::to_string(c.journalGoesAfterMs) + "/Refinery/Standard",
                                           "Drawing.Controls.IsoScale", "41"});
        other.join();
        EXPECT_EQ(set.status, 0) << set.out << set.err;
        EXPECT_NE(set.out.find("(was 77)"), std::string::npos) << "read after the other's change: " << set.out;
        EXPECT_NE(readBytes(folder + "/Standard.xml").find(R"(IsoScale="41")"), std::string::npos);
    }
}

// A change whose reading is handed the style file as it was before the last save (a desktop's SMB
// mount hands the old bytes to every opening of a name that one of its openers opened as a save of
// the same mount renamed the new file over it): its save finds the file other than read, and the
// change is made again from a new reading, once here, under the same holding of the lock. It exits 0
// and loses neither the last save's change nor its own.
TEST_F(SideBySideChangesTest, AChangeWhoseReadingWasHandedTheFileAsBeforeTheLastSaveIsMadeAgain) {
    const std::string iso = install.dir() / "iso";
    addDirectory("Plant", iso);
    const std::string file = iso + "/ref/Standard/Standard.xml";
    const std::string before = readBytes(file);
    const auto saved = test::runCommand({"set", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale", "60"});
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    const std::string last = readBytes(file);
    // The first opening of the style file gets the file as it was before the last save; its name
    // holds the last save again before a byte is read, as for every later opening.
    const auto call = test::runCommandInChild(
        {"call", "Plant/Refinery/Standard", "Supplementary.InstrumentSKEYS.Add", "Again"}, install.dir() / "said", [&] {
            FaultPoint::setHook([&, openings = 0, reads = 0](Step step, const std::string& path) mutable {
                if (!path.ends_with("/Standard.xml")) return 0;
                if (step == Step::ReadOpen && ++openings == 1) {
                    writeBytes(file + ".before", before);
                    std::filesystem::rename(file + ".before", file);
                }
                if (step == Step::ReadRead && openings == 1 && ++reads == 1) {
                    writeBytes(file + ".last", last);
                    std::filesystem::rename(file + ".last", file);
                }
                return 0;
            });
        });
    EXPECT_EQ(call.status, 0) << call.out << call.err;
    const std::string now = readBytes(file);
    EXPECT_NE(now.find(R"(IsoScale="60")"), std::string::npos) << "the last save's change lost";
    EXPECT_NE(now.find(R"(ISKEYText="Again")"), std::string::npos) << "the call's change lost";
}

}  // namespace
}  // namespace kestrium
