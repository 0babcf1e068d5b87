#include "catalogue/Globals.h"

#include "kestrium/Check.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FileBatch.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrium {

std::string textOrEmpty(const Variant& value) {
    if (value.isNull()) return {};
    return value.toString();
}

}  // namespace kestrium

namespace kestrium::Globals {
namespace {

// The product in the precision the runtime's arithmetic gives it: a 16-bit integer, a Boolean or
// a Single times the Single factor is a Single; anything else is a Double.
double multiply(const Variant& value, float factor) {
    switch (value.type()) {
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Single: return static_cast<double>(value.toSingle() * factor);
    default: return value.toDouble() * static_cast<double>(factor);
    }
}

}  // namespace

// Texts from hosts may hold CR LF, a lone LF or a lone CR; each ends a line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            current += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}


void AddTextLines(std::string_view text, ExportLines& lines, bool markBlank) {
    std::vector<std::string> textLines = SplitLines(text);
    lines.requireRoom({.members = static_cast<int64_t>(textLines.size()), .what = "text lines", .after = 1});
    for (std::string& line : textLines) {
        if (line.empty() && markBlank) line = "'BLANK'";
        lines.append(std::move(line));
    }
    lines.advance();
}

bool StageLinesToFile(FileBatch& batch, const std::string& path, const ExportLines& lines) {
    // A folder or anything else that is not a file where an old file is to go is refused, named for
    // what it is, before anything is written.
    if (const auto other = fs::notAFile(path)) fs::raiseNotAFile(fs::resolve(path).value_or(path), *other);
    // The batch takes a file whose name differs only in letter case with the target, as the
    // generator would find either.
    if (lines.count() <= 0) {
        batch.remove(path);
        return false;
    }
    // An entry may be a block of several lines (a definition text is kept whole in one entry);
    // each of its lines becomes a line of the file.
    std::vector<std::string> used;
    for (const std::string& entry : lines.usedLines()) {
        if (!text::holdsLineBreak(entry)) {
            used.push_back(entry);
            continue;
        }
        std::vector<std::string> block = SplitLines(entry);
        // Written as it stands, a break at the end of the entry is followed by the entry's own
        // line ending, an empty line.
        if (entry.back() == '\r' || entry.back() == '\n') block.emplace_back();
        for (std::string& line : block) used.push_back(std::move(line));
    }
    std::string bytes = TextFileWriter::encodeLines(path, used);
    // A read-only file is replaced all the same, and the new one stays read-only.
    batch.replace(path, std::move(bytes), AtomicFile::Bits::Kept);
    return true;
}

bool WriteLinesToFile(const std::string& path, const ExportLines& lines) {
    FileBatch batch;
    const bool written = StageLinesToFile(batch, path, lines);
    batch.commit();
    return written;
}

std::string AttributeCode(std::string_view name) {
    if (text::upper(text::left(name, 9)) != "ATTRIBUTE") return std::string(name);
    const int64_t n = Variant(text::mid(name, 10)).toLong();
    const int64_t code = n >= 100 ? -800 - n : -600 - n;
    return text::formatInteger(text::toLong(static_cast<double>(code)));
}

void SetContext(std::string_view prefix, const Dispatch& object) {
    Apartment& state = apartment();
    if (!prefix.empty() && prefix.front() == '+')
        state.extendContext(std::string(prefix.substr(1)) + object.TypeName());
    else
        state.setContext(std::string(prefix) + object.TypeName());
}

Variant ApplyFactor(const Variant& value, const std::string& attributeId, int16_t decimals) {
    try {
        if (decimals < 0) return value;
        if (!apartment().knowsAttribute(attributeId)) return value;
        auto check = globalCheck();
        const double rounded = text::roundHalfEven(multiply(value, UnitFactor(attributeId)), decimals);
        if (text::upper(text::trim(check->DataType(attributeId))) != "SINGLE" || decimals < 1)
            return Variant(rounded);
        // Formatting with a full stop gives what the locale's form with its separator replaced by a
        // full stop gives, without depending on the separator cached earlier.
        return Variant(text::formatDouble(rounded, "."));
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // A value that is no number, or one that the factor takes out of range, is written as it
        // stands: the export goes on with the value the settings hold.
        return value;
    }
}

// Factor answers 1 for a setting without a usable factor itself; what else it raises goes on.
float UnitFactor(const std::string& attributeId) {
    if (!apartment().knowsAttribute(attributeId)) return 1.0f;
    return globalCheck()->Factor(attributeId);
}

std::string AddBackslash(std::string_view path) {
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) return std::string(path);
    return std::string(path) + fs::kSeparator;
}

std::string DecimalSeparator() {
    return apartment().decimalSeparator();
}

}  // namespace kestrium::Globals
