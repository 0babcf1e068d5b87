// The line buffer of one export step: the lines of one generator text file, numbered from 1 up
// to a fixed capacity (1000, or 42 for the title block), and a signed 16-bit count that the
// contributing sections advance as they go.
//
// Sections advance the count in one of two ways, and the lines of a file follow from that order
// exactly, empty lines included: most add 1 before they store a line (append: the count then
// names the last line used), while a few store at the count and add 1 after it
// (storeThenAdvance). An empty line is left by advancing without storing. Storing or reading a
// line outside 1..capacity raises the runtime's subscript error (9), which the export reports
// with its context, naming the line and the file's limit; the count itself is 16-bit, so
// advancing past 32767 raises overflow (6).
//
// A contributor that writes one or more lines per member of a list asks for room first
// (requireRoom), so that a list the file cannot hold is refused before any of its lines is
// stored, with an error that names the list, its count and how many of it the file holds.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class KESTRIUM_API ExportLines {
public:
    static constexpr int16_t kCapacity = 1000;
    static constexpr int16_t kTitleBlockCapacity = 42;

    explicit ExportLines(int16_t capacity = kCapacity);

    int16_t capacity() const { return static_cast<int16_t>(lines_.size()); }
    int16_t count() const { return count_; }
    // For steps that place the count before their first contributor.
    void setCount(int16_t count) { count_ = count; }
    // count = count + 1, leaving the line as it is.
    void advance();

    // A line that was never stored is "".
    const std::string& line(int index) const;
    void setLine(int index, std::string text);

    // count = count + 1, then the line at the new count.
    void append(std::string text);
    // The line at the count, then count = count + 1.
    void storeThenAdvance(std::string text);

    // Lines 1 to count, as a file gets them; none when count is 0 or less. A count beyond the
    // capacity raises 9.
    std::vector<std::string> usedLines() const;

    // The lines a contributor is about to add after the count: `before` lines of its own, then
    // `members` entries of `each` lines, then `after` lines; the count then ends at most at the
    // capacity. When they do not fit, shortage() gives the reason ("1,200 title texts; the file
    // holds at most 39"), and requireRoom raises it as the subscript error (9).
    struct Room {
        int64_t members = 0;
        std::string_view what;  // the members, in the plural ("alternative texts")
        int64_t each = 1;
        int64_t before = 0;
        int64_t after = 0;
    };
    std::optional<std::string> shortage(const Room& room) const;
    void requireRoom(const Room& room) const;
    // "<count> <what>; <holder> holds at most <most>", the counts grouped for reading.
    static std::string limitText(int64_t count, std::string_view what, int64_t most,
                                 std::string_view holder = "the file");

private:
    size_t checkedIndex(int index) const;

    std::vector<std::string> lines_;
    int16_t count_ = 0;
};

}  // namespace kestrium
