#include "platform/Locale.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "platform/PlainDecimal.h"

#include <optional>

namespace kestrium {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> parse(std::string_view text, const std::string& decimal, const std::string& group) {
    // Most numbers in a style file are plain decimals, converted without a copy; where a full stop
    // is not the decimal separator it may group digits, so only a text without one goes that way.
    if (decimal == "." || text.find('.') == std::string_view::npos)
        if (auto plain = text::plainDecimal(text)) return plain;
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
