// A style's lock left showing no holder (a command killed between its mkdir and its holder, or
// between removing its holder and removing its folder; a power cut that lost the holder's text; a
// member's mkdir by hand), met by the commands on a local disk and through the tests' own FUSE file
// system standing for a share: a reading never waits for it, and a change takes it once this user
// has seen it so for the watch of the folder's kind (a second on a local disk, the watch on a
// share), counting what earlier commands of his saw. Pauses are counted through the fault point
// (each skipped, the command's budget counting it as spent), never timed.
#include "cli/ChangingCommandsFixture.h"
#include "cli/HostRunner.h"
#include "cli/ShareMount.h"
#include "platform/files/FaultPoint.h"
#include "support/TestInstall.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrium {
namespace {

using test::holds;
using test::ShareMount;
namespace stdfs = std::filesystem;

struct Shape {
    const char* name;
    std::function<void(const std::string& lock)> plant;
};
const Shape kShapes[] = {
    {"a lock folder with no holder (its holder went before it, or it was never written)",
     [](const std::string& lock) { stdfs::create_directories(lock); }},
    {"an empty holder", [](const std::string& lock) { test::writeBytes(lock + "/holder", ""); }},
    {"a holder cut short", [](const std::string& lock) { test::writeBytes(lock + "/holder", "kestrium lock holder\nhost "); }},
};

class LeftLockTest : public test::ChangingCommandsTest {
protected:
    // A directory of its own for each case, on the local disk or on the share; its style's name.
    std::string directory(const std::optional<ShareMount>& share) {
        const std::string name = "Iso" + std::to_string(++directories_);
        iso_ = (share ? share->mountPoint() : std::string(install.dir() / "local")) + "/" + name;
        addDirectory(name, iso_);
        return name + "/Refinery/Standard";
    }
    std::string lock() const { return iso_ + "/ref/Standard/Standard.xml.lock"; }
    std::string memory() const { return install.dir() / ("memory" + std::to_string(directories_)); }

    // Runs the command, counting its pauses, each skipped.
    test::TestInstall::HostRun run(const std::vector<std::string>& arguments) {
        pauses = 0;
        const test::ScopedFault counted([&](Step step, const std::string&) { return step == Step::Pause ? ++pauses : 0; });
        return test::runCommand(arguments);
    }

    int pauses = 0;

private:
    int directories_ = 0;
    std::string iso_;
};

TEST_F(LeftLockTest, ReadingsNeverWaitForALockShowingNoHolderAndAChangeTakesItOnceWatched) {
    const test::ScopedEnv watch("KESTRIUM_LOCK_WATCH_MS", "5000");
    const test::ScopedEnv budget("KESTRIUM_LOCK_TIMEOUT_MS", "3000");
    for (const bool onShare : {false, true}) {
        std::optional<ShareMount> share;
        if (onShare) {
            share.emplace(ShareMount::Kind::ShareFs, install.dir() / "share", install.dir() / "mnt");
            if (!share->unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << share->unavailable();
        }
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(shape.name) + (onShare ? ", on a share" : ", on a local disk"));
            const std::string style = directory(share);
            const test::ScopedEnv remembered("KESTRIUM_LOCK_MEMORY", memory());
            stdfs::create_directories(lock());
            shape.plant(lock());
            for (const std::vector<std::string>& reading :
                 {std::vector<std::string>{"get", style, "Drawing.Controls.IsoScale"}, {"style", style}}) {
                const auto read = run(reading);
                EXPECT_EQ(read.status, 0) << read.err;
                EXPECT_EQ(read.err, "");
                EXPECT_EQ(pauses, 0) << reading[0] << " waits for nothing";
                EXPECT_TRUE(stdfs::exists(lock())) << "not taken by a reading";
            }
            const auto set = run({"set", style, "Drawing.Controls.IsoScale", "50"});
            if (!onShare) {
                EXPECT_EQ(set.status, 0) << set.err;
                EXPECT_GT(pauses, 0) << "waited for a second of its budget";
                EXPECT_FALSE(stdfs::exists(lock()));
                continue;
            }
            // The watch outlasts the change's budget: refused at its end, saying how long is left of the watch.
            EXPECT_EQ(set.status, 1);
            EXPECT_TRUE(holds(set.err, lock() + " (holds no holder yet; if no program runs there, remove the folder " + lock()))
                << set.err;
            EXPECT_TRUE(holds(set.err, "it is taken over once it has shown just this for 5 s, which is ")) << set.err;
            EXPECT_GT(pauses, 0);
            EXPECT_TRUE(stdfs::exists(lock()));
        }
    }
}

// On a share, a lock left long ago costs one watch in all, not one per command: the readings' looks
// count, and a change that comes once the watch has passed takes it at once.
TEST_F(LeftLockTest, ALockLeftLongAgoOnAShareCostsOneWatchInAll) {
    std::optional<ShareMount> share(std::in_place, ShareMount::Kind::ShareFs, install.dir() / "share", install.dir() / "mnt");
    if (!share->unavailable().empty()) GTEST_SKIP() << "no share of the tests' own here: " << share->unavailable();
    constexpr auto kWatch = std::chrono::milliseconds(1500);
    const test::ScopedEnv watch("KESTRIUM_LOCK_WATCH_MS", std::to_string(kWatch.count()));
    const test::ScopedEnv budget("KESTRIUM_LOCK_TIMEOUT_MS", "1000");
    const std::string style = directory(share);
    const test::ScopedEnv remembered("KESTRIUM_LOCK_MEMORY", memory());
    stdfs::create_directories(lock());
    EXPECT_EQ(run({"get", style, "Drawing.Controls.IsoScale"}).status, 0);
    const auto early = run({"set", style, "Drawing.Controls.IsoScale", "50"});
    EXPECT_EQ(early.status, 1);
    EXPECT_TRUE(holds(early.err, "it is taken over once it has shown just this for 2 s, which is 1 s from now")) << early.err;
    std::this_thread::sleep_for(kWatch);  // at least the watch since the reading saw it
    const auto set = run({"set", style, "Drawing.Controls.IsoScale", "50"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(pauses, 0) << "taken at once";
    EXPECT_FALSE(stdfs::exists(lock()));
    // Another user's memory (another folder) has seen nothing: his change counts its own looks.
    stdfs::create_directories(lock());
    const test::ScopedEnv his("KESTRIUM_LOCK_MEMORY", memory() + "-his");
    EXPECT_EQ(run({"set", style, "Drawing.Controls.IsoScale", "60"}).status, 1);
    EXPECT_TRUE(stdfs::exists(lock()));
}

// An interrupted change (an export's journal) under a lock left showing no holder: a reading reads
// the style as it stands without waiting, and warns naming the lock folder and what to do; a change
// on a local disk takes the lock after a second and finishes the change.
TEST_F(LeftLockTest, AReadingWarnsOfAnInterruptedChangeUnderALockItCannotTake) {
    const std::string style = directory(std::nullopt);
    const test::ScopedEnv remembered("KESTRIUM_LOCK_MEMORY", memory());
    const auto killed = test::runCommandInChild({"export", style}, install.dir() / "killed", [] {
        FaultPoint::setHook([](Step step, const std::string&) {
            if (step == Step::Rename) ::_exit(test::kEndedAtStep);
            return 0;
        });
    });
    ASSERT_EQ(killed.status, -1) << killed.err;
    ASSERT_TRUE(stdfs::exists(lock()));
    // The holder's text a power cut lost.
    test::writeBytes(lock() + "/holder", "");
    const auto get = run({"get", style, "Drawing.Controls.IsoScale"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "Drawing.Controls.IsoScale = 100\n");
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(holds(get.err, "Warning: The interrupted change of the journal")) << get.err;
    EXPECT_TRUE(holds(get.err, lock() + " (holds no holder yet; if no program runs there, remove the folder " + lock()))
        << get.err;
    const auto set = run({"set", style, "Drawing.Controls.IsoScale", "50"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_GT(pauses, 0);
    EXPECT_FALSE(stdfs::exists(lock()));
    const auto after = run({"get", style, "Drawing.Controls.IsoScale"});
    EXPECT_EQ(after.out, "Drawing.Controls.IsoScale = 50\n");
    EXPECT_EQ(after.err, "");
}

}  // namespace
}  // namespace kestrium
