// What another user left in a style folder that he shares, or once shared, with the style's owner,
// and what the owner's commands make of it. What the other could have done himself in that folder
// is done for him: his journal is carried forward, his lock file that no one holds is taken. Where
// he could not, what he left is reported with its path and his name, and nothing of the owner's
// changes: reading commands read and warn, changing commands refuse. A copy never deletes what
// stands under its new name, whatever a file there says.
#include "cli/HostRunner.h"
#include "platform/files/BatchJournal.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrium {
namespace sharedfolder {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// The user who left the files is one the user database knows (nobody, of the group nogroup), so
// that whether he belongs to a folder's group can be looked up; the style is the victim's.
constexpr uid_t kPlanter = 65534;
constexpr gid_t kPlanterGroup = 65534;
constexpr uid_t kVictim = 65533;
constexpr gid_t kVictimGroup = 65533;

constexpr const char* kStyle = "Plant/Refinery/Standard";
constexpr const char* kCopyName = "Copied";
const std::string kPlantedBytes = "PLANTED BY NOBODY\r\n";
const std::string kBelongsToPlanter = "it belongs to nobody, who may not change the files of this folder himself";

// The project folder and the style folder (and the victim's staging folder in it) are all of one
// kind, owned by the victim.
struct FolderKind {
    const char* name;
    mode_t mode;
    gid_t group;
    std::vector<gid_t> victimGroups;  // the victim's supplementary groups
};
// Anyone may make files, and remove only his own.
const FolderKind kSticky{"a sticky folder", 01777, kVictimGroup, {}};
// Both users are members of the folder's group, which may change any of its entries.
const FolderKind kGroup{"a group folder", 02775, kPlanterGroup, {kPlanterGroup}};
// Only the victim may write it; what the planter left there he left while he still could.
const FolderKind kClosed{"a folder only its owner writes", 0755, kVictimGroup, {}};

enum class Plant {
    Journal,             // a whole journal and its staged file, in the victim's staging folder
    JournalAndStaging,   // the same with a staging folder of the planter's
    UnreadableJournal,   // a journal only the planter may read (as a umask of 077 leaves it)
    Staged,              // a staged file alone, in the victim's staging folder
    StagedAndStaging,    // a staged file alone, in a staging folder of the planter's
    Waiting,             // a save's new content waiting for the style file, which stands
    LockFile,            // the lock file of a command of his that was killed, mode 0644
    CopyMark,            // the mark of an unfinished copy, as an earlier version wrote it
};

enum class Outcome {
    ActedOn,         // the journal is carried forward; every command goes through
    Reported,        // the journal is named with why; nothing changes; changing commands refuse
    Inert,           // what was planted changes nothing the victim has; every command goes through
    PendingNameTaken,  // as Inert, and it stays: a save goes on without the pending name it took, and says so
    StagingRefused,  // changing commands refuse, naming the staging folder and its owner
    LockTaken,       // every command goes through; a changing one removes the lock file and makes it anew
    LockRefused,     // changing commands refuse, naming the lock file and its owner
    CopyRefused,     // the copy is refused, and nothing under the new name goes
};

struct Case {
    Plant plant;
    const FolderKind& kind;
    Outcome outcome;
    std::string reason = {};  // for Reported: why the journal cannot be acted on
};


void own(const std::string& path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    // After the owner: a change of owner may clear the set-group bit.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A file of the victim's as it must stay: its owner, which file it is, and its bytes.
struct Kept {
    uid_t owner = 0;
    ino_t inode = 0;
    std::string bytes;
    bool operator==(const Kept&) const = default;
};

class SharedFolderTest : public ::testing::Test {
protected:
    SharedFolderTest() {
        install.writeCatalogue("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
                               "('Style.PositionedText', 'POSITIONED-TEXT', 0);");
        layOut(kClosed);
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
        stdfs::permissions(install.dir().path(), stdfs::perms(0755));
        stdfs::create_directories(scratch());
        stdfs::permissions(scratch(), stdfs::perms(01777));
        if (stdfs::exists(install.tempFolder())) stdfs::permissions(install.tempFolder(), stdfs::perms(01777));
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string project() const { return iso() + "/ref"; }
    std::string folder() const { return project() + "/Standard"; }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    std::string staging() const { return file(".kestrium"); }
    std::string journal() const { return staging() + "/journal"; }
    std::string staged() const { return staging() + "/abcdefgh.0"; }
    std::string lockFile() const { return file("Standard.xml.lock"); }
    std::string copyFolder() const { return project() + "/" + kCopyName; }
    std::string scratch() const { return install.dir() / "scratch"; }

    // The victim's style as he left it: the style file, two generator files of an export, a file
    // of his own, and his staging folder, in folders of the kind.
    void layOut(const FolderKind& kind) {
        stdfs::remove_all(iso());
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(project() + "/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(file("Standard.xml"), test::styleFile(R"(StyleState="2" StyleType="SPOOL" ExportBehaviour="EXPORT WHEN CHANGED")"));
        writeBytes(file("Standard.opl"), "the victim's switches\r\n");
        writeBytes(file("Standard.ddf"), "the victim's definitions\r\n");
        writeBytes(file("notes.txt"), "the victim's notes\r\n");
        stdfs::create_directories(staging());
        own(iso(), kVictim, kVictimGroup, 0755);
        own(iso() + "/ProjectList.xml", kVictim, kVictimGroup, 0644);
        for (const std::string& shared : {project(), folder(), staging()}) own(shared, kVictim, kind.group, kind.mode);
        own(project() + "/Refinery_Data.xml", kVictim, kind.group, 0644);
        for (const char* name : {"Standard.xml", "Standard.opl", "Standard.ddf", "notes.txt"})
            own(file(name), kVictim, kind.group, 0644);
    }

    // What the planter leaves, each file his (made as root, then given to him).
    void plant(Plant what, const FolderKind& kind) {
        const auto his = [](const std::string& path, mode_t mode) { own(path, kPlanter, kPlanterGroup, mode); };
        if (what == Plant::JournalAndStaging || what == Plant::StagedAndStaging) {
            // As a command of his makes it: with the style folder's bits and group.
            stdfs::remove_all(staging());
            stdfs::create_directories(staging());
            own(staging(), kPlanter, kind.group, kind.mode);
        }
        switch (what) {
        case Plant::Journal:
        case Plant::JournalAndStaging:
        case Plant::UnreadableJournal:
            writeBytes(journal(), test::wholeJournal("id abcdefgh\n" +
                                                     test::journalPut(0, kPlantedBytes, 0644, file("Standard.opl"), "Standard.opl") +
                                                     "remove " + test::journalContent(file("Standard.ddf")) + " Standard.ddf\n"));
            his(journal(), what == Plant::UnreadableJournal ? 0600 : 0644);
            [[fallthrough]];
        case Plant::Staged:
        case Plant::StagedAndStaging:
            writeBytes(staged(), kPlantedBytes);
            his(staged(), 0644);
            break;
        case Plant::Waiting:
            writeBytes(staging() + "/Standard.xml.new", kPlantedBytes);
            his(staging() + "/Standard.xml.new", 0644);
            break;
        case Plant::LockFile:
            writeBytes(lockFile(), "");
            his(lockFile(), 0644);
            break;
        case Plant::CopyMark:
            // A folder of the victim's under the copy's name, with a file of his, and the mark.
            stdfs::create_directories(copyFolder());
            own(copyFolder(), kVictim, kind.group, kind.mode);
            writeBytes(copyFolder() + "/keep.txt", "the victim's work\r\n");
            own(copyFolder() + "/keep.txt", kVictim, kind.group, 0644);
            writeBytes(copyFolder() + "/" + kCopyName + ".journal",
                       "kestrium batch journal 2\nid abcdefgh\nkind copy\nend\n");
            his(copyFolder() + "/" + kCopyName + ".journal", 0644);
            break;
        }
    }

    // Everything in the isometric directory, by path: bits and bytes (TestSupport's treeSnapshot).
    std::map<std::string, std::string> tree() const { return test::treeSnapshot(iso()); }
    // The victim's files, each as it is now (absent ones left out).
    std::map<std::string, Kept> kept() const {
        std::map<std::string, Kept> files;
        for (const std::string& path : {file("Standard.xml"), file("Standard.opl"), file("Standard.ddf"), file("notes.txt"),
                                        project() + "/Refinery_Data.xml", iso() + "/ProjectList.xml",
                                        copyFolder() + "/keep.txt"}) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0) files[path] = {info.st_uid, info.st_ino, readBytes(path)};
        }
        return files;
    }
    bool plantedBytesReachedNoFile() const {
        for (const auto& [path, shown] : tree())
            if (shown.find(kPlantedBytes) != std::string::npos) return false;
        return true;
    }

    // Runs the command in a child that has become the victim, its status and texts handed back
    // through files.
    test::TestInstall::HostRun runAsVictim(const std::vector<std::string>& arguments, const FolderKind& kind,
                                           std::optional<mode_t> mask = std::nullopt) const {
        for (const char* name : {"status", "out", "err"}) stdfs::remove(scratch() + "/" + name);
        const int status = test::inChildProcess([&] {
            if (::setgroups(kind.victimGroups.size(), kind.victimGroups.data()) != 0 || ::setgid(kVictimGroup) != 0 ||
                ::setuid(kVictim) != 0)
                throw std::runtime_error("cannot become the victim");
            if (mask) ::umask(*mask);
            const auto inChild = test::runCommand(arguments);
            writeBytes(scratch() + "/out", inChild.out);
            writeBytes(scratch() + "/err", inChild.err);
            writeBytes(scratch() + "/status", std::to_string(inChild.status));
        });
        test::TestInstall::HostRun run;
        EXPECT_EQ(status, 0);
        if (status != 0) return run;
        run.status = std::stoi(readBytes(scratch() + "/status"));
        run.out = readBytes(scratch() + "/out");
        run.err = readBytes(scratch() + "/err");
        return run;
    }

    test::TestInstall install;
};

enum class Command { Get, Set, Export, Copy, ProjectCopy };

std::vector<std::string> argumentsOf(Command command) {
    switch (command) {
    case Command::Get: return {"get", kStyle, "ExportBehaviour"};
    case Command::Set: return {"set", kStyle, "ExportBehaviour", "ALWAYS EXPORT"};
    case Command::Export: return {"export", kStyle, "--always"};
    case Command::Copy: return {"styles", "copy", kStyle, kCopyName};
    case Command::ProjectCopy: return {"projects", "copy", "Plant", "Refinery", kCopyName};
    }
    return {};
}

TEST_F(SharedFolderTest, WhatAnotherUserLeftIsActedOnOnlyWhereHeCouldHaveDoneItHimself) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting files as one user and running commands as another takes root";
    const std::string cannotBeOpened = "it cannot be opened: Permission denied";
    const std::vector<Case> cases = {
        {Plant::Journal, kSticky, Outcome::Reported, kBelongsToPlanter},
        {Plant::Journal, kGroup, Outcome::ActedOn},
        {Plant::Journal, kClosed, Outcome::Reported, kBelongsToPlanter},
        {Plant::JournalAndStaging, kSticky, Outcome::Reported, kBelongsToPlanter},
        {Plant::JournalAndStaging, kGroup, Outcome::ActedOn},
        {Plant::JournalAndStaging, kClosed, Outcome::Reported, kBelongsToPlanter},
        // Whose the journal is, is said even where it cannot be read; in the group folder, where
        // he could have acted on it, it is what stops the victim.
        {Plant::UnreadableJournal, kSticky, Outcome::Reported, kBelongsToPlanter},
        {Plant::UnreadableJournal, kGroup, Outcome::Reported, cannotBeOpened},
        {Plant::UnreadableJournal, kClosed, Outcome::Reported, kBelongsToPlanter},
        {Plant::Staged, kSticky, Outcome::Inert},
        {Plant::Staged, kGroup, Outcome::Inert},
        {Plant::Staged, kClosed, Outcome::Inert},
        {Plant::StagedAndStaging, kSticky, Outcome::StagingRefused},
        {Plant::StagedAndStaging, kGroup, Outcome::Inert},
        {Plant::StagedAndStaging, kClosed, Outcome::StagingRefused},
        {Plant::Waiting, kSticky, Outcome::PendingNameTaken},
        {Plant::Waiting, kGroup, Outcome::PendingNameTaken},
        {Plant::Waiting, kClosed, Outcome::PendingNameTaken},
        {Plant::LockFile, kSticky, Outcome::LockRefused},
        {Plant::LockFile, kGroup, Outcome::LockTaken},
        {Plant::LockFile, kClosed, Outcome::LockRefused},
        {Plant::CopyMark, kSticky, Outcome::CopyRefused},
        {Plant::CopyMark, kGroup, Outcome::CopyRefused},
        {Plant::CopyMark, kClosed, Outcome::CopyRefused},
    };
    const std::map<Plant, const char*> plantNames = {
        {Plant::Journal, "a journal"},
        {Plant::JournalAndStaging, "a journal in a staging folder of his"},
        {Plant::UnreadableJournal, "a journal only he may read"},
        {Plant::Staged, "a staged file"},
        {Plant::StagedAndStaging, "a staged file in a staging folder of his"},
        {Plant::Waiting, "a waiting file"},
        {Plant::LockFile, "a lock file"},
        {Plant::CopyMark, "a copy mark"},
    };
    for (const Case& c : cases) {
        const std::vector<Command> commands =
            c.plant == Plant::CopyMark ? std::vector<Command>{Command::Copy}
                                       : std::vector<Command>{Command::Get, Command::Set, Command::Export};
        for (const Command command : commands) {
            const std::vector<std::string> arguments = argumentsOf(command);
            SCOPED_TRACE(std::string(plantNames.at(c.plant)) + " in " + c.kind.name + ", then " + arguments.front());
            layOut(c.kind);
            plant(c.plant, c.kind);
            const auto treeBefore = tree();
            const auto keptBefore = kept();
            const auto run = runAsVictim(arguments, c.kind);
            const std::string said = run.out + run.err;
            const auto says = [&](const std::string& words) {
                EXPECT_NE(said.find(words), std::string::npos) << "missing: " << words << "\n" << said;
            };
            const auto unchanged = [&] {
                EXPECT_EQ(tree(), treeBefore);
                EXPECT_EQ(kept(), keptBefore);
            };
            // Every folder here is one the victim may write: his refusals are never that one.
            EXPECT_EQ(said.find("No write access"), std::string::npos) << said;
            const bool changes = command != Command::Get;
            switch (c.outcome) {
            case Outcome::ActedOn:
                EXPECT_EQ(run.status, 0) << said;
                EXPECT_EQ(run.err.find("Warning"), std::string::npos) << said;
                EXPECT_FALSE(stdfs::exists(journal()));
                EXPECT_FALSE(stdfs::exists(staged()));
                EXPECT_EQ(readBytes(file("notes.txt")), keptBefore.at(file("notes.txt")).bytes);
                if (command == Command::Get) {
                    EXPECT_EQ(readBytes(file("Standard.opl")), kPlantedBytes);
                    EXPECT_EQ(kept().at(file("Standard.xml")), keptBefore.at(file("Standard.xml")));
                }
                if (command == Command::Export) {
                    EXPECT_TRUE(plantedBytesReachedNoFile()) << "the export wrote its own files";
                } else {
                    EXPECT_FALSE(stdfs::exists(file("Standard.ddf")));
                }
                break;
            case Outcome::Reported:
                EXPECT_EQ(run.status, changes ? 1 : 0) << said;
                says((changes ? "The journal " : "Warning: The journal ") + journal() +
                     " of an interrupted change cannot be acted on: ");
                says(c.reason);
                if (command == Command::Set) says("nothing was saved.");
                unchanged();
                break;
            case Outcome::Inert:
                EXPECT_EQ(run.status, 0) << said;
                EXPECT_EQ(run.err.find("Warning"), std::string::npos) << said;
                if (command == Command::Get) {
                    unchanged();
                }
                EXPECT_TRUE(plantedBytesReachedNoFile());
                EXPECT_EQ(kept().at(file("notes.txt")), keptBefore.at(file("notes.txt")));
                break;
            case Outcome::PendingNameTaken:
                EXPECT_EQ(run.status, 0) << said;
                EXPECT_EQ(readBytes(staging() + "/Standard.xml.new"), kPlantedBytes);
                // A set saves the style file alone, and so does an export where it records the export
                // done: each goes round the name once.
                if (changes) {
                    says("Warning: " + staging() + "/Standard.xml.new, the name through which a save of " +
                         file("Standard.xml") + " puts its new content, is taken by a file of nobody's");
                    const size_t first = said.find("is taken by");
                    EXPECT_EQ(said.find("is taken by", first + 1), std::string::npos) << "said once:\n" << said;
                } else {
                    EXPECT_EQ(run.err.find("Warning"), std::string::npos) << said;
                }
                if (command == Command::Get) unchanged();
                EXPECT_EQ(readBytes(file("Standard.xml")).find(kPlantedBytes), std::string::npos);
                EXPECT_EQ(kept().at(file("notes.txt")), keptBefore.at(file("notes.txt")));
                break;
            case Outcome::StagingRefused:
                EXPECT_EQ(run.status, changes ? 1 : 0) << said;
                if (changes) {
                    says(staging() + " (" + kBelongsToPlanter);
                }
                unchanged();
                break;
            case Outcome::LockTaken:
                EXPECT_EQ(run.status, 0) << said;
                // A reading never waits the second that a lock showing no holder is watched for.
                EXPECT_EQ(stdfs::exists(lockFile()), !changes);
                break;
            case Outcome::LockRefused:
                EXPECT_EQ(run.status, changes ? 1 : 0) << said;
                if (changes) {
                    says(lockFile() + " (left, and cannot be taken over: Permission denied; it belongs to nobody)");
                }
                unchanged();
                break;
            case Outcome::CopyRefused:
                EXPECT_EQ(run.status, 1) << said;
                says("Error 0x8004563C (Kestrium.Styles)\nError Setting up Style");
                unchanged();
                EXPECT_EQ(readBytes(copyFolder() + "/keep.txt"), "the victim's work\r\n");
                break;
            }
            if (command == Command::Set && run.status == 0) {
                EXPECT_NE(readBytes(file("Standard.xml")).find("ALWAYS EXPORT"), std::string::npos);
            }
        }
    }
}

// A member of a team directory folder who made the project list's pending name his (a file of his,
// a folder holding one) blocks no change of the list: every change goes on without the name and
// says once what stands there and whose it is, and nothing of the member's is written into or
// removed.
TEST_F(SharedFolderTest, AProjectListsPendingNameAMemberTookBlocksNoChangeOfTheList) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting files as one user and running commands as another takes root";
    const std::string pending = iso() + "/ProjectList.xml.new";
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* told;
    } planted[] = {
        {"his file",
         [&] {
             writeBytes(pending, kPlantedBytes);
             own(pending, kPlanter, kPlanterGroup, 0644);
         },
         "a file of nobody's"},
        {"a folder holding his file",
         [&] {
             stdfs::create_directory(pending);
             writeBytes(pending + "/his", kPlantedBytes);
             own(pending + "/his", kPlanter, kPlanterGroup, 0644);
             own(pending, kPlanter, kPlanterGroup, 0755);
         },
         "a folder of nobody's"},
    };
    // What the member has there: whose, which file, and what it holds.
    const auto shown = [&] {
        struct stat info {};
        if (::lstat(pending.c_str(), &info) != 0) return std::string("nothing");
        std::string text = std::to_string(info.st_uid) + " " + std::to_string(info.st_ino);
        if (!S_ISDIR(info.st_mode)) return text + " " + readBytes(pending);
        for (const auto& [path, bits] : test::treeSnapshot(pending)) text += " " + path + "=" + bits;
        return text;
    };
    const std::vector<std::vector<std::string>> changes = {{"projects", "add", "Plant", "Added", "added"},
                                                           {"projects", "copy", "Plant", "Refinery", kCopyName},
                                                           {"styles", "copy", kStyle, "Second"}};
    for (const FolderKind* kind : {&kSticky, &kGroup}) {
        for (const auto& plant : planted) {
            for (const auto& change : changes) {
                SCOPED_TRACE(std::string(plant.name) + " in " + kind->name + ", then " + change[0] + " " + change[1]);
                layOut(*kind);
                own(iso(), kVictim, kind->group, kind->mode);
                plant.plant();
                const std::string before = shown();
                const auto run = runAsVictim(change, *kind);
                EXPECT_EQ(run.status, 0) << run.err;
                const std::string told = "Warning: " + pending + ", the name through which a save of " + iso() +
                                         "/ProjectList.xml puts its new content, is taken by " + plant.told;
                EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
                EXPECT_EQ(shown(), before);
                EXPECT_EQ(readBytes(iso() + "/ProjectList.xml").find(kPlantedBytes), std::string::npos);
                const std::string listed = change[1] == "add" ? "Added" : change[0] == "projects" ? kCopyName : "Second";
                EXPECT_NE(readBytes(iso() + "/ProjectList.xml").find("\"" + listed + "\""), std::string::npos);
            }
        }
    }
}

// A staging folder that another user made and closed to others (0700, as his command leaves it when
// killed before giving it the style folder's bits), holding no journal, is named as what it is by
// every command of the owner's: another user's staging folder, his name, and the way on, never a
// journal that is not there. Where the other user may change the folder himself (a group folder),
// it is his, and stays; where he may not, an empty one is replaced and the commands go through.
TEST_F(SharedFolderTest, AnotherUsersClosedStagingFolderIsNamedAsWhatItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a folder as one user and running commands as another takes root";
    struct Case {
        const FolderKind& kind;
        bool empty;
        bool named;  // else: replaced, and every command goes through
    };
    const Case cases[] = {
        {kGroup, true, true}, {kGroup, false, true},  {kSticky, true, false},
        {kSticky, false, true}, {kClosed, true, false}, {kClosed, false, true},
    };
    for (const Case& c : cases) {
        for (const Command command : {Command::Get, Command::Set, Command::Export}) {
            const std::vector<std::string> arguments = argumentsOf(command);
            SCOPED_TRACE(std::string(c.empty ? "an empty" : "a") + " staging folder of his in " + c.kind.name + ", then " +
                         arguments.front());
            layOut(c.kind);
            stdfs::remove_all(staging());
            stdfs::create_directories(staging());
            if (!c.empty) {
                writeBytes(staged(), kPlantedBytes);
                own(staged(), kPlanter, kPlanterGroup, 0644);
            }
            own(staging(), kPlanter, kPlanterGroup, 0700);
            const auto before = tree();
            const auto run = runAsVictim(arguments, c.kind);
            const std::string said = run.out + run.err;
            struct stat left {};
            const bool there = ::stat(staging().c_str(), &left) == 0;
            if (!c.named) {
                EXPECT_EQ(run.status, 0) << said;
                EXPECT_EQ(run.err.find("Warning"), std::string::npos) << said;
                if (command != Command::Get) {
                    EXPECT_TRUE(there && left.st_uid == kVictim) << "the staging folder is made anew";
                }
                continue;
            }
            EXPECT_EQ(run.status, command == Command::Get ? 0 : 1) << said;
            if (command == Command::Get) {
                EXPECT_NE(said.find("Warning: " + staging() + " (it belongs to nobody"), std::string::npos) << said;
            }
            EXPECT_NE(said.find(staging() + " (it belongs to nobody"), std::string::npos) << said;
            EXPECT_NE(said.find("so whether a change of his waits in it cannot be told"), std::string::npos) << said;
            EXPECT_NE(said.find("once nothing of nobody's is left in it, remove it"), std::string::npos) << said;
            EXPECT_EQ(said.find("journal"), std::string::npos) << said;
            EXPECT_EQ(tree(), before);
            EXPECT_TRUE(there && left.st_uid == kPlanter) << "his staging folder stays";
            EXPECT_EQ(c.empty, !stdfs::exists(staged()));
        }
    }
}

// A staging folder of a group member's, in a group folder where he may change everything himself,
// that the owner may not use: closed to others (empty or not), or open to look into but not to
// write. It is the member's and stays; every change of the owner's that prepares its work in it (a
// save and an export in the style folder's, a copy of a style in the project folder's, a copy of a
// project in the directory folder's) is refused naming it, its owner and the way on, and changes
// nothing.
TEST_F(SharedFolderTest, AGroupMembersStagingFolderTheOwnerMayNotUseIsNamedByEveryChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a folder as one user and running commands as another takes root";
    const std::string closed = "it belongs to nobody, and it is closed to others, so whether a change of his waits in it cannot be told";
    const std::string readOnly = "it belongs to nobody, and this user may not write in it";
    struct Case {
        mode_t mode;
        bool empty;
        const std::string& why;
    };
    const Case cases[] = {{0700, true, closed}, {0700, false, closed}, {0755, false, readOnly}};
    for (const Case& c : cases) {
        for (const Command command : {Command::Set, Command::Export, Command::Copy, Command::ProjectCopy}) {
            const std::vector<std::string> arguments = argumentsOf(command);
            const std::string at = command == Command::ProjectCopy ? iso() + "/.kestrium"
                                   : command == Command::Copy      ? project() + "/.kestrium"
                                                                   : staging();
            SCOPED_TRACE(std::string(c.empty ? "an empty" : "a") + (c.mode == 0700 ? " closed" : " read-only") +
                         " staging folder of his at " + at + ", then " + arguments.front() + " " + arguments[1]);
            layOut(kGroup);
            own(iso(), kVictim, kGroup.group, kGroup.mode);
            stdfs::remove_all(at);
            stdfs::create_directories(at);
            if (!c.empty) {
                writeBytes(at + "/abcdefgh.0", kPlantedBytes);
                own(at + "/abcdefgh.0", kPlanter, kPlanterGroup, 0644);
            }
            own(at, kPlanter, kPlanterGroup, c.mode);
            const auto before = tree();
            const auto run = runAsVictim(arguments, kGroup);
            const std::string said = run.out + run.err;
            EXPECT_EQ(run.status, 1) << said;
            EXPECT_NE(said.find(at + " (" + c.why + "; nothing was changed."), std::string::npos) << said;
            EXPECT_NE(said.find("once nothing of nobody's is left in it, remove it"), std::string::npos) << said;
            EXPECT_EQ(said.find("Permission denied"), std::string::npos) << said;
            EXPECT_EQ(tree(), before);
        }
    }
}

// Watches a folder as the planter, opening every file in it as it appears and as it is written,
// until told to stop (`stop` readable); then reads all that the files it could open hold. What it
// saw goes to `report`: how many files appeared, a line, and the bytes read.
int startWatcher(const std::string& folder, int ready, int stop, const std::string& report) {
    return test::startChildProcess([=] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kPlanterGroup, kPlanterGroup, kPlanterGroup) != 0 ||
            ::setresuid(kPlanter, kPlanter, kPlanter) != 0)
            throw std::runtime_error("cannot become the planter");
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int watched = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (events < 0 || watched < 0 || ::inotify_add_watch(events, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE) < 0)
            throw std::runtime_error("cannot watch the folder");
        if (::write(ready, "r", 1) != 1) throw std::runtime_error("cannot say so");
        int appeared = 0;
        std::set<std::string> openedNames;
        std::vector<int> opened;
        alignas(struct inotify_event) char buffer[1 << 16];
        for (bool stopping = false;;) {
            struct pollfd waits[2] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
            if (!stopping && ::poll(waits, 2, -1) < 0) continue;
            stopping = stopping || waits[1].revents != 0;
            const ssize_t got = ::read(events, buffer, sizeof buffer);
            if (got <= 0) {
                if (stopping) break;
                continue;
            }
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                at += sizeof(struct inotify_event) + event->len;
                if (event->len == 0) continue;
                appeared += (event->mask & IN_CREATE) != 0;
                if (openedNames.count(event->name) != 0) continue;
                const int fd = ::openat(watched, event->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) continue;
                openedNames.insert(event->name);
                opened.push_back(fd);
            }
        }
        std::string read;
        for (const int fd : opened) {
            char piece[4096];
            for (off_t offset = 0;;) {
                const ssize_t got = ::pread(fd, piece, sizeof piece, offset);
                if (got <= 0) break;
                read.append(piece, static_cast<size_t>(got));
                offset += got;
            }
        }
        writeBytes(report, std::to_string(appeared) + "\n" + read);
    });
}

// A style file only its owner may read is saved again and again (umask 022), while the planter,
// who may read the style folder and its staging folder, opens every file there as it appears: no
// staged file lets him in before it has the style file's bits, so he never reads a byte of it.
TEST_F(SharedFolderTest, AReaderOfTheStagingFolderNeverReadsAPrivateStyleFileAsItIsSaved) {
    if (::geteuid() != 0) GTEST_SKIP() << "watching the folder as one user while another saves takes root";
    ASSERT_EQ(::chmod(file("Standard.xml").c_str(), 0600), 0);
    int ready[2] = {-1, -1};
    int stop[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const std::string report = scratch() + "/watched";
    const int watcher = startWatcher(staging(), ready[1], stop[0], report);
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the watcher watches";
    constexpr int kSaves = 20;
    const int saved = test::inChildProcess([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kVictimGroup) != 0 || ::setuid(kVictim) != 0)
            throw std::runtime_error("cannot become the victim");
        ::umask(022);
        for (int i = 0; i < kSaves; ++i) {
            const auto run = test::runCommand(
                {"set", kStyle, "ExportBehaviour", i % 2 == 0 ? "ALWAYS EXPORT" : "EXPORT WHEN CHANGED"});
            if (run.status != 0) throw std::runtime_error(run.err);
        }
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(::write(stop[1], "s", 1), 1);
    EXPECT_EQ(test::waitForChild(watcher), 0);
    for (int fd : {ready[0], stop[0], stop[1]}) ::close(fd);
    const std::string watched = readBytes(report);
    const size_t lineEnd = watched.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_GE(std::stoi(watched.substr(0, lineEnd)), kSaves) << "every save's staged file appeared to him";
    const std::string read = watched.substr(lineEnd + 1);
    for (const char* content : {"ExportBehaviour", "StyleType"})
        EXPECT_EQ(read.find(content), std::string::npos) << "he read the style file: " << read.substr(0, 200);
    struct stat style {};
    ASSERT_EQ(::stat(file("Standard.xml").c_str(), &style), 0);
    EXPECT_EQ(style.st_mode & 07777, 0600);
    EXPECT_EQ(style.st_uid, kVictim);
    EXPECT_NE(readBytes(file("Standard.xml")).find("EXPORT WHEN CHANGED"), std::string::npos);
}

// Root, running one command in the owner's style folder, makes the staging folder for the folder's
// owner, not for himself: the owner's next changes go through, as they did before.
TEST_F(SharedFolderTest, AnExportRunAsRootLeavesTheOwnerHisChanges) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    stdfs::remove_all(staging());
    const auto asRoot = test::runCommand(argumentsOf(Command::Export));
    ASSERT_EQ(asRoot.status, 0) << asRoot.out << asRoot.err;
    struct stat made {};
    ASSERT_EQ(::stat(staging().c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, kVictim) << "the staging folder is the folder owner's";
    for (const Command command : {Command::Set, Command::Export}) {
        const auto run = runAsVictim(argumentsOf(command), kClosed);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
    EXPECT_NE(readBytes(file("Standard.xml")).find("ALWAYS EXPORT"), std::string::npos);
}

// What another user planted in a shared style folder never makes the owner's new files his: after a
// copy of the style, a copy of the project, an export and a save, run as the owner with umask 022
// and 077 in each kind of folder, no file of the owner's has a set-id bit or an others' write bit
// (neither umask gives one), no folder he made is sticky or open to others' writes, and no file
// holds the owner's private note, which a planted link leads to: the copies hold the link itself.
TEST_F(SharedFolderTest, NothingAnotherUserPlantedGivesTheOwnersNewFilesItsBitsOrTheOwnersPrivateBytes) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    const std::string home = install.dir() / "home";
    const std::string note = home + "/note.txt";
    const std::string secret = "THE OWNER'S PRIVATE NOTE\n";
    const std::string projectCopy = iso() + "/RefCopy";
    for (const FolderKind* kind : {&kSticky, &kGroup, &kClosed}) {
        for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
            SCOPED_TRACE(std::string(kind->name) + (mask == 022 ? ", umask 022" : ", umask 077"));
            layOut(*kind);
            stdfs::remove_all(home);
            stdfs::create_directories(home);
            writeBytes(note, secret);
            own(home, kVictim, kVictimGroup, 0700);
            own(note, kVictim, kVictimGroup, 0600);
            const std::pair<const char*, mode_t> planted[] = {
                {"tool", 04755}, {"group-tool", 02755}, {"anyones.txt", 0666}, {"VORTAN.FLS", 06777}};
            for (const auto& [name, mode] : planted) {
                writeBytes(file(name), kPlantedBytes);
                own(file(name), kPlanter, kPlanterGroup, mode);
            }
            stdfs::create_symlink(note, file("note-link"));
            ASSERT_EQ(::lchown(file("note-link").c_str(), kPlanter, kPlanterGroup), 0);
            std::set<std::string> before;
            for (const auto& entry : stdfs::recursive_directory_iterator(iso())) before.insert(entry.path());

            for (const std::vector<std::string>& command :
                 {argumentsOf(Command::Copy), {"projects", "copy", "Plant", "Refinery", "RefCopy"},
                  argumentsOf(Command::Export), argumentsOf(Command::Set)}) {
                const auto run = runAsVictim(command, *kind, mask);
                EXPECT_EQ(run.status, 0) << command[0] << " " << command[1] << ": " << run.out << run.err;
            }
            for (const std::string& copied : {copyFolder(), projectCopy + "/Standard"}) {
                EXPECT_TRUE(stdfs::is_symlink(copied + "/note-link")) << copied;
                EXPECT_TRUE(stdfs::exists(copied + "/tool")) << copied;
            }
            for (const auto& entry : stdfs::recursive_directory_iterator(iso())) {
                const std::string path = entry.path();
                struct stat info {};
                ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
                if (S_ISREG(info.st_mode)) {
                    EXPECT_NE(readBytes(path), secret) << path;
                }
                // The program's own staging folders take the shared folder's bits, so that each
                // user's commands may work in them.
                if (info.st_uid != kVictim || entry.path().filename() == ".kestrium") continue;
                if (S_ISREG(info.st_mode)) {
                    EXPECT_EQ(info.st_mode & 07002, 0u) << path << " " << std::oct << (info.st_mode & 07777);
                } else if (S_ISDIR(info.st_mode) && !before.contains(path)) {
                    EXPECT_EQ(info.st_mode & 05002, 0u) << path << " " << std::oct << (info.st_mode & 07777);
                }
            }
        }
    }
}

// A folder of the owner's that a group member renamed to a staging folder's name, or moved into one
// under a copy's working name, is no leftover of the program's: after every command, each of its
// files is still there. A style or a project named as a staging folder is refused.
TEST_F(SharedFolderTest, AFolderPutWhereTheProgramWorksKeepsEveryFileAndNoStyleOrProjectTakesItsName) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    struct Case {
        const char* what;
        std::string where;  // where the member put the owner's folder
    };
    const Case cases[] = {
        {"sketches renamed to the style folder's staging folder", staging()},
        {"a folder renamed to the project folder's staging folder", project() + "/.kestrium"},
        {"a folder moved into the project folder's staging folder as a copy", project() + "/.kestrium/copy.abcdefgh"},
        {"a folder renamed to the directory folder's staging folder", iso() + "/.kestrium"},
        {"a folder moved into the directory folder's staging folder as a copy", iso() + "/.kestrium/copy.abcdefgh"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        layOut(kGroup);
        stdfs::remove_all(entry.where);
        stdfs::create_directories(entry.where + "/inner");
        writeBytes(entry.where + "/a.dxf", "the owner's sketch\r\n");
        writeBytes(entry.where + "/inner/b.dxf", "the owner's other sketch\r\n");
        writeBytes(entry.where + "/copy.abcdefgh", "kestrium copy.abcdefgh\n");
        for (const auto& made : stdfs::recursive_directory_iterator(entry.where))
            own(made.path(), kVictim, kPlanterGroup, made.is_directory() ? 0755 : 0644);
        own(entry.where, kVictim, kPlanterGroup, 0755);
        const auto files = [&] {
            std::map<std::string, std::string> found;
            for (const auto& made : stdfs::recursive_directory_iterator(entry.where))
                if (made.is_regular_file()) found[made.path()] = readBytes(made.path());
            return found;
        };
        const auto before = files();
        ASSERT_EQ(before.size(), 3u);
        for (const std::vector<std::string>& command :
             {argumentsOf(Command::Get), argumentsOf(Command::Set), argumentsOf(Command::Export), argumentsOf(Command::Copy),
              {"projects", "copy", "Plant", "Refinery", "RefCopy"}}) {
            runAsVictim(command, kGroup);
            EXPECT_EQ(files(), before) << "after " << command[0] << " " << command[1];
        }
    }
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"styles", "copy", kStyle, ".kestrium"}, {"styles", "copy", kStyle, ".KESTRIUM"},
          {"projects", "copy", "Plant", "Refinery", ".kestrium"}}) {
        const auto run = runAsVictim(command, kGroup);
        EXPECT_NE(run.status, 0) << command[3 + (command[0] == "projects")] << ": " << run.out << run.err;
    }
    EXPECT_FALSE(stdfs::exists(project() + "/.KESTRIUM"));
    EXPECT_NE(runAsVictim({"styles", "copy", kStyle, ".kestrium"}, kGroup).err.find("Style name reserved"), std::string::npos);
}

}  // namespace
}  // namespace sharedfolder
}  // namespace kestrium
