// Several files of a style folder replaced as one: a batch that goes through leaves every target as
// it was given, permission bits included; one that fails before its commit (a file that cannot be
// made, written or synced, memory that runs out, a folder where a file should go) leaves the folder
// exactly as it was, with nothing of its own behind, and so does a batch that is never committed;
// one that fails after its commit is finished by the next recovery. A batch killed at any step is
// recovered to the whole old or the whole new state, whatever the file system lacks.
#include "platform/FileBatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace kestrium {
namespace {

using test::readBytes;
using test::ScopedWriteFault;
using test::TempDir;
using test::treeSnapshot;
using test::writeBytes;
namespace stdfs = std::filesystem;

using Step = AtomicFile::Step;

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
                                   "folder.txt", "missing/x.txt"}, {"style.xml.lock"}};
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
        std::optional<FileBatch::Step> batchStep;
        int error;  // 0: memory runs out
        std::string detail;
        bool committed;
    };
    const auto file = [](Step step, int nth, int error) {
        return [=] { return std::make_unique<ScopedWriteFault>(step, nth, error); };
    };
    const Case cases[] = {
        {"the second new file cannot be made", file(Step::Create, 2, EACCES), {}, EACCES, "Permission denied: ", false},
        {"the disk fills while the third file is written", file(Step::Write, 3, ENOSPC), {}, ENOSPC, "(No space left on device)", false},
        {"memory runs out while the second file is written", file(Step::Write, 2, 0), {}, 0, "", false},
        {"the last file cannot be synced", file(Step::Sync, 4, EIO), {}, EIO, "Input/output error", false},
        {"the staging folder cannot be synced", {}, FileBatch::Step::Sync, EIO, "Input/output error", false},
        {"the journal cannot be written", {}, FileBatch::Step::Journal, ENOSPC, "(No space left on device)", false},
        {"the first rename fails", {}, FileBatch::Step::Rename, EIO, "Input/output error", true},
        {"a removal fails", {}, FileBatch::Step::Remove, EROFS, "(read-only file system)", true},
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
                FileBatch::setFaultHook([&, done = false](FileBatch::Step step, const std::string&) mutable {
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
            FileBatch::setFaultHook({});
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
        return {out, "style.xml", {"a.txt", "locked.txt", "new.txt", "gone.txt", "spell.txt", "gone2.txt"}, {"style.xml.lock"}};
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
    static void commitIn(const std::string& out) {
        FileBatch batch(namesIn(out));
        fill(batch, out);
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
        // A copy of the killed folder, whose journal then names the copy's files by their device
        // and inode, as the journal named the killed folder's.
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(source, out, stdfs::copy_options::recursive);
        std::string journal = whole;
        for (const auto& entry : stdfs::directory_iterator(source)) {
            const std::string name = entry.path().filename();
            const std::string was = fileIdText(source + "/" + name);
            for (size_t at = journal.find(" " + was + " "); at != std::string::npos; at = journal.find(" " + was + " ", at + 1))
                journal.replace(at + 1, was.size(), fileIdText(out + "/" + name));
        }
        journal = BatchJournal::sealed(journal.substr(0, journal.rfind("end ")));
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
    FileBatch::setFaultHook([&](FileBatch::Step step, const std::string& path) {
        static const char* words[] = {"journal", "rename", "remove", "sync", "probe", "list"};
        order.push_back(std::string(words[static_cast<int>(step)]) + " " + path.substr(path.rfind('/') + 1));
        return 0;
    });
    commitIn(dir / "out");
    FileBatch::setFaultHook({});
    const auto at = [&](const std::string& what) {
        return std::find(order.begin(), order.end(), what) - order.begin();
    };
    const auto firstRename = std::find_if(order.begin(), order.end(), [](const std::string& s) { return s.starts_with("rename"); });
    ASSERT_NE(firstRename, order.end());
    EXPECT_LT(at("journal journal"), at("sync .kestrium")) << "the journal's name durable with the staged names";
    EXPECT_LT(at("sync .kestrium"), firstRename - order.begin()) << "the commit before any target changes";
    EXPECT_LT(at("sync out"), at("remove journal")) << "the targets durable before the journal goes";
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

    for (const Step step : {Step::Create, Step::Write, Step::Sync}) {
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
    FileBatch::setFaultHook([&](FileBatch::Step step, const std::string& path) {
        if (step == FileBatch::Step::Rename && path.ends_with("/Frame.dxf") && !stdfs::exists(path))
            writeBytes(path, "someone else's");
        return 0;
    });
    batch.commit();
    FileBatch::setFaultHook({});
    EXPECT_EQ(readBytes(out + "/style.xml"), "<STYLE new/>");
    EXPECT_EQ(readBytes(out + "/Frame.dxf"), "someone else's");
    ASSERT_EQ(batch.warnings().size(), 1u);
    EXPECT_NE(batch.warnings()[0].find("Frame.dxf"), std::string::npos) << batch.warnings()[0];
    EXPECT_EQ(treeSnapshot(out).size(), 2u);
}

// A journal whole as this program writes one, its checksum right, for the plants below.
std::string wholeJournal(const std::string& lines) { return BatchJournal::sealed("kestrium batch journal 3\n" + lines); }

// The device and inode of a file, as a journal writes them.
std::string fileIdText(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "-";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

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
        {"a control character", text(wholeJournal("id abcdefgh\nput 0 1 - a.txt\x01\n")), "control character"},
        {"a hostile id", text(wholeJournal("id /../../x\nput 0 1 - a.txt\n")), "batch id"},
        {"a name outside its folder",
         [&](const std::string& out, const std::string& journal) {
             staged(out, "planted\r\n");
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 9 " + fileIdText(out + "/../victim.txt") + " ../victim.txt\n"));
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
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 1 " + fileIdText(out + "/style.xml.lock") + " style.xml.lock\n"));
         },
         "which no change of the style writes"},
        {"a user's file replaced",
         [&](const std::string& out, const std::string& journal) {
             staged(out, "planted\r\n");
             writeBytes(journal, wholeJournal("id abcdefgh\nput 0 9 " + fileIdText(out + "/keep.txt") + " keep.txt\n"));
         },
         "which no change of the style writes"},
        {"a name twice", text(wholeJournal("id abcdefgh\nput 0 1 - a.txt\nput 1 1 - a.txt\n")), "twice"},
        {"a record that is no record", text(wholeJournal("id abcdefgh\nput 0 1 - a.txt\nremove all\n")), "not of the form"},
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
             writeBytes(journal, "kestrium batch journal 3\n");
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
        FileBatch batch(BatchNames{out, "style.xml", {"vortan.fls", "Std.alt", "Std.opl"}, {}});
        c.add(batch, out);
        struct HookGoesAfter {
            ~HookGoesAfter() { FileBatch::setFaultHook({}); }
        } hookGoesAfter;
        if (c.duringFirstRename) {
            FileBatch::setFaultHook([&, done = false](FileBatch::Step step, const std::string&) mutable {
                if (step == FileBatch::Step::Rename && !done) c.duringFirstRename(out);
                done = done || step == FileBatch::Step::Rename;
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

}  // namespace
}  // namespace kestrium
