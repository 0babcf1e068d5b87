// The import's log: written through the descriptor it was opened with, and given its name only as
// the import ends, by a rename inside the folder opened at the start; a link or another folder put
// in its place meanwhile is never written through.
#include "import/ImportLog.h"

#include "import/ImportTestBase.h"
#include "kestrium/StyleImport.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FileLock.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <functional>
#include <optional>
#include <set>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

class ImportLogTest : public test::ImportTestBase {
protected:
    ImportLogTest()
        : ImportTestBase("", R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>)"
                             R"(</FILES></IMPORT-SETTINGS>)") {
        writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\n");
    }
};

// Whatever is put under the log's name, or in place of its folder, between the log's opening and
// its end: the victim stays as it was, a link's target is never made, and the log lands whole
// where it was opened.
TEST_F(ImportLogTest, TheLogsEndReplacedByALinkIsNeverWrittenThrough) {
    const std::string logs = install.dir() / "logs";
    const std::string elsewhere = install.dir() / "elsewhere";
    const std::string log = logs + "/import.log";
    const std::string victim = elsewhere + "/victim.txt";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string landed;  // where the log then lies
    };
    const Case cases[] = {
        {"a link to a file of the user's", [&] { stdfs::create_symlink(victim, log); }, log},
        {"a link to a file that is not there", [&] { stdfs::create_symlink(elsewhere + "/made.txt", log); }, log},
        {"an earlier log exchanged for a link",
         [&] {
             stdfs::remove(log);
             stdfs::create_symlink(victim, log);
         },
         log},
        {"the log's folder exchanged for a link",
         [&] {
             stdfs::rename(logs, logs + ".old");
             stdfs::create_symlink(elsewhere, logs);
         },
         logs + ".old/import.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {logs, logs + ".old", elsewhere}) stdfs::remove_all(folder);
        stdfs::create_directories(logs);
        writeBytes(victim, "my notes");
        if (std::string(c.what).starts_with("an earlier")) writeBytes(log, "");
        const auto elsewhereBefore = test::folderTree(elsewhere);
        StyleImport import(style, legacy + "/Std.opt", log);
        bool planted = false;
        import.setProgress([&](const std::string&) {
            if (!std::exchange(planted, true)) c.plant();
        });
        ASSERT_TRUE(import.Import());
        std::string name;
        import.SaveStyle(name);
        ASSERT_TRUE(planted);
        EXPECT_TRUE(import.LogWritten());
        EXPECT_EQ(test::folderTree(elsewhere), elsewhereBefore) << "nothing is written through the link";
        ASSERT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(c.landed))) << c.landed;
        const std::string text = readBytes(c.landed);
        EXPECT_EQ(text.rfind("[Import started at ", 0), 0u) << text;
        EXPECT_TRUE(text.ends_with("\r\n[Import completed]\r\n")) << text;
    }
}

// An earlier log stays whole until the import ends; one that cannot run leaves the one line of its
// failed precondition in its place only then.
TEST_F(ImportLogTest, AnEarlierLogIsReplacedOnlyWhenTheImportEnds) {
    const std::string earlier = "[Import started at 01/02/2026 10:00:00 ]\r\n\r\n[Import completed]\r\n";
    writeBytes(logPath, earlier);
    StyleImport import(style, legacy + "/Std.opt", logPath);
    std::vector<std::string> seen;
    import.setProgress([&](const std::string&) { seen.push_back(readBytes(logPath)); });
    ASSERT_TRUE(import.Import());
    ASSERT_FALSE(seen.empty());
    for (const std::string& during : seen) EXPECT_EQ(during, earlier);
    EXPECT_EQ(readBytes(logPath), earlier) << "a host's save is still to come";
    std::string name;
    import.SaveStyle(name);
    EXPECT_NE(readBytes(logPath), earlier);
    EXPECT_TRUE(readBytes(logPath).ends_with("\r\n[Import completed]\r\n"));

    StyleImport missing(style, legacy + "/Missing.opt", logPath);
    EXPECT_FALSE(missing.Import());
    EXPECT_EQ(readBytes(logPath), "StyleFile not set\r\n");
}

// An import whose log's replace was cut short (the earlier log removed, the new one not yet renamed
// over it) finds the log again as it opens it: the pending log is put in place under the log's lock,
// said, judged as any earlier log and replaced when the import ends.
TEST_F(ImportLogTest, ALogWhoseReplaceWasCutShortIsPutInPlaceThenReplaced) {
    const std::string cut = "[Import started at 01/02/2026 10:00:00 ]\r\n\r\n[Import completed]\r\n";
    writeBytes(logPath + ".new", cut);
    StyleImport import(style, legacy + "/Std.opt", logPath);
    std::vector<std::string> seen;
    import.setProgress([&](const std::string&) { seen.push_back(stdfs::exists(logPath) ? readBytes(logPath) : "none"); });
    ASSERT_TRUE(import.Import());
    ASSERT_FALSE(seen.empty());
    for (const std::string& during : seen) EXPECT_EQ(during, cut);
    const auto warnings = fs::takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(logPath + " was missing, and the new content an interrupted change left for it, " + logPath + ".new", 0), 0u) << warnings[0];
    std::string name;
    import.SaveStyle(name);
    EXPECT_TRUE(readBytes(logPath).ends_with("\r\n[Import completed]\r\n"));
    EXPECT_NE(readBytes(logPath), cut);
    EXPECT_FALSE(stdfs::exists(logPath + ".new"));
}

// A refused log path is said by the library itself: the call runs nothing and its outcome is why.
TEST_F(ImportLogTest, ARefusedLogPathIsTheOutcomeAndNothingRuns) {
    const std::string notes = install.dir() / "notes.txt";
    writeBytes(notes, "my notes");
    const std::string styleBefore = readBytes(stylePath("Std"));
    for (const bool fragment : {false, true}) {
        SCOPED_TRACE(fragment ? "merge" : "import");
        StyleImport import(style, legacy + "/Std.opt", notes);
        bool ran = false;
        import.setProgress([&](const std::string&) { ran = true; });
        EXPECT_FALSE(fragment ? import.ImportStyleFragment() : import.Import());
        EXPECT_EQ(import.Outcome(), "The log may not be written to " + notes + ": the file exists and is not an earlier import log");
        EXPECT_FALSE(import.LogWritten());
        EXPECT_FALSE(ran);
        EXPECT_EQ(readBytes(notes), "my notes");
        EXPECT_EQ(readBytes(stylePath("Std")), styleBefore);
        // The object model's call says the same through the style.
        EXPECT_FALSE(fragment ? style->ImportStyleFragment(legacy + "/Std.opt", notes) : style->Import(legacy + "/Std.opt", notes));
        EXPECT_EQ(readBytes(notes), "my notes");
    }
}

// The log is read by no one as it is written who may not read it once it has its name: its
// temporary is its owner's alone until the import ends, and the log then has the earlier log's
// bits, or for a new log 0666 less the umask.
TEST_F(ImportLogTest, TheLogIsItsOwnersAloneUntilItHasItsNameAndItsBits) {
    struct Case {
        const char* name;
        std::optional<mode_t> earlier;
        mode_t umask;
        mode_t finished;
    };
    const Case cases[] = {
        {"a new log", {}, 022, 0644},
        {"a new log, another umask", {}, 027, 0640},
        {"an earlier log's bits", 0664, 077, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove(logPath);
        if (c.earlier) {
            writeBytes(logPath, "[Import started at 01/02/2026 10:00:00 ]\r\n\r\n[Import completed]\r\n");
            stdfs::permissions(logPath, stdfs::perms(*c.earlier));
        }
        const mode_t umask = ::umask(c.umask);
        StyleImport import(style, legacy + "/Std.opt", logPath);
        std::set<mode_t> whileWritten;
        import.setProgress([&](const std::string&) {
            for (const auto& entry : stdfs::directory_iterator(stdfs::path(logPath).parent_path())) {
                struct stat info {};
                const std::string name = entry.path().filename().string();
                // Its files (the log's lock is a folder, whose bits follow the folder's write bits).
                if (name.starts_with(stdfs::path(logPath).filename().string() + ".") && ::lstat(entry.path().c_str(), &info) == 0 &&
                    S_ISREG(info.st_mode))
                    whileWritten.insert(info.st_mode & 07777);
            }
        });
        EXPECT_TRUE(import.Import());
        std::string name;
        import.SaveStyle(name);
        ::umask(umask);
        EXPECT_EQ(whileWritten, std::set<mode_t>{0600});
        struct stat finished {};
        ASSERT_EQ(::lstat(logPath.c_str(), &finished), 0);
        EXPECT_EQ(finished.st_mode & 07777, c.finished);
    }
}

// A temporary that an import left beside the log goes with the next import that holds the log's
// lock, whatever its age; while another import holds the lock (on this machine or another), no
// temporary beside the log is taken for abandoned, however old.
TEST_F(ImportLogTest, ATemporaryLeftBesideTheLogGoesOnlyUnderTheLogsLock) {
    const std::string left = logPath + ".rad0A1B2.tmp";
    for (const bool heldElsewhere : {true, false}) {
        SCOPED_TRACE(heldElsewhere ? "the log's lock held by another import" : "the log's lock free");
        writeBytes(left, "a log cut short\r\n");
        // An hour old: its age never counts.
        const auto old = stdfs::last_write_time(left) - std::chrono::hours(1);
        stdfs::last_write_time(left, old);
        std::promise<void> taken;
        std::promise<void> done;
        std::thread other;
        if (heldElsewhere) {
            other = std::thread([&, released = done.get_future()]() mutable {
                const FileLock lock(logPath);
                taken.set_value();
                released.wait();
            });
            taken.get_future().wait();
        }
        StyleImport import(style, legacy + "/Std.opt", logPath);
        ASSERT_TRUE(import.Import());
        std::string name;
        import.SaveStyle(name);
        EXPECT_EQ(stdfs::exists(left), heldElsewhere);
        EXPECT_TRUE(readBytes(logPath).ends_with("\r\n[Import completed]\r\n"));
        if (heldElsewhere) {
            done.set_value();
            other.join();
        }
    }
}

}  // namespace
}  // namespace kestrium
