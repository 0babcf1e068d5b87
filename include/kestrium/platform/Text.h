// Text and number rules of the component runtime that the system's behaviour depends on:
// the value of a text, half-even rounding, the text forms of numbers, blank trimming, splitting
// and case folding. Strings are UTF-8; positions and lengths count characters, never bytes.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::text {

// The number at the start of a text: optional sign, digits, one full stop, optional exponent
// ("E" or "D"); blanks and tabs are skipped anywhere inside. Never depends on the locale; a text
// that does not start with a number is 0.
KESTRIUM_API double valueOf(std::string_view text);

// The value of a number already reduced to the plain form "[-]digits[.digits][e[+|-]digits]", as
// the readers of numbers build it: overflow (6) beyond a Double, 0 when too small to hold.
KESTRIUM_API double plainNumberValue(std::string_view number);

// Conversions of a number to the 16-bit and 32-bit integer types: halves to even, overflow (6)
// outside the type's range.
KESTRIUM_API int16_t toInteger(double value);
KESTRIUM_API int32_t toLong(double value);
// A double narrowed to a 32-bit float; overflow (6) when it does not fit.
KESTRIUM_API float toSingle(double value);

// Rounds to `decimals` places, halves to even on the exact binary value (0.125 -> 0.12).
KESTRIUM_API double roundHalfEven(double value, int decimals);

// Default text forms: shortest text with at most 7 (Single) or 15 (Double) significant digits,
// no trailing zeros, exponent form for very large or small magnitudes ("1E+20", "1E-05").
KESTRIUM_API std::string formatSingle(float value, std::string_view decimalSeparator = ".");
KESTRIUM_API std::string formatDouble(double value, std::string_view decimalSeparator = ".");

// Removes blanks (never tabs) from both ends, or from one end.
KESTRIUM_API std::string trim(std::string_view text);
KESTRIUM_API std::string trimLeft(std::string_view text);
KESTRIUM_API std::string trimRight(std::string_view text);

// Splits at every separator; empty parts stay, an empty text gives no parts.
KESTRIUM_API std::vector<std::string> split(std::string_view text, std::string_view separator);
KESTRIUM_API std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Replaces every occurrence of `find` (exact case) by `with`.
KESTRIUM_API std::string replaceAll(std::string_view text, std::string_view find, std::string_view with);

// Case folding of ASCII and Latin-1 letters.
KESTRIUM_API std::string upper(std::string_view text);
KESTRIUM_API std::string lower(std::string_view text);
// upper into a buffer the caller keeps, for look-ups that must not allocate on every call.
KESTRIUM_API void upperInto(std::string_view text, std::string& folded);
KESTRIUM_API bool iequals(std::string_view a, std::string_view b);
// A hash of the upper-cased text, computed without a copy: texts that iequals holds equal hash
// alike.
KESTRIUM_API size_t ihash(std::string_view text);
// ihash and iequals for the look-ups of an unordered container keyed by names compared without
// regard to case: a name given as a view is looked up without a folded copy.
struct KESTRIUM_API IHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return ihash(text); }
};
struct KESTRIUM_API IEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return iequals(a, b); }
};
KESTRIUM_API bool istartsWith(std::string_view text, std::string_view prefix);
KESTRIUM_API bool icontains(std::string_view text, std::string_view part);

// Character-based access (UTF-8 code points).
KESTRIUM_API size_t length(std::string_view text);
KESTRIUM_API std::string left(std::string_view text, size_t count);
KESTRIUM_API std::string right(std::string_view text, size_t count);
// `start` is 1-based as in the runtime; npos takes the rest.
KESTRIUM_API std::string mid(std::string_view text, size_t start, size_t count = std::string_view::npos);
// A text of `count` blanks, or the text padded with blanks / cut to `width` characters.
KESTRIUM_API std::string padRight(std::string_view text, size_t width);
KESTRIUM_API std::string padLeft(std::string_view text, size_t width);
// Rows laid out as a table for a terminal: each column as wide as its widest text (in
// characters), columns two blanks apart, one line per row ended by "\n", and no blanks at the end
// of a line. Rows may have fewer cells than others.
KESTRIUM_API std::string columns(const std::vector<std::vector<std::string>>& rows);

// Control characters (U+0000 to U+001F and U+007F): a name holding one, or a one-line value
// holding a line break, would change the shape of the generator's line files.
KESTRIUM_API bool holdsControlCharacter(std::string_view text);
KESTRIUM_API bool holdsLineBreak(std::string_view text);
// The text with every control character shown as an escape ("\r", "\n", "\t", "\x1B"), so an
// error message can show a value that holds one on a single line.
KESTRIUM_API std::string escapeControls(std::string_view text);

// Strict UTF-8, as every XML file this program writes declares it: the byte length of the one code
// point at `pos` (set in `codePoint`), or 0 for a malformed, overlong, cut-short or surrogate
// sequence. A name or text that is not UTF-8 throughout cannot be written into such a file: a
// reader would take it for another name.
KESTRIUM_API size_t decodeUtf8(std::string_view text, size_t pos, char32_t& codePoint);
KESTRIUM_API bool isUtf8(std::string_view text);
// The text as an error shows it on one line: control characters as escapeControls shows them, and
// every byte that is no part of UTF-8 as "\xNN" ("Caf\xE9").
KESTRIUM_API std::string printable(std::string_view text);

// Decimal digits with a leading minus when negative.
KESTRIUM_API std::string formatInteger(int64_t value);
// A count for a person to read in a message: digits grouped by three with commas ("40,000"),
// whatever the locale.
KESTRIUM_API std::string formatCount(int64_t value);

}  // namespace kestrium::text
