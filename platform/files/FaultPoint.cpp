/*
 * Asks the calling thread's hook how a step should fare and turns a nonzero answer into an errno,
 * a raised file error or a skipped pause. With no hook set, at() gives 0 and the step goes on.
 */
#include "platform/files/FaultPoint.h"

#include "kestrium/platform/FileSystem.h"

#include <thread>
#include <utility>

namespace kestrium {
namespace {
thread_local FaultPoint::Hook hook;

// Indexed by the value of Step, so the order must follow the enum's: the assertion below catches a
// missing name, but not two that are swapped.
constexpr std::string_view kNames[] = {
    "file create", "file write", "file sync", "file rename", "file bits",
    "batch journal", "batch rename", "batch remove", "batch sync", "batch probe", "batch list", "batch folder", "batch copy",
    "lock create", "lock bits", "lock check", "lock remove", "lock write", "lock look", "lock break",
    "read open", "read read", "read convert",
    "openat2", "pause",
};
static_assert(std::size(kNames) == static_cast<size_t>(Step::Pause) + 1);
}  // namespace

FaultPoint::Hook FaultPoint::setHook(Hook replacement) { return std::exchange(hook, std::move(replacement)); }

int FaultPoint::at(Step step, const std::string& path) { return hook ? hook(step, path) : 0; }

void FaultPoint::raiseAt(Step step, const std::string& path) {
    if (const int error = at(step, path)) fs::raiseFileError(error, path);
}

void FaultPoint::pause(std::chrono::microseconds length, const std::string& path) {
    if (at(Step::Pause, path) == 0) std::this_thread::sleep_for(length);
}

std::string_view FaultPoint::name(Step step) { return kNames[static_cast<size_t>(step)]; }

}  // namespace kestrium
