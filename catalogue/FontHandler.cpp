#include "catalogue/FontHandler.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

namespace kestrium {
namespace {

constexpr const char* kFontFileName = "Fontstd.fif";
constexpr const char* kNumberKeyword = "VORTAN-FONT";
constexpr const char* kDescriptionKeyword = "DESCRIPTION";
// The keyword and the one separator character after it; the value starts behind them.
constexpr size_t kValueStart = 13;

// Whether the line starts with the keyword; if so, `value` gets the rest of the line behind the
// keyword and its separator, trimmed ("" for a line that holds no more than the keyword).
bool readKeyword(const std::string& line, std::string_view keyword, std::string& value) {
    if (!text::istartsWith(line, keyword)) return false;
    value = text::trim(text::mid(line, kValueStart));
    return true;
}

}  // namespace

FontHandler::FontHandler(const std::string& fontFolder) { LoadFonts(fs::join(fontFolder, kFontFileName)); }

void FontHandler::LoadFonts(const std::string& path) {
    std::vector<std::string> lines;
    try {
        lines = TextFileReader::readAllLines(path);
    } catch (const ComError&) {
        return;  // no font file: every font number is 0 and the font list holds only ""
    }
    std::string number;
    std::string value;
    for (const auto& line : lines) {
        if (readKeyword(line, kNumberKeyword, value))
            number = value;
        else if (readKeyword(line, kDescriptionKeyword, value))
            addPair(number, value);
    }
}

void FontHandler::addPair(const std::string& number, const std::string& description) {
    // A pair without a number or description has no key to file it under in that list.
    if (!number.empty() && !descriptionsByNumber_.contains(number)) descriptionsByNumber_.add(description, number);
    if (!description.empty() && !numbersByDescription_.contains(description))
        numbersByDescription_.add(number, description);
}

int16_t FontHandler::FontNumber(const std::string& description) const {
    const std::string* number = numbersByDescription_.find(description);
    if (!number) return 0;
    try {
        return text::toInteger(text::valueOf(*number));
    } catch (const ComError&) {
        return 0;
    }
}

std::string FontHandler::FontDescription(int16_t number) const {
    const std::string* description = descriptionsByNumber_.find(text::formatInteger(number));
    return description ? *description : std::string();
}

void FontHandler::LoadFontList(std::vector<std::string>& list) const {
    if (!list.empty()) list.erase(list.begin());
    list.emplace_back();
    for (const auto& entry : descriptionsByNumber_) list.push_back(entry.value);
}

}  // namespace kestrium
