// A file replaced as a whole from content written in pieces of any size: the pieces are gathered
// into few writes, the bytes arrive exactly as given, and a write that fails, whether it comes
// while pieces are handed over or when the last of them goes out at the end, leaves the old file
// whole with no temporary file beside it.
#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileLock.h"
#include "platform/files/PendingFile.h"

#include "kestrium/platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::ScopedWriteFault;
using test::TempDir;
using test::treeSnapshot;
using test::writeBytes;

// Pieces of every size around the buffer's: tiny ones, ones that fill it across several calls,
// and ones larger than it, which go out without it.
std::vector<std::string> mixedPieces() {
    std::vector<std::string> pieces;
    for (int i = 0; i < 20000; ++i) pieces.push_back("<e n=\"" + std::to_string(i) + "\"/>");
    pieces.push_back(std::string(200000, 'x'));
    for (int i = 0; i < 100; ++i) pieces.push_back(std::string(1000 + i, static_cast<char>('a' + i % 26)));
    pieces.push_back(std::string(65536, 'y'));
    pieces.push_back("end");
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    return whole;
}

TEST(AtomicFile, PiecesOfAnySizeArriveWholeInFewWrites) {
    TempDir dir;
    const auto pieces = mixedPieces();
    const std::string whole = joined(pieces);
    ScopedWriteFault counter(Step::FileWrite, INT_MAX, EIO);
    {
        AtomicFile file(dir / "out.xml");
        for (const std::string& piece : pieces) file.write(piece);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xml")) << "nothing reaches the target before the commit";
        file.commit();
    }
    EXPECT_EQ(readBytes(dir / "out.xml"), whole);
    // Some twenty thousand calls, a few dozen writes at most: a write carries at least half the
    // buffer, unless a piece as large follows it.
    EXPECT_LE(counter.reached(), static_cast<int>(whole.size() / (32 << 10)) + 2);
    EXPECT_GE(counter.reached(), 2);
}

// The nth write fails however the content came: the old file stays, nothing else is left, and the
// file refuses further pieces.
TEST(AtomicFile, AFailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int nth;
        int error;  // 0: memory runs out
    };
    const Case cases[] = {
        {"the disk fills while pieces are handed over", mixedPieces(), 2, ENOSPC},
        {"the first write fails", mixedPieces(), 1, EIO},
        {"the last pieces fail as they go out at the end", {"small", " content"}, 1, ENOSPC},
        {"memory runs out while a large piece goes out", {std::string(300000, 'z')}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir / "out.xml", "old\r\n");
        const auto before = treeSnapshot(dir.path());
        {
            ScopedWriteFault fault(Step::FileWrite, c.nth, c.error);
            AtomicFile file(dir / "out.xml");
            const auto writeAndCommit = [&] {
                for (const std::string& piece : c.pieces) file.write(piece);
                file.commit();
            };
            if (c.error == 0) {
                EXPECT_THROW(writeAndCommit(), std::bad_alloc);
            } else {
                EXPECT_THROW(writeAndCommit(), ComError);
                EXPECT_THROW(file.write("more"), ComError);
            }
            EXPECT_EQ(fault.reached(), c.nth);
        }
        EXPECT_EQ(treeSnapshot(dir.path()), before);
    }
}

// Content still gathered when the file is dropped never reaches the disk.
TEST(AtomicFile, AFileDroppedUncommittedLeavesNothing) {
    TempDir dir;
    writeBytes(dir / "out.xml", "old\r\n");
    const auto before = treeSnapshot(dir.path());
    {
        AtomicFile file(dir / "out.xml");
        file.write(std::string(100000, 'a'));
        file.write("gathered");
        file.finish();
    }
    EXPECT_EQ(treeSnapshot(dir.path()), before);
}

// No one who may not read the finished file reads a part of its content: the temporary beside the
// target and a staged file are their owner's alone while the content is written, and take their
// bits, the same as ever, once it is whole.
TEST(AtomicFile, TheFileIsItsOwnersAloneWhileItIsWrittenAndThenTakesItsBits) {
    using Bits = AtomicFile::Bits;
    struct Case {
        const char* name;
        bool staged;
        mode_t umask;
        std::optional<mode_t> old;  // the target's bits, when there is one
        Bits bits;                  // beside the target
        unsigned mode;              // given (staged: 0 for none)
        mode_t finished;
    };
    const Case cases[] = {
        {"a new file", false, 022, {}, Bits::FromOld, 0, 0644},
        {"a new file, fresh, with another umask", false, 027, {}, Bits::Fresh, 0, 0640},
        {"an old file's bits", false, 022, 0604, Bits::FromOld, 0, 0604},
        {"an old file's bits, kept", false, 077, 0664, Bits::Kept, 0, 0664},
        {"the bits given", false, 077, {}, Bits::Given, 0664, 0664},
        {"a staged file without bits", true, 002, {}, Bits::Fresh, 0, 0664},
        {"a staged file with bits", true, 022, {}, Bits::Fresh, 0755, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "out.xml";
        if (c.old) {
            writeBytes(target, "old\r\n");
            std::filesystem::permissions(target, std::filesystem::perms(*c.old));
        }
        std::optional<test::ScopedUmask> umask(std::in_place, c.umask);
        // The file being written is the one in the folder that is not the target.
        std::vector<mode_t> whileWritten;
        FaultPoint::setHook([&](Step step, const std::string&) {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                struct stat info {};
                if (step == Step::FileWrite && entry.path() != target && ::lstat(entry.path().c_str(), &info) == 0)
                    whileWritten.push_back(info.st_mode & 07777);
            }
            return 0;
        });
        if (c.staged) {
            const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            {
                AtomicFile file(folder, "staged.0", target, c.mode != 0 ? std::optional<unsigned>(c.mode) : std::nullopt);
                file.write("new\r\n");
                file.keep();
            }
            ::close(folder);
        } else {
            AtomicFile file(target, fs::Sync::Durable, c.bits, c.mode);
            file.write("new\r\n");
            file.commit();
        }
        FaultPoint::setHook({});
        umask.reset();
        EXPECT_EQ(whileWritten, std::vector<mode_t>{0600});
        struct stat finished {};
        ASSERT_EQ(::lstat(c.staged ? (dir / "staged.0").c_str() : target.c_str(), &finished), 0);
        EXPECT_EQ(finished.st_mode & 07777, c.finished);
    }
}

// A folder that shows every file as another user's (a mapped share) refuses the chmod of the file
// this process just made (EPERM): the file goes on with the bits it shows, which keep() tells, so a
// journal records what the file really has. So does a file system that keeps no bits at all
// (EOPNOTSUPP), unless the new file shows the group or others more than the bits asked for. A chmod
// refused otherwise for a file that is this user's own is told, naming the chmod and the file, and
// nothing is left; where no bits were asked for, the file keeps those the file system gave it, as on
// a file system that keeps bits of its own.
TEST(AtomicFile, ARefusedChmodGoesOnWithTheShownBitsOnAMappedShareOrWhereNoBitsAreKept) {
    struct Case {
        const char* name;
        bool staged;
        bool shownAsAnothers;  // the new file shows another owner when its chmod is refused
        int refusal;           // the chmod's errno
        unsigned shown;        // the bits the new file shows when its chmod is refused; 0: those it was made with
        bool bitsAsked;
        bool goesOn;
    };
    const Case cases[] = {
        {"beside the target, shown as another's", false, true, EPERM, 0, true, true},
        {"staged, shown as another's", true, true, EPERM, 0, true, true},
        {"beside the target, the user's own", false, false, EPERM, 0, true, false},
        {"staged, the user's own", true, false, EPERM, 0, true, false},
        {"staged, no bits asked", true, false, EPERM, 0, false, true},
        {"beside the target, no bits kept", false, false, EOPNOTSUPP, 0, true, true},
        {"staged, no bits kept", true, false, EOPNOTSUPP, 0, true, true},
        {"beside the target, no bits kept, open to others", false, false, EOPNOTSUPP, 0666, true, false},
        {"staged, no bits kept, open to the group", true, false, EOPNOTSUPP, 0664, true, false},
        {"staged, no bits kept, open to others, no bits asked", true, false, EOPNOTSUPP, 0666, false, true},
        {"staged, no bits kept, shown with the owner's execute bit", true, false, EOPNOTSUPP, 0744, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file shown as another's is made by a chown, which needs root (as the tests run in CI).
        if (c.shownAsAnothers && ::geteuid() != 0) continue;
        TempDir dir;
        const std::string target = dir / "out.xml";
        writeBytes(target, "old\r\n");
        const auto before = treeSnapshot(dir.path());
        FaultPoint::setHook([&](Step step, const std::string&) {
            if (step != Step::FileBits) return 0;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (c.shownAsAnothers && entry.path() != target) {
                    EXPECT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
                }
                if (c.shown != 0 && entry.path() != target) {
                    EXPECT_EQ(::chmod(entry.path().c_str(), c.shown), 0);
                }
            }
            return c.refusal;
        });
        const std::optional<unsigned> mode = c.bitsAsked ? std::optional<unsigned>(0644) : std::nullopt;
        const auto write = [&]() -> unsigned {
            if (!c.staged) {
                AtomicFile file(target, fs::Sync::Durable, AtomicFile::Bits::Given, mode.value_or(0));
                file.write("new\r\n");
                file.commit();
                return static_cast<unsigned>(std::filesystem::status(target).permissions());
            }
            const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            AtomicFile file(folder, "staged.0", target, mode);
            file.write("new\r\n");
            const unsigned kept = file.keep();
            ::close(folder);
            EXPECT_EQ(kept, static_cast<unsigned>(std::filesystem::status(dir / "staged.0").permissions()));
            return kept;
        };
        if (c.goesOn) {
            EXPECT_EQ(write(), c.shown != 0 ? c.shown : 0600u) << "the bits the new file shows";
        } else {
            test::expectRuntimeError([&] { write(); }, RuntimeError::PermissionDenied,
                                     target + " (the permission bits of its new file could not be set (chmod): " +
                                         std::strerror(c.refusal) + ")");
            EXPECT_EQ(treeSnapshot(dir.path()), before);
        }
        FaultPoint::setHook({});
    }
}

// ---- A replace through the target's pending name ----

bool holdsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Holds the lock of `target` on a thread of its own (another command, as far as this thread's locks
// can tell) while it lives.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& target) {
        std::promise<void> held;
        holder_ = std::thread([&, target] {
            const FileLock lock(target);
            held.set_value();
            release_.get_future().wait();
        });
        held.get_future().wait();
    }
    ~LockHeldElsewhere() {
        release_.set_value();
        holder_.join();
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    std::promise<void> release_;
    std::thread holder_;
};

// A save that holds its target's lock and replaces a file renames the whole, synced file to the
// target's pending name, and that over the target: at the second rename the pending file holds the
// new content whole and the target the old one. A new file, and a save whose target's lock another
// holds, rename once, straight to the target.
TEST(AtomicFile, AReplaceUnderTheTargetsLockGoesThroughItsPendingName) {
    struct Case {
        const char* name;
        bool old;          // a file stands under the target's name
        bool lockedElsewhere;
        std::vector<std::string> seen;  // at each rename: what the pending name and the target hold
    };
    const Case cases[] = {
        {"a replace under the lock", true, false, {"pending: none, target: old", "pending: new, target: old"}},
        {"a new file under the lock", false, false, {"pending: none, target: none"}},
        {"a replace whose lock another holds", true, true, {"pending: none, target: old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "List.xml";
        const std::string pending = target + ".new";
        if (c.old) writeBytes(target, "old");
        std::optional<LockHeldElsewhere> elsewhere;
        if (c.lockedElsewhere) elsewhere.emplace(target);
        const auto held = [](const std::string& path) {
            return std::filesystem::exists(path) ? readBytes(path) : std::string("none");
        };
        std::vector<std::string> seen;
        FaultPoint::setHook([&](Step step, const std::string&) {
            if (step == Step::FileRename) seen.push_back("pending: " + held(pending) + ", target: " + held(target));
            return 0;
        });
        fs::writeFileAtomic(target, "new");
        FaultPoint::setHook({});
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(readBytes(target), "new");
        EXPECT_FALSE(std::filesystem::exists(pending));
        EXPECT_EQ(fs::takeWarnings(), std::vector<std::string>{});
    }
}

// The rename over the target fails after the pending file was made: where the target still stands
// the pending file goes and the old file stays; where the target went with the failed rename (a
// client that removed it first), the pending file is all there is, and stays to be found again.
TEST(AtomicFile, APendingFileWhoseRenameFailedGoesOnlyWhereTheTargetStands) {
    for (const bool targetGoes : {false, true}) {
        SCOPED_TRACE(targetGoes ? "the target went" : "the target stands");
        TempDir dir;
        const std::string target = dir / "List.xml";
        writeBytes(target, "old");
        int renames = 0;
        FaultPoint::setHook([&](Step step, const std::string&) {
            if (step != Step::FileRename || ++renames < 2) return 0;
            if (targetGoes) std::filesystem::remove(target);
            return EACCES;
        });
        test::expectRuntimeError([&] { fs::writeFileAtomic(target, "new"); }, RuntimeError::PermissionDenied, target);
        FaultPoint::setHook({});
        std::map<std::string, std::string> expected;
        if (targetGoes) expected["List.xml.new"] = "new";
        else expected["List.xml"] = "old";
        std::map<std::string, std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left[entry.path().filename()] = readBytes(entry.path());
        EXPECT_EQ(left, expected);
    }
}

// Where the target is missing and its pending file waits, the next reading or change puts the file
// in place under the target's lock, always saying so; one whose lock another holds reads the
// pending file as it is, saying so. A pending file is taken only where it is a regular file, never
// through a link, whose owner could have changed the folder himself; any other is told and left.
// One beside a standing target is left for the next save, which replaces it.
TEST(AtomicFile, APendingFileBesideAMissingTargetIsFoundAgain) {
    enum class Outcome { Placed, Read, Left, Untouched };
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& pending)> make;
        bool lockedElsewhere;
        Outcome outcome;
        std::string said;  // a part of the warning
        bool asRoot = false;  // the case needs files of another user
    };
    const auto file = [](const std::string&, const std::string& pending) { writeBytes(pending, "new"); };
    const auto othersIn = [](mode_t folderBits) {
        return [folderBits](const std::string& folder, const std::string& pending) {
            writeBytes(pending, "new");
            ASSERT_EQ(::chown(pending.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(folder.c_str(), folderBits), 0);
        };
    };
    const Case cases[] = {
        {"the user's own", file, false, Outcome::Placed, "was put in its place"},
        {"the user's own, its lock held by another", file, true, Outcome::Read, "was read in its place"},
        {"a link",
         [](const std::string& folder, const std::string& pending) {
             writeBytes(folder + "/elsewhere", "new");
             std::filesystem::create_symlink(folder + "/elsewhere", pending);
         },
         false, Outcome::Left, "it is a symbolic link, not a file"},
        {"a FIFO", [](const std::string&, const std::string& pending) { ASSERT_EQ(::mkfifo(pending.c_str(), 0600), 0); },
         false, Outcome::Left, "it is a FIFO, not a file"},
        {"a hard link of another file",
         [](const std::string& folder, const std::string& pending) {
             writeBytes(folder + "/elsewhere", "new");
             ASSERT_EQ(::link((folder + "/elsewhere").c_str(), pending.c_str()), 0);
         },
         false, Outcome::Left, "a hard link"},
        {"another user's, who may not change the folder", othersIn(0755), false, Outcome::Left,
         "who may not change", true},
        {"another user's, who may change the folder", othersIn(0777), false, Outcome::Placed, "was put in its place",
         true},
        {"beside a standing target",
         [](const std::string& folder, const std::string& pending) {
             writeBytes(folder + "/List.xml", "old");
             writeBytes(pending, "new");
         },
         false, Outcome::Untouched, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && ::geteuid() != 0) continue;  // another user's file is made by a chown
        TempDir dir;
        const std::string folder = dir / "share";
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/List.xml";
        const std::string pending = target + ".new";
        c.make(folder, pending);
        std::string found;
        {
            std::optional<LockHeldElsewhere> elsewhere;
            if (c.lockedElsewhere) elsewhere.emplace(target);
            found = PendingFile::find(target);
        }
        const auto warnings = fs::takeWarnings();
        ::chmod(folder.c_str(), 0755);
        if (c.outcome == Outcome::Untouched) {
            EXPECT_EQ(warnings, std::vector<std::string>{});
            EXPECT_EQ(found, target);
            EXPECT_EQ(readBytes(target), "old");
            EXPECT_EQ(readBytes(pending), "new");
            // The next save of the target replaces it by its own.
            fs::writeFileAtomic(target, "newer");
            EXPECT_EQ(readBytes(target), "newer");
            EXPECT_FALSE(std::filesystem::exists(pending));
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(holdsText(warnings[0], c.said)) << warnings[0];
        EXPECT_TRUE(holdsText(warnings[0], target) && holdsText(warnings[0], pending)) << warnings[0];
        EXPECT_EQ(found, c.outcome == Outcome::Read ? pending : target);
        EXPECT_EQ(std::filesystem::exists(target), c.outcome == Outcome::Placed);
        EXPECT_EQ(std::filesystem::is_symlink(pending) || std::filesystem::exists(pending), c.outcome != Outcome::Placed);
        if (c.outcome != Outcome::Left) {
            EXPECT_EQ(readBytes(found), "new");
        }
    }
}

// A file the file system moved aside for a reader that held the old file open (".fuse_hiddenN")
// may hold the old content: the warning names it, and it is left.
TEST(AtomicFile, AFileMovedAsideBesideAReplaceFoundAgainIsNamedAndLeft) {
    TempDir dir;
    const std::string target = dir / "List.xml";
    writeBytes(target + ".new", "new");
    writeBytes(dir / ".fuse_hidden000000a100000001", "old");
    EXPECT_EQ(PendingFile::find(target), target);
    const auto warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(holdsText(warnings[0], dir / ".fuse_hidden000000a100000001")) << warnings[0];
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(readBytes(dir / ".fuse_hidden000000a100000001"), "old");
}

// A save whose folder cannot be synced after its rename holds the new file all the same, and says
// that the change may not survive a power cut, whether the file system offers no such sync or the
// sync fails.
TEST(AtomicFile, AFolderSyncThatFailsAfterTheRenameIsSaid) {
    for (const int error : {EINVAL, EIO}) {
        SCOPED_TRACE(error);
        TempDir dir;
        const std::string target = dir / "List.xml";
        writeBytes(target, "old");
        FaultPoint::setHook([&](Step step, const std::string& path) {
            return step == Step::Sync && path == dir.path() ? error : 0;
        });
        fs::writeFileAtomic(target, "new");
        FaultPoint::setHook({});
        EXPECT_EQ(readBytes(target), "new");
        const auto warnings = fs::takeWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with("The change may not survive a power cut: ")) << warnings[0];
        EXPECT_TRUE(holdsText(warnings[0], dir.path())) << warnings[0];
    }
}

}  // namespace
}  // namespace kestrium
