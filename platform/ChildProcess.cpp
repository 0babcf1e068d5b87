#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrium {
namespace {

using Clock = std::chrono::steady_clock;

// Where the child finds its end of the channel.
constexpr int kChannel = 3;
// The parent has room for at least this much before it reads what the child sent.
constexpr size_t kPiece = 64 * 1024;

void closeDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A descriptor that tells when the process has ended (pollable) and signals it without the risk of
// reaching another process that took its number; -1 where the kernel has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Every descriptor from `first` on is closed, so that the child holds nothing of the host's open:
// no file, no lock, and no end of another pipe whose reader waits for it to close.
void closeDescriptorsFrom(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (most > 0 ? most : 1024); ++fd) ::close(static_cast<int>(fd));
}

// The host's handlers (a crash reporter's, a shutdown flag's) are the host's business: in the child
// every signal takes its default action, so that a crash there ends the child as a signal.
void defaultSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction old {};
        if (signal == SIGKILL || signal == SIGSTOP || ::sigaction(signal, nullptr, &old) != 0) continue;
        if (!(old.sa_flags & SA_SIGINFO) && (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)) continue;
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void runChild(const ChildProcess::Work& work, int channel, int printed) {
    // Copies above the three standard descriptors first, so that placing them cannot overwrite one
    // with the other (a host may have closed its standard output).
    const int channelCopy = ::fcntl(channel, F_DUPFD, kChannel + 1);
    const int printedCopy = ::fcntl(printed, F_DUPFD, kChannel + 1);
    if (channelCopy < 0 || printedCopy < 0 || ::dup2(printedCopy, STDOUT_FILENO) < 0 ||
        ::dup2(printedCopy, STDERR_FILENO) < 0 || ::dup2(channelCopy, kChannel) < 0)
        ::_exit(1);
    // Standard input too may be a descriptor of the host's own (or, where the host had closed it,
    // one of the channel's ends): the work reads nothing there.
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0) ::close(STDIN_FILENO);
    closeDescriptorsFrom(kChannel + 1);
    // The host's streams may hold output it has not written yet: the child must not write it.
    for (std::FILE* stream : {stdout, stderr}) {
        ::__fpurge(stream);
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    defaultSignals();
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    int status = 1;
    try {
        status = work(kChannel);
    } catch (...) {
        // Unwinding further would run the host's own code in the copy of it: the work that raised
        // ends with status 1, which the parent hears as the work's failure.
    }
    ::_exit(status);
}

}  // namespace

ChildProcess::ChildProcess(const Work& work, Printed printed) : printed_(std::move(printed)) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        error_ = errno;
        return;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) runChild(work, channel[1], pipe[1]);
    if (pid < 0) error_ = errno;
    ::close(channel[1]);
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(channel[0]);
        ::close(pipe[0]);
        return;
    }
    pid_ = pid;
    channel_ = channel[0];
    printedPipe_ = pipe[0];
    // Only the parent's ends wait for nothing: the child's writes block as a full stream would.
    for (const int fd : {channel_, printedPipe_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    pidfd_ = processDescriptor(pid_);
}

ChildProcess::~ChildProcess() {
    end();
    if (received_) ::munmap(received_, receivedCapacity_);
}

ChildProcess::Received ChildProcess::receive(std::chrono::milliseconds silence) {
    const auto deadline = Clock::now() + silence;
    // Takes what lies in the channel now: Bytes, Ended, or nothing yet (Silent).
    auto take = [&] {
        makeRoom(kPiece);
        ssize_t got;
        do got = ::read(channel_, received_ + receivedSize_, receivedCapacity_ - receivedSize_);
        while (got < 0 && errno == EINTR);
        if (got > 0) {
            receivedSize_ += static_cast<size_t>(got);
            return Received::Bytes;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::Silent;
        return Received::Ended;
    };
    while (channel_ >= 0) {
        pollfd watched[] = {{channel_, POLLIN, 0}, {printedPipe_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = ::poll(watched, 3, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) break;
        if (watched[1].revents) takePrinted();
        // Once the child has ended, what it sent before is all in the channel already.
        const bool childEnded = watched[2].revents != 0;
        if (watched[0].revents || childEnded) {
            const Received got = take();
            if (got == Received::Bytes) return got;
            if (got == Received::Ended || childEnded) break;
        }
        if (Clock::now() >= deadline) return Received::Silent;
    }
    takePrinted();
    return Received::Ended;
}

void ChildProcess::makeRoom(size_t room) {
    if (receivedCapacity_ - receivedSize_ >= room) return;
    const size_t capacity = std::max(2 * receivedCapacity_, receivedSize_ + room);
    void* moved = received_ ? ::mremap(received_, receivedCapacity_, capacity, MREMAP_MAYMOVE)
                            : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    received_ = static_cast<char*>(moved);
    receivedCapacity_ = capacity;
}

void ChildProcess::takePrinted() {
    char bytes[4096];
    while (printedPipe_ >= 0) {
        const ssize_t got = ::read(printedPipe_, bytes, sizeof bytes);
        if (got > 0) {
            if (printed_) printed_(std::string_view(bytes, static_cast<size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        closeDescriptor(printedPipe_);
    }
}

int ChildProcess::end() {
    if (pid_ > 0) {
        // By its descriptor where there is one: a host that reaps its children itself may have
        // freed the number, which another process may then carry.
#ifdef SYS_pidfd_send_signal
        if (pidfd_ >= 0)
            ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        else
#endif
            ::kill(pid_, SIGKILL);
        int status = 0;
        pid_t reaped;
        do reaped = ::waitpid(pid_, &status, 0);
        while (reaped < 0 && errno == EINTR);
        status_ = reaped == pid_ ? status : -1;
        pid_ = -1;
    }
    closeDescriptors();
    return status_;
}

void ChildProcess::closeDescriptors() {
    closeDescriptor(channel_);
    closeDescriptor(printedPipe_);
    closeDescriptor(pidfd_);
}

}  // namespace kestrium
