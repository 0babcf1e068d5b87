#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Runs in the child between vfork and exec, on the parent's memory and stack while the parent's
// thread waits: system calls alone, and it never returns. When the program cannot be started, the
// errno is left in `failed` for the parent, and the child ends.
[[noreturn]] void startProgram(const char* program, char* const* arguments, int channel, int printed,
                               volatile int* failed) {
    // Copies above the three standard descriptors first, so that placing them cannot overwrite one
    // with another (a host may have closed its standard output).
    const int channelCopy = ::fcntl(channel, F_DUPFD, kChannel + 1);
    const int printedCopy = ::fcntl(printed, F_DUPFD, kChannel + 1);
    if (channelCopy < 0 || printedCopy < 0 || ::dup2(printedCopy, STDOUT_FILENO) < 0 ||
        ::dup2(printedCopy, STDERR_FILENO) < 0 || ::dup2(channelCopy, kChannel) < 0) {
        *failed = errno;
        ::_exit(127);
    }
    // Standard input too may be a descriptor of the host's own (or, where the host had closed it,
    // one of the channel's ends): the program reads nothing there.
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing != STDIN_FILENO && (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0)) ::close(STDIN_FILENO);
    // Nothing of the host's stays open: no file, no lock, no end of another pipe whose reader
    // waits for it to close.
    if (::close_range(kChannel + 1, ~0U, 0) != 0) {
        struct rlimit open {};
        const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &open) == 0 ? open.rlim_cur : 1024;
        for (rlim_t fd = kChannel + 1; fd < most && fd < (1u << 20); ++fd) ::close(static_cast<int>(fd));
    }
    ::execve(program, arguments, environ);
    *failed = errno;
    ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments, Printed printed)
    : printed_(std::move(printed)) {
    // Everything the child uses is made here, before it starts.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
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
    // Until the program runs, the child shares this process's memory: no handler of the host's may
    // run in it. Every signal stays blocked in the child; the program unblocks what it takes.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    volatile int failed = 0;
    const pid_t pid = ::vfork();
    if (pid == 0) startProgram(program.c_str(), argv.data(), channel[1], pipe[1], &failed);
    const int startError = pid < 0 ? errno : failed;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(channel[1]);
    ::close(pipe[1]);
    if (pid > 0 && startError != 0) {
        // The child has ended already, without running the program.
        pid_t reaped;
        do reaped = ::waitpid(pid, nullptr, 0);
        while (reaped < 0 && errno == EINTR);
    }
    if (pid < 0 || startError != 0) {
        error_ = startError;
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
