// Removing a project while other commands read the directory: every command's start-up reads every
// listed project and writes the data file of one that has none (a new project). A removal under way
// must neither have its folder filled again that way nor leave it behind in silence: a folder that
// cannot be deleted is reported with its state, and a name is never stuck.
#include "cli/HostRunner.h"
#include "platform/files/FileLock.h"
#include "repository/StyleFixture.h"
#include "support/HeldLock.h"
#include "support/TestInstall.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using HostRun = test::TestInstall::HostRun;

const std::string kStyle = std::string(R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT">)") +
                           test::kMinimalSupplementary + "</STYLE>";
const std::string kRemovalFailed =
    "Error 0x80045627 (Kestrium.Projects)\nError deleting project, probably a sharing violation. Delete directory using "
    "Explorer\n";

class ProjectRemovalTest : public ::testing::Test {
protected:
    ProjectRemovalTest() {
        install.writeCatalogue();
        test::addDirectoryWithOneStyle("Plant", iso(), kStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string job() const { return iso() + "/Job"; }
    std::string list() const { return readBytes(iso() + "/ProjectList.xml"); }
    bool listsJob() const { return list().find("\"Job\"") != std::string::npos; }

    HostRun copyJob() const { return test::runCommand({"projects", "copy", "Plant", "Refinery", "Job"}); }
    HostRun removeJob() const { return test::runCommand({"projects", "remove", "Plant", "Job"}); }

    test::TestInstall install;
};

// Child processes that run commands over and over, each until they are told to stop, which they
// are however the test ends; a run that fails leaves what it said in failures().
class Readers {
public:
    explicit Readers(const test::TempDir& scratch) : stop_(scratch / "stop"), failures_(scratch / "reader-failures") {}
    ~Readers() { stop(); }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    void start(const std::vector<std::string>& command) {
        const std::string stop = stop_;
        const std::string failures = failures_;
        children_.push_back(test::startChildProcess([=] {
            while (!stdfs::exists(stop)) {
                const HostRun run = test::runCommand(command);
                if (run.status != 0) writeBytes(failures, run.out + run.err);
            }
        }));
    }
    // Stops them all: true when each ended well.
    bool stop() {
        if (!stdfs::exists(stop_)) writeBytes(stop_, "");
        bool ended = true;
        for (int child : std::exchange(children_, {})) ended = test::waitForChild(child) == 0 && ended;
        return ended;
    }
    std::string failures() const { return stdfs::exists(failures_) ? readBytes(failures_) : std::string(); }

private:
    std::string stop_;
    std::string failures_;
    std::vector<int> children_;
};

// Readers of the whole directory (the list of projects, and a setting of another project's style)
// run beside a copy and a removal of one project, round after round: the removal deletes the
// folder every time, with whatever a reading wrote into it, and the next copy finds the name free.
TEST_F(ProjectRemovalTest, ARemovalBesideReadersDeletesTheFolderAndFreesTheName) {
    Readers readers(install.dir());
    readers.start({"projects", "Plant"});
    readers.start({"get", "Plant/Refinery/Standard", "ExportBehaviour"});
    for (int round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const HostRun copied = copyJob();
        ASSERT_EQ(copied.status, 0) << copied.out << copied.err;
        const HostRun removed = removeJob();
        ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_EQ(removed.out, "Removed project Job\nDeleted its folder " + job() + "\n");
        ASSERT_FALSE(stdfs::exists(job())) << test::folderTree(job()).size() << " entries left";
        ASSERT_FALSE(listsJob()) << list();
    }
    EXPECT_TRUE(readers.stop());
    EXPECT_EQ(readers.failures(), "");
    EXPECT_FALSE(stdfs::exists(job()));
}

// Another user's change goes on in the project, under a style's lock, for longer than a change
// waits for a lock: the removal removes nothing and says so. Once the change has ended, the
// removal goes through and the name is free.
TEST_F(ProjectRemovalTest, ARemovalBesideAChangeThatGoesOnRemovesNothingAndSaysSo) {
    ASSERT_EQ(copyJob().status, 0);
    const std::string styleFile = job() + "/Standard/Standard.xml";
    const auto before = test::treeSnapshot(job());
    const std::string listed = list();
    {
        const test::ScopedEnv timeout("KESTRIUM_LOCK_TIMEOUT_MS", "200");
        test::HeldLock change(styleFile);
        ASSERT_TRUE(change.held);
        const HostRun removed = removeJob();
        EXPECT_EQ(removed.status, 1);
        EXPECT_EQ(removed.out, "");
        // The lock's own words follow, with its holder.
        EXPECT_TRUE(removed.err.starts_with(kRemovalFailed + "Nothing was removed: the project Job stays listed with its "
                                            "folder " + job() + ", as a lock of its files could not be had: Path/File "
                                            "access error: " + FileLock::lockFilePath(styleFile) + " ("))
            << removed.err;
        EXPECT_EQ(change.release(), 0);
    }
    EXPECT_EQ(list(), listed);
    EXPECT_EQ(test::treeSnapshot(job()), before);

    const HostRun removed = removeJob();
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(stdfs::exists(job()));
    EXPECT_EQ(copyJob().status, 0);
}

// What this user may not delete (a folder of another user's in the project folder, with a file in
// it) stops the deletion: the removal says so with the project's state, no longer listed, and what
// stands. Once that has gone by hand, as the message says, the name is free.
TEST_F(ProjectRemovalTest, AFolderThatCannotBeDeletedIsReportedWithTheProjectsState) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file that the removing user may not delete is made by another user, "
                                          "which takes root";
    constexpr uid_t kRemover = 65534;
    ASSERT_EQ(copyJob().status, 0);
    for (const auto& entry : stdfs::recursive_directory_iterator(iso()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kRemover, kRemover), 0) << entry.path();
    ASSERT_EQ(::chown(iso().c_str(), kRemover, kRemover), 0);
    stdfs::permissions(install.dir().path(), stdfs::perms(0755));
    const std::string theirs = job() + "/Theirs";
    writeBytes(theirs + "/kept.txt", "not the remover's\r\n");
    const std::string scratch = install.dir() / "scratch";
    stdfs::create_directories(scratch);
    stdfs::permissions(scratch, stdfs::perms(0777));

    const HostRun removed = test::runCommandAs(kRemover, {"projects", "remove", "Plant", "Job"}, scratch);
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.out, "");
    EXPECT_EQ(removed.err, kRemovalFailed + "The project Job is no longer listed, but its folder " + job() +
                               " stays with what could not be deleted: Permission denied: " + theirs + "/kept.txt\n");
    EXPECT_FALSE(listsJob()) << list();
    EXPECT_EQ(readBytes(theirs + "/kept.txt"), "not the remover's\r\n");

    stdfs::remove_all(job());
    EXPECT_EQ(copyJob().status, 0);
}

}  // namespace
}  // namespace kestrium
