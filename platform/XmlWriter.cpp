#include "kestrium/platform/XmlWriter.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"

#include <algorithm>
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
// line breaks stand as they are. A NUL ends the text, as it ends the text a Document holds. A byte
// from 0x80 begins a sequence that must be UTF-8, as the file says it is: a text that is not is
// refused, never written with a byte that a reader would take for another character.
enum Special : uint8_t { kInAttribute = 1, kInText = 2 };

constexpr std::array<uint8_t, 256> kSpecial = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 32; ++c) table[c] = kInAttribute | kInText;
    for (int c = 0x80; c < 256; ++c) table[c] = kInAttribute | kInText;
    for (char c : {'\t', '\r', '\n'}) table[static_cast<unsigned char>(c)] = kInAttribute;
    table['&'] = kInAttribute | kInText;
    table['<'] = kInAttribute | kInText;
    table['>'] = kInText;
    table['"'] = kInAttribute;
    return table;
}();

// What a writer with a sink gathers before it hands the text over: pieces of this size go to a file
// (AtomicFile) without a copy.
constexpr size_t kSinkPiece = size_t{64} << 10;

// The room a writer takes at a time: a page. The string holding it grows its capacity by doubling,
// so taking room a page at a time costs no more copies; it only never touches memory that the
// text will not fill, which for a large text would be as costly as writing it.
constexpr size_t kRoomStep = 4096;

// Nearly every piece written is a name, a number or a short value: up to 16 bytes are copied as
// two overlapping moves of fixed size, which need no call.
inline void copyBytes(char* to, const char* from, size_t count) {
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count != 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

}  // namespace

// The writes of a few bytes, inline: the library's own functions are otherwise called through
// its symbol table, however small.
inline char* XmlWriter::room(size_t count) {
    if (out_.size() - size_ < count) grow(count);
    return out_.data() + size_;
}

// Out of line: it runs once a page, the writes around it many times a line. With a sink, the text
// is handed over once it fills a piece, and its room is used again.
__attribute__((noinline)) void XmlWriter::grow(size_t count) {
    if (sink_ && size_ >= kSinkPiece) {
        flush();
        if (out_.size() >= count) return;
    }
    out_.resize(size_ + std::max(count, kRoomStep));
}

inline void XmlWriter::put(const char* bytes, size_t count) {
    copyBytes(room(count), bytes, count);
    size_ += count;
}

inline void XmlWriter::put(std::string_view bytes) { put(bytes.data(), bytes.size()); }

inline void XmlWriter::put(char c) {
    *room(1) = c;
    ++size_;
}

std::string XmlWriter::valueText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Single: return text::formatSingle(value.toSingle());
    case Variant::Type::Double: return text::formatDouble(value.toDouble());
    default: return value.toString();
    }
}

XmlWriter::XmlWriter(Sink sink) : sink_(std::move(sink)) {}

void XmlWriter::flush() {
    if (!sink_ || size_ == 0) return;
    sink_(std::string_view(out_.data(), size_));
    size_ = 0;
}

std::string XmlWriter::take() {
    out_.resize(size_);
    size_ = 0;
    return std::move(out_);
}

void XmlWriter::startElement(std::string_view name) {
    requireValidName(name);
    startElement(CheckedName{name});
}

void XmlWriter::startElement(CheckedName name) {
    closeStartTag();
    put('<');
    open_.push_back({names_.size(), name.text.size()});
    names_.append(name.text);
    put(name.text);
    startTagOpen_ = true;
}

void XmlWriter::attribute(std::string_view name, std::string_view text) {
    requireValidName(name);
    attribute(CheckedName{name}, text);
}

void XmlWriter::attribute(std::string_view name, const Variant& value) {
    requireValidName(name);
    attribute(CheckedName{name}, value);
}

// Texts, whole numbers and Booleans, nearly every value of a style, are written without a copy;
// any other value is formatted first, so that one that cannot be written (Null) is refused before
// anything of the attribute is written.
void XmlWriter::attribute(CheckedName name, const Variant& value) {
    if (const std::string* text = value.textIf()) return attribute(name, std::string_view(*text));
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Long: return attribute(name, value.toLong());
    case Variant::Type::Boolean: return attribute(name, value.toBoolean());
    default: {
        const std::string formatted = valueText(value);
        attribute(name, std::string_view(formatted));
    }
    }
}

void XmlWriter::attribute(CheckedName name, std::string_view text) {
    beginAttribute(name.text);
    escaped(text, kInAttribute);
    put('"');
}

void XmlWriter::attribute(CheckedName name, bool value) {
    beginAttribute(name.text);
    put(value ? std::string_view("True\"") : std::string_view("False\""));
}

void XmlWriter::attribute(CheckedName name, int32_t value) {
    beginAttribute(name.text);
    constexpr size_t kDigits = 12;  // a sign, ten digits and the closing quote
    char* const start = room(kDigits);
    char* const end = std::to_chars(start, start + kDigits, value).ptr;
    *end = '"';
    size_ += static_cast<size_t>(end + 1 - start);
}

void XmlWriter::attribute(CheckedName name, float value) { attribute(name, std::string_view(text::formatSingle(value))); }

void XmlWriter::text(std::string_view content) {
    if (open_.empty()) raiseRuntime(RuntimeError::InvalidArgument, kNoOpenElement);
    if (content.empty()) return;
    closeStartTag();
    escaped(content, kInText);
}

void XmlWriter::endElement() {
    if (open_.empty()) raiseRuntime(RuntimeError::InvalidArgument, kNoOpenElement);
    const OpenElement element = open_.back();
    open_.pop_back();
    if (startTagOpen_) {
        put("/>");
        startTagOpen_ = false;
        names_.resize(element.nameAt);
        return;
    }
    char* next = room(element.nameSize + 3);
    next[0] = '<';
    next[1] = '/';
    copyBytes(next + 2, names_.data() + element.nameAt, element.nameSize);
    next[element.nameSize + 2] = '>';
    size_ += element.nameSize + 3;
    names_.resize(element.nameAt);
}

void XmlWriter::beginAttribute(std::string_view name) {
    if (!startTagOpen_) raiseRuntime(RuntimeError::InvalidArgument, kNoStartTag);
    char* next = room(name.size() + 3);
    *next++ = ' ';
    copyBytes(next, name.data(), name.size());
    next += name.size();
    next[0] = '=';
    next[1] = '"';
    size_ += name.size() + 3;
}

void XmlWriter::closeStartTag() {
    if (!startTagOpen_) return;
    put('>');
    startTagOpen_ = false;
}

void XmlWriter::escaped(std::string_view text, uint8_t where) {
    const char* next = text.data();
    const char* const end = next + text.size();
    while (next != end) {
        const char* run = next;
        for (;;) {
            while (next != end && !(kSpecial[static_cast<unsigned char>(*next)] & where)) ++next;
            if (next == end || static_cast<unsigned char>(*next) < 0x80) break;
            // A character beyond ASCII stands as it is, in the run, once it is UTF-8.
            char32_t codePoint = 0;
            const size_t length = kestrium::text::decodeUtf8(text, static_cast<size_t>(next - text.data()), codePoint);
            if (length == 0) requireUtf8(text);  // raises
            next += length;
        }
        put(run, static_cast<size_t>(next - run));
        if (next == end) return;
        const auto c = static_cast<unsigned char>(*next++);
        switch (c) {
        case 0: return;
        case '&': put("&amp;"); break;
        case '<': put("&lt;"); break;
        case '>': put("&gt;"); break;
        case '"': put("&quot;"); break;
        default: {
            const char digits[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
            put(digits, sizeof digits);
        }
        }
    }
}

}  // namespace kestrium::xml
