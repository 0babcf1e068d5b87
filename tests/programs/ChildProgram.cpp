// A program for the tests of ChildProcess: does what its first argument says, so that a test sees
// what a program started by the library finds and how its end is heard.
//   report     sends the open descriptors, then whether SIGUSR1 has its default action and is
//              blocked; prints a line to each standard stream
//   send N     sends N bytes, in pieces
//   exit N     ends with status N
//   signal N   ends by signal N
//   busy       prints to standard error every millisecond, forever, and sends nothing
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kChannel = 3;

bool sendAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(kChannel, bytes.data(), std::min<size_t>(7000, bytes.size()));
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "report") {
        std::string report;
        for (int fd = 0; fd < 1024; ++fd)
            if (::fcntl(fd, F_GETFD) >= 0) report += std::to_string(fd) + " ";
        struct sigaction action {};
        ::sigaction(SIGUSR1, nullptr, &action);
        report += action.sa_handler == SIG_DFL ? "default" : "not default";
        sigset_t blocked;
        ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
        report += sigismember(&blocked, SIGUSR1) ? " blocked" : " unblocked";
        std::fputs("to standard output\n", stdout);
        std::fflush(stdout);
        std::fputs("to standard error\n", stderr);
        return sendAll(report) ? 0 : 1;
    }
    if (what == "send") {
        std::string sent;
        for (int i = 0; i < number; ++i) sent += static_cast<char>('a' + i % 23);
        return sendAll(sent) ? 0 : 1;
    }
    if (what == "exit") return number;
    if (what == "signal") {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
    if (what == "busy") {
        for (;;) {
            std::fputs("busy\n", stderr);
            ::usleep(1000);
        }
    }
    return 125;
}
