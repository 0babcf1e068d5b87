// The pending name of a save in a folder shared with a team: whatever a member put under it (his
// file, a folder, a link, a FIFO) never blocks the owner's save, which goes on without the name and
// says once what stands there and whose it is; nothing of the member's is written into or removed.
#include "platform/files/PendingFile.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/FileBatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// The member is a user the user database knows (nobody, of nogroup), so that his name is told.
constexpr uid_t kMember = 65534;
constexpr gid_t kMemberGroup = 65534;
constexpr uid_t kOwner = 65533;
constexpr gid_t kOwnerGroup = 65533;
const std::string kMembersBytes = "THE MEMBER'S\r\n";

struct FolderKind {
    const char* name;
    mode_t mode;
    gid_t group;
    std::vector<gid_t> ownerGroups;  // the owner's supplementary groups
};
const FolderKind kFolderKinds[] = {
    {"a sticky team folder", 01777, kOwnerGroup, {}},             // anyone adds, removes only his own
    {"a group folder", 02775, kMemberGroup, {kMemberGroup}},       // both may change every entry
    {"a private folder", 0755, kOwnerGroup, {}},                   // the member planted while he could
};

struct Planted {
    const char* name;
    const char* kind;  // as the warning names it
    std::function<void(const std::string& path)> make;
};

void his(const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kMember, kMemberGroup), 0) << path; }

const Planted kPlanted[] = {
    {"his file", "a file", [](const std::string& path) { writeBytes(path, kMembersBytes); his(path); }},
    {"a folder holding his file", "a folder",
     [](const std::string& path) {
         stdfs::create_directory(path);
         writeBytes(path + "/inside", kMembersBytes);
         his(path + "/inside");
         his(path);
     }},
    {"a link to his file", "a symbolic link",
     [](const std::string& path) {
         writeBytes(path + ".his", kMembersBytes);
         his(path + ".his");
         stdfs::create_symlink(path + ".his", path);
         his(path);
     }},
    {"a FIFO", "a FIFO",
     [](const std::string& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         his(path);
     }},
};

// What stands at `path` and below it, as it must stay: kind, owner, file, bytes or link text.
std::string shown(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    std::string said = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " + std::to_string(info.st_ino);
    if (S_ISREG(info.st_mode)) said += " " + readBytes(path);
    if (S_ISLNK(info.st_mode)) said += " -> " + stdfs::read_symlink(path).string() + " " + shown(path + ".his");
    if (S_ISDIR(info.st_mode))
        for (const auto& entry : stdfs::directory_iterator(path)) said += " [" + shown(entry.path()) + "]";
    return said;
}

// A save of a file of the program's own, as the owner makes it: `save` saves "new" into `target`.
struct Save {
    const char* what;
    std::string file;     // in the folder
    std::string pending;  // its pending name, in the folder
    std::function<void(const std::string& target)> save;
};

void saveDocument(const std::string& target) {
    xml::Document document;
    document.loadXml("<LIST new=\"1\"/>");
    document.save(target);
}

// A style file's save: a batch of the style folder, its pending name in the staging folder.
void saveStyle(const std::string& target) {
    const std::string folder = fs::parentFolder(target);
    FileBatch batch(BatchNames{folder, "Standard.xml", {}, {"Standard.xml.lock", "Standard.xml.lock.break"}, {}});
    batch.commitFile(target, [](AtomicFile& file) { file.write("<LIST new=\"1\"/>"); });
    batch.commit();
}

const Save kSaves[] = {
    {"the project list", "ProjectList.xml", "ProjectList.xml.new", saveDocument},
    {"the directory list", "IsoDirList.xml", "IsoDirList.xml.new", saveDocument},
    {"a project's data file", "Plant_Data.xml", "Plant_Data.xml.new", saveDocument},
    {"a style file", "Standard.xml", ".kestrium/Standard.xml.new", saveStyle},
};

TEST(PendingFile, APendingNameAMemberTookNeverBlocksTheOwnersSave) {
    if (::geteuid() != 0) GTEST_SKIP() << "a member's files and the owner's save take two users, made by root";
    for (const FolderKind& kind : kFolderKinds) {
        for (const Planted& planted : kPlanted) {
            for (const Save& save : kSaves) {
                SCOPED_TRACE(std::string(save.what) + ", " + planted.name + ", in " + kind.name);
                TempDir dir;
                ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
                const std::string folder = dir / "shared";
                const std::string target = folder + "/" + save.file;
                const std::string pending = folder + "/" + save.pending;
                stdfs::create_directories(folder + "/.kestrium");
                writeBytes(target, "<LIST old=\"1\"/>");
                for (const std::string& path : {folder, folder + "/.kestrium", target}) {
                    ASSERT_EQ(::chown(path.c_str(), kOwner, kind.group), 0);
                    ASSERT_EQ(::chmod(path.c_str(), path == target ? 0644 : kind.mode), 0);
                }
                planted.make(pending);
                const std::string before = shown(pending);
                // Where the owner tells what came of his save.
                const std::string said = dir / "said/said";
                stdfs::create_directory(dir / "said");
                ASSERT_EQ(::chmod((dir / "said").c_str(), 01777), 0);
                const int status = test::inChildProcess([&] {
                    if (::setgroups(kind.ownerGroups.size(), kind.ownerGroups.data()) != 0 ||
                        ::setgid(kOwnerGroup) != 0 || ::setuid(kOwner) != 0)
                        throw std::runtime_error("cannot become the owner");
                    std::string outcome;
                    try {
                        save.save(target);
                        outcome = "saved";
                    } catch (const ComError& error) {
                        outcome = error.description();
                    }
                    for (const std::string& warning : fs::takeWarnings()) outcome += "\n" + warning;
                    ::umask(0);
                    writeBytes(said, outcome);
                });
                ASSERT_EQ(status, 0);
                const std::vector<std::string> lines = text::split(readBytes(said), "\n");
                ASSERT_EQ(lines.size(), 2u) << readBytes(said);
                EXPECT_EQ(lines[0], "saved");
                EXPECT_EQ(readBytes(target), "<LIST new=\"1\"/>");
                EXPECT_NE(lines[1].find(pending), std::string::npos) << lines[1];
                EXPECT_NE(lines[1].find(std::string(planted.kind) + " of nobody's"), std::string::npos) << lines[1];
                EXPECT_EQ(shown(pending), before);
            }
        }
    }
}

// A save whose pending name holds the saver's own leftover (an earlier save cut short beside a
// target that stood) replaces it, as the name is meant: one warning less, nothing left.
TEST(PendingFile, ASaversOwnLeftoverUnderThePendingNameIsReplaced) {
    TempDir dir;
    const std::string target = dir / "ProjectList.xml";
    writeBytes(target, "<LIST old=\"1\"/>");
    writeBytes(target + ".new", "<LIST older=\"1\"/>");
    saveDocument(target);
    EXPECT_EQ(readBytes(target), "<LIST new=\"1\"/>");
    EXPECT_FALSE(stdfs::exists(target + ".new"));
    EXPECT_EQ(fs::takeWarnings(), std::vector<std::string>{});
}

// Only names of the program's own files are pending names: a user's "notes.txt.new" beside a
// missing "notes.txt" is his, never looked at by a reading of anything else.
TEST(PendingFile, OnlyTheNameOfTheFileReadIsLookedFor) {
    TempDir dir;
    writeBytes(dir / "notes.txt.new", "the user's");
    EXPECT_EQ(PendingFile::find(dir / "ProjectList.xml"), dir / "ProjectList.xml");
    EXPECT_EQ(readBytes(dir / "notes.txt.new"), "the user's");
    EXPECT_FALSE(stdfs::exists(dir / "notes.txt"));
    EXPECT_EQ(fs::takeWarnings(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrium
