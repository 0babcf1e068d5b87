#include "platform/files/LockHolder.h"

#include "platform/files/Descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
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

// The fields of /proc/<pid>/stat after the command name (which may hold blanks and parentheses):
// [0] is the state (field 3), [19] the start time in clock ticks after boot (field 22).
struct ProcessStat {
    long pid = 0;  // field 1, as the mounted /proc numbers processes
    std::vector<std::string> fields;
};

std::optional<ProcessStat> processStat(const std::string& process) {
    const std::string text = readSmallFile("/proc/" + process + "/stat");
    const size_t name = text.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    ProcessStat stat;
    stat.pid = std::strtol(text.c_str(), nullptr, 10);
    std::istringstream rest(text.substr(name + 1));
    for (std::string field; rest >> field;) stat.fields.push_back(field);
    if (stat.fields.size() < 20) return std::nullopt;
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

std::string pidNamespace() {
    char link[128] = {};
    const ssize_t got = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return got > 0 ? std::string(link, static_cast<size_t>(got)) : std::string();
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
    holder.pidNamespace_ = pidNamespace();
    holder.pid_ = ::getpid();
    if (const auto stat = processStat("self")) holder.start_ = stat->fields[19];
    holder.lock_ = lock;
    return holder;
}

std::string LockHolder::text(bool released) const {
    std::string text(kHolderHeading);
    text += "host " + host_ + "\nboot " + boot_ + "\npidns " + pidNamespace_ + "\npid " + std::to_string(pid_) +
            "\nstart " + start_ + "\nlock " + std::to_string(lock_) + "\n";
    if (released) text += std::string(kReleased) + "\n";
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
    if (stat->fields[0] == "Z" || stat->fields[0] == "X" || stat->fields[19] != start_) return Verdict::Gone;
    return Verdict::Alive;
}

std::string LockHolder::describe() const { return "process " + std::to_string(pid_) + " on " + host_; }

}  // namespace kestrium
