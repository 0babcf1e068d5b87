// Who holds a lock, and whether he still runs. A process is known by what no other shares with
// it at one time and no later one takes over: the boot id, pid namespace, process id and start time
// (a reused process id starts at another time); a lock number tells apart the locks of one process,
// so that its threads exclude each other; the host name is for messages only. A holder counts as
// gone only where this process proves it, never by a file's times: of this boot and namespace, his
// process gone, a zombie, or started at another time, and this user may look at it (hidepid, kill's EPERM).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class LockHolder {
public:
    // The calling process, as the holder of its lock number `lock`.
    static LockHolder current(uint64_t lock);
    // The holder a whole holder's text names; none for a text this program did not write whole.
    static std::optional<LockHolder> parse(std::string_view text);
    // Whether a text naming no holder may be one its writer has not finished (an empty one too).
    static bool mayBeUnfinished(std::string_view text);
    // A text of someone else's, fit for a message: control characters as "?", its length capped.
    static std::string shown(std::string_view text);
    // This boot's id, read once; "" where unread.
    static const std::string& bootId();

    // The text that says he holds his lock; `released`: that he let it go (his file not removed).
    std::string text(bool released = false) const;
    bool released() const { return released_; }
    // Whether he is proven gone or let go: of this very process, by a number no longer held here (`taking`, the
    // number of a lock this process is taking, counts as not held: what shows it is a try of its own that failed).
    bool isGone(uint64_t taking = 0) const;
    bool isThisProcess() const;
    // Whether he runs (or ran) in this boot and pid namespace, where this process can judge him.
    bool isOfThisSystem() const;
    // "process 1234 on host": for messages.
    std::string describe() const;

    // A number of this process's that a holder's text names as its lock, held here from its making to its end:
    // a holder naming this process and a number no longer held here has ended.
    class Number {
    public:
        Number();
        ~Number();
        Number(const Number&) = delete;
        Number& operator=(const Number&) = delete;
        uint64_t value() const { return value_; }

    private:
        uint64_t value_ = 0;
    };
    static bool isHeldHere(uint64_t number);

private:
    std::string host_;
    std::string boot_;
    std::string pidNamespace_;
    long pid_ = 0;
    std::string start_;
    uint64_t lock_ = 0;
    bool released_ = false;
};

}  // namespace kestrium
