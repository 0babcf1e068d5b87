#include "import/ValueActions.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <stdexcept>

namespace kestrium {
namespace {

// Raised inside Apply when an action cannot apply; the caller then keeps the value as given.
struct CannotApply : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string substitute(const std::string& value, const std::string& entry) {
    const size_t open = entry.find('(');
    const size_t close = entry.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return value;
    const auto items = text::split(entry.substr(open + 1, close - open - 1), ":");
    if (items.size() % 2 != 0) throw CannotApply("odd number of SUBSTITUTE items");
    std::string result = value;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].empty()) continue;  // an empty find text matches nowhere
        result = text::replaceAll(result, items[i], items[i + 1]);
    }
    return result;
}

std::string fontDescription(const std::string& value) {
    const std::string number = text::trim(value);
    if (number.empty() || number.find_first_not_of("+-0123456789") != std::string::npos)
        throw CannotApply("not a font number");
    int16_t font = 0;
    try {
        font = text::toInteger(text::valueOf(number));
    } catch (const ComError&) {
        throw CannotApply("not a font number");  // beyond 16 bits
    }
    return fontHandler()->FontDescription(font);
}

}  // namespace

// The quoted text after TEXT is taken whole, however many words it holds: a symbol's text of
// several words keeps all of them. Joined onto a list ("+" target), the value holds the entries
// made so far on lines of their own and the new line last: only that line is rebuilt, so the
// list keeps every entry instead of the last one.
std::string ValueActions::CreateSymbolListEntry(const std::string& value) {
    const size_t lineEnd = value.rfind('\n');
    if (lineEnd != std::string::npos) return value.substr(0, lineEnd + 1) + CreateSymbolListEntry(value.substr(lineEnd + 1));
    const auto words = text::split(value, " ");
    std::string result;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "SKEY" && words[i] != "TEXT") continue;
        if (i + 1 >= words.size()) throw CannotApply(words[i] + " as the last word");
        if (words[i] == "SKEY") {
            result = words[i + 1];
            continue;
        }
        std::string quoted = words[i + 1];
        if (!quoted.empty() && quoted.front() == '\'') {
            // The text runs to the word that closes the quote (or to the end of the value).
            size_t last = i + 1;
            while ((quoted.size() < 2 || quoted.back() != '\'') && last + 1 < words.size()) {
                quoted += ' ';
                quoted += words[++last];
            }
        }
        result += ' ';
        result += text::replaceAll(quoted, "'", "");
    }
    return result;
}

std::string ValueActions::Apply(const std::string& value, std::string_view actions) {
    std::string working = value;
    try {
        for (const std::string& raw : text::split(actions, ";")) {
            const std::string action = text::upper(text::trim(raw));
            if (action == "STRIPQUOTES") {
                working = text::replaceAll(working, "'", "");
            } else if (text::left(action, 10) == "SUBSTITUTE") {
                working = substitute(working, text::trim(raw));
            } else if (action == "FONTNUMBERTOSTRING") {
                working = fontDescription(value);
            } else if (action == "CREATESYMBOLLISTENTRY") {
                working = CreateSymbolListEntry(value);
            }
        }
    } catch (const CannotApply&) {
        return value;  // the value as given, which the setter that takes it then judges
    }
    return working;
}

}  // namespace kestrium
