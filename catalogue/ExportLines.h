// The line buffer of one export step: the lines of one generator text file, numbered from 1 up
// to a fixed capacity (1000, or 42 for the title block), and a signed 16-bit count that the
// contributing sections advance as they go.
//
// Sections advance the count in one of two ways, and the lines of a file follow from that order
// exactly, empty lines included: most add 1 before they store a line (append: the count then
// names the last line used), while a few store at the count and add 1 after it
// (storeThenAdvance). An empty line is left by advancing without storing. Storing or reading a
// line outside 1..capacity raises the runtime's subscript error (9), which the export reports
// with its context; the count itself is 16-bit, so advancing past 32767 raises overflow (6).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrium {

class ExportLines {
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

private:
    size_t checkedIndex(int index) const;

    std::vector<std::string> lines_;
    int16_t count_ = 0;
};

}  // namespace kestrium
