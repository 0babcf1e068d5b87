// Helpers shared by every test suite: temporary folders, scoped environment variables, byte-exact
// file access and small catalogues built from SQL in a temporary folder.
#pragma once

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets the process's umask for the scope and restores it after.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

// How a file error of a passing errno (EIO, EBUSY, ESTALE) that lasted through the command's whole
// window ends its message: "(Input/output error; tried again for 1 s)".
std::string lastingErrorText(int error);

// Raw bytes of a file, and writing raw bytes (creating missing folders).
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, std::string_view bytes);
// Everything below `folder`, by path relative to it: a file's permission bits and bytes, a
// folder's bits, a link's target. Two trees that compare equal are the same byte for byte.
std::map<std::string, std::string> folderTree(const std::string& folder);
// What may stand where a file is expected, and how the system names it: a folder (with an entry
// in it), a FIFO and a socket. `make` puts one at the path, whose parent must exist.
struct NotAFile {
    const char* what;
    std::function<void(const std::string&)> make;
};
const std::vector<NotAFile>& notAFileKinds();

// Creates (or replaces) an SQLite database at `path` (and its missing folders) and runs `sql` in it;
// no schema of its own.
void createDatabase(const std::string& path, std::string_view sql);

// The bytes of the public Jet test database `name` (nwind.mdb: Jet 3, DateTestDatabase.mdb: Jet 4)
// of the shared fixtures, and a copy of it at `path`, so that a test never opens the fixture itself.
std::string readJetFixture(std::string_view name);
void copyJetFixture(std::string_view name, const std::string& path);

// Creates an SQLite catalogue at `path` with the catalogue schema and then runs `sql` (rows).
void createCatalogue(const std::string& path, std::string_view sql = {});
// Runs `sql` on the database that is there already, as another program changing it would.
void changeDatabase(const std::string& path, std::string_view sql);

// One row of the catalogue's Validation table; a column left unset (nullopt) is Null. The defaults
// make a tested text setting with equal bounds, so a row with only a name and a list is an option
// list, and one with different bounds a range.
struct ValidationRow {
    std::string AttributeName;
    std::optional<std::string> DataType = "String";
    std::optional<std::string> ValidValues = {};
    std::optional<double> MinValue = 0;
    std::optional<double> MaxValue = 0;
    std::optional<bool> CanValidate = true;
    std::optional<int> OptionSwitch = 0;
    std::optional<std::string> Position = {};
    std::optional<std::string> ValueMapping = {};
    std::optional<std::string> Description = {};
    std::optional<std::string> HelpString = {};
    std::optional<double> Factor = {};
    std::optional<std::string> UnitsType = {};
};
// The INSERT statement of the row (texts quoted, quotes doubled), ending with ";".
std::string insertSql(const ValidationRow& row);

// Runs `action` and returns the ComError it raised; fails the test when it raises none.
ComError expectComError(const std::function<void()>& action);

// Runs `action` and checks that it raised the runtime's error `error` under the runtime's source,
// with the fixed text followed by ": " and `detail` when a detail is given.
void expectRuntimeError(const std::function<void()>& action, RuntimeError error, std::string_view detail = {});

// Runs `action` and checks that it raised the system's message `message` (number 0x80040000 + N)
// with the source and the whole description.
void expectMessageError(const std::function<void()>& action, int message, std::string_view source,
                        std::string_view description);
// The XML text of a new element `name` (a document's root) after `write` has filled it.
std::string writtenElement(std::string_view name, const std::function<void(xml::Element&)>& write);
// Parses `xml` and hands its root element to `read`; a text that does not parse fails the test.
void readElement(std::string_view xml, const std::function<void(const xml::Element&)>& read);

// Limits the size of every file the process writes for the scope (SIGXFSZ ignored), so that a
// write past the limit fails with "file too large" as a full disk would fail it.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(size_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Installs `hook` (FaultPoint) on this thread for the scope; the hook installed before it answers
// the steps this one leaves alone (answers 0 for), and is installed again at the end.
class ScopedFault {
public:
    explicit ScopedFault(FaultPoint::Hook hook);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    std::shared_ptr<FaultPoint::Hook> before_;
};

// Makes the `nth` step `step` of writing a file (AtomicFile) on this thread fail for the scope:
// with the errno `error`, or, where `error` is 0, by throwing std::bad_alloc, as an allocation that
// finds no memory would. With `target`, only the steps of files whose path ends with it count.
class ScopedWriteFault {
public:
    ScopedWriteFault(Step step, int nth, int error, std::string target = {});

    // How many steps of that kind were reached; the nth failed when this is at least `nth`.
    int reached() const { return *reached_; }

private:
    std::shared_ptr<int> reached_;
    ScopedFault fault_;
};

// Counts the pauses of the storage layer on this thread for its scope, and skips them: the command's
// budget still counts each as spent, so a test sees every retry and wait without its time.
class ScopedPauseCount {
public:
    ScopedPauseCount();
    int count() const { return *count_; }

private:
    std::shared_ptr<int> count_;
    ScopedFault fault_;
};
// The pauses of one whole window of passing errors: as many as a lasting error may cost a command.
int pausesInOneWindow();

// Makes every step `step` of reading a file whose path ends with `target` (TextFileReader) on this
// thread fail for the scope, with the errno `error` (any nonzero number for a conversion).
class ScopedReadFault {
public:
    ScopedReadFault(Step step, int error, std::string target);

private:
    ScopedFault fault_;
};

// A font file that the font table cannot read, and why it says so after the file's path. `make`
// puts the case at the path, whose folder must exist; where `error` is not 0, reading the file
// fails at `step` with it (ScopedReadFault), for the faults that no file on disk shows a test run
// as root, whom no permission bit stops.
struct UnreadableFontFile {
    std::string failure;
    std::function<void(const std::string&)> make;
    Step step = Step::ReadOpen;
    int error = 0;
};
const std::vector<UnreadableFontFile>& unreadableFontFiles();
// The fault of the case set for the font file while it lives (none for a case made on disk alone).
class ScopedFontFileFault {
public:
    explicit ScopedFontFileFault(const UnreadableFontFile& kind);

private:
    std::optional<ScopedReadFault> fault_;
};

// Runs `work` in a forked child process and waits for it: 0 when `work` returned, 1 when it threw,
// or the status with which a hook in `work` ended the child (-1 when a signal ended it).
int inChildProcess(const std::function<void()>& work);
// The same in two halves, for children that run beside each other: the child's process id (-1
// when none could be made), and the wait for it, which gives the status as above.
int startChildProcess(const std::function<void()>& work);
int waitForChild(int child);

// Runs a program with its arguments (no shell) and waits for it: its exit status, -1 when a signal
// ended it, 127 when it could not be started. What it prints goes to the file `output`.
int runProgram(const std::vector<std::string>& arguments, const std::string& output);
// The same without the wait: the program's process id (-1 when it could not be started), for
// waitForChild or a signal.
int startProgram(const std::vector<std::string>& arguments, const std::string& output);

// Makes the `nth` step of writing files on this thread (each step of AtomicFile and of FileBatch,
// counted together) fail with the errno `error` for the scope; an I/O error (EIO) also each time
// that step is asked again right after, as it is tried again. reached() says how many steps came,
// and failedStep() names the one that failed ("file rename /x/Std.opl"), "" while none has.
class ScopedStepFault {
public:
    ScopedStepFault(int nth, int error);

    int reached() const { return state_->reached; }
    const std::string& failedStep() const { return state_->failed; }

private:
    struct State {
        int reached = 0;
        std::string failed;
        bool lasting = false;  // the failed step fails again while asked again in a row
    };
    std::shared_ptr<State> state_;
    ScopedFault fault_;
};

// The state of the style being edited as the catalogue's check keeps it (a style changed by a
// setter is marked so), and setting it before a test.
int32_t styleState();
void setStyleState(int32_t value);

// A failed step of writing files as failStepsInTurn runs it: the system's reason (errno and the
// words its message gives for it), the step ("file rename /x/Std.opl") and the path it was on.
struct FailedStep {
    int error = 0;
    std::string words;
    std::string step;
    std::string path;
};

// Runs `run` with its first step of writing files failed, then its second, and so on until a run
// comes through (ScopedStepFault), once for each of EIO, EACCES and ENOSPC; `prepare` lays out what
// the run starts from before each. `judge` sees each result with the step that failed, and
// `cameThrough` the result of the run that no failure reached. More than `leastFailures` steps
// must fail for each reason, so that a run that stops writing files fails the test.
template <class Run, class Judge, class CameThrough>
void failStepsInTurn(int leastFailures, const std::function<void()>& prepare, Run run, Judge judge,
                     CameThrough cameThrough) {
    struct Reason {
        int error;
        const char* words;
    };
    for (const Reason reason : {Reason{EIO, "Input/output error"}, Reason{EACCES, "Permission denied"},
                                Reason{ENOSPC, "No space left on device"}}) {
        int failed = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(reason.words) + " at step " + std::to_string(nth));
            prepare();
            FailedStep step{reason.error, reason.words, {}, {}};
            bool through = false;
            decltype(run()) result{};
            {
                ScopedStepFault fault(nth, reason.error);
                result = run();
                step.step = fault.failedStep();
                through = fault.reached() < nth;
            }
            if (through) {
                cameThrough(result);
                break;
            }
            ++failed;
            // "file rename /x/Std.opl": the path follows the second blank.
            step.path = step.step.substr(step.step.find(' ', step.step.find(' ') + 1) + 1);
            judge(result, step);
            ASSERT_LT(nth, 200);
        }
        EXPECT_GT(failed, leastFailures);
    }
}

// For a forked child: counts every step of writing files on this thread (each step of AtomicFile
// and of FileBatch) and, at the `nth`, writes the step's name and path to `note` and ends the
// process there and then with status kEndedAtStep, nothing unwound or flushed, as a kill would end
// it.
inline constexpr int kEndedAtStep = 77;
void endProcessAtStep(int nth, const std::string& note);

// The steps of writing files that `work` takes, in a forked child, each named as endProcessAtStep
// names it ("batch journal PATH"): the step numbered n there is the (n-1)th here. A child that
// fails fails the test.
std::vector<std::string> stepsOf(const std::function<void()>& work);

// Everything under `folder` as a failure must leave it: each entry's path below the folder with
// its kind, permission bits and, for a file, its bytes (for a file larger than
// kLargestSnapshotBytes, its size), for a link where it leads. Two snapshots are equal only when
// the listing, every file's bytes and every entry's bits are. A staging folder (".kestrium") that
// holds no journal is left out: the program keeps it, and what a batch that never committed left
// in it goes with the next change.
inline constexpr uintmax_t kLargestSnapshotBytes = uintmax_t{64} << 20;
std::map<std::string, std::string> treeSnapshot(const std::string& folder);

// Runs `work` in a forked child ended (endProcessAtStep) at its first step, then at its second,
// and so on until it runs through; `prepare` lays out what the work starts from before each run,
// and `judge` runs in this process after each ending, with the step the child ended at as its note
// gives it ("file rename PATH"). Returns the kinds of step reached ("batch journal", "file
// rename", ...). A child that fails otherwise, or work still running after `limit` steps, fails
// the test.
std::set<std::string> endAtEachStep(const std::function<void()>& prepare, const std::function<void()>& work,
                                    const std::function<void(const std::string& step)>& judge, int limit = 500);

// Sets the thread's locale separators for the scope and restores the previous ones after.
class ScopedLocale {
public:
    explicit ScopedLocale(std::string decimal, std::string group = {});
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string oldDecimal_;
    std::string oldGroup_;
};

// A batch journal whole as this program writes one: its heading, `lines`, and its end line.
std::string wholeJournal(const std::string& lines);
// What the file at `path` holds, as a batch journal writes it ("-" where nothing stands there).
std::string journalContent(const std::string& path);
// A journal's put line: the staged file `number` holding `staged` with bits `mode`, over what the
// file at `targetPath` holds now, for the target `name`.
std::string journalPut(size_t number, const std::string& staged, unsigned mode, const std::string& targetPath,
                       const std::string& name);

}  // namespace kestrium::test
