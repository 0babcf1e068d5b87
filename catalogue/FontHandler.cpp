#include "catalogue/FontHandler.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstring>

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

FontHandler::FontHandler(const std::string& fontFolder) : path_(fs::join(fontFolder, kFontFileName)) { LoadFonts(); }

void FontHandler::LoadFonts() {
    std::vector<std::string> lines;
    try {
        lines = TextFileReader::readAllLines(path_);
    } catch (const ComError& error) {
        // Without its font file the generator has no font numbers either: every number is 0 and
        // the font list holds only "". Why is kept, so that what uses the table can say so.
        noteFailure(error);
        return;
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

// The reader names a missing file, a folder and a FIFO alike ("File not found"); what stands at
// the path tells them apart. Any other failure is the system's reason, or the conversion's error.
void FontHandler::noteFailure(const ComError& error) {
    const auto* fileError = dynamic_cast<const FileError*>(&error);
    const int systemError = fileError ? fileError->systemError() : 0;
    state_ = FileState::Unreadable;
    if (systemError == 0 || systemError == ENOENT || systemError == ENOTDIR) {
        if (auto other = fs::notAFile(path_)) {
            failure_ = "is " + *other + ", not a file";
            return;
        }
        if (!fs::resolve(path_)) {
            state_ = FileState::Missing;
            failure_ = "does not exist";
            return;
        }
    }
    failure_ = "cannot be read (" + (systemError ? std::string(std::strerror(systemError)) : error.description()) + ")";
}

std::string FontHandler::describeFailure() const {
    return failure_.empty() ? std::string() : "Font file " + path_ + " " + failure_;
}

void FontHandler::addPair(const std::string& number, const std::string& description) {
    // A pair without a number or description has no key to file it under in that list.
    if (!number.empty() && !descriptionsByNumber_.contains(number)) descriptionsByNumber_.add(description, number);
    if (!description.empty() && !numbersByDescription_.contains(description))
        numbersByDescription_.add(number, description);
}

int16_t FontHandler::FontNumber(const std::string& description) const {
    ++numberLookups_;
    const std::string* number = numbersByDescription_.find(description);
    if (!number) return 0;
    try {
        return text::toInteger(text::valueOf(*number));
    } catch (const ComError&) {
        return 0;  // a number beyond 16 bits names no font the generator has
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
