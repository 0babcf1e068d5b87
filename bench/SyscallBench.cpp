// The system calls of the commands that change a style folder's files, counted by tracing a child
// process that runs exactly what the host runs, against the least a durable change of those files
// needs where a file system may keep a folder's unsynced changes in any order:
// - the export of the sample style (ten generator files): one sync of each new file in the staging
//   folder, one of the staging folder (the staged names, before the journal names them), one of the
//   journal and one of the staging folder again (the commit), and after the renames one of the style
//   folder and one of the staging folder (each rename durable at both its ends): 15; and two
//   listings, one of the staging folder for what a batch that died there left and one of the style
//   folder for the files' other spellings;
// - the import of the exported sample into a fresh style, saved as the host saves it, which brings
//   the style's frame template along: the style file, the template and the option-switch file, each
//   synced in the staging folder, then the same five folder and journal syncs: 8;
// - the save of the sample style with one setting changed, in the process that holds it: the new
//   style file synced and its folder synced after the rename: 2 syncs, and 72 calls in all, memory
//   and lock calls included: the checks of the name's room and of write access (7: the style folder
//   and its file system's name length, the style file, the project's data file and a probe of its
//   folder for the project's access rights, the style folder's access), the lock (39: the holder's
//   identity read from /proc, the lock's folder made by mkdir, the only step every share's client
//   carries to its server as exclusive, given its bits, the holder's file written, closed and read
//   back, and at the end read again, so that only one's own is removed, then the file and the
//   folder removed: nothing of it is open while it is held), the settling of what an interrupted
//   change left (8: the style folder opened, an earlier version's journal looked for, the staging
//   folder looked at, opened, its journal looked for and the folder listed), the check that the file
//   is still the one read (6: opened, looked at, read to its end, closed), the staged file (5: made,
//   written, given its bits, synced, closed), its rename to its pending name (1), a look at the
//   target that the rename over it replaces only what was judged, that rename and the folder's sync
//   (3), and the folders closed and the process's end (3).
// - a change of a directory's project list, as a project's addition makes it: its lock taken, the
//   list found (a look at its name: where it is missing, a replace cut short may have left it under
//   its pending name), read, and saved through a temporary that, once whole and synced, takes the
//   list's pending name and then the list's own: 2 syncs (the new list, then its folder once after
//   both renames), 2 renames, and 62 calls in all, the lock's (as above) included.
// The total of an export's calls is shown against the calls of the same ten files written
// durably one by one (open, write, sync, close, rename, and the folder opened, synced and closed):
// the batch's own work (the staging folder and its journal, the looks at what stands under each
// name and what it holds) keeps it within three times that.
#include "BenchSupport.h"

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/StyleImport.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/Variant.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/FileLock.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace stdfs = std::filesystem;

constexpr double kExportSyncsGoal = 15;
constexpr double kExportListingsGoal = 2;
constexpr double kImportSyncsGoal = 8;
constexpr double kExportCallsGoal = 3;
constexpr double kSaveCallsGoal = 72;
constexpr double kSaveSyncsGoal = 2;
constexpr double kListSaveCallsGoal = 62;
constexpr double kListSaveSyncsGoal = 2;
constexpr double kListSaveRenamesGoal = 2;
constexpr int kGeneratorFiles = 10;
// The calls of one file written durably alone: open, write, fsync, close, rename, and the folder
// opened, synced and closed.
constexpr int kDurableWriteCalls = 8;

// The system calls, by number, that a child running `work` made; empty where the machine cannot
// trace them (another architecture, or tracing not allowed).
std::map<long, long> callsOf(const std::function<void()>& work) {
    std::map<long, long> calls;
#if defined(__x86_64__)
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the traced process");
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        int status = 0;
        try {
            work();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) return calls;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool entering = true;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) break;
        signal = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // the child's own signal, passed on
            continue;
        }
        if (entering) {
            user_regs_struct registers{};
            ::ptrace(PTRACE_GETREGS, child, nullptr, &registers);
            ++calls[static_cast<long>(registers.orig_rax)];
        }
        entering = !entering;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the traced work failed");
#else
    (void)work;
#endif
    return calls;
}

long total(const std::map<long, long>& calls) {
    long sum = 0;
    for (const auto& [number, count] : calls) sum += count;
    return sum;
}

long count(const std::map<long, long>& calls, long number) {
    const auto found = calls.find(number);
    return found == calls.end() ? 0 : found->second;
}

long syncs(const std::map<long, long>& calls) { return count(calls, SYS_fsync) + count(calls, SYS_fdatasync); }

std::shared_ptr<kestrium::Styles> styles(const std::shared_ptr<kestrium::Kestrium>& root) {
    return root->IsometricDirs()->Item("Iso")->Projects()->Item(kestrium::Variant("Plant"))->Styles();
}

void ExportCalls(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    kestrium::bench::writeSampleImportInstall(install, "", {"Standard"});
    auto root = std::make_shared<kestrium::Kestrium>();
    auto style = styles(root)->Item(kestrium::Variant("Standard"));
    style->ReadStyle();
    style->setExportBehaviour("ALWAYS EXPORT");
    style->ExportStyle();  // the files are there: the traced export replaces every one
    std::map<long, long> calls;
    for (auto _ : state) calls = callsOf([&] { style->ExportStyle(); });
    if (calls.empty()) {
        state.SkipWithError("system calls cannot be traced here");
        return;
    }
    // A listing reads the folder until it gives nothing more: two calls.
    kestrium::bench::reportAgainstGoal(state, "export_fsyncs", static_cast<double>(syncs(calls)), kExportSyncsGoal);
    kestrium::bench::reportAgainstGoal(state, "export_listings", static_cast<double>(count(calls, SYS_getdents64)) / 2,
                                       kExportListingsGoal);
    state.counters["export_calls"] = static_cast<double>(total(calls));
    kestrium::bench::reportAgainstGoal(state, "export_calls_to_durable_writes",
                                       static_cast<double>(total(calls)) / (kGeneratorFiles * kDurableWriteCalls),
                                       kExportCallsGoal);
}
BENCHMARK(ExportCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void SampleImportCalls(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    const std::string folder = kestrium::bench::writeSampleImportInstall(install, "", {"Standard", "Copy"});
    {
        auto root = std::make_shared<kestrium::Kestrium>();
        auto style = styles(root)->Item(kestrium::Variant("Standard"));
        style->ReadStyle();
        style->setExportBehaviour("ALWAYS EXPORT");
        style->ExportStyle();
    }
    const std::string fileList = folder + "/vortan.fls";
    const std::string copyFolder = stdfs::path(folder).parent_path() / "Copy";
    // A fresh style to import into, as the host's round trip makes one.
    kestrium::bench::writeFile(copyFolder + "/Copy.xml",
                               "<STYLE ExportBehaviour=\"ALWAYS EXPORT\"><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/>"
                               "<EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>"
                               "</STYLE>");
    for (const auto& entry : stdfs::directory_iterator(copyFolder))
        if (entry.path().filename() != "Copy.xml" && !entry.is_directory()) stdfs::remove(entry.path());
    {
        // Saved once, as any style that was ever changed: its staging folder is there.
        auto root = std::make_shared<kestrium::Kestrium>();
        auto target = styles(root)->Item(kestrium::Variant("Copy"));
        target->ReadStyle();
        std::string name;
        target->WriteStyle(name);
    }
    const std::string log = install.root() + "/import.log";
    std::map<long, long> calls;
    for (auto _ : state) {
        calls = callsOf([&] {
            auto root = std::make_shared<kestrium::Kestrium>();
            auto target = styles(root)->Item(kestrium::Variant("Copy"));
            target->ReadStyle();
            kestrium::StyleImport importer(target, fileList, log);
            if (!importer.Import()) throw std::runtime_error("the import did not complete");
            std::string name;
            importer.SaveStyle(name);
        });
    }
    if (calls.empty()) {
        state.SkipWithError("system calls cannot be traced here");
        return;
    }
    state.counters["template_copied"] = stdfs::exists(copyFolder + "/Frame.dxf") ? 1 : 0;
    kestrium::bench::reportAgainstGoal(state, "import_fsyncs", static_cast<double>(syncs(calls)), kImportSyncsGoal);
}
BENCHMARK(SampleImportCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void SaveCalls(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    kestrium::bench::writeSampleImportInstall(install, "", {"Standard"});
    auto root = std::make_shared<kestrium::Kestrium>();
    auto style = styles(root)->Item(kestrium::Variant("Standard"));
    style->ReadStyle();
    std::string name;
    style->WriteStyle(name);  // the staging folder is there, as after any earlier change
    style->setExportBehaviour("ALWAYS EXPORT");
    std::map<long, long> calls;
    for (auto _ : state) calls = callsOf([&] {
            std::string same;
            style->WriteStyle(same);
        });
    if (calls.empty()) {
        state.SkipWithError("system calls cannot be traced here");
        return;
    }
    kestrium::bench::reportAgainstGoal(state, "save_calls", static_cast<double>(total(calls)), kSaveCallsGoal);
    kestrium::bench::reportAgainstGoal(state, "save_fsyncs", static_cast<double>(syncs(calls)), kSaveSyncsGoal);
}
BENCHMARK(SaveCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void ListSaveCalls(benchmark::State& state) {
    kestrium::bench::BenchInstall install;
    kestrium::bench::writeSampleImportInstall(install, "", {"Standard"});
    auto root = std::make_shared<kestrium::Kestrium>();
    const std::string list = root->IsometricDirs()->Item("Iso")->projectListPath();
    std::map<long, long> calls;
    for (auto _ : state) calls = callsOf([&] {
            const kestrium::FileLock lock(list);
            kestrium::xml::Document document;
            if (!document.loadSaved(list)) throw std::runtime_error("the list cannot be read");
            document.save(list);
        });
    if (calls.empty()) {
        state.SkipWithError("system calls cannot be traced here");
        return;
    }
    kestrium::bench::reportAgainstGoal(state, "list_save_calls", static_cast<double>(total(calls)), kListSaveCallsGoal);
    kestrium::bench::reportAgainstGoal(state, "list_save_fsyncs", static_cast<double>(syncs(calls)), kListSaveSyncsGoal);
    kestrium::bench::reportAgainstGoal(state, "list_save_renames",
                                       static_cast<double>(count(calls, SYS_rename) + count(calls, SYS_renameat) +
                                                           count(calls, SYS_renameat2)),
                                       kListSaveRenamesGoal);
}
BENCHMARK(ListSaveCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
