// Several files replaced as one: a batch that goes through leaves every target as it was given,
// permission bits included; one that fails at any step (a file that cannot be made, written,
// synced or renamed, memory that runs out, a folder where a file should go) leaves the folder
// exactly as it was, with no temporary file behind, and so does a batch that is never committed.
// With a journal, a batch killed at any step is recovered to the whole old or the whole new state.
#include "platform/FileBatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "kestrium/platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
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

    void fill(FileBatch& batch) const {
        batch.replace(dir / "out/a.txt", "new a\r\n");
        batch.replace(dir / "out/new.txt", "new file\r\n");
        batch.remove(dir / "out/gone.txt");
        batch.replace(dir / "out/b.txt", "new b\r\n");
        batch.replace(dir / "out/locked.txt", "new locked\r\n", AtomicFile::Bits::Fresh);
        batch.remove(dir / "out/never-there.txt");
    }

    TempDir dir;
};

TEST_F(FileBatchTest, CommitReplacesMakesAndRemovesEveryFile) {
    FileBatch batch;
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

TEST_F(FileBatchTest, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        Step step;
        int nth;
        int error;  // 0: memory runs out
        std::string detail;
    };
    const Case cases[] = {
        {"the second new file cannot be made", Step::Create, 2, EACCES, "Permission denied: "},
        {"the disk fills while the third file is written", Step::Write, 3, ENOSPC, "(disk full)"},
        {"memory runs out while the second file is written", Step::Write, 2, 0, ""},
        {"the last file cannot be synced", Step::Sync, 4, EIO, "Input/output error"},
        {"the first rename fails", Step::Rename, 1, EIO, "Input/output error"},
        {"a rename after a removal fails", Step::Rename, 3, EROFS, "(read-only file system)"},
        {"the last rename fails", Step::Rename, 4, EXDEV, "Invalid cross-device link"},
    };
    const auto before = treeSnapshot(dir / "out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBatch batch;
        fill(batch);
        ScopedWriteFault fault(c.step, c.nth, c.error);
        if (c.error == 0) {
            EXPECT_THROW(batch.commit(), std::bad_alloc);
        } else {
            const ComError error = test::expectComError([&] { batch.commit(); });
            EXPECT_NE(error.description().find(c.detail), std::string::npos) << error.description();
        }
        EXPECT_GE(fault.reached(), c.nth);
        EXPECT_EQ(treeSnapshot(dir / "out"), before);
    }
    // The same batch goes through once nothing fails.
    FileBatch batch;
    fill(batch);
    batch.commit();
    EXPECT_EQ(readBytes(dir / "out/a.txt"), "new a\r\n");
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
         RuntimeError::PathNotFound, dir / "out/missing/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBatch batch;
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
        FileBatch batch;
        fill(batch);
    }
    EXPECT_EQ(treeSnapshot(dir / "out"), before);

    FileBatch batch;
    batch.replace(dir / "out/a.txt", "first\r\n");
    batch.remove(dir / "out/a.txt");
    batch.replace(dir / "out/b.txt", "dropped\r\n");
    batch.replace(dir / "out/b.txt", "kept\r\n", AtomicFile::Bits::Given, 0600);
    batch.commit();
    EXPECT_FALSE(stdfs::exists(dir / "out/a.txt"));
    EXPECT_EQ(readBytes(dir / "out/b.txt"), "kept\r\n");
    EXPECT_EQ(bitsOf(dir / "out/b.txt"), 0600u);
}

// ---- With a journal: whole across a kill ----

// A folder that a journaled batch changes in every way: a file replaced, a read-only one replaced
// (it stays read-only), one made new, one removed, one known only under another spelling replaced
// (the new file takes its bits), and another spelling of a removed file; one file the batch leaves.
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
    static std::string journalIn(const std::string& out) { return out + "/batch.journal"; }
    // What the folder's batches may act on: the files of the batch below, and the style file that
    // no batch of these touches.
    static BatchNames namesIn(const std::string& out) {
        return {out, "batch.journal", "style.xml", {"a.txt", "locked.txt", "new.txt", "gone.txt", "spell.txt", "gone2.txt"},
                {"style.xml.lock"}};
    }
    // A fresh folder in the old state, in which a child commits the batch and is ended at its nth
    // step (see endProcessAtStep); the child's status.
    int killedAt(int nth, const std::string& out, const AtomicFile::FaultHook& fault = {}) {
        makeOld(out);
        return test::inChildProcess([&] {
            test::endProcessAtStep(nth, notes / "step", fault);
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
        {"spell.txt", "new spell\r\n"}, {"keep.txt", "not in the batch\r\n"}};
    std::map<std::string, std::string> found;
    for (const auto& entry : stdfs::directory_iterator(dir / "out"))
        found[entry.path().filename()] = readBytes(entry.path());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(bitsOf(dir / "out/locked.txt"), 0444u) << "a read-only file stays read-only";
    EXPECT_EQ(bitsOf(dir / "out/spell.txt"), 0640u) << "the bits of the file under the other spelling";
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
        FileBatch::recover(namesIn(out));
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
    EXPECT_EQ(kinds, (std::set<std::string>{"batch journal", "batch link", "batch remove", "batch sync", "file create",
                                            "file write", "file sync", "file rename"}));
}

// The recovery is itself killed at each of its steps, after a batch killed at each of its own: the
// recovery that follows finds the folder whole, old or new, as a recovery that went through would.
TEST_F(FileBatchJournalTest, AKillAtAnyStepOfTheRecoveryLeavesTheNextRecoveryAWholeState) {
    const auto before = oldState();
    const auto after = newState();
    // The batch's kills that leave each kind of work to its recovery: taking back an uncommitted
    // batch, rolling a committed one forward before any rename, in the middle of its renames, and
    // tidying up after them.
    const std::pair<const char*, int> kills[] = {{"batch link", 1}, {"file rename", 1}, {"file rename", 3}, {"batch remove", 1}};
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

// A failure after the batch was committed puts every old file back; a kill while it does so
// leaves a journal that says so, and the recovery finishes putting them back.
TEST_F(FileBatchJournalTest, AKillWhileAFailureIsUndoneLeavesTheOldState) {
    const auto before = oldState();
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        TempDir dir;
        const std::string out = dir / "out";
        int renames = 0;
        const int status = killedAt(nth, out, [&](AtomicFile::Step step, const std::string&) {
            return step == AtomicFile::Step::Rename && ++renames == 3 ? EIO : 0;
        });
        if (status == 1) break;  // the put-back went through and the failure was raised
        ASSERT_EQ(status, test::kEndedAtStep);
        FileBatch::recover(namesIn(out));
        EXPECT_EQ(treeSnapshot(out), before) << "killed at " << step();
        ASSERT_LT(nth, 200);
    }
    TempDir dir;
    makeOld(dir / "out");
    ScopedWriteFault fault(Step::Rename, 3, EIO);
    test::expectComError([&] { commitIn(dir / "out"); });
    EXPECT_EQ(treeSnapshot(dir / "out"), before);
}

// The names a batch gives its new and old files are its own: a save of a target, which removes
// the target's abandoned temporaries, leaves them however old they are, and the recovery that
// follows still finds what it needs.
TEST_F(FileBatchJournalTest, ASaveNeverTakesTheBatchsNamesForAbandonedTemporaries) {
    // Killed at its first rename: the journal says committed, the new files and the second names
    // are all there.
    TempDir dir;
    const std::string out = dir / "out";
    for (int nth = 1; !step().starts_with("file rename"); ++nth) {
        stdfs::remove_all(out);
        ASSERT_EQ(killedAt(nth, out), test::kEndedAtStep);
    }
    std::set<std::string> made;
    for (const auto& entry : stdfs::directory_iterator(out)) {
        const struct timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
        made.insert(entry.path().filename());
    }
    fs::writeFileAtomic(out + "/a.txt", "saved meanwhile\r\n");
    for (const std::string& name : made) EXPECT_TRUE(stdfs::exists(out + "/" + name)) << name;
    FileBatch::recover(namesIn(out));
    EXPECT_EQ(readBytes(out + "/a.txt"), "saved meanwhile\r\n") << "a file put in place since is never overwritten";
    EXPECT_EQ(readBytes(out + "/spell.txt"), "new spell\r\n");
    EXPECT_FALSE(stdfs::exists(journalIn(out)));
}

// A save that brings a file of its own: the style file's rename commits the batch, and the added
// file takes its name after it. Killed at any step and recovered, the folder holds the old style
// file without the added one, or the new style file with it; never the new style naming a file
// that is not there, and never an added file that no style names.
TEST_F(FileBatchJournalTest, ASaveWithAnAddedFileIsWholeAfterAKillAtAnyStep) {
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
    EXPECT_TRUE(kinds.contains("batch journal") && kinds.contains("batch sync") && kinds.contains("file rename"));
}

// A failure at any step of such a save leaves the folder as it was, also after the style file took
// its new content: the old one is put back and the added file taken away again.
TEST_F(FileBatchJournalTest, ASaveWithAnAddedFileThatFailsAtAnyStepLeavesTheFolderAsItWas) {
    for (const Step step : {Step::Create, Step::Write, Step::Sync, Step::Rename}) {
        for (int nth = 1; nth <= 2; ++nth) {
            SCOPED_TRACE(std::to_string(static_cast<int>(step)) + " " + std::to_string(nth));
            TempDir dir;
            const std::string out = dir / "out";
            writeBytes(out + "/style.xml", "<STYLE old/>");
            const auto before = treeSnapshot(out);
            FileBatch batch(namesIn(out));
            batch.commitFile(out + "/style.xml", [](AtomicFile& file) { file.write("<STYLE new/>"); });
            batch.add(
                out + "/Frame.dxf", [](AtomicFile& file) { file.write("frame"); }, [](int) { return false; }, 0644);
            ScopedWriteFault fault(step, nth, EIO);
            test::expectComError([&] { batch.commit(); });
            EXPECT_EQ(treeSnapshot(out), before);
        }
    }
    // The added file's name taken by another file meanwhile: the style file is put back.
    TempDir dir;
    const std::string out = dir / "out";
    writeBytes(out + "/style.xml", "<STYLE old/>");
    FileBatch batch(namesIn(out));
    batch.commitFile(out + "/style.xml", [&](AtomicFile& file) {
        file.write("<STYLE new/>");
        writeBytes(out + "/Frame.dxf", "someone else's");
    });
    batch.add(
        out + "/Frame.dxf", [](AtomicFile& file) { file.write("frame"); }, [](int) { return false; }, 0644);
    const ComError error = test::expectComError([&] { batch.commit(); });
    EXPECT_NE(error.description().find("Frame.dxf"), std::string::npos) << error.description();
    EXPECT_EQ(readBytes(out + "/style.xml"), "<STYLE old/>");
    EXPECT_EQ(readBytes(out + "/Frame.dxf"), "someone else's");
    EXPECT_EQ(treeSnapshot(out).size(), 2u);
}

// The device and inode of a file, as a journal writes them.
std::string fileIdText(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "-";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// A journal is read as anyone could have planted it. Whatever stands under its name, recovery acts
// only on the names its own batch could have made: a journal that is not whole and of this
// program's form (its id, its kind, names one level inside the folder that the folder's owner
// allows) is reported with why, and the folder, the journal and everything outside stay exactly
// as they were; so does the next batch, which refuses before it makes anything.
TEST_F(FileBatchJournalTest, AJournalNotOfThisProgramsFormIsReportedAndNothingChanges) {
    using Plant = std::function<void(const std::string& out, const std::string& journal)>;
    const auto text = [](std::string body) {
        return [body](const std::string&, const std::string& journal) { writeBytes(journal, body); };
    };
    const auto v2 = [](const std::string& rest) { return "kestrium batch journal 2\n" + rest; };
    struct Case {
        const char* name;
        Plant plant;
        const char* why;  // a part of the reason given
    };
    const Case cases[] = {
        {"garbage", text("\x01\x02 no journal at all\n"), "control character"},
        {"an empty file", text(""), "empty"},
        {"the journal of another program's version", text("kestrium file batch 1\nid abcdefgh\nremove - a.txt\nend\ncommitted\n"),
         "heading"},
        {"a hostile id with a NUL after it",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/../x.new", "outside\r\n");
             writeBytes(journal, v2(std::string("id /../../x") + '\0' + "\nkind export\nreplace - a.txt\nend\ncommitted\n"));
         },
         "control character"},
        {"a hostile id", text(v2("id /../../x\nkind export\nreplace - a.txt\nend\ncommitted\n")), "batch id"},
        {"a name outside its folder",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/../victim.txt.abcdefgh.new", "planted\r\n");
             writeBytes(journal, v2("id abcdefgh\nkind export\nreplace - ../victim.txt\nend\ncommitted\n"));
         },
         "not a name in its folder"},
        {"the style file replaced",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/style.xml.abcdefgh.new", "planted\r\n");
             writeBytes(journal, v2("id abcdefgh\nkind export\nreplace " + fileIdText(out + "/style.xml") +
                                    " style.xml\nend\ncommitted\n"));
         },
         "no export of the style writes"},
        {"the style file removed",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(journal, v2("id abcdefgh\nkind export\nremove " + fileIdText(out + "/style.xml") +
                                    " style.xml\nend\ncommitted\n"));
         },
         "no export of the style writes"},
        {"the lock file removed",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/style.xml.lock", "");
             writeBytes(journal, v2("id abcdefgh\nkind export\nremove " + fileIdText(out + "/style.xml.lock") +
                                    " style.xml.lock\nend\ncommitted\n"));
         },
         "no export of the style writes"},
        {"a save that would place a file over the style file",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/keep.txt.abcdefgh.new", "planted\r\n");
             writeBytes(journal, v2("id abcdefgh\nkind save\ncommit style.xml\nadd style.xml\nend\n"));
         },
         "twice"},
        {"a save that names a generator file as its own",
         text(v2("id abcdefgh\nkind save\ncommit style.xml\nadd a.txt\nend\n")), "no batch may make"},
        {"a save that commits another file", text(v2("id abcdefgh\nkind save\ncommit keep.txt\nadd frame.dxf\nend\n")),
         "not the style file"},
        {"the style file as another spelling",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(journal, v2("id abcdefgh\nkind export\nreplace - a.txt\nspelling " + fileIdText(out + "/style.xml") +
                                    " 0 STYLE.XML\nend\ncommitted\n"));
         },
         "another spelling"},
        {"a record that is no record", text(v2("id abcdefgh\nkind export\nreplace - a.txt\nend\ncommitted\nremove all\n")),
         "not of the form"},
        {"a journal cut in its last line", text(v2("id abcdefgh\nkind export\nreplace - a.txt\nend\ncommit")),
         "cut short"},
        {"a journal cut before its end", text(v2("id abcdefgh\nkind export\nreplace - a.txt\n")), "cut short"},
        {"a link to a journal that removes a file",
         [&](const std::string& out, const std::string& journal) {
             writeBytes(out + "/../elsewhere",
                        v2("id abcdefgh\nkind export\nremove " + fileIdText(out + "/a.txt") + " a.txt\nend\ncommitted\n"));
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
             writeBytes(journal, "kestrium batch journal 2\n");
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

// A real journal cut at any byte, as a damaged disk may leave it: what is not whole is reported
// and acted on in no way; what happens to be whole up to one of its lines is the journal of a batch
// killed at that line, and recovery takes that batch back. Either way no target changes: the batch
// below was killed before it renamed anything.
TEST_F(FileBatchJournalTest, AJournalCutAtAnyByteIsEitherLeftAloneOrTakesItsBatchBack) {
    TempDir killed;
    const std::string source = killed / "out";
    for (int nth = 1; !step().starts_with("file rename"); ++nth) {
        stdfs::remove_all(source);
        ASSERT_EQ(killedAt(nth, source), test::kEndedAtStep);
    }
    const std::string whole = readBytes(journalIn(source));
    const auto before = oldState();
    int leftAlone = 0;
    int takenBack = 0;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        TempDir dir;
        const std::string out = dir / "out";
        stdfs::copy(source, out, stdfs::copy_options::recursive);
        writeBytes(journalIn(out), whole.substr(0, cut));
        const auto planted = treeSnapshot(out);
        const FileBatch::Recovery found = FileBatch::recover(namesIn(out));
        if (found.state == FileBatch::Recovery::State::Unusable) {
            ++leftAlone;
            EXPECT_EQ(treeSnapshot(out), planted);
        } else {
            ++takenBack;
            EXPECT_EQ(treeSnapshot(out), before);
        }
    }
    EXPECT_GT(leftAlone, 0);
    EXPECT_GT(takenBack, 0);
}

// An export killed before it committed is taken back by removing the names it made, never by
// renaming over a target: a file the user put in place of a target since stays.
TEST_F(FileBatchJournalTest, TakingBackAnUncommittedBatchNeverOverwritesAFilePutThereSince) {
    TempDir dir;
    const std::string out = dir / "out";
    // Killed as it gives the old files their second names: journaled, not committed.
    for (int nth = 1; !step().starts_with("batch link"); ++nth) {
        stdfs::remove_all(out);
        ASSERT_EQ(killedAt(nth, out), test::kEndedAtStep);
    }
    ASSERT_EQ(readBytes(journalIn(out)).find("committed"), std::string::npos);
    writeBytes(out + "/user", "the user's own\r\n");
    stdfs::rename(out + "/user", out + "/a.txt");
    FileBatch::recover(namesIn(out));
    EXPECT_EQ(readBytes(out + "/a.txt"), "the user's own\r\n");
    auto expected = oldState();
    expected["a.txt"] = treeSnapshot(out)["a.txt"];
    EXPECT_EQ(treeSnapshot(out), expected);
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
        FileBatch batch(BatchNames{out, "batch.journal", "style.xml", {"vortan.fls", "Std.alt", "Std.opl"}, {}});
        c.add(batch, out);
        struct HookGoesAfter {
            ~HookGoesAfter() { AtomicFile::setFaultHook({}); }
        } hookGoesAfter;
        if (c.duringFirstRename) {
            AtomicFile::setFaultHook([&, done = false](AtomicFile::Step step, const std::string&) mutable {
                if (step == AtomicFile::Step::Rename && !done) c.duringFirstRename(out);
                done = done || step == AtomicFile::Step::Rename;
                return 0;
            });
        }
        batch.commit();
        std::map<std::string, std::string> left;
        for (const auto& entry : stdfs::directory_iterator(out))
            left[entry.path().filename()] = entry.is_directory() ? "folder" : readBytes(entry.path());
        EXPECT_EQ(left, c.left);
    }
}

}  // namespace
}  // namespace kestrium
