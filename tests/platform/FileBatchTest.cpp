// Several files of a style folder replaced as one: a batch that goes through leaves every target as
// it was given, permission bits included; one that fails before its commit (a file that cannot be
// made, written or synced, memory that runs out, a folder where a file should go) leaves the folder
// exactly as it was, with nothing of its own behind, and so does a batch that is never committed;
// one that fails after its commit is finished by the next recovery. A batch killed at any step is
// recovered to the whole old or the whole new state, whatever the file system lacks.
#include "platform/files/ContentSum.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include <sys/stat.h>

namespace kestrium {
namespace {

using test::readBytes;
using test::ScopedWriteFault;
using test::TempDir;
using test::treeSnapshot;
using test::writeBytes;
namespace stdfs = std::filesystem;

unsigned bitsOf(const std::string& path) { return static_cast<unsigned>(stdfs::status(path).permissions()); }

// A folder with files that a batch changes in every way: replaced (one of them read-only, one with
// bits of its own), made new, and removed.
class FileBatchTest : public ::testing::Test {
protected:
    FileBatchTest() {
        writeBytes(dir / "out/a.txt", "old a\r\n");
        writeBytes(dir / "out/b.txt", "old b\r\n");
        writeBytes(dir / "out/gone.txt", "old gone\r\n");
        writeBytes(dir / "out/locked.txt", "old locked\r\n");
        stdfs::permissions(dir / "out/b.txt", stdfs::perms(0640));
        stdfs::permissions(dir / "out/locked.txt", stdfs::perms(0444));
    }

    void fill(FileBatch& batch) const { fillIn(batch, dir / "out"); }
    static void fillIn(FileBatch& batch, const std::string& out) {
        batch.replace(out + "/a.txt", "new a\r\n");
        batch.replace(out + "/new.txt", "new file\r\n");
        batch.remove(out + "/gone.txt");
        batch.replace(out + "/b.txt", "new b\r\n");
        batch.replace(out + "/locked.txt", "new locked\r\n", AtomicFile::Bits::Fresh);
        batch.remove(out + "/never-there.txt");
    }

    static BatchNames names(const std::string& out) {
        return {out, "style.xml", {"a.txt", "b.txt", "new.txt", "gone.txt", "locked.txt", "never-there.txt",
                                   "folder.txt", "missing/x.txt"}, {"style.xml.lock"}, {}};
    }

    TempDir dir;
};

TEST_F(FileBatchTest, CommitReplacesMakesAndRemovesEveryFile) {
    FileBatch batch(names(dir / "out"));
    fill(batch);
    batch.commit();
    EXPECT_EQ(readBytes(dir / "out/a.txt"), "new a\r\n");
    EXPECT_EQ(readBytes(dir / "out/b.txt"), "new b\r\n");
    EXPECT_EQ(bitsOf(dir / "out/b.txt"), 0640u);  // the old file's bits
    EXPECT_EQ(readBytes(dir / "out/new.txt"), "new file\r\n");
    EXPECT_EQ(readBytes(dir / "out/locked.txt"), "new locked\r\n");
    EXPECT_NE(bitsOf(dir / "out/locked.txt") & 0200u, 0u);  // a fresh file, no longer read-only
    EXPECT_FALSE(stdfs::exists(dir / "out/gone.txt"));
    EXPECT_EQ(treeSnapshot(dir / "out").size(), 4u);  // nothing else: no temporary, no second name
}

TEST_F(FileBatchTest, AFailureBeforeTheCommitLeavesTheFolderAsItWasAndOneAfterItIsFinishedByTheNextRecovery) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ScopedWriteFault>()> fault;  // of a staged file (else of the batch)
        std::optional<Step> batchStep;
        int error;  // 0: memory runs out
        std::string detail;
        bool committed;
    };
    const auto file = [](Step step, int nth, int error) {
        return [=] { return std::make_unique<ScopedWriteFault>(step, nth, error); };
    };
    const Case cases[] = {
        {"the second new file cannot be made", file(Step::FileCreate, 2, EACCES), {}, EACCES, "Permission denied: ", false},
        {"the disk fills while the third file is written", file(Step::FileWrite, 3, ENOSPC), {}, ENOSPC, "(No space left on device)", false},
        {"memory runs out while the second file is written", file(Step::FileWrite, 2, 0), {}, 0, "", false},
        {"the last file cannot be synced", file(Step::FileSync, 4, EIO), {}, EIO, "Input/output error", false},
        {"the staging folder cannot be synced", {}, Step::Sync, EIO, "Input/output error", false},
        {"the journal cannot be written", {}, Step::Journal, ENOSPC, "(No space left on device)", false},
        {"the first rename fails", {}, Step::Rename, EIO, "Input/output error", true},
        {"a removal fails", {}, Step::Remove, EROFS, "(read-only file system)", true},
    };
    const auto before = treeSnapshot(dir / "out");
    TempDir scratch;
    stdfs::copy(dir / "out", scratch / "out", stdfs::copy_options::recursive);
    {
        FileBatch batch(names(scratch / "out"));
        fillIn(batch, scratch / "out");
        batch.commit();
    }
    const auto after = treeSnapshot(scratch / "out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir each;
        stdfs::copy(dir / "out", each / "out", stdfs::copy_options::recursive);
        FileBatch batch(names(each / "out"));
        fillIn(batch, each / "out");
        {
            std::unique_ptr<ScopedWriteFault> fault;
            if (c.fault) fault = c.fault();
            if (c.batchStep) {
                FaultPoint::setHook([&, done = false](Step step, const std::string&) mutable {
                    if (step != *c.batchStep || done) return 0;
                    done = true;
                    if (c.error == 0) throw std::bad_alloc();
                    return c.error;
                });
            }
            if (c.error == 0) {
                EXPECT_THROW(batch.commit(), std::bad_alloc);
            } else {
                const ComError error = test::expectComError([&] { batch.commit(); });
                EXPECT_NE(error.description().find(c.detail), std::string::npos) << error.description();
            }
            FaultPoint::setHook({});
        }
        if (!c.committed) {
            EXPECT_EQ(treeSnapshot(each / "out"), before);
            continue;
        }
        EXPECT_TRUE(FileBatch::hasJournal(names(each / "out")));
        EXPECT_EQ(FileBatch::recover(names(each / "out")).state, FileBatch::Recovery::State::Settled);
        EXPECT_EQ(treeSnapshot(each / "out"), after);
    }
}

// What stands in the way of a file is found before any target changes.
TEST_F(FileBatchTest, WhatCannotBeReplacedIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        std::function<void(FileBatch&)> add;
        RuntimeError error;
        std::string detail;
    };
    const Case cases[] = {
        {"a folder where a file is to go",
         [&](FileBatch& batch) {
             stdfs::create_directories(dir / "out/folder.txt/inside");
             batch.replace(dir / "out/folder.txt", "x\r\n");
         },
         RuntimeError::PermissionDenied, dir / "out/folder.txt (is a folder)"},
        {"a read-only file keeping its bits", [&](FileBatch& batch) { batch.replace(dir / "out/locked.txt", "x\r\n"); },
         RuntimeError::PermissionDenied, dir / "out/locked.txt"},
        {"a missing folder", [&](FileBatch& batch) { batch.replace(dir / "out/missing/x.txt", "x\r\n"); },
         RuntimeError::PathFileAccess, dir / "out/missing/x.txt (not in the folder " + dir / "out)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBatch batch(names(dir / "out"));
        fill(batch);
        c.add(batch);
        const auto before = treeSnapshot(dir / "out");
        test::expectRuntimeError([&] { batch.commit(); }, c.error, c.detail);
        EXPECT_EQ(treeSnapshot(dir / "out"), before);
        std::error_code ignored;
        stdfs::remove_all(dir / "out/folder.txt", ignored);
    }
}

TEST_F(FileBatchTest, ABatchNeverCommittedChangesNothingAndTheLastWordForATargetCounts) {
    const auto before = treeSnapshot(dir / "out");
    {
        FileBatch batch(names(dir / "out"));
        fill(batch);
    }
    EXPECT_EQ(treeSnapshot(dir / "out"), before);

    FileBatch batch(names(dir / "out"));
    batch.replace(dir / "out/a.txt", "first\r\n");
    batch.remove(dir / "out/a.txt");
    batch.replace(dir / "out/b.txt", "dropped\r\n");
    batch.replace(dir / "out/b.txt", "kept\r\n", AtomicFile::Bits::Given, 0600);
    batch.commit();
    EXPECT_FALSE(stdfs::exists(dir / "out/a.txt"));
    EXPECT_EQ(readBytes(dir / "out/b.txt"), "kept\r\n");
    EXPECT_EQ(bitsOf(dir / "out/b.txt"), 0600u);
}

// ---- Whole across a kill ----

std::string fileIdText(const std::string& path);

// A folder that a batch changes in every way: a file replaced, a read-only one replaced (it stays
// read-only), one made new, one removed, one known only under another spelling replaced (the new
// file takes its bits), and another spelling of a removed file; one file the batch leaves, and
// user files whose names look like a program's working names, which nothing ever touches.
class FileBatchJournalTest : public ::testing::Test {
protected:
    FileBatchJournalTest() { writeBytes(notes / "step", ""); }

    static void makeOld(const std::string& out) {
        writeBytes(out + "/a.txt", "old a\r\n");
        writeBytes(out + "/locked.txt", "old locked\r\n");
        writeBytes(out + "/gone.txt", "old gone\r\n");
        writeBytes(out + "/SPELL.TXT", "old spell\r\n");
        writeBytes(out + "/GONE2.TXT", "old gone2\r\n");
        writeBytes(out + "/keep.txt", "not in the batch\r\n");
        writeBytes(out + "/a.txt.abcdefgh.new", "the user's own\r\n");
        writeBytes(out + "/notes.20240131.old", "the user's own\r\n");
        stdfs::permissions(out + "/locked.txt", stdfs::perms(0444));
        stdfs::permissions(out + "/SPELL.TXT", stdfs::perms(0640));
    }
    static void fill(FileBatch& batch, const std::string& out) {
        batch.replace(out + "/a.txt", "new a\r\n", AtomicFile::Bits::Kept);
        batch.replace(out + "/locked.txt", "new locked\r\n", AtomicFile::Bits::Kept);
        batch.replace(out + "/new.txt", "new file\r\n", AtomicFile::Bits::Kept);
        batch.remove(out + "/gone.txt");
        batch.replace(out + "/spell.txt", "new spell\r\n", AtomicFile::Bits::Kept);
        batch.remove(out + "/gone2.txt");
    }
    static std::string journalIn(const std::string& out) { return out + "/.kestrium/journal"; }
    // What the folder's batches may act on: the files of the batch below, and the style file that
    // no batch of these touches.
    static BatchNames namesIn(const std::string& out) {
        return {out, "style.xml", {"a.txt", "locked.txt", "new.txt", "gone.txt", "spell.txt", "gone2.txt"}, {"style.xml.lock"}, {}};
    }
    // A fresh folder in the old state, in which a child commits the batch and is ended at its nth
    // step (see endProcessAtStep); the child's status.
    int killedAt(int nth, const std::string& out) {
        makeOld(out);
        return test::inChildProcess([&] {
            test::endProcessAtStep(nth, notes / "step");
            commitIn(out);
        });
    }
    std::string step() const { return readBytes(notes / "step"); }
    // A fresh folder in which a child committed the batch and was ended at its first rename, so
    // that its journal waits; the number of that step.
    int killedAtFirstRename(const std::string& out) {
        writeBytes(notes / "step", "");
        int nth = 1;
        for (; !step().starts_with("batch rename"); ++nth) {
            stdfs::remove_all(out);
            EXPECT_EQ(killedAt(nth, out), test::kEndedAtStep);
        }
        return nth - 1;
    }
    // The same, ended one step further: its first rename done, a.txt holds its new content and its
    // staged file is gone.
    void killedAfterFirstRename(const std::string& out) {
        const int firstRename = killedAtFirstRename(out);
        stdfs::remove_all(out);
        ASSERT_EQ(killedAt(firstRename + 1, out), test::kEndedAtStep);
    }
    static void commitIn(const std::string& out) {
        FileBatch batch(namesIn(out));
        fill(batch, out);
        batch.commit();
    }
    // The style file's change alone: a.txt takes "new a".
    static void changeOneFile(const std::string& out) {
        FileBatch batch(namesIn(out));
        batch.commitFile(out + "/a.txt", [](AtomicFile& file) { file.write("new a\r\n"); });
        batch.commit();
    }

    // The whole old state and the whole new state, from folders of their own.
    std::map<std::string, std::string> oldState() {
        TempDir scratch;
        makeOld(scratch / "out");
        return treeSnapshot(scratch / "out");
    }
    std::map<std::string, std::string> newState() {
        TempDir scratch;
        makeOld(scratch / "out");
        commitIn(scratch / "out");
        return treeSnapshot(scratch / "out");
    }

    TempDir notes;
};

TEST_F(FileBatchJournalTest, ACommitLeavesEveryNewFileAndNothingElse) {
    TempDir dir;
    makeOld(dir / "out");
    commitIn(dir / "out");
    std::map<std::string, std::string> expected = {
        {"a.txt", "new a\r\n"}, {"locked.txt", "new locked\r\n"}, {"new.txt", "new file\r\n"},
        {"spell.txt", "new spell\r\n"}, {"keep.txt", "not in the batch\r\n"}, {"a.txt.abcdefgh.new", "the user's own\r\n"},
        {"notes.20240131.old", "the user's own\r\n"}};
    std::map<std::string, std::string> found;
    for (const auto& entry : stdfs::directory_iterator(dir / "out"))
        if (entry.path().filename() != ".kestrium") found[entry.path().filename()] = readBytes(entry.path());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(stdfs::is_empty(dir / "out/.kestrium")) << "the staging folder keeps nothing";
    EXPECT_EQ(bitsOf(dir / "out/locked.txt"), 0444u) << "a read-only file stays read-only";
    EXPECT_EQ(bitsOf(dir / "out/spell.txt"), 0640u) << "the bits of the file under the other spelling";
}

// The staging folder takes the style folder's permission bits, sticky and set-group bits included,
// and its group.
TEST_F(FileBatchJournalTest, TheStagingFolderTakesTheStyleFoldersBitsAndGroup) {
    for (const unsigned bits : {0755u, 02775u, 01777u, 0700u}) {
        SCOPED_TRACE(bits);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(out.c_str(), static_cast<uid_t>(-1), 65533), 0);
        }
        ASSERT_EQ(::chmod(out.c_str(), bits), 0);
        commitIn(out);
        struct stat folder {};
        struct stat staging {};
        ASSERT_EQ(::stat(out.c_str(), &folder), 0);
        ASSERT_EQ(::stat((out + "/.kestrium").c_str(), &staging), 0);
        EXPECT_EQ(staging.st_mode & 07777, bits);
        EXPECT_EQ(staging.st_gid, folder.st_gid);
    }
}

// The batch is killed at each of its steps in turn; whoever finds its journal next recovers it,
// and the folder is then the whole old state or the whole new state, nothing else in it.
TEST_F(FileBatchJournalTest, AKillAtAnyStepLeavesTheOldStateOrTheNewOnceRecovered) {
    const auto before = oldState();
    const auto after = newState();
    ASSERT_NE(before, after);
    std::set<std::string> kinds;
    int olds = 0;
    int news = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        TempDir dir;
        const std::string out = dir / "out";
        const int status = killedAt(nth, out);
        if (status == 0) break;
        ASSERT_EQ(status, test::kEndedAtStep);
        kinds.insert(step().substr(0, step().find(' ', step().find(' ') + 1)));
        EXPECT_NE(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Unusable);
        const auto recovered = treeSnapshot(out);
        if (recovered == before) {
            ++olds;
        } else {
            ++news;
            EXPECT_EQ(recovered, after) << "killed at " << step();
        }
        ASSERT_LT(nth, 500) << "the batch never ends";
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    EXPECT_EQ(kinds, (std::set<std::string>{"batch list", "batch journal", "batch rename", "batch remove", "batch sync",
                                            "file create", "file write", "file sync"}));
}

// The recovery is itself killed at each of its steps, after a batch killed at each of its own: the
// recovery that follows finds the folder whole, old or new, as a recovery that went through would.
TEST_F(FileBatchJournalTest, AKillAtAnyStepOfTheRecoveryLeavesTheNextRecoveryAWholeState) {
    const auto before = oldState();
    const auto after = newState();
    // The batch's kills that leave each kind of work to its recovery: staged files with no
    // journal, a journal before any rename, one in the middle of the renames, and one after them.
    const std::pair<const char*, int> kills[] = {{"batch sync", 1}, {"batch rename", 1}, {"batch rename", 3}, {"batch remove", 2}};
    int recoveriesKilled = 0;
    for (const auto& [kind, occurrence] : kills) {
        int batchStep = 0;
        for (int nth = 1, seen = 0; batchStep == 0; ++nth) {
            TempDir scratch;
            ASSERT_EQ(killedAt(nth, scratch / "out"), test::kEndedAtStep);
            if (step().starts_with(kind) && ++seen == occurrence) batchStep = nth;
            ASSERT_LT(nth, 500);
        }
        // The folder is made afresh for each recovery: the journal knows its files by device and
        // inode, which a copy would not keep.
        for (int recoveryStep = 1;; ++recoveryStep) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(occurrence) + ", then recovery step " +
                         std::to_string(recoveryStep));
            TempDir dir;
            const std::string out = dir / "out";
            ASSERT_EQ(killedAt(batchStep, out), test::kEndedAtStep);
            const int recovered = test::inChildProcess([&] {
                test::endProcessAtStep(recoveryStep, notes / "step");
                FileBatch::recover(namesIn(out));
            });
            FileBatch::recover(namesIn(out));
            const auto found = treeSnapshot(out);
            EXPECT_TRUE(found == before || found == after) << "recovery ended at " << step();
            if (recovered == 0) break;
            ASSERT_EQ(recovered, test::kEndedAtStep);
            ++recoveriesKilled;
            ASSERT_LT(recoveryStep, 100);
        }
    }
    EXPECT_GT(recoveriesKilled, 10);
}

// A journal cut at any byte, as a kill while it was written or a power cut before its sync leaves
// it, is known as torn: its batch never committed, its staged files go and no target changes.
// Whole, it carries the batch forward. Either way the next commit is never refused.
TEST_F(FileBatchJournalTest, AJournalCutAtAnyByteIsTornAndTakesItsBatchBackWholeItCarriesItForward) {
    TempDir killed;
    const std::string source = killed / "out";
    for (int nth = 1; !step().starts_with("batch rename"); ++nth) {
        stdfs::remove_all(source);
        ASSERT_EQ(killedAt(nth, source), test::kEndedAtStep);
    }
    const std::string whole = readBytes(journalIn(source));
    const auto before = oldState();
    const auto after = newState();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of the killed folder: the journal knows each file by what it holds, so it serves
        // the copy as it served the folder it was written in.
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(source, out, stdfs::copy_options::recursive);
        const std::string& journal = whole;
        const size_t kept = std::min(cut, journal.size());
        writeBytes(journalIn(out), journal.substr(0, kept));
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled);
        EXPECT_EQ(treeSnapshot(out), kept == journal.size() ? after : before);
        FileBatch batch(namesIn(out));
        batch.replace(out + "/a.txt", "next\r\n", AtomicFile::Bits::Kept);
        batch.commit();
        EXPECT_EQ(readBytes(out + "/a.txt"), "next\r\n");
    }
}

// A power cut before the staging folder's sync may keep the journal's name and lose a staged
// file's: the batch never committed, and the recovery leaves every target as it was.
TEST_F(FileBatchJournalTest, AWholeJournalWithoutAStagedFileWhoseTargetNeverChangedNeverCommitted) {
    TempDir dir;
    const std::string out = dir / "out";
    for (int nth = 1; !step().starts_with("batch rename"); ++nth) {
        stdfs::remove_all(out);
        ASSERT_EQ(killedAt(nth, out), test::kEndedAtStep);
    }
    std::vector<stdfs::path> staged;
    for (const auto& entry : stdfs::directory_iterator(out + "/.kestrium"))
        if (entry.path().filename() != "journal") staged.push_back(entry.path());
    ASSERT_GT(staged.size(), 1u);
    stdfs::remove(*std::max_element(staged.begin(), staged.end()));
    EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
    EXPECT_EQ(treeSnapshot(out), oldState());
}

// A power cut keeps or loses each change of a folder not yet synced on its own, so each step must
// be durable before the step that relies on it: the staged names before the journal that names
// them, the journal (in the same folder, synced itself) before any target changes, and the
// targets' renames before the journal goes.
TEST_F(FileBatchJournalTest, EachStepIsDurableBeforeTheStepThatReliesOnIt) {
    const auto after = newState();
    std::vector<std::string> order;
    TempDir dir;
    makeOld(dir / "out");
    FaultPoint::setHook([&](Step step, const std::string& path) {
        const std::string_view name = FaultPoint::name(step);
        if (name.starts_with("batch ")) order.push_back(std::string(name.substr(6)) + " " + path.substr(path.rfind('/') + 1));
        return 0;
    });
    commitIn(dir / "out");
    FaultPoint::setHook({});
    const auto at = [&](const std::string& what) {
        return std::find(order.begin(), order.end(), what) - order.begin();
    };
    const auto firstRename = std::find_if(order.begin(), order.end(), [](const std::string& s) { return s.starts_with("rename"); });
    ASSERT_NE(firstRename, order.end());
    const auto last = [&](const std::string& what) {
        return order.rend() - std::find(order.rbegin(), order.rend(), what) - 1;
    };
    const auto renamed = firstRename - order.begin();
    EXPECT_LT(at("sync .kestrium"), at("journal journal")) << "the staged names durable before the journal names them";
    EXPECT_EQ(std::count(order.begin(), order.begin() + renamed, "sync .kestrium"), 2)
        << "the journal's name durable (the commit) before any target changes";
    EXPECT_LT(at("journal journal"), renamed);
    EXPECT_LT(renamed, last("sync out"));
    EXPECT_LT(last("sync out"), at("remove journal")) << "the targets durable before the journal goes";
    EXPECT_LT(renamed, last("sync .kestrium"));
    EXPECT_LT(last("sync .kestrium"), at("remove journal")) << "the renames' other end durable before the journal goes";
    EXPECT_EQ(treeSnapshot(dir / "out"), after);
}

// Recovery never puts a file over one that was put at a target since the batch began: that target
// is left and reported, the rest carried forward.
TEST_F(FileBatchJournalTest, ATargetChangedSinceTheBatchBeganIsLeftAndReported) {
    TempDir dir;
    const std::string out = dir / "out";
    for (int nth = 1; !step().starts_with("batch rename"); ++nth) {
        stdfs::remove_all(out);
        ASSERT_EQ(killedAt(nth, out), test::kEndedAtStep);
    }
    writeBytes(out + "/user", "the user's own\r\n");
    stdfs::rename(out + "/user", out + "/a.txt");
    const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
    ASSERT_EQ(found.left.size(), 1u);
    EXPECT_NE(found.left[0].find(out + "/a.txt was changed by someone else"), std::string::npos) << found.left[0];
    EXPECT_EQ(readBytes(out + "/a.txt"), "the user's own\r\n");
    auto expected = newState();
    expected["a.txt"] = treeSnapshot(out)["a.txt"];
    EXPECT_EQ(treeSnapshot(out), expected);
}

// A save that brings a file of its own (a frame template with its style file): killed at any step
// and recovered, the folder holds the old style file without the added one, or the new style file
// with it; never the new style naming a file that is not there, and never an added file that no
// style names. A failure before the commit leaves the folder as it was.
TEST_F(FileBatchJournalTest, ASaveWithAnAddedFileIsWholeAfterAKillOrAFailureAtAnyStep) {
    const auto makeOldSave = [](const std::string& out) {
        writeBytes(out + "/style.xml", "<STYLE old/>");
        writeBytes(out + "/keep.txt", "not in the batch\r\n");
    };
    const auto commitSave = [](const std::string& out) {
        FileBatch batch(namesIn(out));
        batch.commitFile(out + "/style.xml", [](AtomicFile& file) { file.write("<STYLE names=\"Frame.dxf\"/>"); });
        batch.add(
            out + "/Frame.dxf", [](AtomicFile& file) { file.write("frame"); }, [](int) { return false; }, 0640);
        batch.commit();
    };
    TempDir scratch;
    makeOldSave(scratch / "old");
    makeOldSave(scratch / "new");
    commitSave(scratch / "new");
    const auto before = treeSnapshot(scratch / "old");
    const auto after = treeSnapshot(scratch / "new");
    ASSERT_EQ(after.at("Frame.dxf"), "0640 file frame");
    int olds = 0;
    int news = 0;
    std::set<std::string> kinds;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        TempDir dir;
        const std::string out = dir / "out";
        makeOldSave(out);
        const int status = test::inChildProcess([&] {
            test::endProcessAtStep(nth, notes / "step");
            commitSave(out);
        });
        if (status == 0) break;
        ASSERT_EQ(status, test::kEndedAtStep);
        kinds.insert(step().substr(0, step().find(' ', step().find(' ') + 1)));
        FileBatch::recover(namesIn(out));
        const auto recovered = treeSnapshot(out);
        if (recovered == before) {
            ++olds;
        } else {
            ++news;
            EXPECT_EQ(recovered, after) << "killed at " << step();
        }
        ASSERT_LT(nth, 200);
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    EXPECT_TRUE(kinds.contains("batch journal") && kinds.contains("batch sync") && kinds.contains("batch rename"));

    for (const Step step : {Step::FileCreate, Step::FileWrite, Step::FileSync}) {
        for (int nth = 1; nth <= 2; ++nth) {
            SCOPED_TRACE(std::to_string(static_cast<int>(step)) + " " + std::to_string(nth));
            TempDir dir;
            const std::string out = dir / "out";
            makeOldSave(out);
            ScopedWriteFault fault(step, nth, EIO);
            test::expectComError([&] { commitSave(out); });
            EXPECT_EQ(treeSnapshot(out), before);
        }
    }
}

// The added file's name taken by another file after the commit: that file is kept, the rest of the
// change goes through, and the caller hears of it.
TEST_F(FileBatchJournalTest, AnAddedFilesNameTakenMeanwhileIsKeptAndReported) {
    TempDir dir;
    const std::string out = dir / "out";
    writeBytes(out + "/style.xml", "<STYLE old/>");
    FileBatch batch(namesIn(out));
    batch.commitFile(out + "/style.xml", [&](AtomicFile& file) { file.write("<STYLE new/>"); });
    batch.add(
        out + "/Frame.dxf", [](AtomicFile& file) { file.write("frame"); }, [](int) { return false; }, 0644);
    FaultPoint::setHook([&](Step step, const std::string& path) {
        if (step == Step::Rename && path.ends_with("/Frame.dxf") && !stdfs::exists(path))
            writeBytes(path, "someone else's");
        return 0;
    });
    batch.commit();
    FaultPoint::setHook({});
    EXPECT_EQ(readBytes(out + "/style.xml"), "<STYLE new/>");
    EXPECT_EQ(readBytes(out + "/Frame.dxf"), "someone else's");
    ASSERT_EQ(batch.warnings().size(), 1u);
    EXPECT_NE(batch.warnings()[0].find("Frame.dxf"), std::string::npos) << batch.warnings()[0];
    EXPECT_EQ(treeSnapshot(out).size(), 2u);
}

// A journal whole as this program writes one, its checksum right, for the plants below.
std::string wholeJournal(const std::string& lines) { return BatchJournal::sealed(std::string(BatchJournal::kHeading) + "\n" + lines); }

// What a file holds, as a journal writes it ("-" where there is none).
std::string fileIdText(const std::string& path) {
    if (!stdfs::exists(stdfs::symlink_status(path))) return "-";
    return ContentSum::of(readBytes(path)).text();
}
// A put line's mode and staged content, for staged bytes `bytes`.
std::string staging(const std::string& bytes) { return "0644 " + ContentSum::of(bytes).text(); }

// A whole journal is read as anyone could have planted it: one that is not of this program's form
// (its id, names one level inside the folder that the folder's owner allows, never a user's file
// replaced) is reported with why, and the folder, the journal and everything outside stay exactly
// as they were; so does the next batch, which refuses before it makes anything.
TEST_F(FileBatchJournalTest, AJournalNotOfThisProgramsFormIsReportedAndNothingChanges) {
    using Plant = std::function<void(const std::string& out, const std::string& journal)>;
    const auto text = [](std::string body) {
        return [body](const std::string&, const std::string& journal) { writeBytes(journal, body); };
    };
    const auto staged = [](const std::string& out, const std::string& bytes) {
        writeBytes(out + "/.kestrium/abcdefgh.0", bytes);
    };
    struct Case {
        const char* name;
        Plant plant;
        const char* why;  // a part of the reason given
    };
    const Case cases[] = {
        {"a journal of the earlier form", text("kestrium batch journal 2\nid abcdefgh\nkind export\nremove - a.txt\nend\n"),
         "earlier version"},
        {"a journal that knew files by their numbers",
         text(BatchJournal::sealed("kestrium batch journal 3\nid abcdefgh\nput 0 1 - a.txt\n")), "earlier version"},
        {"a control character", text(wholeJournal("id abcdefgh\nput 0 " + staging("x") + " - a.txt\x01\n")), "control character"},
        {"a hostile id", text(wholeJournal("id /../../x\nput 0 " + staging("x") + " - a.txt\n")), "batch id"},
        {"a name outside its folder",
         [&](const std::string& out, const std::string& journal) {
             staged(out, "planted\r\n");
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 " + staging("planted\r\n") + " " +
                                              fileIdText(out + "/../victim.txt") + " ../victim.txt\n"));
         },
         "not a name in its folder"},
        {"the style file removed",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(journal, wholeJournal("id abcdefgh\nremove " + fileIdText(out + "/style.xml") + " style.xml\n"));
         },
         "which no export of the style removes"},
        {"the lock file replaced",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/style.xml.lock", "");
             staged(out, "x");
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 " + staging("x") + " " + fileIdText(out + "/style.xml.lock") +
                                              " style.xml.lock\n"));
         },
         "which no change of the style writes"},
        {"a user's file replaced",
         [&](const std::string& out, const std::string& journal) {
             staged(out, "planted\r\n");
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 " + staging("planted\r\n") + " " + fileIdText(out + "/keep.txt") +
                                              " keep.txt\n"));
         },
         "which no change of the style writes"},
        {"a name longer than a folder holds",
         text(wholeJournal("id abcdefgh\nput 0 " + staging("x") + " - " + std::string(300, 'n') + "\n")),
         "longer than any name a folder holds"},
        {"a name twice", text(wholeJournal("id abcdefgh\nput 0 " + staging("x") + " - a.txt\nput 1 " + staging("x") + " - a.txt\n")),
         "twice"},
        {"a record that is no record", text(wholeJournal("id abcdefgh\nput 0 " + staging("x") + " - a.txt\nremove all\n")),
         "not of the form"},
        {"a link to a journal that removes a file",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/../elsewhere", wholeJournal("id abcdefgh\nremove " + fileIdText(out + "/a.txt") + " a.txt\n"));
             stdfs::create_symlink(out + "/../elsewhere", journal);
         },
         "symbolic link"},
        {"a FIFO", [](const std::string&, const std::string& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); },
         "a FIFO, not a file"},
        {"a folder", [](const std::string&, const std::string& journal) { stdfs::create_directories(journal + "/x"); },
         "a folder, not a file"},
        {"a socket", [](const std::string&, const std::string& journal) { test::notAFileKinds()[2].make(journal); },
         "a socket, not a file"},
        {"an 8 GiB sparse file",
         [](const std::string&, const std::string& journal) {
             writeBytes(journal, std::string(BatchJournal::kHeading) + "\n");
             stdfs::resize_file(journal, uint64_t{8} << 30);
         },
         "larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        writeBytes(out + "/style.xml", "<STYLE/>");
        writeBytes(dir / "victim.txt", "victim\r\n");
        stdfs::create_directories(out + "/.kestrium");
        c.plant(out, journalIn(out));
        const auto planted = treeSnapshot(dir.path());

        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Unusable);
        EXPECT_EQ(found.journal, journalIn(out));
        EXPECT_NE(found.reason.find(c.why), std::string::npos) << found.reason;
        EXPECT_EQ(treeSnapshot(dir.path()), planted);

        FileBatch batch(namesIn(out));
        fill(batch, out);
        const ComError refused = test::expectComError([&] { batch.commit(); });
        EXPECT_NE(refused.description().find(journalIn(out)), std::string::npos) << refused.description();
        EXPECT_NE(refused.description().find(found.reason), std::string::npos) << refused.description();
        EXPECT_EQ(treeSnapshot(dir.path()), planted);
    }
}

// Another spelling of a target goes once the new file is in place, and only while it is still a
// file of its own, the one it was when the batch began.
TEST_F(FileBatchJournalTest, OtherSpellingsGoOnlyWhileTheyAreStillAnotherFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> prepare;
        std::function<void(FileBatch&, const std::string& out)> add;
        std::function<void(const std::string& out)> duringFirstRename;  // may be empty
        std::map<std::string, std::string> left;                         // name, bytes
    };
    const Case cases[] = {
        {"two other spellings of the file list both go",
         [](const std::string& out) {
             writeBytes(out + "/VORTAN.FLS", "upper\r\n");
             writeBytes(out + "/Vortan.Fls", "mixed\r\n");
             writeBytes(out + "/vortan.fls", "exact\r\n");
         },
         [](FileBatch& batch, const std::string& out) { batch.replace(out + "/vortan.fls", "new\r\n"); }, {},
         {{"vortan.fls", "new\r\n"}}},
        {"the other spelling of a removed file goes",
         [](const std::string& out) { writeBytes(out + "/STD.ALT", "old\r\n"); },
         [](FileBatch& batch, const std::string& out) { batch.remove(out + "/Std.alt"); }, {}, {}},
        {"a spelling that is the target's own file under a second name stays",
         [](const std::string& out) {
             writeBytes(out + "/Std.opl", "old\r\n");
             stdfs::create_hard_link(out + "/Std.opl", out + "/STD.OPL");
         },
         [](FileBatch& batch, const std::string& out) { batch.replace(out + "/Std.opl", "new\r\n"); }, {},
         {{"Std.opl", "new\r\n"}, {"STD.OPL", "old\r\n"}}},
        {"a spelling replaced by another file while the batch runs stays",
         [](const std::string& out) { writeBytes(out + "/STD.OPL", "old\r\n"); },
         [](FileBatch& batch, const std::string& out) { batch.replace(out + "/Std.opl", "new\r\n"); },
         [](const std::string& out) {
             writeBytes(out + "/other", "someone else's\r\n");
             stdfs::rename(out + "/other", out + "/STD.OPL");
         },
         {{"Std.opl", "new\r\n"}, {"STD.OPL", "someone else's\r\n"}}},
        {"a folder under another spelling is no file and stays",
         [](const std::string& out) { stdfs::create_directories(out + "/STD.OPL"); },
         [](FileBatch& batch, const std::string& out) { batch.replace(out + "/Std.opl", "new\r\n"); }, {},
         {{"Std.opl", "new\r\n"}, {"STD.OPL", "folder"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::create_directories(out);
        c.prepare(out);
        FileBatch batch(BatchNames{out, "style.xml", {"vortan.fls", "Std.alt", "Std.opl"}, {}, {}});
        c.add(batch, out);
        struct HookGoesAfter {
            ~HookGoesAfter() { FaultPoint::setHook({}); }
        } hookGoesAfter;
        if (c.duringFirstRename) {
            FaultPoint::setHook([&, done = false](Step step, const std::string&) mutable {
                if (step == Step::Rename && !done) c.duringFirstRename(out);
                done = done || step == Step::Rename;
                return 0;
            });
        }
        batch.commit();
        std::map<std::string, std::string> left;
        for (const auto& entry : stdfs::directory_iterator(out)) {
            if (entry.path().filename() == ".kestrium") continue;
            left[entry.path().filename()] = entry.is_directory() ? "folder" : readBytes(entry.path());
        }
        EXPECT_EQ(left, c.left);
    }
}

// A folder whose file system offers no sync for a folder (EINVAL, ENOTSUP, ENOSYS, as some FUSE and
// network file systems answer) takes every change, with the warning that it may not survive a power
// cut; a journal carried there is finished all the same.
TEST_F(FileBatchJournalTest, AFolderSyncTheFileSystemDoesNotOfferCountsAsDoneWithAWarning) {
    for (const int refusal : {EINVAL, ENOTSUP, ENOSYS}) {
        SCOPED_TRACE(refusal);
        struct HookGoesAfter {
            ~HookGoesAfter() { FaultPoint::setHook({}); }
        } hookGoesAfter;
        const auto refuseFolders = [refusal](Step step, const std::string& path) {
            return step == Step::Sync && !path.ends_with("journal") ? refusal : 0;
        };
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        FaultPoint::setHook(refuseFolders);
        FileBatch batch(namesIn(out));
        fill(batch, out);
        batch.commit();
        EXPECT_EQ(treeSnapshot(out), newState());
        ASSERT_EQ(batch.warnings().size(), 1u);
        EXPECT_NE(batch.warnings()[0].find("may not survive a power cut"), std::string::npos) << batch.warnings()[0];

        // A journal a kill left, carried where folders cannot be synced.
        TempDir killed;
        FaultPoint::setHook({});
        killedAtFirstRename(killed / "out");
        FaultPoint::setHook(refuseFolders);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(killed / "out"));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled);
        EXPECT_FALSE(stdfs::exists(journalIn(killed / "out")));
        EXPECT_EQ(treeSnapshot(killed / "out"), newState());
    }
}

// A journal cut short after its renames began, at any byte, is never taken for one that never
// committed: the recovery names it and why, and leaves every file as it is.
TEST_F(FileBatchJournalTest, AJournalCutShortAfterItsRenamesBeganIsToldAndTheFolderLeft) {
    TempDir killed;
    const std::string source = killed / "out";
    ASSERT_NO_FATAL_FAILURE(killedAfterFirstRename(source));
    const std::string whole = readBytes(journalIn(source));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(source, out, stdfs::copy_options::recursive);
        writeBytes(journalIn(out), whole.substr(0, cut));
        const auto before = treeSnapshot(out);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Unusable);
        EXPECT_NE(found.reason.find("cut short"), std::string::npos) << found.reason;
        EXPECT_EQ(treeSnapshot(out), before);
    }
}

// After a kill, a file put over a target keeps its inode number where it is copied onto the old
// file: it is known by what it holds, kept and named; the rest of the change is carried forward.
TEST_F(FileBatchJournalTest, AUsersFileCopiedOverATargetAfterAKillIsKeptAndNamed) {
    TempDir dir;
    const std::string out = dir / "out";
    killedAtFirstRename(out);
    struct stat before {};
    ASSERT_EQ(::stat((out + "/a.txt").c_str(), &before), 0);
    writeBytes(out + "/a.txt", "the user's a\r\n");  // the same file, other bytes
    struct stat after {};
    ASSERT_EQ(::stat((out + "/a.txt").c_str(), &after), 0);
    ASSERT_EQ(before.st_ino, after.st_ino);
    const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
    EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled);
    EXPECT_EQ(readBytes(out + "/a.txt"), "the user's a\r\n");
    ASSERT_EQ(found.left.size(), 1u);
    EXPECT_NE(found.left[0].find(out + "/a.txt was changed by someone else"), std::string::npos) << found.left[0];
    EXPECT_EQ(readBytes(out + "/new.txt"), "new file\r\n");
}

// A file system may show a placed file with bits of its own (a share's archive attribute as the
// owner's execute bit, exFAT's 0777): a target of the journal's writer that holds its staged content
// counts as placed whatever read, write and execute bits it shows. A set-id or sticky bit that was
// not recorded, or another owner, is no file the change put there: it is kept and told.
TEST_F(FileBatchJournalTest, ATargetHoldingItsStagedContentCountsAsPlacedWhateverPermissionBitsItShows) {
    TempDir killed;
    const std::string source = killed / "out";
    ASSERT_NO_FATAL_FAILURE(killedAfterFirstRename(source));
    ASSERT_EQ(readBytes(source + "/a.txt"), "new a\r\n");
    const unsigned recorded = bitsOf(source + "/a.txt");
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        const char* name;
        unsigned mode;
        uid_t owner;  // -1: the writer's
        bool placed;
    } cases[] = {
        {"the owner's execute bit added", recorded | 0100, static_cast<uid_t>(-1), true},
        {"every permission bit", 0777, static_cast<uid_t>(-1), true},
        {"the owner's write bit taken", recorded & ~0200u, static_cast<uid_t>(-1), true},
        {"the set-user-id bit", recorded | 04100, static_cast<uid_t>(-1), false},
        {"the set-group-id bit", recorded | 02000, static_cast<uid_t>(-1), false},
        {"the sticky bit", recorded | 01000, static_cast<uid_t>(-1), false},
        {"another owner", recorded, 65534, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != static_cast<uid_t>(-1) && !asRoot) continue;  // a file of another user takes root to make
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(source, out, stdfs::copy_options::recursive);
        if (c.owner != static_cast<uid_t>(-1)) {
            ASSERT_EQ(::chown((out + "/a.txt").c_str(), c.owner, c.owner), 0);
        }
        ASSERT_EQ(::chmod((out + "/a.txt").c_str(), c.mode), 0);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled) << found.reason;
        if (c.placed) {
            EXPECT_EQ(found.left, std::vector<std::string>());
        } else {
            ASSERT_EQ(found.left.size(), 1u);
            EXPECT_NE(found.left[0].find(out + "/a.txt does not hold the new content of the interrupted change"),
                      std::string::npos)
                << found.left[0];
        }
        auto expected = newState();
        expected["a.txt"] = treeSnapshot(out)["a.txt"];
        EXPECT_EQ(treeSnapshot(out), expected);
        EXPECT_EQ(bitsOf(out + "/a.txt"), c.mode & 07777) << "the file is left as it is";
    }
}

// A journal that the version before the digest changed wrote (version 4, its sums FNV-1a; the
// fixture is its own batch, killed at its first rename) is still finished: its sums are checked as
// that version took them, so a target someone changed since is kept.
TEST_F(FileBatchJournalTest, AJournalOfVersion4IsFinishedWithItsOwnSums) {
    struct Case {
        const char* name;
        const char* userA;  // what the user put in a.txt since, or nothing
        std::map<std::string, std::string> after;
    } cases[] = {
        {"untouched", nullptr, {{"a.txt", "0644 file new a\r\n"}, {"new.txt", "0644 file new file\r\n"}}},
        {"a.txt changed since", "the user's a\r\n",
         {{"a.txt", "0644 file the user's a\r\n"}, {"new.txt", "0644 file new file\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(stdfs::path(KESTRIUM_GOLDEN_DIR).parent_path() / "fixtures/journal4", out, stdfs::copy_options::recursive);
        // A checkout gives files the bits of its own umask; the journal says 0644.
        for (const auto& entry : stdfs::recursive_directory_iterator(out))
            if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0644);
        ASSERT_TRUE(readBytes(journalIn(out)).starts_with("kestrium batch journal 4\n"));
        if (c.userA) writeBytes(out + "/a.txt", c.userA);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled) << found.reason;
        EXPECT_EQ(found.left.size(), c.userA ? 1u : 0u);
        EXPECT_EQ(treeSnapshot(out), c.after);
    }
}

// A journal of this version is sealed as every version seals one, so that an earlier version
// finds it whole and refuses it by its heading; its contents are summed by the current digest.
TEST(BatchJournal, AJournalOfThisVersionHasItsHeadingAndTheSealOfEveryVersion) {
    BatchJournal::Plan plan;
    plan.id = "abcdefgh";
    plan.puts.push_back({"a.txt", ContentSum::of("new a"), 0644, ContentSum::of("old a")});
    const std::string text = BatchJournal::text(plan);
    const std::string lines = text.substr(0, text.rfind("end "));
    EXPECT_TRUE(text.starts_with(std::string(BatchJournal::kHeading) + "\n"));
    EXPECT_EQ(BatchJournal::kHeading, "kestrium batch journal 5");
    const std::string seal = ContentSum::of(lines, ContentSum::Digest::Fnv1a).text();
    EXPECT_EQ(text.substr(lines.size()), "end " + seal.substr(seal.find(':') + 1) + "\n");
    EXPECT_NE(lines.find(ContentSum::of("new a").text()), std::string::npos);
}

// Recovery puts in place the staged file it opened and checked: a file put under the staged name
// after the check, by someone who may write the staging folder, is never what the target takes.
TEST_F(FileBatchJournalTest, RecoveryPlacesTheStagedFileItCheckedNotOneSwappedInAfter) {
    TempDir dir;
    const std::string out = dir / "out";
    killedAtFirstRename(out);
    struct HookGoesAfter {
        ~HookGoesAfter() { FaultPoint::setHook({}); }
    } hookGoesAfter;
    FaultPoint::setHook([&](Step step, const std::string&) {
        if (step != Step::Rename) return 0;
        for (const auto& entry : stdfs::directory_iterator(out + "/.kestrium"))
            if (entry.path().filename() != "journal") {
                const std::string size(stdfs::file_size(entry.path()), 'X');
                stdfs::remove(entry.path());
                writeBytes(entry.path(), size);
            }
        return 0;
    });
    EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
    FaultPoint::setHook({});
    EXPECT_EQ(treeSnapshot(out), newState());
}

// Where the folder tells names apart by letter case, a file a batch adds beside a user's file whose
// name differs only in case is added, and the user's file stays: it is no other spelling of an
// export's file.
TEST_F(FileBatchJournalTest, AFileAddedBesideAUsersFileOfAnotherCaseKeepsTheUsersFile) {
    TempDir dir;
    const std::string out = dir / "out";
    stdfs::create_directories(out);
    writeBytes(out + "/style.xml", "<STYLE/>");
    writeBytes(out + "/FRAME.DXF", "the user's frame");
    FileBatch batch(BatchNames{out, "style.xml", {"vortan.fls"}, {}, {}});
    batch.commitFile(out + "/style.xml", [](AtomicFile& file) { file.write("<STYLE new/>"); });
    batch.add(
        out + "/Frame.dxf", [](AtomicFile& file) { file.write("template"); }, [](int) { return false; }, 0644);
    batch.commit();
    EXPECT_EQ(readBytes(out + "/FRAME.DXF"), "the user's frame");
    EXPECT_EQ(readBytes(out + "/Frame.dxf"), "template");
    EXPECT_EQ(readBytes(out + "/style.xml"), "<STYLE new/>");
}

// Bits come from the user's own rules: a target of another user's, or another spelling of it,
// passes on only its read, write and execute bits less the umask, never a set-id bit; the user's
// own file keeps its bits.
TEST_F(FileBatchJournalTest, ATargetOfAnotherUsersPassesOnNoSetIdBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user take root to make";
    const test::ScopedUmask umask(022);
    TempDir dir;
    const std::string out = dir / "out";
    stdfs::create_directories(out);
    writeBytes(out + "/STD.OPL", "his\r\n");
    writeBytes(out + "/std.alt", "his\r\n");
    writeBytes(out + "/vortan.fls", "mine\r\n");
    for (const char* his : {"/STD.OPL", "/std.alt"}) {
        ASSERT_EQ(::chown((out + his).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod((out + his).c_str(), 06777), 0);
    }
    ASSERT_EQ(::chmod((out + "/vortan.fls").c_str(), 0640), 0);
    FileBatch batch(BatchNames{out, "style.xml", {"std.opl", "std.alt", "vortan.fls"}, {}, {}});
    batch.replace(out + "/std.opl", "new\r\n", AtomicFile::Bits::Kept);
    batch.replace(out + "/std.alt", "new\r\n", AtomicFile::Bits::Kept);
    batch.replace(out + "/vortan.fls", "new\r\n", AtomicFile::Bits::Kept);
    batch.commit();
    EXPECT_EQ(bitsOf(out + "/std.opl"), 0755u);
    EXPECT_EQ(bitsOf(out + "/std.alt"), 0755u);
    EXPECT_EQ(bitsOf(out + "/vortan.fls"), 0640u);
    EXPECT_FALSE(stdfs::exists(out + "/STD.OPL"));
}

// The journal an earlier version kept beside the style's files ("STYLE.journal") is told, and no
// change goes on over it; a user's file of that name that is no journal is only a file.
TEST_F(FileBatchJournalTest, AJournalOfTheVersionThatKeptItBesideTheFilesIsTold) {
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        writeBytes(out + "/style.journal", journal ? "kestrium batch journal 2\nid abcdefgh\n" : "the user's notes\r\n");
        BatchNames names = namesIn(out);
        names.earlierJournal = "style.journal";
        const auto before = treeSnapshot(out);
        FileBatch batch(names);
        fill(batch, out);
        if (!journal) {
            batch.commit();
            EXPECT_EQ(readBytes(out + "/style.journal"), "the user's notes\r\n");
            continue;
        }
        const ComError refused = test::expectComError([&] { batch.commit(); });
        EXPECT_NE(refused.description().find(out + "/style.journal"), std::string::npos) << refused.description();
        EXPECT_NE(refused.description().find("earlier version"), std::string::npos) << refused.description();
        EXPECT_EQ(treeSnapshot(out), before);
    }
}

// A staging folder another user left, who could not have changed the style folder himself, is
// replaced where it is empty, even one this user may not look into; otherwise the change is refused,
// naming it, its owner and the way on, and nothing in it is touched.
TEST_F(FileBatchJournalTest, AnotherUsersStagingFolderIsReplacedWhereEmptyAndNamedOtherwise) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user takes root to make";
    for (const bool empty : {true, false}) {
        for (const unsigned bits : {0700u, 0755u}) {
            SCOPED_TRACE(std::string(empty ? "empty " : "with a file ") + std::to_string(bits));
            TempDir dir;
            const std::string out = dir / "out";
            makeOld(out);
            ASSERT_EQ(::chmod(out.c_str(), 01777), 0);
            stdfs::create_directories(out + "/.kestrium");
            if (!empty) writeBytes(out + "/.kestrium/his.txt", "his\r\n");
            for (const std::string& his : {out + "/.kestrium", out + "/.kestrium/his.txt"}) {
                if (stdfs::exists(his)) {
                    ASSERT_EQ(::chown(his.c_str(), 65534, 65534), 0);
                }
            }
            ASSERT_EQ(::chmod((out + "/.kestrium").c_str(), bits), 0);
            const auto before = treeSnapshot(dir.path());
            FileBatch batch(namesIn(out));
            fill(batch, out);
            if (empty) {
                batch.commit();
                EXPECT_EQ(readBytes(out + "/a.txt"), "new a\r\n");
                struct stat made {};
                ASSERT_EQ(::stat((out + "/.kestrium").c_str(), &made), 0);
                EXPECT_EQ(made.st_uid, 0u) << "the staging folder is made anew";
                continue;
            }
            const ComError refused = test::expectComError([&] { batch.commit(); });
            EXPECT_NE(refused.description().find(out + "/.kestrium"), std::string::npos) << refused.description();
            EXPECT_NE(refused.description().find("belongs to nobody"), std::string::npos) << refused.description();
            EXPECT_NE(refused.description().find("remove"), std::string::npos) << refused.description();
            EXPECT_EQ(treeSnapshot(dir.path()), before);
        }
    }
}

// A staged file of root's is no one's to act on for another user: root did not write this batch,
// and a file of his (a hard link to one, where links are not protected) says nothing of what the
// batch staged. The recovery names it, and every file stays.
TEST_F(FileBatchJournalTest, AStagedFileOfRootsIsNotAnyonesForAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    TempDir dir;
    const std::string out = dir / "out";
    killedAtFirstRename(out);
    std::string staged;
    for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), 65533, 65533), 0);
        if (entry.path().parent_path().filename() == ".kestrium" && entry.path().filename() != "journal")
            staged = entry.path();
    }
    ASSERT_EQ(::chown(dir.path().c_str(), 65533, 65533), 0);
    ASSERT_FALSE(staged.empty());
    // Root's, and readable by all: what it holds is no reason to refuse it, only whose it is.
    ASSERT_EQ(::chown(staged.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(staged.c_str(), 0644), 0);
    const auto before = treeSnapshot(out);
    const int status = test::inChildProcess([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65533) != 0 || ::setuid(65533) != 0)
            throw std::runtime_error("cannot become the user");
        std::string said;
        try {
            const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
            said = found.state == FileBatch::Recovery::State::Unusable ? found.reason : "acted on";
        } catch (const ComError& error) {
            said = error.description();
        }
        writeBytes(dir / "said", said);
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(readBytes(dir / "said").find("it belongs to root"), std::string::npos) << readBytes(dir / "said");
    EXPECT_EQ(treeSnapshot(out), before);
}

// After a power cut lost a staged name, another user who may add to the staging folder (a sticky
// one) makes and removes a file under that name as fast as he can, with the very bytes the name
// held, while the owner's recovery runs: in no round does his file take a target's place.
TEST_F(FileBatchJournalTest, AStagedNameFlippedByAnotherUserDuringRecoveryNeverPutsHisFileOverTheOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "two users take root";
    constexpr uid_t kOwner = 65533;
    constexpr uid_t kOther = 65534;
    constexpr int kRounds = 300;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kOwner, kOwner), 0);
    const std::string saved = dir / "saved";
    killedAtFirstRename(saved);
    std::string lost;
    for (const auto& entry : stdfs::directory_iterator(saved + "/.kestrium"))
        if (BatchJournal::stagedId(entry.path().filename().string()) && entry.path().extension() == ".0")
            lost = entry.path().filename();
    ASSERT_FALSE(lost.empty());
    const std::string lostBytes = readBytes(saved + "/.kestrium/" + lost);
    stdfs::remove(saved + "/.kestrium/" + lost);
    for (const auto& entry : stdfs::recursive_directory_iterator(saved))
        ASSERT_EQ(::lchown(entry.path().c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chown(saved.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod((saved + "/.kestrium").c_str(), 01777), 0);

    const std::string out = dir / "out";
    const std::string flipped = out + "/.kestrium/" + lost;
    const pid_t flipper = ::fork();
    ASSERT_GE(flipper, 0);
    if (flipper == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(1);
        for (;;) {
            const int fd = ::open(flipped.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (::write(fd, lostBytes.data(), lostBytes.size()) < 0) ::_exit(1);
                ::close(fd);
            }
            ::unlink(flipped.c_str());
        }
    }
    // The owner, round after round: the folder as he left it, then his recovery.
    const std::string counted = dir / "placed";
    const int status = test::inChildProcess([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOwner) != 0 || ::setuid(kOwner) != 0)
            throw std::runtime_error("cannot become the owner");
        int placed = 0;
        for (int round = 0; round < kRounds; ++round) {
            // The flipper's file may meet the removal, which is then tried again.
            for (std::error_code failed; stdfs::remove_all(out, failed), failed;) {
            }
            stdfs::copy(saved, out, stdfs::copy_options::recursive);
            stdfs::permissions(out + "/.kestrium", stdfs::perms(01777));
            try {
                FileBatch::recover(namesIn(out));
            } catch (const ComError&) {
                // Refused with a reason: nothing placed.
            }
            for (const auto& entry : stdfs::directory_iterator(out)) {
                struct stat info {};
                if (entry.path().filename() != ".kestrium" && ::lstat(entry.path().c_str(), &info) == 0 &&
                    info.st_uid == kOther)
                    ++placed;
            }
        }
        writeBytes(counted, std::to_string(placed));
    });
    ::kill(flipper, SIGKILL);
    ::waitpid(flipper, nullptr, 0);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readBytes(counted), "0") << "rounds of " << kRounds << " in which his file took a target's place";
}

// ---- Nothing held open across a rename or a removal, and a busy file waited for ----

// The descriptors of this process open on what stands under `path` now (the same device and inode
// as the name at this instant), none when nothing stands there.
std::vector<int> descriptorsOn(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
    std::vector<int> open;
    for (const auto& entry : stdfs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_dev == named.st_dev && info.st_ino == named.st_ino) open.push_back(fd);
    }
    return open;
}

// What a hook found open at the steps it watched, one line each.
class OpenAtSteps {
public:
    // Watches every rename and removal of a batch, and each rename of a file replaced on its own;
    // `busyFirst`: each such step is first answered EBUSY, and what in `staging` is open at its
    // second attempt must not be the file that then takes the name (the rename's source).
    explicit OpenAtSteps(std::string staging = {}, bool busyFirst = false) : staging_(std::move(staging)), busy_(busyFirst) {
        FaultPoint::setHook([this](Step step, const std::string& path) {
            return step == Step::Rename || step == Step::Remove || step == Step::FileRename ? look(path) : 0;
        });
    }
    ~OpenAtSteps() {
        FaultPoint::setHook({});
    }
    std::vector<std::string> found() const {
        std::vector<std::string> found = found_;
        for (const auto& [path, open] : openAtRetry_) {
            struct stat now {};
            if (::lstat(path.c_str(), &now) == 0 && open.count({now.st_dev, now.st_ino}) != 0)
                found.push_back(path + ": its new file was open as it was renamed");
        }
        return found;
    }
    int steps() const { return steps_; }

private:
    int look(const std::string& path) {
        ++steps_;
        for (const int fd : descriptorsOn(path)) found_.push_back(path + " open at descriptor " + std::to_string(fd));
        const bool again = openAtRetry_.count(path) != 0;
        if (again && !staging_.empty()) {
            for (const auto& entry : stdfs::directory_iterator(staging_)) {
                struct stat info {};
                if (!descriptorsOn(entry.path()).empty() && ::lstat(entry.path().c_str(), &info) == 0)
                    openAtRetry_[path].insert({info.st_dev, info.st_ino});
            }
        }
        if (!busy_ || again) return 0;
        openAtRetry_[path];
        return EBUSY;
    }

    std::string staging_;
    bool busy_;
    std::map<std::string, std::set<std::pair<dev_t, ino_t>>> openAtRetry_;
    std::vector<std::string> found_;
    int steps_ = 0;
};

// A file system built on a path interface moves an open file aside before a rename over it, and a
// share refuses that rename (EBUSY): no target is open while its name is replaced or removed, in a
// batch, a change of one file, a recovery, or outside a style folder; nor a staged file while it
// is renamed.
TEST_F(FileBatchJournalTest, NoTargetIsOpenWhileItsNameIsReplacedOrRemoved) {
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> change;
    };
    const Case cases[] = {
        {"a batch", [](const std::string& out) { commitIn(out); }},
        {"a change of one file", changeOneFile},
        {"a batch outside a style folder",
         [](const std::string& out) {
             FileBatch batch;
             batch.replace(out + "/a.txt", "new a\r\n");
             batch.remove(out + "/gone.txt");
             batch.commit();
         }},
    };
    // Answered at once, and with each step answered EBUSY once, so that its second attempt comes
    // after the pause.
    for (const bool busyFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (busyFirst ? ", each step busy once" : ""));
            TempDir dir;
            const std::string out = dir / "out";
            makeOld(out);
            stdfs::create_directories(out + "/.kestrium");
            OpenAtSteps watch(out + "/.kestrium", busyFirst);
            c.change(out);
            EXPECT_EQ(watch.found(), std::vector<std::string>());
            EXPECT_GT(watch.steps(), 0);
            EXPECT_EQ(readBytes(out + "/a.txt"), "new a\r\n");
        }
    }
    SCOPED_TRACE("a recovery");
    TempDir dir;
    const std::string out = dir / "out";
    makeOld(out);
    ASSERT_EQ(test::inChildProcess([&] {
        FaultPoint::setHook([](Step step, const std::string&) {
            if (step == Step::Rename) ::_exit(test::kEndedAtStep);
            return 0;
        });
        commitIn(out);
    }), test::kEndedAtStep);
    {
        OpenAtSteps watch(out + "/.kestrium", true);
        EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
        EXPECT_EQ(watch.found(), std::vector<std::string>());
    }
    EXPECT_EQ(treeSnapshot(out), newState());
}

// The files of a folder opened before a rename since the watch began or since the last step that
// makes or syncs a file: each such step lets the kernel tell a share of the closes before it.
class OpenedBeforeARename {
public:
    explicit OpenedBeforeARename(const std::string& folder) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(watch_, folder.c_str(), IN_OPEN), 0);
        FaultPoint::setHook([this](Step step, const std::string& path) {
            if (step == Step::FileCreate || step == Step::Sync) {
                marked_ = true;
                (void)opened();
            } else if (step == Step::Rename) {
                for (const std::string& file : opened()) found_.push_back(file + " before the rename to " + path);
            }
            return 0;
        });
    }
    ~OpenedBeforeARename() {
        FaultPoint::setHook({});
        ::close(watch_);
    }
    std::vector<std::string> found() const { return found_; }
    bool marked() const { return marked_; }

private:
    // The files of the folder opened since the last look (folders aside).
    std::vector<std::string> opened() const {
        std::vector<std::string> names;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(watch_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

    int watch_;
    bool marked_ = false;
    std::vector<std::string> found_;
};

// A share's path layer hears of a close only a moment after it, and moves aside a file it still
// believes open when a rename comes: a target judged is let go, and not opened again, before a
// step that makes or syncs a file comes between it and its rename, in a batch, a change of one
// file and a recovery.
TEST_F(FileBatchJournalTest, NoTargetIsOpenedJustBeforeItsRename) {
    const std::pair<const char*, std::function<void(const std::string& out)>> cases[] = {
        {"a batch", [](const std::string& out) { commitIn(out); }},
        {"a change of one file", changeOneFile},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        const OpenedBeforeARename watch(out);
        change(out);
        EXPECT_TRUE(watch.marked());
        EXPECT_EQ(watch.found(), std::vector<std::string>());
        EXPECT_EQ(readBytes(out + "/a.txt"), "new a\r\n");
    }
    SCOPED_TRACE("a recovery");
    TempDir dir;
    const std::string out = dir / "out";
    ASSERT_GT(killedAtFirstRename(out), 0);
    const OpenedBeforeARename watch(out);
    EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
    EXPECT_TRUE(watch.marked());
    EXPECT_EQ(watch.found(), std::vector<std::string>());
    EXPECT_EQ(treeSnapshot(out), newState());
}

// Whether a file in `folder` that was looked at shows a change made at once after in its change
// time: a file system whose times are as fine as the kernel's clock, or that makes them finer once
// looked at.
bool changeTimesTellAChangeAtOnce(const std::string& folder) {
    const std::string probe = folder + "/probe";
    writeBytes(probe, "abcd");
    struct stat looked {}, after {};
    EXPECT_EQ(::stat(probe.c_str(), &looked), 0);
    writeBytes(probe, "wxyz");
    EXPECT_EQ(::stat(probe.c_str(), &after), 0);
    stdfs::remove(probe);
    return looked.st_ctim.tv_sec != after.st_ctim.tv_sec || looked.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

// A target changed after the change was planned keeps what it then holds, and the change says so;
// one that another put back with the very bytes it held takes the new content. A target whose
// file, size and times are as planned is taken as untouched: a rewrite in place with as many
// bytes, at once, is seen where the file system's change times show it.
TEST_F(FileBatchJournalTest, ATargetChangedAfterThePlanIsKeptAndTold) {
    struct Case {
        const char* name;
        std::function<void(const std::string& target)> meanwhile;
        bool placed;
    };
    const Case cases[] = {
        {"rewritten in place with as many bytes",
         [](const std::string& target) {
             const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, "OLD A\r\n", 7, 0), 7);
             ::close(fd);
         },
         false},
        {"replaced by other bytes",
         [](const std::string& target) {
             writeBytes(target + ".user", "the user's own\r\n");
             stdfs::rename(target + ".user", target);
         },
         false},
        {"replaced by the bytes it held",
         [](const std::string& target) {
             writeBytes(target + ".user", readBytes(target));
             stdfs::rename(target + ".user", target);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        if (c.name == cases[0].name && !changeTimesTellAChangeAtOnce(out)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system's change times do not show a change at once\n";
            continue;
        }
        const std::string target = out + "/a.txt";
        bool changed = false;
        FaultPoint::setHook([&](Step step, const std::string&) {
            if (step == Step::FileCreate && !std::exchange(changed, true)) c.meanwhile(target);
            return 0;
        });
        const std::string before = readBytes(target);
        std::optional<ComError> refused;
        try {
            changeOneFile(out);
        } catch (const ComError& error) {
            refused = error;
        }
        FaultPoint::setHook({});
        const std::string now = readBytes(target);
        if (c.placed) {
            EXPECT_FALSE(refused.has_value());
            EXPECT_EQ(now, "new a\r\n");
        } else {
            ASSERT_TRUE(refused.has_value());
            EXPECT_NE(refused->description().find(target + " was changed by someone else"), std::string::npos)
                << refused->description();
            EXPECT_NE(now, "new a\r\n");
            EXPECT_NE(now, before);
        }
    }
}

// A rename or removal refused as busy (a file another program holds open on a share) is tried
// again for about a second: a file let go meanwhile is changed as asked; one held throughout is
// told with its name and the reason, before the commit with the folder as it was, after it with
// the journal that the next change, once the file is free, finishes.
TEST_F(FileBatchJournalTest, ABusyFileIsWaitedForAboutASecondAndThenTold) {
    struct Case {
        const char* name;
        Step step;
        std::string busyEnds;  // the target busy until then, throughout when empty
        int answers;           // busy answers before it is free (a large number: throughout)
        bool journaled;
    };
    const Case cases[] = {
        {"a rename busy three times", Step::Rename, "/a.txt", 3, true},
        {"a removal busy three times", Step::Remove, "/gone.txt", 3, true},
        {"a rename busy throughout, after the commit", Step::Rename, "/locked.txt", 1000, true},
        {"a rename busy throughout, a change of one file", Step::Rename, "/a.txt", 1000, false},
        {"a removal busy throughout, after the commit", Step::Remove, "/GONE2.TXT", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        const auto before = treeSnapshot(out);
        int asked = 0;
        // The wait is counted in the pauses it makes (skipped here), not timed: a busy machine
        // stretches each pause, never their number.
        int pauses = 0;
        FaultPoint::setHook([&](Step step, const std::string& path) {
            if (step == Step::Pause) return ++pauses;
            if (step != c.step || !path.ends_with(c.busyEnds.c_str()) || asked >= c.answers) return 0;
            ++asked;
            return EBUSY;
        });
        const auto change = [&] {
            if (c.journaled) return commitIn(out);
            FileBatch batch(namesIn(out));
            batch.commitFile(out + "/a.txt", [](AtomicFile& file) { file.write("new a\r\n"); });
            batch.commit();
        };
        if (c.answers < 10) {
            change();
            FaultPoint::setHook({});
            EXPECT_EQ(asked, c.answers);
            EXPECT_EQ(pauses, c.answers) << "a pause after each busy answer";
            EXPECT_EQ(treeSnapshot(out), newState());
            continue;
        }
        const ComError refused = test::expectComError(change);
        FaultPoint::setHook({});
        // About a second of pauses: they grow from 10 ms to 400 ms, which makes 7 for a second's
        // wait (1.03 s), and the file was asked once more after each.
        EXPECT_EQ(pauses, 7);
        EXPECT_EQ(asked, pauses + 1);
        EXPECT_NE(refused.description().find(out + c.busyEnds + " (Device or resource busy)"), std::string::npos)
            << refused.description();
        if (!c.journaled) {
            EXPECT_EQ(treeSnapshot(out).at("a.txt"), before.at("a.txt"));
            EXPECT_TRUE(stdfs::is_empty(out + "/.kestrium")) << "nothing of the change is left";
            continue;
        }
        EXPECT_TRUE(stdfs::exists(journalIn(out))) << "the journal waits for the file to be free";
        EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
        EXPECT_EQ(treeSnapshot(out), newState());
    }
}

// A folder that shows every file as its owner's (a mapped share) refuses the chmod of each staged
// file its second user makes: the batch goes on with the bits the files show, its journal records
// them, and a batch killed after its commit is finished there as well.
TEST_F(FileBatchJournalTest, OnAFolderShowingEveryFileAsItsOwnersTheBatchGoesOnWithTheBitsShown) {
    if (::geteuid() != 0) GTEST_SKIP() << "files shown as another's are made by a chown, which needs root";
    const auto showAsOwners = [](const std::string& folder) {
        for (const auto& entry : stdfs::recursive_directory_iterator(folder))
            EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    };
    const auto mapped = [&](const std::string& out) {
        makeOld(out);
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
        showAsOwners(out);
        FaultPoint::setHook([=](Step step, const std::string&) {
            if (step != Step::FileBits) return 0;
            showAsOwners(out + "/.kestrium");
            return EPERM;
        });
    };
    const auto expectNew = [](const std::string& out) {
        EXPECT_EQ(readBytes(out + "/a.txt"), "new a\r\n");
        EXPECT_EQ(readBytes(out + "/new.txt"), "new file\r\n");
        EXPECT_EQ(bitsOf(out + "/new.txt"), 0600u) << "the bits the staged file showed";
        EXPECT_FALSE(stdfs::exists(out + "/gone.txt"));
        EXPECT_FALSE(stdfs::exists(journalIn(out)));
    };
    {
        TempDir dir;
        mapped(dir / "out");
        commitIn(dir / "out");
        FaultPoint::setHook({});
        expectNew(dir / "out");
    }
    TempDir dir;
    const std::string out = dir / "out";
    const int status = test::inChildProcess([&] {
        mapped(out);
        const test::ScopedFault killedAtRename([&](Step step, const std::string&) {
            if (step != Step::Rename) return 0;
            showAsOwners(out + "/.kestrium");
            ::_exit(test::kEndedAtStep);
        });
        commitIn(out);
    });
    ASSERT_EQ(status, test::kEndedAtStep);
    ASSERT_TRUE(stdfs::exists(journalIn(out)));
    EXPECT_EQ(FileBatch::recover(namesIn(out)).state, FileBatch::Recovery::State::Settled);
    expectNew(out);
}


// ---- A change of one file cut between the two steps of its replace ----

// The files waiting for a target in a folder's staging folder, by name.
std::map<std::string, std::string> waitingIn(const std::string& out) {
    std::map<std::string, std::string> waiting;
    if (!stdfs::exists(out + "/.kestrium")) return waiting;
    for (const auto& entry : stdfs::directory_iterator(out + "/.kestrium"))
        if (entry.path().filename().string().ends_with(".new"))
            waiting[entry.path().filename()] = stdfs::is_regular_file(entry.symlink_status()) ? readBytes(entry.path()) : "";
    return waiting;
}

// A save of one file names its staged file for its target once it is whole and synced, then renames
// it over the target, which a client that replaces in two steps first removes. Killed at each of its
// steps (at its last rename, with the target removed as such a client removes it), the next recovery
// leaves the target old or new, says so where it found the target missing, and leaves nothing behind.
TEST_F(FileBatchJournalTest, AOneFileSaveCutAtAnyStepEvenWithItsTargetRemovedIsOldOrNewOnceRecovered) {
    const auto makeSaved = [](const std::string& out) {
        makeOld(out);
        writeBytes(out + "/style.xml", "old style\r\n");
    };
    const auto save = [](const std::string& out) {
        FileBatch batch(namesIn(out));
        batch.commitFile(out + "/style.xml", [](AtomicFile& file) { file.write("new style\r\n"); });
        batch.commit();
    };
    TempDir scratch;
    makeSaved(scratch / "old");
    const auto before = treeSnapshot(scratch / "old");
    makeSaved(scratch / "new");
    save(scratch / "new");
    const auto after = treeSnapshot(scratch / "new");
    int olds = 0;
    int restored = 0;
    for (int nth = 1;; ++nth) {
        TempDir dir;
        const std::string out = dir / "out";
        makeSaved(out);
        const int status = test::inChildProcess([&] {
            FaultPoint::setHook([&, reached = 0](Step step, const std::string& path) mutable {
                if (++reached != nth) return 0;
                writeBytes(notes / "step", std::string(FaultPoint::name(step)) + " " + path);
                if (step == Step::Rename && path == out + "/style.xml") ::unlink(path.c_str());
                ::_exit(test::kEndedAtStep);
                return 0;
            });
            save(out);
        });
        if (status == 0) break;
        ASSERT_EQ(status, test::kEndedAtStep);
        SCOPED_TRACE("killed at " + step());
        const bool removed = !stdfs::exists(out + "/style.xml");
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.left, std::vector<std::string>{});
        const auto recovered = treeSnapshot(out);
        EXPECT_TRUE(recovered == before || recovered == after);
        olds += recovered == before ? 1 : 0;
        if (removed) {
            ++restored;
            EXPECT_EQ(recovered, after);
            ASSERT_EQ(found.restored.size(), 1u);
            EXPECT_NE(found.restored.front().find(out + "/style.xml was missing, and the new content"), std::string::npos)
                << found.restored.front();
        } else {
            EXPECT_EQ(found.restored, std::vector<std::string>{});
        }
        EXPECT_EQ(waitingIn(out), (std::map<std::string, std::string>{}));
        ASSERT_LT(nth, 100);
    }
    EXPECT_GT(olds, 0);
    EXPECT_EQ(restored, 1);
}

// What stands under a waiting file's name, and beside what target, decides what recovery does with
// it: only a file of a user who could have made the change, beside a missing target, takes its
// place; beside a target that stands as a file it goes; anything else is left as it is, and told
// where the target is missing.
TEST_F(FileBatchJournalTest, AWaitingFileTakesItsMissingTargetsPlaceOnlyWhereItIsAFileOfAUserWhoCouldHaveSaved) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user takes root";
    constexpr uid_t kOther = 65534;
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> make;  // the target and the waiting file
        std::string target;   // what the target is after the recovery ("": missing; "link": a link)
        bool waitingStays;
        std::string told;     // in the recovery's left, where something is told
    };
    const auto waiting = [](const std::string& out) { return out + "/.kestrium/style.xml.new"; };
    const Case cases[] = {
        {"the owner's waiting file, the target missing",
         [&](const std::string& out) { writeBytes(waiting(out), "new style\r\n"); }, "new style\r\n", false, ""},
        {"a file another user planted, the target missing",
         [&](const std::string& out) {
             writeBytes(waiting(out), "planted\r\n");
             ASSERT_EQ(::chown(waiting(out).c_str(), kOther, kOther), 0);
         },
         "", true, "belongs to nobody, who may not change the files of this folder himself"},
        {"a link, the target missing",
         [&](const std::string& out) {
             writeBytes(out + "/elsewhere.txt", "not a save\r\n");
             stdfs::create_symlink("../elsewhere.txt", waiting(out));
         },
         "", true, "it is a symbolic link, not a file"},
        {"a leftover beside the target",
         [&](const std::string& out) {
             writeBytes(out + "/style.xml", "old style\r\n");
             writeBytes(waiting(out), "stale\r\n");
         },
         "old style\r\n", false, ""},
        {"a leftover beside a target that does not open as a file",
         [&](const std::string& out) {
             stdfs::create_symlink("a.txt", out + "/style.xml");
             writeBytes(waiting(out), "stale\r\n");
         },
         "link", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        makeOld(out);
        stdfs::create_directories(out + "/.kestrium");
        c.make(out);
        const auto planted = waitingIn(out);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        EXPECT_EQ(found.state, FileBatch::Recovery::State::Nothing);
        if (c.target.empty()) EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(out + "/style.xml")));
        else if (c.target == "link") EXPECT_TRUE(stdfs::is_symlink(out + "/style.xml"));
        else EXPECT_EQ(readBytes(out + "/style.xml"), c.target);
        EXPECT_EQ(waitingIn(out), (c.waitingStays ? planted : std::map<std::string, std::string>{}));
        EXPECT_EQ(found.restored.size(), c.target == "new style\r\n" ? 1u : 0u);
        if (c.told.empty()) {
            EXPECT_EQ(found.left, std::vector<std::string>{});
        } else {
            ASSERT_EQ(found.left.size(), 1u);
            EXPECT_NE(found.left.front().find(out + "/style.xml is missing"), std::string::npos) << found.left.front();
            EXPECT_NE(found.left.front().find(c.told), std::string::npos) << found.left.front();
        }
        EXPECT_EQ(readBytes(out + "/a.txt"), "old a\r\n");
    }
}

// A journal and a waiting file of one target: the waiting file is the older (every change settles
// a journal before it saves), so the journal is carried forward first, judging the target as the
// cut left it, and the waiting file, beside a target that stands again, goes.
TEST_F(FileBatchJournalTest, AJournalIsSettledBeforeAnOlderWaitingFileOfItsTarget) {
    TempDir dir;
    const std::string out = dir / "out";
    killedAtFirstRename(out);
    // The batch's first rename, as a client that replaces in two steps cut it: its target removed.
    ASSERT_TRUE(stdfs::exists(journalIn(out)));
    stdfs::remove(out + "/a.txt");
    writeBytes(out + "/.kestrium/a.txt.new", "an older save's\r\n");
    const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
    EXPECT_EQ(found.state, FileBatch::Recovery::State::Settled);
    EXPECT_EQ(found.left, std::vector<std::string>{});
    ASSERT_EQ(found.restored.size(), 1u);
    EXPECT_NE(found.restored.front().find(out + "/a.txt was missing"), std::string::npos) << found.restored.front();
    EXPECT_EQ(treeSnapshot(out), newState());
    EXPECT_EQ(waitingIn(out), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace kestrium
