#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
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

// Everything the child sends, until it ends.
std::string receiveAll(ChildProcess& child) {
    while (child.receive(10s) == ChildProcess::Received::Bytes) {
    }
    return std::string(child.received());
}

// The child holds its channel, the printed pipe and an empty standard input, and nothing of the
// host's; what it writes to either standard stream comes back; a handler of the host's is not its.
TEST(ChildProcessTest, GivesTheWorkItsChannelAndItsStreamsAlone) {
    ScopedSignal handled(SIGUSR1, hostHandler);
    const int hostFile = ::open("/dev/null", O_RDONLY);  // not close-on-exec: a fork keeps it
    ASSERT_GE(hostFile, 0);
    std::string printed;
    ChildProcess child(
        [](int channel) {
            std::string open;
            for (int fd = 0; fd < 1024; ++fd)
                if (::fcntl(fd, F_GETFD) >= 0) open += std::to_string(fd) + " ";
            struct sigaction action {};
            ::sigaction(SIGUSR1, nullptr, &action);
            open += action.sa_handler == SIG_DFL ? "default" : "host's";
            std::fputs("to standard output\n", stdout);
            std::fflush(stdout);
            std::fputs("to standard error\n", stderr);
            return ::write(channel, open.data(), open.size()) == static_cast<ssize_t>(open.size()) ? 0 : 1;
        },
        [&](std::string_view bytes) { printed += bytes; });
    ::close(hostFile);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(receiveAll(child), "0 1 2 3 default");
    EXPECT_EQ(printed, "to standard output\nto standard error\n");
    const int status = child.end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// What the child sends is kept whole, however much it is.
TEST(ChildProcessTest, KeepsAllTheChildSent) {
    std::string sent;
    for (int i = 0; i < 300000; ++i) sent += static_cast<char>('a' + i % 23);
    ChildProcess child(
        [&](int channel) {
            for (size_t at = 0; at < sent.size();) {
                const ssize_t written = ::write(channel, sent.data() + at, std::min<size_t>(7000, sent.size() - at));
                if (written <= 0) return 1;
                at += static_cast<size_t>(written);
            }
            return 0;
        },
        {});
    EXPECT_EQ(receiveAll(child), sent);
}

// The wait status tells how the child ended; a host that reaps its children itself leaves it
// unknown, and the parent still does not wait forever.
TEST(ChildProcessTest, SaysHowTheChildEnded) {
    struct Case {
        const char* name;
        ChildProcess::Work work;
        bool signalled;
        int number;  // the exit status or the signal
    };
    const Case cases[] = {
        {"returned", [](int) { return 3; }, false, 3},
        {"threw", [](int) -> int { throw std::runtime_error("no"); }, false, 1},
        {"signalled", [](int) { return std::raise(SIGTERM); }, true, SIGTERM},
    };
    for (const auto& c : cases) {
        ChildProcess child(c.work, {});
        EXPECT_EQ(receiveAll(child), "") << c.name;
        const int status = child.end();
        EXPECT_EQ(WIFSIGNALED(status), c.signalled) << c.name;
        EXPECT_EQ(c.signalled ? WTERMSIG(status) : WEXITSTATUS(status), c.number) << c.name;
        EXPECT_EQ(child.end(), status) << c.name;
    }

    ScopedSignal reapedByTheSystem(SIGCHLD, SIG_IGN);
    ChildProcess child([](int) { return 0; }, {});
    EXPECT_EQ(receiveAll(child), "");
    EXPECT_EQ(child.end(), -1);
}

// A child that sends nothing is Silent after the bound, also while it prints; it is ended by a
// signal.
TEST(ChildProcessTest, BoundsTheWaitForAChildThatSendsNothing) {
    size_t printed = 0;
    ChildProcess child(
        [](int) {
            for (;;) {
                std::fputs("busy\n", stderr);
                ::usleep(1000);
            }
            return 0;
        },
        [&](std::string_view bytes) { printed += bytes.size(); });
    EXPECT_EQ(child.receive(200ms), ChildProcess::Received::Silent);
    EXPECT_EQ(child.received(), "");
    EXPECT_GT(printed, 0u);
    const int status = child.end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(child.receive(200ms), ChildProcess::Received::Ended);
}

}  // namespace
}  // namespace kestrium
