#include "kestrium/platform/Text.h"

#include "kestrium/platform/ComError.h"
#include "platform/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace kestrium::text {
namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Byte length of the UTF-8 sequence that starts with `lead` (1 for stray continuation bytes).
size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Byte offset of the character with 0-based index `index`, or text.size() past the end.
size_t byteOffset(std::string_view text, size_t index) {
    size_t offset = 0;
    while (index > 0 && offset < text.size()) {
        offset += sequenceLength(static_cast<unsigned char>(text[offset]));
        --index;
    }
    return offset < text.size() ? offset : text.size();
}

// Latin-1 letters live in U+00C0..U+00FE, encoded C3 80..C3 BE; the two halves differ by 0x20 in
// the second byte, except the multiplication and division signs. Made for each direction, so that
// the loop over every character of a key tests no direction; it works on the bare characters, as a
// store through the string would make the compiler read the string's size again at each one.
//
// Names are nearly all ASCII, so eight bytes without a high bit fold at once: adding 0x80 - first
// (and 0x80 - last - 1) to a byte below 0x80 sets its high bit exactly when it is at or above the
// first (past the last) letter, without a carry into the next byte, which leaves 0x80 in the
// bytes of the letters and moves each by 0x20. The last eight bytes of a text fold at once as
// well, even where they overlap bytes already folded: a folded ASCII letter folds to itself.
template <bool toUpper>
void foldInPlace(std::string& text) {
    constexpr unsigned char kFirst = toUpper ? 'a' : 'A';
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = 0x80 * kOnes;
    char* const out = text.data();
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        if (size >= sizeof(uint64_t)) {
            const size_t at = std::min(i, size - sizeof(uint64_t));
            uint64_t word;
            std::memcpy(&word, out + at, sizeof word);
            if ((word & kHighBits) == 0) {
                const uint64_t letters =
                    (word + (0x80 - kFirst) * kOnes) & ~(word + (0x80 - kFirst - 26) * kOnes) & kHighBits;
                word = toUpper ? word - (letters >> 2) : word + (letters >> 2);
                std::memcpy(out + at, &word, sizeof word);
                i = at + sizeof word - 1;
                continue;
            }
        }
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (static_cast<unsigned char>(c - kFirst) < 26) out[i] = static_cast<char>(toUpper ? c - 32 : c + 32);
            continue;
        }
        if (c == 0xC3 && i + 1 < size) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (toUpper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            if (!toUpper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
}

std::string foldCase(std::string_view text, bool toUpper) {
    std::string out(text);
    if (toUpper)
        foldInPlace<true>(out);
    else
        foldInPlace<false>(out);
    return out;
}

// Every power of ten up to 10^22 is a double exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The significant digits of the shortest text that reads back as the value (as a Single when
// `single`): no text of fewer digits gives the value back.
int shortestDigits(double value, bool single) {
    char buffer[64];
    const char* end = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value),
                                             std::chars_format::scientific).ptr
                             : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    int digits = 0;
    for (const char* c = buffer; c != end && *c != 'e'; ++c)
        if (isDigit(*c)) ++digits;
    return std::max(digits, 1);
}

// The text of a Single of 0.0001 up to 10^7 that is no whole number, as the search below finds
// it, in integer arithmetic: a Single's significand has 24 bits, so the value times 10^k (k up to
// 12) is held exactly by a double, and rounding it to a whole number rounds the value to k
// decimals exactly, halves to even. Each count of significant digits is tried from one up: with
// fewer than the shortest form has, no decimal reads back, so the first that does is the one the
// search takes, and so is its last try. Without a result the caller takes the general way.
std::optional<std::string> formatOrdinarySingle(double value, std::string_view separator) {
    const double magnitude = std::abs(value);
    constexpr int kScale = 11;
    const double scaled = magnitude * kPowersOfTen[kScale];
    if (!(scaled >= kPowersOfTen[kScale - 4] && scaled < kPowersOfTen[kScale + 7])) return std::nullopt;
    // The decimal exponent of the first significant digit: 10^exponent <= magnitude < 10^(exponent + 1).
    int exponent = 6;
    while (scaled < kPowersOfTen[kScale + exponent]) --exponent;
    const auto target = static_cast<float>(magnitude);
    int64_t digits = 0;
    int decimals = 0;
    for (int precision = 1; precision <= 7; ++precision) {
        decimals = precision - 1 - exponent;
        // A whole number cannot read back as a value that is none; only the last try keeps it.
        if (decimals <= 0 && precision < 7) continue;
        const double shifted = magnitude * kPowersOfTen[decimals];
        double whole = std::floor(shifted);
        const double rest = shifted - whole;
        if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
        digits = static_cast<int64_t>(whole);
        if (static_cast<float>(whole / kPowersOfTen[decimals]) == target) break;
    }
    for (; decimals > 0 && digits % 10 == 0; --decimals) digits /= 10;
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, digits).ptr;
    const auto length = static_cast<int>(end - text);
    std::string out = value < 0 ? "-" : "";
    if (decimals <= 0) return out.append(text, end);
    if (decimals >= length) {
        out += '0';
        out += separator;
        out.append(static_cast<size_t>(decimals - length), '0');
        return out.append(text, end);
    }
    out.append(text, static_cast<size_t>(length - decimals));
    out += separator;
    return out.append(end - decimals, end);
}

std::string formatFloating(double value, int maxDigits, bool single, std::string_view separator) {
    if (value == 0) return "0";
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // A whole number below 10^maxDigits is its own shortest form (every whole number that small is
    // held exactly, and any fewer digits would name another number).
    if (std::abs(value) < kPowersOfTen[maxDigits] && value == std::trunc(value))
        return formatInteger(static_cast<int64_t>(value));
    if (single && maxDigits == 7)
        if (auto ordinary = formatOrdinarySingle(value, separator)) return std::move(*ordinary);
    // The fewest significant digits that give the value back, rounded correctly (halves to even)
    // whatever the locale. The search starts at the digits of the shortest form, as no fewer can
    // do; the value rounded to that many digits is nearly always that form.
    char buffer[64];
    auto scientific = [&](int precision) {
        return std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific, precision - 1).ptr);
    };
    int precision = std::min(shortestDigits(value, single), maxDigits);
    // [-]d[.ddd]e(+|-)xx
    std::string_view form = scientific(precision);
    for (; precision < maxDigits; form = scientific(++precision)) {
        double back = 0;
        std::from_chars(form.data(), form.data() + form.size(), back);
        if (single ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
    }
    bool negative = form.front() == '-';
    if (negative) form.remove_prefix(1);
    size_t ePos = form.find('e');
    std::string digits;
    for (char c : form.substr(0, ePos))
        if (isDigit(c)) digits += c;
    const std::string_view exponentText = form.substr(ePos + (form[ePos + 1] == '+' ? 2 : 1));
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= maxDigits || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += separator;
            out += digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        out += "0";
        out += separator;
        out += std::string(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    auto integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        out += digits + std::string(integerDigits - digits.size(), '0');
        return out;
    }
    out += digits.substr(0, integerDigits);
    out += separator;
    out += digits.substr(integerDigits);
    return out;
}

// from_chars leaves the value untouched when it is out of range, so whether the number is too
// large or too small comes from its decimal magnitude: the place of the first significant digit
// moved by the exponent. Out of range and at least 1 can only mean too large. The sign in front
// shifts the digit and the point alike, so it does not change the magnitude.
bool isBeyondOne(std::string_view number) {
    size_t exponentAt = number.find('e');
    std::string_view mantissa = number.substr(0, exponentAt);
    size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    size_t point = std::min(mantissa.find('.'), mantissa.size());
    int64_t magnitude = first < point ? static_cast<int64_t>(point - first - 1)
                                      : -static_cast<int64_t>(first - point);
    if (exponentAt == std::string_view::npos) return magnitude >= 0;
    std::string_view exponentText = number.substr(exponentAt + 1);
    bool negativeExponent = !exponentText.empty() && exponentText.front() == '-';
    if (!exponentText.empty() && (exponentText.front() == '-' || exponentText.front() == '+'))
        exponentText.remove_prefix(1);
    int64_t exponent = 0;
    auto [end, error] = std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    (void)end;
    if (error == std::errc::result_out_of_range) return !negativeExponent;
    return negativeExponent ? magnitude >= exponent : magnitude >= -exponent;
}

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::optional<double> plainDecimal(std::string_view text) {
    const char* next = text.data();
    const char* const end = next + text.size();
    const bool negative = next != end && *next == '-';
    if (next != end && (*next == '-' || *next == '+')) ++next;
    // Unsigned, so that a run of more digits than are taken wraps instead of overflowing before
    // it is refused.
    uint64_t digits = 0;
    auto takeDigits = [&] {
        const char* first = next;
        for (; next != end && static_cast<unsigned char>(*next - '0') < 10; ++next)
            digits = digits * 10 + static_cast<uint64_t>(*next - '0');
        return static_cast<size_t>(next - first);
    };
    const size_t whole = takeDigits();
    size_t decimals = 0;
    if (next != end && *next == '.') {
        ++next;
        decimals = takeDigits();
    }
    const size_t count = whole + decimals;
    if (next != end || count == 0 || count > 15) return std::nullopt;
    // Most numbers are whole: they need no division.
    double value = static_cast<double>(digits);
    if (decimals != 0) value /= kPowersOfTen[decimals];
    return negative ? -value : value;
}

double valueOf(std::string_view text) {
    if (const auto plain = plainDecimal(text)) return *plain;
    std::string number;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlankOrTab(text[i])) ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isBlankOrTab(c)) continue;
        if (isDigit(c)) {
            number += c;
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            number += c;
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string exponent = "e";
        ++i;
        skipBlanks();
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) exponent += text[i++];
        bool exponentDigits = false;
        for (; i < text.size(); ++i) {
            if (isBlankOrTab(text[i])) continue;
            if (!isDigit(text[i])) break;
            exponent += text[i];
            exponentDigits = true;
        }
        if (exponentDigits) number += exponent;
    }
    return plainNumberValue(number);
}

double plainNumberValue(std::string_view number) {
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error != std::errc::result_out_of_range) return value;
    if (isBeyondOne(number)) raiseRuntime(RuntimeError::Overflow);
    return 0;
}

int16_t toInteger(double value) {
    double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) raiseRuntime(RuntimeError::Overflow);
    return static_cast<int16_t>(rounded);
}

int32_t toLong(double value) {
    double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) raiseRuntime(RuntimeError::Overflow);
    return static_cast<int32_t>(rounded);
}

float toSingle(double value) {
    if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max())
        raiseRuntime(RuntimeError::Overflow);
    return static_cast<float>(value);
}

double roundHalfEven(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (decimals < 0) decimals = 0;
    // printf rounds on the exact binary value with ties to even, which is the rule wanted here.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals > 300 ? 300 : decimals, value);
    double rounded = 0;
    std::from_chars(buffer + (buffer[0] == '-'), buffer + std::char_traits<char>::length(buffer), rounded);
    return buffer[0] == '-' ? -rounded : rounded;
}

std::string formatSingle(float value, std::string_view decimalSeparator) {
    return formatFloating(value, 7, true, decimalSeparator);
}

std::string formatDouble(double value, std::string_view decimalSeparator) {
    return formatFloating(value, 15, false, decimalSeparator);
}

std::string trimLeft(std::string_view text) {
    size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string trimRight(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    if (separator.empty()) return {std::string(text)};
    size_t start = 0;
    for (size_t found; (found = text.find(separator, start)) != std::string_view::npos;
         start = found + separator.size())
        parts.emplace_back(text.substr(start, found - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view find, std::string_view with) {
    if (find.empty()) return std::string(text);
    std::string out;
    size_t start = 0;
    for (size_t found; (found = text.find(find, start)) != std::string_view::npos; start = found + find.size()) {
        out += text.substr(start, found - start);
        out += with;
    }
    out += text.substr(start);
    return out;
}

std::string upper(std::string_view text) { return foldCase(text, true); }
std::string lower(std::string_view text) { return foldCase(text, false); }

void upperInto(std::string_view text, std::string& folded) {
    folded.assign(text);
    foldInPlace<true>(folded);
}

namespace {

// The bytes of a text as upper() gives them, one at a time and without a copy: the byte after a
// 0xC3 lead is a Latin-1 letter's second byte and folds as one.
class UpperBytes {
public:
    explicit UpperBytes(std::string_view text) : text_(text) {}
    bool done() const { return pos_ == text_.size(); }
    unsigned char next() {
        auto c = static_cast<unsigned char>(text_[pos_++]);
        if (secondOfPair_) {
            secondOfPair_ = false;
            return c >= 0xA0 && c <= 0xBE && c != 0xB7 ? static_cast<unsigned char>(c - 0x20) : c;
        }
        if (c < 0x80) return static_cast<unsigned char>(c - 'a') < 26 ? static_cast<unsigned char>(c - 32) : c;
        secondOfPair_ = c == 0xC3 && pos_ < text_.size();
        return c;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool secondOfPair_ = false;
};

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    UpperBytes left(a);
    UpperBytes right(b);
    while (!left.done())
        if (left.next() != right.next()) return false;
    return true;
}

size_t ihash(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (UpperBytes bytes(text); !bytes.done();) {
        hash ^= bytes.next();
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

bool istartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

bool icontains(std::string_view text, std::string_view part) {
    return upper(text).find(upper(part)) != std::string::npos;
}

size_t length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

std::string left(std::string_view text, size_t count) {
    return std::string(text.substr(0, byteOffset(text, count)));
}

std::string right(std::string_view text, size_t count) {
    size_t total = length(text);
    if (count >= total) return std::string(text);
    return std::string(text.substr(byteOffset(text, total - count)));
}

std::string mid(std::string_view text, size_t start, size_t count) {
    if (start == 0) raiseRuntime(RuntimeError::InvalidArgument);
    size_t from = byteOffset(text, start - 1);
    if (count == std::string_view::npos) return std::string(text.substr(from));
    size_t to = from + byteOffset(text.substr(from), count);
    return std::string(text.substr(from, to - from));
}

std::string padRight(std::string_view text, size_t width) {
    size_t have = length(text);
    if (have >= width) return left(text, width);
    return std::string(text) + std::string(width - have, ' ');
}

std::string columns(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width;
    for (const auto& row : rows) {
        width.resize(std::max(width.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], length(row[i]));
    }
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) line += (i ? "  " : "") + padRight(row[i], width[i]);
        table += trimRight(line) + "\n";
    }
    return table;
}

std::string padLeft(std::string_view text, size_t width) {
    size_t have = length(text);
    if (have >= width) return left(text, width);
    return std::string(width - have, ' ') + std::string(text);
}

std::string formatInteger(int64_t value) { return std::to_string(value); }

std::string formatCount(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

bool holdsControlCharacter(std::string_view text) {
    for (char c : text)
        if (isControl(c)) return true;
    return false;
}

// Eight bytes at a time: nearly every setting of a style is tested for a line break as it is read.
bool holdsLineBreak(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    auto holdsByte = [](uint64_t word, unsigned char byte) {
        const uint64_t differences = word ^ (kOnes * byte);  // a zero byte where the byte stands
        return ((differences - kOnes) & ~differences & kHighBits) != 0;
    };
    auto holdsBreakAt = [&](size_t at) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        return holdsByte(word, '\r') || holdsByte(word, '\n');
    };
    if (text.size() < 8) {
        for (char c : text)
            if (c == '\r' || c == '\n') return true;
        return false;
    }
    for (size_t at = 0; at + 8 <= text.size(); at += 8)
        if (holdsBreakAt(at)) return true;
    // The last eight bytes, overlapping the words already seen.
    return holdsBreakAt(text.size() - 8);
}

namespace {

// "\xNN" for a byte an error shows as it stands.
void appendByteEscape(std::string& shown, unsigned char byte) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
}

}  // namespace

std::string escapeControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (!isControl(c)) {
            shown += c;
            continue;
        }
        switch (c) {
        case '\r': shown += "\\r"; break;
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        default: appendByteEscape(shown, static_cast<unsigned char>(c));
        }
    }
    return shown;
}

// Decodes one code point of strict UTF-8 at `pos`: its byte length, or 0 for a malformed,
// overlong or truncated sequence.
size_t decodeUtf8(std::string_view text, size_t pos, char32_t& codePoint) {
    auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || pos + length > text.size()) return 0;
    codePoint = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || surrogate) return 0;
    return length;
}

bool isUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c = 0;
        const size_t length = decodeUtf8(text, pos, c);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, pos, c);
        if (length == 0) {
            appendByteEscape(shown, static_cast<unsigned char>(text[pos++]));
            continue;
        }
        shown += escapeControls(text.substr(pos, length));
        pos += length;
    }
    return shown;
}

}  // namespace kestrium::text
