#include "kestrium/platform/Deadline.h"

#include "kestrium/platform/Environment.h"
#include "platform/files/FaultPoint.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kestrium {
namespace {

using std::chrono::milliseconds;

struct Budget {
    unsigned depth = 0;
    Deadline::Clock::time_point start;
    milliseconds length{0};
    milliseconds paused{0};         // pauses taken, whether or not a test's hook skipped them
    milliseconds passingPaused{0};  // of which on passing errors
};
thread_local Budget open;

milliseconds spent() {
    const auto wall = std::chrono::duration_cast<milliseconds>(Deadline::Clock::now() - open.start);
    return std::max(wall, open.paused);
}

void begin(milliseconds length) {
    open = Budget{1, Deadline::Clock::now(), length, milliseconds(0), milliseconds(0)};
}

}  // namespace

Deadline::Command::Command() : Command(budget()) {}

Deadline::Command::Command(milliseconds length) {
    if (open.depth > 0) {
        ++open.depth;
        return;
    }
    begin(length);
    opened_ = true;
}

Deadline::Command::~Command() {
    if (opened_) open.depth = 0;
    else --open.depth;
}

milliseconds Deadline::budget() { return env::milliseconds("KESTRIUM_LOCK_TIMEOUT_MS", kDefaultBudget); }

milliseconds Deadline::left() {
    if (open.depth == 0) return budget();
    return std::max(open.length - spent(), milliseconds(0));
}

bool Deadline::pause(milliseconds length, const std::string& path) {
    const milliseconds left = Deadline::left();
    if (left <= milliseconds(0)) return false;
    length = std::min(length, left);
    FaultPoint::pause(length, path);
    if (open.depth > 0) open.paused += length;
    return true;
}

// EIO: a share's client that lost its server for a moment, or answers beside another client's change;
// EBUSY: a file another program (a scanner, a share's other client) holds open; ESTALE: a handle a
// client gave for a name that was made anew meanwhile.
bool Deadline::isPassing(int error) { return error == EIO || error == EBUSY || error == ESTALE; }

bool Deadline::mayRetry(int error, unsigned attempt, const std::string& path) {
    constexpr int kPausesMs[] = {10, 20, 40, 80, 160, 320};
    constexpr int kLongestMs = 400;
    if (!isPassing(error) || open.depth == 0) return false;
    const milliseconds window = passingWindow() - open.passingPaused;
    if (window <= milliseconds(0)) return false;
    const milliseconds length = std::min(
        milliseconds(attempt < std::size(kPausesMs) ? kPausesMs[attempt] : kLongestMs), window);
    const milliseconds before = open.paused;
    if (!pause(length, path)) return false;
    open.passingPaused += open.paused - before;
    return true;
}

int Deadline::retried(const std::function<int()>& step, const std::string& path) {
    const Command command;
    for (unsigned attempt = 0;; ++attempt)
        if (const int error = step(); !mayRetry(error, attempt, path)) return error;
}

milliseconds Deadline::passingTried() { return open.depth == 0 ? milliseconds(0) : open.passingPaused; }

// An SMB client through FUSE was seen to answer every look at a folder that stands with EIO for 2 to
// 3 s at a time while other clients changed it, and now and then past 5 s.
milliseconds Deadline::passingWindow() {
    static const milliseconds window = env::milliseconds("KESTRIUM_IO_RETRY_MS", milliseconds(10000));
    return window;
}

}  // namespace kestrium
