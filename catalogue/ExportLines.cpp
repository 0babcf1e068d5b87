/*
 * Keeps lines in a vector of fixed size, where reading and storing both go through checkedIndex,
 * which turns a line number into a vector index or raises. The count moves independently of the
 * vector, so it may name a line that does not exist until a store or read uses it. Calling
 * requireRoom before a block of lines makes a shortage fail before any of them is stored.
 */
#include "kestrium/catalogue/ExportLines.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium {

ExportLines::ExportLines(int16_t capacity) : lines_(capacity > 0 ? static_cast<size_t>(capacity) : 0) {}

void ExportLines::advance() { count_ = text::toInteger(static_cast<double>(count_) + 1); }

size_t ExportLines::checkedIndex(int index) const {
    if (index < 1) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    if (static_cast<size_t>(index) > lines_.size()) {
        raiseRuntime(RuntimeError::SubscriptOutOfRange,
                     "line " + text::formatCount(index) + "; the file holds at most " +
                         text::formatCount(static_cast<int64_t>(lines_.size())) + " lines");
    }
    return static_cast<size_t>(index) - 1;
}

const std::string& ExportLines::line(int index) const { return lines_[checkedIndex(index)]; }

void ExportLines::setLine(int index, std::string text) { lines_[checkedIndex(index)] = std::move(text); }

void ExportLines::append(std::string text) {
    advance();
    setLine(count_, std::move(text));
}

// The count must be at least 1 here: a new buffer's count of 0 names no line and raises. When the
// store raises, the count stays where it was.
void ExportLines::storeThenAdvance(std::string text) {
    setLine(count_, std::move(text));
    advance();
}

std::vector<std::string> ExportLines::usedLines() const {
    std::vector<std::string> used;
    for (int index = 1; index <= count_; ++index) used.push_back(line(index));
    return used;
}

}  // namespace kestrium

namespace kestrium {

std::string ExportLines::limitText(int64_t count, std::string_view what, int64_t most, std::string_view holder) {
    return text::formatCount(count) + " " + std::string(what) + "; " + std::string(holder) + " holds at most " +
           text::formatCount(most);
}

// Counted in 64 bits: a list may hold more members than the 16-bit count could ever reach.
std::optional<std::string> ExportLines::shortage(const Room& room) const {
    const int64_t used = std::max<int64_t>(count_, 0);
    const int64_t free = static_cast<int64_t>(lines_.size()) - used - room.before - room.after;
    const int64_t each = std::max<int64_t>(room.each, 1);
    // Only whole members count: with 1000 lines, 990 used, none before, 1 after and 2 each, free
    // is 9 and fit is 4. Negative room needs its own -1, because -1 / 2 is 0 in C++ and would let
    // an empty list pass.
    const int64_t fit = free < 0 ? -1 : free / each;  // members that fit; -1: not even the other lines
    if (room.members <= fit) return std::nullopt;
    std::string reason = limitText(room.members, room.what, std::max<int64_t>(fit, 0));
    if (used > 0) reason += " after the lines before them";
    return reason;
}

void ExportLines::requireRoom(const Room& room) const {
    if (auto reason = shortage(room)) raiseRuntime(RuntimeError::SubscriptOutOfRange, *reason);
}

}  // namespace kestrium
