#include "catalogue/ExportLines.h"

#include "platform/ComError.h"
#include "platform/Text.h"

namespace kestrium {

ExportLines::ExportLines(int16_t capacity) : lines_(capacity > 0 ? static_cast<size_t>(capacity) : 0) {}

void ExportLines::advance() { count_ = text::toInteger(static_cast<double>(count_) + 1); }

size_t ExportLines::checkedIndex(int index) const {
    if (index < 1 || static_cast<size_t>(index) > lines_.size())
        raiseRuntime(RuntimeError::SubscriptOutOfRange);
    return static_cast<size_t>(index) - 1;
}

const std::string& ExportLines::line(int index) const { return lines_[checkedIndex(index)]; }

void ExportLines::setLine(int index, std::string text) { lines_[checkedIndex(index)] = std::move(text); }

void ExportLines::append(std::string text) {
    advance();
    setLine(count_, std::move(text));
}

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
