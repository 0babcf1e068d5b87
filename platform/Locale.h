// The user locale as the system sees it: the decimal and group separators used by the runtime's
// locale-dependent conversions between text and numbers. It defaults to "." and no grouping and
// never follows the process environment, so that exports are the same on every machine; a host
// (or a test) may set other separators. One per thread, like the rest of the apartment state.
#pragma once

#include <string>
#include <string_view>

namespace kestrium {

class Locale {
public:
    static Locale& current();

    const std::string& decimalSeparator() const { return decimal_; }
    const std::string& groupSeparator() const { return group_; }
    void setDecimalSeparator(std::string separator) { decimal_ = std::move(separator); }
    void setGroupSeparator(std::string separator) { group_ = std::move(separator); }

    // Text to number by the locale: blanks around it, an optional sign, digits with group
    // separators, the decimal separator, an optional exponent. Anything else, the empty text
    // included, is a type mismatch (13).
    double parseNumber(std::string_view text) const;
    // Whether parseNumber would accept the text (False for a number beyond a Double); never raises.
    bool isNumber(std::string_view text) const;

private:
    std::string decimal_ = ".";
    std::string group_;
};

}  // namespace kestrium
