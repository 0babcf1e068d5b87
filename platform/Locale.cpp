#include "platform/Locale.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <cstdint>
#include <optional>

namespace kestrium {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Most numbers in a style file are short whole numbers: a sign and up to 15 digits, which a double
// holds exactly, need no copy and no general conversion (a minus zero stays a minus zero).
std::optional<double> plainWholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    if (text.empty() || text.size() > 15) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    const auto magnitude = static_cast<double>(value);
    return negative ? -magnitude : magnitude;
}

std::optional<double> parse(std::string_view text, const std::string& decimal, const std::string& group) {
    if (auto whole = plainWholeNumber(text)) return whole;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    skipBlanks();
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    while (i < text.size()) {
        if (isDigit(text[i])) {
            number += text[i++];
            digits = true;
        } else if (!point && text.compare(i, decimal.size(), decimal) == 0) {
            number += '.';
            point = true;
            i += decimal.size();
        } else if (!point && !group.empty() && digits && text.compare(i, group.size(), group) == 0) {
            i += group.size();
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
        bool exponentDigits = false;
        while (i < text.size() && isDigit(text[i])) {
            number += text[i++];
            exponentDigits = true;
        }
        if (!exponentDigits) return std::nullopt;
    }
    skipBlanks();
    if (i != text.size()) return std::nullopt;
    return text::plainNumberValue(number);
}

}  // namespace

Locale& Locale::current() {
    thread_local Locale locale;
    return locale;
}

double Locale::parseNumber(std::string_view text) const {
    auto value = parse(text, decimal_, group_);
    if (!value) raiseRuntime(RuntimeError::TypeMismatch);
    return *value;
}

// A number beyond a Double is no number that parseNumber can give, so the answer is False, never
// the overflow that converting it raises: the question has an answer for every text.
bool Locale::isNumber(std::string_view text) const {
    try {
        return parse(text, decimal_, group_).has_value();
    } catch (const ComError&) {
        return false;
    }
}

}  // namespace kestrium
