#include "platform/files/LockHolder.h"

#include "platform/files/Descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>
#include <sstream>

namespace kestrium {
namespace {

constexpr std::string_view kHolderHeading = "kestrium lock holder\n";
constexpr std::string_view kReleased = "released\n";
constexpr size_t kLongestShown = 80;

// The numbers held here now, and the last one made (LockHolder::Number).
std::mutex heldGuard;
std::set<uint64_t> heldNumbers;
uint64_t lastNumber = 0;

constexpr std::string_view kKeys[] = {"host ", "boot ", "pidns ", "pid ", "start ", "lock "};

// The start of a small file of the kernel's; "" unread.
std::string readSmallFile(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[1024];
    const ssize_t got = fd.isOpen() ? ::read(fd.get(), buffer, sizeof buffer) : -1;
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

struct ProcessStat {  // what /proc/<pid>/stat says of a process
    long pid = 0;       // field 1, as the mounted /proc numbers it
    std::string state;  // field 3, after the command name (which may hold blanks and parentheses)
    std::string start;  // field 22: in clock ticks after boot
};

std::optional<ProcessStat> processStat(const std::string& process) {
    const std::string text = readSmallFile("/proc/" + process + "/stat");
    const size_t name = text.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    ProcessStat stat{std::strtol(text.c_str(), nullptr, 10), {}, {}};
    std::istringstream fields(text.substr(name + 1));
    fields >> stat.state;
    for (int field = 4; field <= 22; ++field) fields >> stat.start;
    return fields ? std::optional(stat) : std::nullopt;
}

}  // namespace

// Read once for each process, and kept by its process id: a child made by fork is another process
// and must never write its parent's identity. Read again while it cannot be read whole.
LockHolder LockHolder::current(uint64_t lock) {
    thread_local LockHolder me;
    if (me.pid_ != ::getpid() || me.pidNamespace_.empty() || me.start_.empty()) {
        char name[HOST_NAME_MAX + 1] = {};
        me.host_ = ::gethostname(name, sizeof name - 1) == 0 ? shown(name) : "an unnamed host";
        me.boot_ = bootId();
        const ssize_t got = ::readlink("/proc/self/ns/pid", name, sizeof name - 1);
        me.pidNamespace_ = got > 0 ? std::string(name, static_cast<size_t>(got)) : std::string();
        me.pid_ = ::getpid();
        me.start_ = processStat("self").value_or(ProcessStat{}).start;
    }
    me.lock_ = lock;
    return me;
}

const std::string& LockHolder::bootId() {
    static const std::string boot = [] {
        const std::string text = readSmallFile("/proc/sys/kernel/random/boot_id");
        return text.substr(0, text.find('\n'));
    }();
    return boot;
}

std::string LockHolder::text(bool released) const {
    const std::string pid = std::to_string(pid_), lock = std::to_string(lock_);
    const std::string_view values[] = {host_, boot_, pidNamespace_, pid, start_, lock};
    std::string text(kHolderHeading);
    for (size_t i = 0; i < std::size(kKeys); ++i) text.append(kKeys[i]).append(values[i]).append("\n");
    return released ? text.append(kReleased) : text;
}

std::optional<LockHolder> LockHolder::parse(std::string_view text) {
    if (!text.starts_with(kHolderHeading) || !text.ends_with('\n')) return std::nullopt;
    text.remove_prefix(kHolderHeading.size());
    LockHolder holder;
    std::string pid, lock;
    std::string* const values[] = {&holder.host_, &holder.boot_, &holder.pidNamespace_, &pid, &holder.start_, &lock};
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const std::string_view line = text.substr(0, text.find('\n'));
        if (!line.starts_with(kKeys[i])) return std::nullopt;
        *values[i] = line.substr(kKeys[i].size());
        text.remove_prefix(line.size() + 1);
    }
    holder.host_ = shown(holder.host_);
    holder.released_ = text == kReleased;
    const auto isNumber = [](std::string_view digits, auto& number) {  // whole, and in the range of `number`
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    const bool whole = text.empty() || holder.released_;  // nothing after its lines but the word that he let it go
    if (!whole || !isNumber(pid, holder.pid_) || holder.pid_ <= 0 || !isNumber(lock, holder.lock_)) return std::nullopt;
    return holder;
}

bool LockHolder::mayBeUnfinished(std::string_view text) {
    return kHolderHeading.substr(0, text.size()) == text || text.substr(0, kHolderHeading.size()) == kHolderHeading;
}

std::string LockHolder::shown(std::string_view text) {
    std::string shown(text.substr(0, kLongestShown));
    std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    return text.size() > kLongestShown ? shown + "..." : shown;
}

bool LockHolder::isThisProcess() const {
    const LockHolder me = current(0);
    return boot_ == me.boot_ && pidNamespace_ == me.pidNamespace_ && pid_ == me.pid_ && start_ == me.start_;
}

bool LockHolder::isOfThisSystem() const {
    const LockHolder me = current(0);
    return !boot_.empty() && boot_ == me.boot_ && !pidNamespace_.empty() && pidNamespace_ == me.pidNamespace_;
}

bool LockHolder::isGone(uint64_t taking) const {
    if (released_) return true;
    if (!isOfThisSystem()) return false;
    const LockHolder me = current(0);
    if (pid_ == me.pid_) return start_ != me.start_ || lock_ == taking || !isHeldHere(lock_);
    if (::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH) return true;
    // A process id in /proc is the one this process knows only where /proc is of its pid namespace.
    const auto self = processStat("self");
    const auto stat = processStat(std::to_string(pid_));
    return self && self->pid == ::getpid() && stat &&
           (stat->state == "Z" || stat->state == "X" || stat->start != start_);
}

LockHolder::Number::Number() {
    const std::lock_guard guard(heldGuard);
    heldNumbers.insert(value_ = ++lastNumber);
}

LockHolder::Number::~Number() {
    const std::lock_guard guard(heldGuard);
    heldNumbers.erase(value_);
}

bool LockHolder::isHeldHere(uint64_t number) {
    const std::lock_guard guard(heldGuard);
    return heldNumbers.contains(number);
}

std::string LockHolder::describe() const { return "process " + std::to_string(pid_) + " on " + host_; }

}  // namespace kestrium
