// The machine key lives in an INI file on Linux. Only the key's own section counts; the file may
// hold others (a site may keep several products' keys in one file), which are skipped.
#include "platform/Registry.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kDefaultRegistryFile = "/etc/morvane/kestrium.ini";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<std::string> readRegistryFile() {
    std::string path = env::get("KESTRIUM_REGISTRY");
    if (path.empty()) path = kDefaultRegistryFile;
    try {
        return fs::readFile(path);
    } catch (const ComError&) {
        // No file (or no file but a folder) is a key that does not open. A file that is there but
        // cannot be read is no such answer: the start-up would go on with another catalogue.
        if (fs::fileExists(path)) throw;
        return std::nullopt;
    }
}

std::string_view withoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The section name of a "[name]" line, nullopt for any other line.
std::optional<std::string> sectionName(std::string_view line) {
    std::string trimmed = text::trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
    return trimmed.substr(1, trimmed.size() - 2);
}

bool isComment(std::string_view line) {
    std::string trimmed = text::trimLeft(line);
    return trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
}

}  // namespace

// A value keeps its text exactly as it stands after "=" (blanks included): a path may end in a
// blank. A name given twice takes its last value.
std::optional<Registry> Registry::openKestriumKey() {
    auto content = readRegistryFile();
    if (!content) return std::nullopt;
    std::string_view rest(*content);
    if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
    std::optional<Registry> key;
    bool inKey = false;
    for (const std::string& rawLine : text::split(rest, "\n")) {
        std::string_view line = withoutLineEnd(rawLine);
        if (auto section = sectionName(line)) {
            inKey = text::iequals(*section, kKeyPath);
            if (inKey && !key) key.emplace();
            continue;
        }
        size_t equals = line.find('=');
        if (!inKey || isComment(line) || equals == std::string_view::npos) continue;
        key->values_[text::upper(text::trim(line.substr(0, equals)))] = std::string(line.substr(equals + 1));
    }
    return key;
}

std::optional<std::string> Registry::queryValue(std::string_view name) const {
    auto found = values_.find(text::upper(text::trim(name)));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

}  // namespace kestrium
