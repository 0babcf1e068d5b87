/*
 * Gives tests temporary folders, scoped changes of process-wide state, failures injected at
 * storage steps, child processes, folder snapshots, SQLite catalogues and checks on raised errors.
 * The scoped types change something in the constructor and put back what they found in the
 * destructor, so nested ones must end in reverse order. Fault helpers install a FaultPoint hook
 * that is asked at a step with its path and answers 0 to let it pass or an error number to fail
 * it. stepsOf and endAtEachStep set their hooks in a forked child, which leaves the test's own
 * hooks alone, and get their findings back through a note file.
 */
#include "support/TestSupport.h"

#include "kestrium/Check.h"
#include "kestrium/platform/Deadline.h"
#include "platform/files/ContentSum.h"
#include "platform/files/FileBatch.h"
#include "platform/Locale.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace kestrium::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrium-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern must be writable and holds the
    // real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

// A test may have taken permissions away, and a folder without them cannot be listed or emptied.
// The owner's bits therefore come back first, each folder's before the iterator steps into it.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is copied at once, because the setenv below may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    // No value removes the variable, which is not the same as setting it to an empty text.
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    // A variable that did not exist before is removed again rather than left empty.
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

struct ScopedFileSizeLimit::Saved {
    struct rlimit limit {};
    void (*handler)(int) = SIG_DFL;
};

ScopedFileSizeLimit::ScopedFileSizeLimit(size_t bytes) : saved_(std::make_unique<Saved>()) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_->limit) != 0) throw std::runtime_error("getrlimit");
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which the code under test can then handle.
    saved_->handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_->limit;
    // Only the soft limit goes down. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit");
}

// The limit goes back before the signal handling, so no write in between can meet the small limit
// with the old handler in force.
ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
    std::signal(SIGXFSZ, saved_->handler);
}

// setHook hands back the earlier hook only once the new one is installed, so the new hook reaches
// it through a shared slot that is filled afterwards. The destructor reads the same slot.
ScopedFault::ScopedFault(FaultPoint::Hook hook) {
    // The hook installed before this one still answers the steps this one leaves alone (0).
    auto before = std::make_shared<FaultPoint::Hook>();
    *before = FaultPoint::setHook([hook = std::move(hook), before](Step step, const std::string& path) {
        // An error ends the chain, so the hook installed earlier neither sees nor counts this
        // step.
        if (const int error = hook(step, path)) return error;
        return *before ? (*before)(step, path) : 0;
    });
    before_ = before;
}

// This reinstalls the hook found at construction, whatever is installed now, hence the need to end
// nested faults innermost first.
ScopedFault::~ScopedFault() { FaultPoint::setHook(*before_); }

ScopedWriteFault::ScopedWriteFault(Step step, int nth, int error, std::string target)
    : reached_(std::make_shared<int>(0)),
      fault_([step, nth, error, target = std::move(target), reached = reached_](Step at, const std::string& path) {
          // The order of the tests matters: the counter rises only for the wanted step on a
          // matching path. With nth 2 the first match passes, the second fails, and the third
          // passes again, so a retry can succeed.
          if (at != step || !path.ends_with(target) || ++*reached != nth) return 0;
          // An error of 0 would mean "no fault" to the hook, so it is used to ask for running out
          // of memory instead.
          if (error == 0) throw std::bad_alloc();
          return error;
      }) {}

// The counter is shared with the hook, which holds its own pointer to it. Answering 1 also keeps
// the pause from a hook installed earlier.
ScopedPauseCount::ScopedPauseCount()
    : count_(std::make_shared<int>(0)), fault_([count = count_](Step step, const std::string&) {
          if (step != Step::Pause) return 0;
          ++*count;
          return 1;
      }) {}

int pausesInOneWindow() {
    const ScopedPauseCount pauses;
    const Deadline::Command command;
    // The body is empty because the pauses to be counted come from asking mayRetry again and
    // again, until it refuses another attempt for EIO.
    for (unsigned attempt = 0; Deadline::mayRetry(EIO, attempt); ++attempt) {
    }
    return pauses.count();
}

std::string lastingErrorText(int error) {
    // The window's milliseconds are rounded to tenths of a second: 1480 gives 15 and is shown as
    // "1.5 s", while 2000 gives 20 and is shown as "2 s" without a decimal.
    const long long tenths = (Deadline::passingWindow().count() + 50) / 100;
    return "(" + std::string(std::strerror(error)) + "; tried again for " + std::to_string(tenths / 10) +
           (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s)";
}

ScopedReadFault::ScopedReadFault(Step step, int error, std::string target)
    : fault_([step, error, target = std::move(target)](Step at, const std::string& path) {
          // There is no count here: the step fails on each matching path for as long as the object
          // lives, so trying again does not help.
          return at == step && path.ends_with(target) ? error : 0;
      }) {}

// Each kind pairs the words that describe the failure with a function that prepares the path.
// Where the file itself is sound, it also names the read step and the error that
// ScopedFontFileFault must inject.
const std::vector<UnreadableFontFile>& unreadableFontFiles() {
    static const std::vector<UnreadableFontFile> kinds = [] {
        const auto fonts = [](const std::string& path) { writeBytes(path, "VORTAN-FONT 3\r\nDESCRIPTION Simplex\r\n"); };
        std::vector<UnreadableFontFile> all{{"does not exist", [](const std::string&) {}}};
        // The kinds of notAFileKinds are taken over with their own makers, giving texts such as
        // "is a folder, not a file".
        for (const NotAFile& other : notAFileKinds()) all.push_back({"is " + std::string(other.what) + ", not a file", other.make});
        // The error is injected instead of being caused by permission bits, which would not stop a
        // process running as root.
        all.push_back({"cannot be read (Permission denied)", fonts, Step::ReadOpen, EACCES});
        all.push_back({"cannot be read (Input/output error)", fonts, Step::ReadRead, EIO});
        all.push_back({"cannot be read (Invalid procedure call or argument: no text conversion from WINDOWS-1252 to "
                       "UTF-8)",
                       fonts, Step::ReadConvert, 1});
        return all;
    }();
    return kinds;
}

ScopedFontFileFault::ScopedFontFileFault(const UnreadableFontFile& kind) {
    // Kinds with error 0 fail through what lies at the path and need no hook. For the others the
    // file must be named Fontstd.fif, or the fault never matches.
    if (kind.error != 0) fault_.emplace(kind.step, kind.error, "/Fontstd.fif");
}

// The parent gets the child's process ID, or -1 if the fork failed. The child never returns to the
// caller: it leaves through _exit, which skips the exit handlers and static destructors copied
// from the test program. A failed expectation inside the work marks only the child's copy of the
// test state, so work must throw to be noticed.
int startChildProcess(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    int status = 0;
    try {
        work();
    } catch (...) {
        status = 1;
    }
    ::_exit(status);
}

int waitForChild(int child) {
    int status = -1;
    // The negative ID is ruled out first, because waitpid would take -1 as "any child". A child
    // ended by a signal gives -1 too.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int inChildProcess(const std::function<void()>& work) { return waitForChild(startChildProcess(work)); }

int runProgram(const std::vector<std::string>& arguments, const std::string& output) {
    const int child = startProgram(arguments, output);
    // 127 is what a shell reports for a command it cannot find.
    return child < 0 ? 127 : waitForChild(child);
}

// The first argument is the program, looked up in PATH when it holds no slash, so the list must
// not be empty. Returns -1 if the program cannot be started.
int startProgram(const std::vector<std::string>& arguments, const std::string& output) {
    // Spawned rather than forked: a copy of a large sanitizer process costs more than the program.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 becomes a copy of 1 after 1 has been opened, so both share one file position
    // and neither overwrites the other's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the spawn call; the cast only
    // meets the C signature.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

namespace {
// The steps of writing files and of a batch that the runs counting every step count: the
// permission bits of a new file are a step that a test asks for by name (ScopedWriteFault), and a
// lock's, a reader's and openat2's steps are asked for by tests of their own.
bool counted(Step at) { return at >= Step::FileCreate && at <= Step::Copy && at != Step::FileBits; }

// The step's name stands in front of the path because endAtEachStep cuts the kind from the start
// of this text.
std::string named(Step at, const std::string& path) { return std::string(FaultPoint::name(at)) + " " + path; }
}  // namespace

// An I/O error is tried again by the storage layer, as a share's client answers one for a moment: the
// failed step then fails as often as it is asked again in a row, so that the failure lasts.
ScopedStepFault::ScopedStepFault(int nth, int error)
    : state_(std::make_shared<State>()), fault_([nth, error, state = state_](Step at, const std::string& path) {
          if (!counted(at)) return 0;
          // With nth 3 and EIO, the third counted step fails, and so does the same step on the
          // same path when it follows directly, without raising the count. The first other counted
          // step ends this and counts as the fourth. Steps that are not counted do not interrupt
          // the repeats.
          const bool again = state->lasting && named(at, path) == state->failed;
          state->lasting = again;
          if (again) return error;
          if (++state->reached != nth) return 0;
          state->failed = named(at, path);
          // Any other error strikes once; if the step is asked again, it passes.
          state->lasting = error == EIO;
          return error;
      }) {}

// For use in a child process only, since it ends the process and never puts the earlier hook back.
void endProcessAtStep(int nth, const std::string& note) {
    auto reached = std::make_shared<int>(0);
    FaultPoint::setHook([nth, note, reached](Step at, const std::string& path) {
        if (!counted(at) || ++*reached != nth) return 0;
        // The note must be on disk before the exit, which runs no destructors: whatever the work
        // had half done stays as a sudden end would leave it.
        writeBytes(note, named(at, path));
        ::_exit(kEndedAtStep);
    });
}

std::vector<std::string> stepsOf(const std::function<void()>& work) {
    TempDir notes;
    const std::string note = notes / "steps";
    const int status = inChildProcess([&] {
        auto steps = std::make_shared<std::string>();
        // Answering 0 throughout lets the work run undisturbed while its steps are recorded.
        FaultPoint::setHook([steps](Step at, const std::string& path) {
            if (counted(at)) *steps += named(at, path) + "\n";
            return 0;
        });
        work();
        writeBytes(note, *steps);
    });
    if (status != 0) {
        // Work that throws or crashes is reported here and gives an empty list, which a caller
        // could otherwise mistake for work without steps.
        ADD_FAILURE() << "the work failed in its child (status " << status << ")";
        return {};
    }
    std::vector<std::string> steps;
    std::istringstream lines(readBytes(note));
    for (std::string line; std::getline(lines, line);) steps.push_back(line);
    return steps;
}

// Maps each path, relative to the folder, to its permission bits, kind and content, as in "0644
// file hello". Two snapshots can then be compared as maps.
std::map<std::string, std::string> treeSnapshot(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (auto entries = std::filesystem::recursive_directory_iterator(folder);
         entries != std::filesystem::recursive_directory_iterator(); ++entries) {
        const auto& entry = *entries;
        // The entry's own status is taken, so a link is recorded with its target and not followed.
        const auto status = entry.symlink_status();
        // The program's staging folder is no difference while it holds no journal: what a batch
        // that never committed left there is the program's own, and goes with the next change.
        if (entry.path().filename() == ".kestrium" && status.type() == std::filesystem::file_type::directory &&
            !std::filesystem::exists(std::filesystem::symlink_status(entry.path() / "journal"))) {
            // Without this the next increment would still descend into the skipped folder and list
            // its content.
            entries.disable_recursion_pending();
            continue;
        }
        char bits[16];
        std::snprintf(bits, sizeof bits, "%04o ", static_cast<unsigned>(status.permissions()));
        std::string& shown = tree[std::filesystem::relative(entry.path(), folder).string()];
        if (status.type() == std::filesystem::file_type::directory)
            shown = std::string(bits) + "folder";
        else if (status.type() == std::filesystem::file_type::regular && entry.file_size() > kLargestSnapshotBytes)
            shown = std::string(bits) + "large file of " + std::to_string(entry.file_size()) + " bytes";
        else if (status.type() == std::filesystem::file_type::regular)
            shown = std::string(bits) + "file " + readBytes(entry.path().string());
        else if (status.type() == std::filesystem::file_type::symlink)
            shown = std::string(bits) + "link to " + std::filesystem::read_symlink(entry.path()).string();
        else
            shown = std::string(bits) + "other";
    }
    return tree;
}

// Work with five counted steps takes six passes: the first five each end at one step and are
// judged, and the sixth runs to its end and stops the loop. The limit must therefore exceed the
// number of steps. Returns the kinds of step reached.
std::set<std::string> endAtEachStep(const std::function<void()>& prepare, const std::function<void()>& work,
                                    const std::function<void(const std::string& step)>& judge, int limit) {
    TempDir notes;
    const std::string note = notes / "step";
    std::set<std::string> kinds;
    for (int nth = 1; nth <= limit; ++nth) {
        // Each pass starts afresh, because the one before left its files in the state of an
        // interrupted run.
        prepare();
        // A note left from the previous pass could otherwise be read as this one's step.
        std::filesystem::remove(note);
        const int status = inChildProcess([&] {
            endProcessAtStep(nth, note);
            work();
        });
        if (status == 0) return kinds;
        // Neither finished nor ended by the hook: the work threw (1) or was stopped by a signal
        // (-1).
        if (status != kEndedAtStep) {
            ADD_FAILURE() << "the work failed in its child (status " << status << ") before its step " << nth;
            return kinds;
        }
        const std::string step = readBytes(note);
        // The kind is the step's first two words: "file rename", "batch journal".
        kinds.insert(step.substr(0, step.find(' ', step.find(' ') + 1)));
        SCOPED_TRACE("ended at step " + std::to_string(nth) + ", " + step);
        judge(step);
    }
    ADD_FAILURE() << "the work still ran after " << limit << " steps";
    return kinds;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream bytes;
    // An empty file inserts nothing and sets the failbit of bytes, which does not matter: the
    // result is an empty text.
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, std::string_view bytes) {
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, for which there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Unlike treeSnapshot, this leaves nothing out, neither staging folders nor the bytes of large
// files.
std::map<std::string, std::string> folderTree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot look at " + path);
        // The mask drops the file type from the mode. The bits appear in decimal, so 0644 reads
        // "420", which serves for comparing trees.
        std::string what = std::to_string(info.st_mode & 07777) + " ";
        if (S_ISLNK(info.st_mode))
            what += "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (S_ISDIR(info.st_mode))
            what += "folder";
        else if (S_ISREG(info.st_mode))
            what += "file " + readBytes(path);
        else
            what += "special";
        tree.emplace(std::filesystem::relative(entry.path(), folder).string(), std::move(what));
    }
    return tree;
}

const std::vector<NotAFile>& notAFileKinds() {
    // Each maker puts something other than a regular file at the path. The FIFO and the socket
    // need the parent folder to exist already; the folder is made with its parents and is not
    // empty.
    static const std::vector<NotAFile> kinds = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path + "/x"); }},
        {"a FIFO",
         [](const std::string& path) {
             if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path);
         }},
        {"a socket",
         [](const std::string& path) {
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             // The address has a fixed size and must also hold the closing zero byte, which the
             // copy below includes.
             if (path.size() >= sizeof address.sun_path) throw std::runtime_error("too long for a socket: " + path);
             std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             // The socket's entry in the file system outlives the descriptor, so it stays at the
             // path with nobody listening.
             if (fd >= 0) ::close(fd);
             if (!bound) throw std::runtime_error("cannot make a socket at " + path);
         }},
    };
    return kinds;
}

std::string readJetFixture(std::string_view name) {
    return readBytes(std::string(KESTRIUM_JET_FIXTURES) + "/" + std::string(name));
}

void copyJetFixture(std::string_view name, const std::string& path) { writeBytes(path, readJetFixture(name)); }

namespace {

std::string sqlValue(const std::optional<std::string>& value) {
    if (!value) return "NULL";
    std::string quoted = "'";
    // A quote inside the text is doubled, as SQL requires: it's becomes 'it''s'. A missing value
    // is NULL, while an empty text stays a text.
    for (char c : *value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

template <class Number>
std::string sqlValue(const std::optional<Number>& value) {
    if (!value) return "NULL";
    std::ostringstream text;
    // Seventeen significant digits are enough for any double to come back exactly; 0.1 is written
    // as 0.10000000000000001.
    text.precision(17);
    text << *value;
    return text.str();
}

}  // namespace

std::string insertSql(const ValidationRow& row) {
    // The values must stand in the order of the column list below, since only their position ties
    // them together.
    const std::string values[] = {
        sqlValue(std::optional<std::string>(row.AttributeName)), sqlValue(row.DataType), sqlValue(row.ValidValues),
        sqlValue(row.MinValue), sqlValue(row.MaxValue),
        row.CanValidate ? (*row.CanValidate ? "1" : "0") : "NULL",
        sqlValue(row.OptionSwitch), sqlValue(row.Position), sqlValue(row.ValueMapping), sqlValue(row.Description),
        sqlValue(row.HelpString), sqlValue(row.Factor), sqlValue(row.UnitsType),
    };
    std::string sql = "INSERT INTO Validation (AttributeName, DataType, ValidValues, MinValue, MaxValue, "
                      "CanValidate, OptionSwitch, Position, ValueMapping, Description, HelpString, Factor, "
                      "UnitsType) VALUES (";
    for (size_t i = 0; i < std::size(values); ++i) sql += (i ? ", " : "") + values[i];
    return sql + ");";
}

void createDatabase(const std::string& path, std::string_view sql) {
    // The old file goes first, so the script meets an empty database and its CREATE statements
    // cannot clash with existing tables.
    std::filesystem::remove(path);
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    changeDatabase(path, sql);
}

void changeDatabase(const std::string& path, std::string_view sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    // sqlite3_exec needs a zero-terminated text, which a string_view does not promise.
    std::string script(sql);
    char* error = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed, so that both the buffer and the
    // connection are released before anything is thrown.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("database SQL failed: " + message);
}

void createCatalogue(const std::string& path, std::string_view sql) {
    // The schema runs first because the rows go into its tables. The line break keeps the two
    // scripts apart even if the schema ends in a line comment.
    createDatabase(path, readBytes(KESTRIUM_SCHEMA_SQL) + "\n" + std::string(sql));
}

ComError expectComError(const std::function<void()>& action) {
    try {
        action();
    } catch (const ComError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a ComError";
    // After the recorded failure the caller still gets an error to look at, with number 0 and
    // empty texts.
    return ComError(0, "", "");
}

void expectRuntimeError(const std::function<void()>& action, RuntimeError error, std::string_view detail) {
    // The whole description is compared: the error's standard text, followed by a colon and the
    // detail if there is one.
    std::string text = runtimeErrorText(error);
    if (!detail.empty()) text += ": " + std::string(detail);
    try {
        action();
    } catch (const ComError& raised) {
        EXPECT_EQ(raised.number(), static_cast<int32_t>(error));
        EXPECT_EQ(raised.source(), kRuntimeSource);
        EXPECT_EQ(raised.description(), text);
        return;
    }
    ADD_FAILURE() << "expected error " << static_cast<int32_t>(error) << " (" << text << ")";
}

void expectMessageError(const std::function<void()>& action, int message, std::string_view source,
                        std::string_view description) {
    try {
        action();
    } catch (const ComError& raised) {
        // The sum is formed unsigned, where wrapping is defined, and then read as the signed
        // number that the error carries.
        EXPECT_EQ(raised.number(), static_cast<int32_t>(static_cast<uint32_t>(kObjectErrorBase) + message));
        EXPECT_EQ(raised.source(), source);
        EXPECT_EQ(raised.description(), description);
        return;
    }
    ADD_FAILURE() << "expected message " << message << " (" << description << ")";
}

// The old separators are read in the initialisers, before the body replaces them in the shared
// current locale.
ScopedLocale::ScopedLocale(std::string decimal, std::string group)
    : oldDecimal_(Locale::current().decimalSeparator()), oldGroup_(Locale::current().groupSeparator()) {
    Locale::current().setDecimalSeparator(std::move(decimal));
    Locale::current().setGroupSeparator(std::move(group));
}

ScopedLocale::~ScopedLocale() {
    Locale::current().setDecimalSeparator(oldDecimal_);
    Locale::current().setGroupSeparator(oldGroup_);
}

std::string writtenElement(std::string_view name, const std::function<void(xml::Element&)>& write) {
    xml::Document document;
    xml::Element element = document.createRoot(name);
    write(element);
    return document.xml();
}

void readElement(std::string_view xml, const std::function<void(const xml::Element&)>& read) {
    xml::Document document;
    xml::ParseError error;
    // If the text does not parse, the failure is recorded and read is not called, so the caller's
    // object stays as it was.
    if (!document.loadXml(xml, &error)) {
        ADD_FAILURE() << "cannot parse " << xml << ": " << error.reason;
        return;
    }
    read(document.root());
}

int32_t styleState() { return globalCheck()->StyleState(); }

void setStyleState(int32_t value) { globalCheck()->setStyleState(value); }

// The lines must bring their own line breaks, as those from journalPut do. The heading is added
// before sealing, so the seal is made over the complete text.
std::string wholeJournal(const std::string& lines) { return BatchJournal::sealed(std::string(BatchJournal::kHeading) + "\n" + lines); }

std::string journalContent(const std::string& path) {
    // A dash stands for a path at which nothing exists. The link itself is looked at, so one that
    // leads nowhere does not count as missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path))) return "-";
    return ContentSum::of(readBytes(path)).text();
}

// With number 1, mode 0644 and no file at the target yet, the line reads "put 1 0644", the sum of
// the staged bytes, "-" and the name. staged is the content itself, whereas targetPath is read
// from disk now, so the call must come before the target changes.
std::string journalPut(size_t number, const std::string& staged, unsigned mode, const std::string& targetPath,
                       const std::string& name) {
    char bits[8];
    std::snprintf(bits, sizeof bits, "%04o", mode);
    return "put " + std::to_string(number) + " " + bits + " " + ContentSum::of(staged).text() + " " +
           journalContent(targetPath) + " " + name + "\n";
}

}  // namespace kestrium::test
