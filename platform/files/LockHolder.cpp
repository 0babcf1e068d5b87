#include "platform/files/LockHolder.h"

#include "platform/files/Descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <algorithm>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace kestrium {
namespace {

constexpr std::string_view kHolderHeading = "kestrium lock holder\n";
constexpr std::string_view kReleased = "released";
constexpr size_t kLongestShown = 80;

// The start of a small file of the kernel's ("" where it cannot be read).
std::string readSmallFile(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[1024];
    const ssize_t got = fd.isOpen() ? ::read(fd.get(), buffer, sizeof buffer) : -1;
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What /proc/<pid>/stat says of a process: field 1, the pid as the mounted /proc numbers it; then,
// split after the command name (which may hold blanks and parentheses), the state (field 3) and
// the start time in clock ticks after boot (field 22).
struct ProcessStat {
    long pid = 0;
    std::string state;
    std::string start;
};

std::optional<ProcessStat> processStat(const std::string& process) {
    const std::string text = readSmallFile("/proc/" + process + "/stat");
    const size_t name = text.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    ProcessStat stat;
    stat.pid = std::strtol(text.c_str(), nullptr, 10);
    std::string_view rest = std::string_view(text).substr(name + 1);
    for (int field = 3; field <= 22; ++field) {
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\n")));
        if (rest.empty()) return std::nullopt;
        const std::string_view value = rest.substr(0, rest.find_first_of(" \t\n"));
        if (field == 3) stat.state = value;
        if (field == 22) stat.start = value;
        rest.remove_prefix(value.size());
    }
    return stat;
}

// Whether the mounted /proc is that of this process's pid namespace, so that a process id looked
// up there is the one this process knows.
bool procIsOurs() {
    const auto self = processStat("self");
    return self && self->pid == ::getpid();
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "an unnamed host";
    return LockHolder::shown(name);
}

// This process as a holder: its pid namespace, its process id and its start time, read once for
// it. Kept by process id, since a child made by fork is another process and must never write its
// parent's identity; read again while it cannot be read whole.
struct Self {
    long pid = 0;
    std::string pidNamespace;
    std::string start;
};

const Self& self() {
    thread_local Self self;
    if (self.pid == ::getpid()) return self;
    char link[128] = {};
    const ssize_t got = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    self.pidNamespace = got > 0 ? std::string(link, static_cast<size_t>(got)) : std::string();
    const auto stat = processStat("self");
    self.start = stat ? stat->start : std::string();
    self.pid = !self.pidNamespace.empty() && stat ? ::getpid() : 0;
    return self;
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.size() < 20 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

LockHolder LockHolder::current(uint64_t lock) {
    static const std::string host = hostName();
    static const std::string boot = firstLine(readSmallFile("/proc/sys/kernel/random/boot_id"));
    LockHolder holder;
    holder.host_ = host;
    holder.boot_ = boot;
    const Self& me = self();
    holder.pidNamespace_ = me.pidNamespace;
    holder.pid_ = ::getpid();
    holder.start_ = me.start;
    holder.lock_ = lock;
    return holder;
}

std::string LockHolder::text(bool released) const {
    const std::string pid = std::to_string(pid_);
    const std::string lock = std::to_string(lock_);
    std::string text;
    text.reserve(kHolderHeading.size() + host_.size() + boot_.size() + pidNamespace_.size() + pid.size() +
                 start_.size() + lock.size() + 64);
    text.append(kHolderHeading).append("host ").append(host_).append("\nboot ").append(boot_);
    text.append("\npidns ").append(pidNamespace_).append("\npid ").append(pid).append("\nstart ").append(start_);
    text.append("\nlock ").append(lock).append("\n");
    if (released) text.append(kReleased).append("\n");
    return text;
}

std::optional<LockHolder> LockHolder::parse(std::string_view text) {
    if (text.substr(0, kHolderHeading.size()) != kHolderHeading || text.back() != '\n') return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream rest{std::string(text.substr(kHolderHeading.size()))};
    for (std::string line; std::getline(rest, line);) lines.push_back(line);
    const char* const keys[] = {"host ", "boot ", "pidns ", "pid ", "start ", "lock "};
    if (lines.size() < 6 || lines.size() > 7 || (lines.size() == 7 && lines[6] != kReleased)) return std::nullopt;
    std::string values[6];
    for (size_t i = 0; i < 6; ++i) {
        if (lines[i].rfind(keys[i], 0) != 0) return std::nullopt;
        values[i] = lines[i].substr(std::string_view(keys[i]).size());
    }
    if (!isNumber(values[3]) || !isNumber(values[5])) return std::nullopt;
    LockHolder holder;
    holder.host_ = shown(values[0]);
    holder.boot_ = values[1];
    holder.pidNamespace_ = values[2];
    holder.pid_ = std::stol(values[3]);
    holder.start_ = values[4];
    holder.lock_ = std::stoull(values[5]);
    holder.released_ = lines.size() == 7;
    if (holder.pid_ <= 0) return std::nullopt;
    return holder;
}

bool LockHolder::mayBeUnfinished(std::string_view text) {
    if (parse(text)) return false;
    return kHolderHeading.substr(0, text.size()) == text || text.substr(0, kHolderHeading.size()) == kHolderHeading;
}

std::string LockHolder::shown(std::string_view text) {
    std::string shown;
    for (const char c : text.substr(0, kLongestShown)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (text.size() > kLongestShown) shown += "...";
    return shown;
}

bool LockHolder::isThisProcess() const {
    const LockHolder me = current(0);
    return boot_ == me.boot_ && pidNamespace_ == me.pidNamespace_ && pid_ == me.pid_ && start_ == me.start_;
}

// Only what proves a holder gone counts: a process id that no process of this namespace has
// (ESRCH), a zombie, or a process that started at another time. Where /proc hides other users'
// processes (hidepid) or kill() answers EPERM, nothing is proven, and the holder is not gone.
LockHolder::Verdict LockHolder::verdict(const std::function<bool(uint64_t)>& heldHere) const {
    if (released_) return Verdict::Gone;
    const LockHolder me = current(0);
    if (boot_.empty() || boot_ != me.boot_ || pidNamespace_.empty() || pidNamespace_ != me.pidNamespace_)
        return Verdict::Unknown;
    if (pid_ == me.pid_) return start_ == me.start_ && heldHere(lock_) ? Verdict::Alive : Verdict::Gone;
    if (::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH) return Verdict::Gone;
    if (!procIsOurs()) return Verdict::Unknown;
    const auto stat = processStat(std::to_string(pid_));
    if (!stat) return Verdict::Unknown;
    if (stat->state == "Z" || stat->state == "X" || stat->start != start_) return Verdict::Gone;
    return Verdict::Alive;
}

std::string LockHolder::describe() const { return "process " + std::to_string(pid_) + " on " + host_; }

}  // namespace kestrium
