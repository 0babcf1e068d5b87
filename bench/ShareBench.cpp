// The wall time of `set` as a user runs it (the program started, the style read, the setting
// validated and saved under the style's lock) on a share mounted through sshfs, against the same on
// a local folder, run in turns in one run: a save through a share pays a round trip to the server
// for each of its system calls, and the figure tells how many such trips the save's lock and
// replace cost against the disk. It serves and mounts the share itself (a local SSH server in a
// network namespace of its own), so it needs root, sshd and sshfs, and skips saying why where it
// cannot start them.
#include "BenchSupport.h"
#include "support/RealShare.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The most a set through sshfs may take against one on the local disk, the program's start
// included: a save's lock and replace take some twenty round trips to the server, each under a
// millisecond on a local link, and a lock that waited a second for a holder it cannot see yet
// would double it.
constexpr double kShareToLocalGoal = 2;
constexpr int kRounds = 15;

// Runs the program with `arguments`, its output to /dev/null: its wall time in milliseconds, or -1
// where it did not exit 0.
double timedRun(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void SetThroughSshfs(benchmark::State& state) {
    // The local style and the share's, each in an installation of its own.
    kestrium::bench::BenchInstall local;
    kestrium::bench::writeSampleImportInstall(local, "", {"Standard"});
    kestrium::bench::BenchInstall shared;
    kestrium::test::RealShare share(kestrium::test::RealShare::Client::Sshfs, shared.root() + "/share", 1);
    if (!share.unavailable().empty()) {
        state.SkipWithError(("no sshfs share here: " + share.unavailable()).c_str());
        return;
    }
    shared.writeCatalogue(kestrium::bench::BenchInstall::sampleCatalogueRows());
    kestrium::bench::writeSampleStyle(share.root(0), shared.root() + "/allusers/Application Data/Morvane",
                                      shared.dataFolder());
    // KESTRIUM_BENCH_BASELINE may name another build of the program (an earlier version's), timed in
    // the same rounds, so that the two compare on one machine at one load.
    const char* baseline = std::getenv("KESTRIUM_BENCH_BASELINE");
    std::vector<double> onDisk;
    std::vector<double> onShare;
    std::vector<double> baselineOnDisk;
    std::vector<double> baselineOnShare;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (const char* program : {KESTRIUM_PROGRAM, baseline}) {
                if (!program) continue;
                const bool isBaseline = program == baseline;
                const std::vector<std::string> set = {program, "set", "Iso/Plant/Standard", "Drawing.Controls.IsoScale",
                                                      std::to_string(50 + round % 2)};
                local.use();
                (isBaseline ? baselineOnDisk : onDisk).push_back(timedRun(set));
                shared.use();
                (isBaseline ? baselineOnShare : onShare).push_back(timedRun(set));
            }
        }
    }
    local.use();
    const auto failed = [](const std::vector<double>& times) { return std::count(times.begin(), times.end(), -1.0) > 0; };
    if (failed(onDisk) || failed(onShare) || failed(baselineOnDisk) || failed(baselineOnShare)) {
        state.SkipWithError("a set failed");
        return;
    }
    state.counters["set_local_ms"] = median(onDisk);
    state.counters["set_sshfs_ms"] = median(onShare);
    if (baseline) {
        state.counters["baseline_set_local_ms"] = median(baselineOnDisk);
        state.counters["baseline_set_sshfs_ms"] = median(baselineOnShare);
        state.counters["set_sshfs_to_baseline"] = median(onShare) / median(baselineOnShare);
    }
    kestrium::bench::reportAgainstGoal(state, "set_sshfs_to_local", median(onShare) / median(onDisk), kShareToLocalGoal);
}
BENCHMARK(SetThroughSshfs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
