// The one budget of waiting of a command. Every wait and retry of the storage layer (a lock another
// holds, a share's passing error, a torn file read again, a pending file found again) draws on what
// is left of it; none opens a window of its own, so that waits nested in each other never multiply.
//
// A command opens the budget (Command) where its thread has none open: the lock's timeout from now
// (KESTRIUM_LOCK_TIMEOUT_MS, else a minute). One opened inside another joins it. A wait or retry
// outside any command opens one for itself, so that what it nests still shares it.
//
// Passing errors are one list (EIO, EBUSY, ESTALE): an answer a share's client or a scanner gives for
// a moment. A step answered so is tried again while the command's passing window (about 10 s of
// pauses, KESTRIUM_IO_RETRY_MS) and its budget last; the window is the command's, spent once, so a
// lasting error is told within one window of its first answer, however many steps meet it.
//
// Time spent counts as the wall clock's, or as the pauses taken where they are longer: a test's
// fault hook may skip the pauses, and then counts them instead of timing them.
//
// A host that runs several calls as one command (the command-line host does, for each of its
// commands) opens one Command around them; without one, each call of the object model that waits
// has a budget of its own.
#pragma once

#include "kestrium/Export.h"

#include <chrono>
#include <functional>
#include <string>

namespace kestrium {

class KESTRIUM_API Deadline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kDefaultBudget{60};

    class KESTRIUM_API Command {
    public:
        // The lock's timeout, or `budget` where given; joins the budget open on this thread.
        Command();
        explicit Command(std::chrono::milliseconds budget);
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        bool opened_ = false;
    };

    // The budget a command opens: KESTRIUM_LOCK_TIMEOUT_MS, else a minute.
    static std::chrono::milliseconds budget();
    // What is left of the open budget (the whole budget where none is open); zero once spent.
    static std::chrono::milliseconds left();
    // Pauses `length` through the fault point (at most what is left), counted as spent; false where
    // nothing was left, without a pause.
    static bool pause(std::chrono::milliseconds length, const std::string& path = {});

    static bool isPassing(int error);
    // Where `error` is passing and the command's window and budget allow, pauses before the next try
    // (growing with `attempt`) and says true; else false, and the caller tells the error.
    static bool mayRetry(int error, unsigned attempt, const std::string& path = {});
    // `step` (0 or its errno) tried again while it fails with a passing error (mayRetry).
    static int retried(const std::function<int()>& step, const std::string& path = {});
    // How long the command has tried passing errors again; the error's message says it.
    static std::chrono::milliseconds passingTried();
    // How long passing errors are tried again in one command (about 10 s).
    static std::chrono::milliseconds passingWindow();
};

}  // namespace kestrium
