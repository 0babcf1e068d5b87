#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrium {
namespace {

using namespace std::chrono_literals;

// Sets a signal's handler for the scope and puts the old one back after.
class ScopedSignal {
public:
    ScopedSignal(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigaction(signal_, &action, &old_);
    }
    ~ScopedSignal() { ::sigaction(signal_, &old_, nullptr); }
    ScopedSignal(const ScopedSignal&) = delete;
    ScopedSignal& operator=(const ScopedSignal&) = delete;

private:
    int signal_;
    struct sigaction old_ {};
};

void hostHandler(int) {}

// The tests' child program (tests/programs/ChildProgram.cpp).
const std::string kProgram = KESTRIUM_CHILD_PROGRAM;

// Everything the child sends, until it ends.
std::string receiveAll(ChildProcess& child) {
    while (child.receive(10s) == ChildProcess::Received::Bytes) {
    }
    return std::string(child.received());
}

// The child holds its channel, the printed pipe and an empty standard input, and nothing of the
// host's; what it writes to either standard stream comes back; a handler of the host's is not its,
// and its signals stay blocked until it takes them.
TEST(ChildProcessTest, GivesTheProgramItsChannelAndItsStreamsAlone) {
    ScopedSignal handled(SIGUSR1, hostHandler);
    const int hostFile = ::open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(hostFile, 0);
    std::string printed;
    ChildProcess child(kProgram, {"child", "report"}, [&](std::string_view bytes) { printed += bytes; });
    ::close(hostFile);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(receiveAll(child), "0 1 2 3 default blocked");
    EXPECT_EQ(printed, "to standard output\nto standard error\n");
    const int status = child.end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A host that has closed its standard input and output: the channel and the pipes take those
// numbers, and the child still finds each in its place.
TEST(ChildProcessTest, PlacesTheDescriptorsWhereTheHostHasClosedItsStandardStreams) {
    std::fflush(stdout);
    const int savedInput = ::dup(STDIN_FILENO);
    const int savedOutput = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_GE(savedOutput, 0);
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    std::string printed;
    std::string received;
    int status = -1;
    {
        ChildProcess child(kProgram, {"child", "report"}, [&](std::string_view bytes) { printed += bytes; });
        received = receiveAll(child);
        status = child.end();
    }
    ::dup2(savedInput, STDIN_FILENO);
    ::dup2(savedOutput, STDOUT_FILENO);
    ::close(savedInput);
    ::close(savedOutput);
    EXPECT_EQ(received, "0 1 2 3 default blocked");
    EXPECT_EQ(printed, "to standard output\nto standard error\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// What the child sends is kept whole, however much it is.
TEST(ChildProcessTest, KeepsAllTheChildSent) {
    std::string sent;
    for (int i = 0; i < 300000; ++i) sent += static_cast<char>('a' + i % 23);
    ChildProcess child(kProgram, {"child", "send", "300000"}, {});
    EXPECT_EQ(receiveAll(child), sent);
}

// The wait status tells how the child ended; a host that reaps its children itself leaves it
// unknown, and the parent still does not wait forever.
TEST(ChildProcessTest, SaysHowTheChildEnded) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool signalled;
        int number;  // the exit status or the signal
    };
    const Case cases[] = {
        {"exited", {"child", "exit", "3"}, false, 3},
        {"signalled", {"child", "signal", std::to_string(SIGTERM)}, true, SIGTERM},
    };
    for (const auto& c : cases) {
        ChildProcess child(kProgram, c.arguments, {});
        EXPECT_EQ(receiveAll(child), "") << c.name;
        const int status = child.end();
        EXPECT_EQ(WIFSIGNALED(status), c.signalled) << c.name;
        EXPECT_EQ(c.signalled ? WTERMSIG(status) : WEXITSTATUS(status), c.number) << c.name;
        EXPECT_EQ(child.end(), status) << c.name;
    }

    ScopedSignal reapedByTheSystem(SIGCHLD, SIG_IGN);
    ChildProcess child(kProgram, {"child", "exit", "0"}, {});
    EXPECT_EQ(receiveAll(child), "");
    EXPECT_EQ(child.end(), -1);
}

// A child that sends nothing is Silent after the bound, also while it prints; it is ended by a
// signal.
TEST(ChildProcessTest, BoundsTheWaitForAChildThatSendsNothing) {
    size_t printed = 0;
    ChildProcess child(kProgram, {"child", "busy"}, [&](std::string_view bytes) { printed += bytes.size(); });
    // However long the program takes to start on a busy machine, each wait ends Silent.
    for (int wait = 0; wait < 50 && printed == 0; ++wait)
        ASSERT_EQ(child.receive(200ms), ChildProcess::Received::Silent);
    EXPECT_EQ(child.received(), "");
    EXPECT_GT(printed, 0u);
    const int status = child.end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(child.receive(200ms), ChildProcess::Received::Ended);
}

// Something that cannot be run is a start that failed, with the system's reason, and leaves no
// child behind.
TEST(ChildProcessTest, AProgramThatCannotRunIsAFailedStart) {
    ChildProcess child("/dev/null", {"child"}, {});
    EXPECT_FALSE(child.started());
    EXPECT_EQ(child.error(), EACCES);
    EXPECT_EQ(child.end(), -1);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The child is the program alone, not a copy of the host: what the host arranged for its own
// copies (a handler run in each forked child) does not run, so nothing of the host's, and no lock
// that another of its threads held at that moment, goes with it.
std::atomic<bool> forkedCopyFails{false};
TEST(ChildProcessTest, RunsNoCopyOfTheHost) {
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] {
        if (forkedCopyFails) ::_exit(99);
    });
    ASSERT_EQ(registered, 0);
    forkedCopyFails = true;
    ChildProcess child(kProgram, {"child", "send", "5"}, {});
    const std::string received = receiveAll(child);
    const int status = child.end();
    forkedCopyFails = false;
    EXPECT_EQ(received, "abcde");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace kestrium
