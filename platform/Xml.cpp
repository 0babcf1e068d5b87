#include "kestrium/platform/Xml.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/XmlWriter.h"
#include "platform/FileReading.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/PendingFile.h"

#include <pugixml.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <iterator>

namespace kestrium::xml {
namespace {

// Comments and a declaration are part of what a file holds and must come back when it is saved.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
// The document is written as held: the generator and older readers of these files expect no
// declaration of ours and no indentation.
constexpr unsigned kWriteFormat = pugi::format_raw | pugi::format_no_declaration;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kOneDocumentElement = "a document holds only one top-level element";
constexpr const char* kCannotHoldChild = "this node cannot hold that child";
constexpr const char* kNotAChild = "the node is not a child of this node";

// ---- Names -----------------------------------------------------------------------------------

struct CodeRange {
    char32_t first;
    char32_t last;
};

constexpr CodeRange kNameStartChars[] = {
    {'A', 'Z'},       {'_', '_'},         {'a', 'z'},         {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},     {0x37F, 0x1FFF},    {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF},   {0xF900, 0xFDCF},   {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
constexpr CodeRange kOtherNameChars[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <size_t N>
bool inRanges(char32_t c, const CodeRange (&ranges)[N]) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const CodeRange& range) { return c >= range.first && c <= range.last; });
}

// ASCII bytes that may start a name and those that may follow in it (never a colon, nor any byte
// from 0x80: those take the full rules).
constexpr unsigned char kStartsName = 1;
constexpr unsigned char kContinuesName = 2;
constexpr auto kAsciiNameChars = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kStartsName | kContinuesName;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kStartsName | kContinuesName;
    table['_'] = kStartsName | kContinuesName;
    for (int c = '0'; c <= '9'; ++c) table[c] = kContinuesName;
    table['-'] = kContinuesName;
    table['.'] = kContinuesName;
    return table;
}();

// A name without a prefix: a name-start character, then name characters, no colon.
bool isNcName(std::string_view name) {
    if (name.empty()) return false;
    for (size_t pos = 0; pos < name.size();) {
        // Names in style files are nearly always ASCII, which needs no decoding or table search.
        const auto byte = static_cast<unsigned char>(name[pos]);
        if (byte < 0x80) {
            const bool start = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
            const bool other = (byte >= '0' && byte <= '9') || byte == '-' || byte == '.';
            if (!start && !(pos > 0 && other)) return false;
            ++pos;
            continue;
        }
        char32_t c = 0;
        size_t length = text::decodeUtf8(name, pos, c);
        if (length == 0) return false;
        bool allowed = inRanges(c, kNameStartChars) || (pos > 0 && inRanges(c, kOtherNameChars));
        if (!allowed) return false;
        pos += length;
    }
    return true;
}

std::string_view localNameOf(std::string_view name) {
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool isElementNamed(const pugi::xml_node& node, std::string_view localName) {
    if (node.type() != pugi::node_element) return false;
    return localName.empty() || localNameOf(node.name()) == localName;
}

bool hasElementChild(const pugi::xml_node& node) {
    return std::any_of(node.begin(), node.end(),
                       [](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
}

// A well-formed document has one top-level element; the library would take a second one.
void requireRoomFor(const pugi::xml_node& parent, pugi::xml_node_type childType) {
    if (parent.type() == pugi::node_document && childType == pugi::node_element && hasElementChild(parent))
        raiseRuntime(RuntimeError::InvalidArgument, kOneDocumentElement);
}

// ---- Attribute values ------------------------------------------------------------------------

// Numbers are written with a full stop whatever the user's locale, so that a file reads back the
// same on every machine; everything else takes the runtime's text form (Null raises 94).
std::string attributeValueText(const Variant& value) { return XmlWriter::valueText(value); }

// ---- Serialising -----------------------------------------------------------------------------

class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

std::string serialise(const pugi::xml_node& node) {
    StringWriter writer;
    node.print(writer, "", kWriteFormat, pugi::encoding_utf8);
    return writer.text;
}

// The library reads a file as Latin-1 when its declaration says so (these two names, any case);
// saving such a document in UTF-8 would garble every accented letter on the next load.
bool declaresLatin1(const pugi::xml_document& doc) {
    pugi::xml_node first = doc.first_child();
    if (first.type() != pugi::node_declaration) return false;
    std::string_view encoding = first.attribute("encoding").value();
    return text::iequals(encoding, "ISO-8859-1") || text::iequals(encoding, "latin1");
}

// Characters beyond Latin-1 become character references, which any reader turns back into the
// character (inside text and attribute values, where data lives).
std::string utf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        size_t length = text::decodeUtf8(utf8, pos, c);
        if (length == 0) {
            latin1 += utf8[pos++];
            continue;
        }
        if (c <= 0xFF)
            latin1 += static_cast<char>(c);
        else
            latin1 += "&#" + text::formatInteger(c) + ";";
        pos += length;
    }
    return latin1;
}

// The length of `utf8` without a sequence cut short at its very end, which the next piece of a
// text written in pieces completes.
size_t wholeCharacters(std::string_view utf8) {
    for (size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
        const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? utf8.size() - back : utf8.size();
    }
    return utf8.size();
}

// Hands the text to a file as the printer makes it, so that a large document is never held twice
// in memory; in Latin-1 where the document's declaration says so. An error of the file is kept and
// raised once the printer is through, as the printer does not expect one.
class FileWriter final : public pugi::xml_writer {
public:
    FileWriter(AtomicFile& file, bool latin1) : file_(file), latin1_(latin1) {}

    void write(const void* data, size_t size) override {
        if (failure_) return;
        try {
            if (!latin1_) {
                file_.write(std::string_view(static_cast<const char*>(data), size));
                return;
            }
            pending_.append(static_cast<const char*>(data), size);
            const size_t whole = wholeCharacters(pending_);
            file_.write(utf8ToLatin1(std::string_view(pending_).substr(0, whole)));
            pending_.erase(0, whole);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    void finish() {
        if (failure_) std::rethrow_exception(failure_);
        if (!pending_.empty()) file_.write(utf8ToLatin1(pending_));
    }

private:
    AtomicFile& file_;
    bool latin1_;
    std::string pending_;
    std::exception_ptr failure_;
};

std::string latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (char byte : latin1) {
        auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            utf8 += byte;
            continue;
        }
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

// ---- Parse errors ----------------------------------------------------------------------------

bool isLineBreakAt(std::string_view text, size_t pos) {
    if (text[pos] == '\n') return true;
    return text[pos] == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n');
}

// Line, column (both from 1, the column in characters) and the text of the line in which
// `offset` lies; a byte-order mark is not part of the first line.
void locateError(std::string_view text, size_t offset, ParseError& error) {
    size_t lineStart = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    offset = std::clamp(offset, lineStart, text.size());
    long line = 1;
    for (size_t pos = lineStart; pos < offset; ++pos) {
        if (!isLineBreakAt(text, pos)) continue;
        ++line;
        lineStart = pos + 1;
    }
    size_t lineEnd = std::min(text.find_first_of("\r\n", lineStart), text.size());
    error.line = line;
    error.column = static_cast<long>(text::length(text.substr(lineStart, offset - lineStart))) + 1;
    // A line of a message: around the place only, where the line is longer than one (a file of
    // one line of megabytes would carry them all into every copy of the message), cut at letters.
    constexpr size_t kShownBefore = 80, kShownAfter = 160;
    const auto letterStart = [&](size_t pos) {
        while (pos > lineStart && pos < lineEnd && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
        return pos;
    };
    const size_t at = std::min(offset, lineEnd);
    const size_t from = letterStart(at - lineStart > kShownBefore ? at - kShownBefore : lineStart);
    const size_t to = lineEnd - at > kShownAfter ? letterStart(at + kShownAfter) : lineEnd;
    error.sourceText = (from > lineStart ? "..." : "") + std::string(text.substr(from, to - from)) + (to < lineEnd ? "..." : "");
}

// The library counts its offset in the text after any conversion to UTF-8; the place is found
// for UTF-8 and Latin-1 sources, and for other encodings only the reason is given.
ParseError describeFailure(std::string_view bytes, const pugi::xml_parse_result& result) {
    ParseError error;
    error.reason = result.description();
    auto offset = static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0));
    if (result.encoding == pugi::encoding_utf8) locateError(bytes, offset, error);
    if (result.encoding == pugi::encoding_latin1) locateError(latin1ToUtf8(bytes), offset, error);
    return error;
}

// A name as an error can show it: bytes that are no UTF-8 as "\xNN".
std::string printableName(std::string_view name) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string shown;
    for (size_t pos = 0; pos < name.size();) {
        char32_t c = 0;
        size_t length = text::decodeUtf8(name, pos, c);
        if (length > 0 && c >= 0x20) {
            shown += name.substr(pos, length);
            pos += length;
            continue;
        }
        auto byte = static_cast<unsigned char>(name[pos++]);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
    }
    return shown;
}

// The parser takes any bytes up to the next delimiter for a name, but saving refuses a name that
// is no XML name (a byte that is not UTF-8, say). A document that could never be saved again is
// refused when it is read, at the element that holds the name.
// isValidName for a name as the parser holds it (ending in a NUL): a plain ASCII name is checked
// in one pass, without measuring it first.
bool isValidParsedName(const char* name) {
    const auto* byte = reinterpret_cast<const unsigned char*>(name);
    if (kAsciiNameChars[*byte] & kStartsName) {
        ++byte;
        while (kAsciiNameChars[*byte] & kContinuesName) ++byte;
        if (*byte == 0) return true;
    }
    return isValidName(name);
}

// A byte that may belong to a name the check below must look at: the parser takes a plain ASCII
// name only when it is a valid name, unless it holds a colon, so only a colon, a byte from 0x80
// or a control character other than white space can stand in a name to refuse.
bool isSuspect(unsigned char byte) {
    return byte == ':' || byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r');
}

// Where the first suspect byte from `pos` on stands; the text's size when there is none, as in
// most texts.
size_t firstSuspect(std::string_view text, size_t pos) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    for (; pos + 16 <= text.size(); pos += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(':')), _mm_cmplt_epi8(chunk, space));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            const size_t at = pos + static_cast<size_t>(std::countr_zero(mask));
            if (isSuspect(static_cast<unsigned char>(text[at]))) return at;
        }
    }
#endif
    for (; pos < text.size(); ++pos)
        if (isSuspect(static_cast<unsigned char>(text[pos]))) return pos;
    return text.size();
}

using InvalidName = std::optional<std::pair<pugi::xml_node, std::string>>;

// The element's own name or the first of its attributes' names that saving would refuse.
InvalidName invalidNameOf(const pugi::xml_node& element) {
    if (!isValidParsedName(element.name()))
        return std::make_pair(element, "invalid element name \"" + printableName(element.name()) + "\"");
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (isValidParsedName(attribute.name())) continue;
        return std::make_pair(element, "invalid attribute name \"" + printableName(attribute.name()) +
                                           "\" in element " + printableName(element.name()));
    }
    return std::nullopt;
}

// The node after `node` below `top`: depth first, in document order, without recursion.
pugi::xml_node nextInDocumentOrder(pugi::xml_node node, const pugi::xml_node& top) {
    if (node.first_child()) return node.first_child();
    while (node && !node.next_sibling() && node != top) node = node.parent();
    if (!node || node == top) return {};
    return node.next_sibling();
}

InvalidName firstInvalidName(const pugi::xml_node& top) {
    for (pugi::xml_node node = top.first_child(); node; node = nextInDocumentOrder(node, top))
        if (node.type() == pugi::node_element)
            if (auto invalid = invalidNameOf(node)) return invalid;
    return std::nullopt;
}

// The same answer as firstInvalidName, for a document parsed from `text` as UTF-8: the parser
// then keeps the bytes where they stood, and every name of an element's start tag lies between
// the element's name and the next element in document order. Only an element whose stretch of
// the text holds a suspect byte can hold a name to refuse, so only those are looked at; the
// suspect bytes of most files stand in values (a colon in a time or a drive).
InvalidName firstInvalidNameAtSuspects(const pugi::xml_document& document, std::string_view text) {
    size_t suspect = firstSuspect(text, 0);
    if (suspect == text.size()) return std::nullopt;
    // The element whose stretch of the text starts at `pendingStart`; the first suspect byte from
    // there on stands at `suspect`.
    pugi::xml_node pending;
    size_t pendingStart = 0;
    for (pugi::xml_node node = document.first_child(); node; node = nextInDocumentOrder(node, document)) {
        if (node.type() != pugi::node_element) continue;
        const ptrdiff_t offset = node.offset_debug();
        const auto start = static_cast<size_t>(offset);
        if (offset < 0 || start < pendingStart || start >= text.size()) return firstInvalidName(document);
        if (pending && suspect < start)
            if (auto invalid = invalidNameOf(pending)) return invalid;
        pending = node;
        pendingStart = start;
        if (suspect < start) suspect = firstSuspect(text, start);
        // No suspect byte from here on: no element from here on holds a name to refuse.
        if (suspect == text.size()) return std::nullopt;
    }
    return pending ? invalidNameOf(pending) : std::nullopt;
}

// ---- XPath -----------------------------------------------------------------------------------

pugi::xpath_node_set evaluate(const pugi::xml_node& context, std::string_view xpath,
                              const std::map<std::string, std::string>& variables) {
    pugi::xpath_variable_set bound;
    for (const auto& [name, value] : variables) bound.set(name.c_str(), value.c_str());
    try {
        pugi::xpath_query query(std::string(xpath).c_str(), &bound);
        pugi::xpath_node_set found = query.evaluate_node_set(context);
        found.sort();
        return found;
    } catch (const pugi::xpath_exception& failure) {
        raiseRuntime(RuntimeError::InvalidArgument, failure.result().description());
    }
}

}  // namespace

bool isValidName(std::string_view name) {
    // Nearly every name is plain ASCII without a prefix: one table look-up per byte. Anything
    // else takes the full rules below.
    if (!name.empty() && (kAsciiNameChars[static_cast<unsigned char>(name.front())] & kStartsName)) {
        size_t pos = 1;
        while (pos < name.size() && (kAsciiNameChars[static_cast<unsigned char>(name[pos])] & kContinuesName)) ++pos;
        if (pos == name.size()) return true;
    }
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) return isNcName(name);
    return isNcName(name.substr(0, colon)) && isNcName(name.substr(colon + 1));
}

void requireValidName(std::string_view name) {
    if (!isValidName(name)) raiseRuntime(RuntimeError::InvalidArgument, std::string(name));
}

void requireUtf8(std::string_view value) {
    if (!text::isUtf8(value)) raiseRuntime(RuntimeError::InvalidArgument, "A text to be written is not UTF-8: " + text::printable(value));
}

// ---- Element ---------------------------------------------------------------------------------

Element::Element(std::shared_ptr<pugi::xml_document> owner, const pugi::xml_node& node)
    : owner_(node ? std::move(owner) : nullptr), node_(node.internal_object()) {}

pugi::xml_node Element::node() const { return pugi::xml_node(node_); }

pugi::xml_node Element::requireNode() const {
    if (!node_) raiseRuntime(RuntimeError::ObjectNotSet);
    return node();
}

Element Element::wrap(const pugi::xml_node& node) const { return Element(owner_, node); }

Element::operator bool() const { return node_ != nullptr; }

bool Element::operator==(const Element& other) const { return node_ == other.node_; }

std::string Element::name() const { return node().name(); }

std::string Element::localName() const { return std::string(localNameView()); }

std::string_view Element::nameView() const { return node().name(); }

std::string_view Element::localNameView() const { return localNameOf(nameView()); }

Variant Element::attribute(std::string_view name) const {
    AttributeCursor cursor;
    return attribute(name, cursor);
}

// The search starts after the attribute the cursor last found and wraps around to the first, so a
// reader that asks in the written order takes one step per attribute.
Variant Element::attribute(std::string_view name, AttributeCursor& cursor) const {
    const pugi::xml_node element = node();
    if (!element) return Variant::null();
    const pugi::xml_attribute hint(cursor.last);
    auto matches = [&](const pugi::xml_attribute& item) {
        const char* itemName = item.name();
        for (size_t i = 0; i < name.size(); ++i)
            if (itemName[i] != name[i]) return false;  // also stops at the end of a shorter name
        return itemName[name.size()] == '\0';
    };
    auto found = [&](const pugi::xml_attribute& item) {
        cursor.last = item.next_attribute().internal_object();
        return Variant(std::string_view(item.value()));
    };
    for (pugi::xml_attribute item = hint; item; item = item.next_attribute())
        if (matches(item)) return found(item);
    for (pugi::xml_attribute item = element.first_attribute(); item && item != hint; item = item.next_attribute())
        if (matches(item)) return found(item);
    return Variant::null();
}

bool Element::hasAttribute(std::string_view name) const {
    return static_cast<bool>(node().attribute(std::string(name).c_str()));
}

std::string Element::attributeText(std::string_view name) const {
    return node().attribute(std::string(name).c_str()).value();
}

std::vector<std::pair<std::string, std::string>> Element::attributes() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const pugi::xml_attribute& item : node().attributes()) all.emplace_back(item.name(), item.value());
    return all;
}

void Element::eachAttribute(const std::function<void(std::string_view name, std::string_view text)>& visit) const {
    for (pugi::xml_attribute item = node().first_attribute(); item; item = item.next_attribute())
        visit(item.name(), item.value());
}

void Element::setAttribute(std::string_view name, const Variant& value) {
    pugi::xml_node target = requireNode();
    requireValidName(name);
    std::string valueText = attributeValueText(value);
    requireUtf8(valueText);
    std::string key(name);
    pugi::xml_attribute item = target.attribute(key.c_str());
    if (!item) item = target.append_attribute(key.c_str());
    if (!item) raiseRuntime(RuntimeError::InvalidArgument, kCannotHoldChild);
    item.set_value(valueText.c_str());
}

bool Element::hasAttributes() const { return static_cast<bool>(node().first_attribute()); }

// The text comes from an XmlWriter, so it parses; anything else is refused as a bad argument.
void Element::takeWritten(std::string_view writtenElement) {
    pugi::xml_node target = requireNode();
    if (target.type() != pugi::node_element) raiseRuntime(RuntimeError::InvalidArgument, kCannotHoldChild);
    pugi::xml_document written;
    if (!written.load_buffer(writtenElement.data(), writtenElement.size(), kParseOptions | pugi::parse_ws_pcdata,
                             pugi::encoding_utf8))
        raiseRuntime(RuntimeError::InvalidArgument, std::string(writtenElement));
    const pugi::xml_node source = written.document_element();
    for (pugi::xml_attribute item = source.first_attribute(); item; item = item.next_attribute()) {
        pugi::xml_attribute existing = target.attribute(item.name());
        if (!existing) existing = target.append_attribute(item.name());
        existing.set_value(item.value());
    }
    for (pugi::xml_node item = source.first_child(); item; item = item.next_sibling()) target.append_copy(item);
}

void Element::removeAttribute(std::string_view name) {
    requireNode().remove_attribute(std::string(name).c_str());
}

void Element::removeAttributes() { requireNode().remove_attributes(); }

std::vector<Element> Element::children(std::string_view localName) const {
    std::vector<Element> found;
    for (const pugi::xml_node& item : node().children())
        if (isElementNamed(item, localName)) found.push_back(wrap(item));
    return found;
}

std::vector<Element> Element::childNodes() const {
    std::vector<Element> all;
    for (const pugi::xml_node& item : node().children()) all.push_back(wrap(item));
    return all;
}

Element Element::child(std::string_view localName) const {
    for (const pugi::xml_node& item : node().children())
        if (isElementNamed(item, localName)) return wrap(item);
    return {};
}

Element Element::parent() const { return wrap(node().parent()); }

Element Element::nextSibling(std::string_view localName) const {
    for (pugi::xml_node item = node().next_sibling(); item; item = item.next_sibling())
        if (isElementNamed(item, localName)) return wrap(item);
    return {};
}

Element Element::appendChild(std::string_view name) {
    pugi::xml_node target = requireNode();
    requireValidName(name);
    requireRoomFor(target, pugi::node_element);
    pugi::xml_node created = target.append_child(std::string(name).c_str());
    if (!created) raiseRuntime(RuntimeError::InvalidArgument, kCannotHoldChild);
    return wrap(created);
}

Element Element::appendCopy(const Element& source) {
    pugi::xml_node target = requireNode();
    pugi::xml_node original = source.requireNode();
    requireRoomFor(target, original.type());
    pugi::xml_node copy = target.append_copy(original);
    if (!copy) raiseRuntime(RuntimeError::InvalidArgument, kCannotHoldChild);
    return wrap(copy);
}

void Element::removeChild(const Element& child) {
    pugi::xml_node target = requireNode();
    pugi::xml_node doomed = child.requireNode();
    if (doomed.parent() != target) raiseRuntime(RuntimeError::InvalidArgument, kNotAChild);
    target.remove_child(doomed);
}

void Element::removeChildren() { requireNode().remove_children(); }

std::string Element::text() const {
    std::string content;
    for (const pugi::xml_node& item : node().children())
        if (item.type() == pugi::node_pcdata || item.type() == pugi::node_cdata) content += item.value();
    return content;
}

void Element::setText(std::string_view value) {
    pugi::xml_node target = requireNode();
    if (target.type() != pugi::node_element) raiseRuntime(RuntimeError::InvalidArgument, kCannotHoldChild);
    requireUtf8(value);
    target.remove_children();
    if (value.empty()) return;
    target.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

std::vector<Element> Element::selectNodes(std::string_view xpath,
                                          const std::map<std::string, std::string>& variables) const {
    if (!node_) return {};
    std::vector<Element> elements;
    for (const pugi::xpath_node& item : evaluate(node(), xpath, variables))
        if (!item.attribute() && item.node().type() == pugi::node_element) elements.push_back(wrap(item.node()));
    return elements;
}

Element Element::selectSingleNode(std::string_view xpath,
                                  const std::map<std::string, std::string>& variables) const {
    std::vector<Element> elements = selectNodes(xpath, variables);
    return elements.empty() ? Element() : elements.front();
}

std::string Element::xml() const { return node_ ? serialise(node()) : std::string(); }

void Element::print(const std::function<void(std::string_view)>& out) const {
    if (!node_) return;
    // The parser's library is not told of errors: the first one is kept and raised after it.
    class Handing final : public pugi::xml_writer {
    public:
        explicit Handing(const std::function<void(std::string_view)>& out) : out_(out) {}
        void write(const void* data, size_t size) override {
            if (failure_) return;
            try {
                out_(std::string_view(static_cast<const char*>(data), size));
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        std::exception_ptr failure_;

    private:
        const std::function<void(std::string_view)>& out_;
    } writer(out);
    node().print(writer, "", kWriteFormat, pugi::encoding_utf8);
    if (writer.failure_) std::rethrow_exception(writer.failure_);
}

std::string Element::innerXml() const {
    std::string content;
    for (const pugi::xml_node& item : node().children()) content += serialise(item);
    return content;
}

// ---- Document --------------------------------------------------------------------------------

Document::Document() : doc_(std::make_shared<pugi::xml_document>()) {}

// The one reading of a document's file: bytes that do not parse are read again while the file is
// seen changing (fs::readUsable), so that a reading beside another client's replacement takes the
// old document or the new one rather than a torn view of the two.
bool Document::load(std::string_view path, ParseError* error, bool keepWhitespace, std::string* bytes) {
    ParseError failure;
    try {
        const bool parsed = fs::readUsable(path, [&](std::string_view read) {
            if (!parse(read, true, &failure, keepWhitespace)) return false;
            if (bytes) *bytes = read;
            return true;
        });
        if (!parsed && error) *error = std::move(failure);
        return parsed;
    } catch (const ComError& unread) {
        // A file system that could not answer (an I/O error) says nothing of the file: told as that.
        const auto* file = dynamic_cast<const FileError*>(&unread);
        // A file over the reading's bound was answered (by its size): unusable, as a damaged file is.
        if (FolderHandle::unanswered(unread) && !(file && file->systemError() == EFBIG)) throw;
        clear();
        // A file that is not there (found under no letter case either) is ENOENT's.
        const bool notFound = unread.number() == static_cast<int32_t>(RuntimeError::FileNotFound) &&
                              unread.source() == kRuntimeSource;
        if (error) *error = ParseError{unread.description(), {}, 0, 0, file ? file->systemError() : notFound ? ENOENT : 0};
        return false;
    }
}

bool Document::loadSaved(std::string_view path, ParseError* error, std::string* from) {
    // A file missing when opened may stand a moment later: one another process makes meanwhile (the
    // first list, when hosts start at once on a new folder), or one whose save was between its two
    // steps (a share's client replaces a file by removing it, or by moving aside the old file that a
    // process of its mount holds open, then renaming the new one over the name). It is found again
    // and read, never told as missing. Another machine's replacement is seen through this client for
    // as long as that client's two steps take on the server, which a busy machine stretches: the tries
    // pause a little longer each time, for at most about a second of the command's budget (a few tries
    // however long a busy machine takes over them).
    using std::chrono::milliseconds;
    constexpr int kTries = 6;
    constexpr milliseconds kComesBackWithin{1000}, kFirstPause{5}, kLongestPause{200};
    const Deadline::Command command;
    const milliseconds until = Deadline::left() - kComesBackWithin;
    const std::string target(path);
    // What was read is the file or its pending file: one of the two standing now is worth a new search.
    const auto standsAgain = [&] { return fs::fileExists(target) || fs::fileExists(PendingFile::nameFor(target)); };
    std::string found;
    ParseError failure;
    bool read = false;
    milliseconds pause = kFirstPause;
    for (int tried = 1;; ++tried, pause = std::min(pause * 2, kLongestPause)) {
        found = PendingFile::find(target);
        read = load(found, &failure);
        if (read || failure.systemError != ENOENT || !standsAgain()) break;
        if ((tried >= kTries && Deadline::left() <= until) || !Deadline::pause(pause, target)) break;
    }
    if (!read && error) *error = std::move(failure);
    if (from) *from = std::move(found);
    return read;
}

bool Document::foundNoFile(const ParseError& error, const std::string& from) {
    return error.systemError == ENOENT || !fs::fileExists(from);
}

bool Document::loadFileBytes(std::string_view bytes, ParseError* error, bool keepWhitespace) {
    return parse(bytes, true, error, keepWhitespace);
}

bool Document::loadXml(std::string_view text, ParseError* error, bool keepWhitespace) {
    return parse(text, false, error, keepWhitespace);
}

// Parses into a fresh tree, so that handles into the old content stay valid and a failure
// leaves nothing half-read behind.
bool Document::parse(std::string_view bytes, bool fromFile, ParseError* error, bool keepWhitespace) {
    auto fresh = std::make_shared<pugi::xml_document>();
    unsigned options = kParseOptions | (keepWhitespace ? pugi::parse_ws_pcdata : 0u);
    pugi::xml_encoding encoding = fromFile ? pugi::encoding_auto : pugi::encoding_utf8;
    pugi::xml_parse_result result = fresh->load_buffer(bytes.data(), bytes.size(), options, encoding);
    if (result) {
        // Other encodings are converted before parsing, so the offsets name no place in `bytes`.
        const InvalidName invalid = result.encoding == pugi::encoding_utf8 ? firstInvalidNameAtSuspects(*fresh, bytes)
                                                                           : firstInvalidName(*fresh);
        if (!invalid) {
            doc_ = std::move(fresh);
            return true;
        }
        result.status = pugi::status_bad_start_element;
        result.offset = invalid->first.offset_debug();
        clear();
        if (error) {
            *error = describeFailure(bytes, result);
            error->reason = invalid->second;
        }
        return false;
    }
    clear();
    if (error) *error = describeFailure(bytes, result);
    return false;
}

std::string Document::save(std::string_view path, fs::Sync sync) const {
    std::string bytes = serialise(*doc_);
    if (declaresLatin1(*doc_)) bytes = utf8ToLatin1(bytes);
    fs::writeFileAtomic(path, bytes, sync);
    return bytes;
}

void Document::saveStreaming(std::string_view path, fs::Sync sync) const {
    AtomicFile file{std::string(path), sync};
    FileWriter writer(file, declaresLatin1(*doc_));
    doc_->print(writer, "", kWriteFormat, pugi::encoding_utf8);
    writer.finish();
    file.commit();
}

std::string Document::xml() const { return serialise(*doc_); }

Element Document::root() const { return Element(doc_, doc_->document_element()); }

Element Document::createRoot(std::string_view name) {
    requireValidName(name);
    clear();
    return Element(doc_, doc_->append_child(std::string(name).c_str()));
}

Element Document::documentNode() const { return Element(doc_, *doc_); }

void Document::clear() { doc_ = std::make_shared<pugi::xml_document>(); }

std::string attributeOr(const Element& node, std::string_view name, const std::string& fallback) {
    if (!node || !node.hasAttribute(name)) return fallback;
    return node.attributeText(name);
}

}  // namespace kestrium::xml
