#include "kestrium/platform/XmlWriter.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kestrium::xml {
namespace {

constexpr const char* kNoStartTag = "an attribute must come before the element's content";
constexpr const char* kNoOpenElement = "no element is open";

// The bytes that an attribute text or a text node cannot hold as they are. In an attribute every
// control character is escaped (a line break would come back as a space); in text a tab and the
// line breaks stand as they are. A NUL ends the text, as it ends the text a Document holds.
enum Special : uint8_t { kInAttribute = 1, kInText = 2 };

constexpr std::array<uint8_t, 256> kSpecial = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 32; ++c) table[c] = kInAttribute | kInText;
    for (char c : {'\t', '\r', '\n'}) table[static_cast<unsigned char>(c)] = kInAttribute;
    table['&'] = kInAttribute | kInText;
    table['<'] = kInAttribute | kInText;
    table['>'] = kInText;
    table['"'] = kInAttribute;
    return table;
}();

void appendEscaped(std::string& out, std::string_view text, Special where) {
    const char* next = text.data();
    const char* const end = next + text.size();
    while (next != end) {
        const char* run = next;
        while (next != end && !(kSpecial[static_cast<unsigned char>(*next)] & where)) ++next;
        out.append(run, static_cast<size_t>(next - run));
        if (next == end) return;
        const auto c = static_cast<unsigned char>(*next++);
        switch (c) {
        case 0: return;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: {
            const char digits[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
            out.append(digits, sizeof digits);
        }
        }
    }
}

void requireValidName(std::string_view name) {
    if (!isValidName(name)) raiseRuntime(RuntimeError::InvalidArgument, std::string(name));
}

template <class Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

std::string XmlWriter::valueText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Single: return text::formatSingle(value.toSingle());
    case Variant::Type::Double: return text::formatDouble(value.toDouble());
    default: return value.toString();
    }
}

void XmlWriter::startElement(std::string_view name) {
    requireValidName(name);
    startElement(CheckedName{name});
}

void XmlWriter::startElement(CheckedName name) {
    closeStartTag();
    out_ += '<';
    open_.push_back({out_.size(), name.text.size()});
    out_ += name.text;
    startTagOpen_ = true;
}

void XmlWriter::attribute(std::string_view name, std::string_view text) {
    requireValidName(name);
    beginAttribute(name);
    appendEscaped(out_, text, kInAttribute);
    out_ += '"';
}

void XmlWriter::attribute(std::string_view name, const Variant& value) {
    requireValidName(name);
    attribute(CheckedName{name}, value);
}

void XmlWriter::attribute(CheckedName name, const Variant& value) {
    // Texts and whole numbers, nearly every value of a style, go to the text without a copy; any
    // other value is formatted first, so that one that cannot be written (Null) is refused before
    // anything of the attribute is written.
    const std::string* text = value.textIf();
    const Variant::Type type = value.type();
    const bool whole = type == Variant::Type::Integer || type == Variant::Type::Long;
    std::string formatted;
    if (!text && !whole && type != Variant::Type::Boolean) {
        formatted = valueText(value);
        text = &formatted;
    }
    beginAttribute(name.text);
    if (text)
        appendEscaped(out_, *text, kInAttribute);
    else if (whole)
        appendInteger(out_, value.toLong());
    else
        out_ += value.toBoolean() ? "True" : "False";
    out_ += '"';
}

void XmlWriter::text(std::string_view content) {
    if (open_.empty()) raiseRuntime(RuntimeError::InvalidArgument, kNoOpenElement);
    if (content.empty()) return;
    closeStartTag();
    appendEscaped(out_, content, kInText);
}

void XmlWriter::endElement() {
    if (open_.empty()) raiseRuntime(RuntimeError::InvalidArgument, kNoOpenElement);
    const OpenElement element = open_.back();
    open_.pop_back();
    if (startTagOpen_) {
        out_ += "/>";
        startTagOpen_ = false;
        return;
    }
    out_ += "</";
    out_.append(out_, element.nameAt, element.nameSize);
    out_ += '>';
}

void XmlWriter::beginAttribute(std::string_view name) {
    if (!startTagOpen_) raiseRuntime(RuntimeError::InvalidArgument, kNoStartTag);
    const size_t at = out_.size();
    out_.resize(at + name.size() + 3);
    char* next = out_.data() + at;
    *next++ = ' ';
    std::memcpy(next, name.data(), name.size());
    next += name.size();
    next[0] = '=';
    next[1] = '"';
}

void XmlWriter::closeStartTag() {
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

}  // namespace kestrium::xml
