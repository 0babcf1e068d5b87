/*
 * Stores the sections, lines and attributes of a definition file in compact form and turns them
 * into XML elements on demand. Names and section attribute values are kept once in a shared text
 * table and referred to by number, while a line's values lie inside its own packed string. Line
 * and Section are handles of a records pointer plus indexes, so they look their data up anew on
 * each use. Reading a line walks its packed string from the front, and setting a value rebuilds
 * that string.
 */
#include "import/DefinitionRecords.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/XmlWriter.h"

namespace kestrium {
namespace {

// Writes seven bits per byte, lowest first, with the high bit set while more bytes follow: 300
// becomes 0xAC 0x02. The do loop makes zero take one byte, which readNumber needs to find.
void appendNumber(std::string& packed, size_t number) {
    do {
        const auto low = static_cast<unsigned char>(number & 0x7F);
        number >>= 7;
        packed.push_back(static_cast<char>(number != 0 ? low | 0x80 : low));
    } while (number != 0);
}

// Reverses appendNumber and leaves `at` just past the number: 0xAC 0x02 gives 44 + (2 << 7) = 300.
// The end of the text is not checked, so `at` must stand on the start of a complete number.
size_t readNumber(std::string_view packed, size_t& at) {
    size_t number = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(packed[at++]);
        number |= static_cast<size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return number;
    }
}

std::string_view localNameOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An attribute's text as the working document would hold it: the element's own conversion, and
// cut at a NUL, which an element's value cannot hold.
std::string heldText(const Variant& value) {
    std::string text = xml::XmlWriter::valueText(value);
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

}  // namespace

// A text's number is its index in texts_. Entries are not removed, so a number stays valid as long
// as the records do.
uint32_t DefinitionRecords::textId(std::string_view text) {
    const auto found = textIds_.find(text);
    if (found != textIds_.end()) return found->second;
    const auto id = static_cast<uint32_t>(texts_.size());
    // The deque never moves what it holds, so the index may view its texts.
    textIds_.emplace(texts_.emplace_back(text), id);
    return id;
}

void DefinitionRecords::eachPacked(std::string_view packed,
                                   const std::function<void(uint32_t id, std::string_view value)>& visit) const {
    // Values are found by length, not by a separator, so they may hold any bytes. Number 3 with
    // value "50" is stored as the bytes 3, 2, '5', '0'. The views passed to `visit` point into the
    // packed text, which must not change during the walk.
    for (size_t at = 0; at < packed.size();) {
        const auto id = static_cast<uint32_t>(readNumber(packed, at));
        const size_t length = readNumber(packed, at);
        visit(id, packed.substr(at, length));
        at += length;
    }
}

DefinitionRecords::Section DefinitionRecords::appendChild(std::string_view name) {
    // Checked first, so a refused name leaves neither a section nor a text behind.
    xml::requireValidName(name);
    sections_.push_back({textId(name), {}, {}});
    return Section(this, sections_.size() - 1);
}

// The index is not checked here; it must be below sectionCount().
DefinitionRecords::Section DefinitionRecords::section(size_t index) { return Section(this, index); }

DefinitionRecords::Section DefinitionRecords::child(std::string_view localName) {
    for (size_t k = 0; k < sections_.size(); ++k)
        if (localNameOf(textOf(sections_[k].name)) == localName) return Section(this, k);
    // The empty handle tests false, which is how a caller tells that nothing was found.
    return Section();
}

std::vector<DefinitionRecords::Section> DefinitionRecords::children(std::string_view localName) {
    std::vector<Section> found;
    for (size_t k = 0; k < sections_.size(); ++k)
        if (localName.empty() || localNameOf(textOf(sections_[k].name)) == localName) found.push_back(Section(this, k));
    return found;
}

void DefinitionRecords::print(const std::function<void(std::string_view)>& out) const {
    // The handles below only read.
    auto* self = const_cast<DefinitionRecords*>(this);
    // Elements need a parent to be appended to, so a throwaway document provides one. Each is
    // removed again once printed, which keeps memory use independent of the number of lines.
    xml::Document scratch;
    scratch.loadXml("<HOLDER/>");
    xml::Element holder = scratch.root();
    for (size_t k = 0; k < sections_.size(); ++k) {
        const Section section(self, k);
        xml::Element element = section.appendTo(holder);
        const size_t count = section.lineCount();
        // Without a line there is nothing to split the tag around, so the element is printed
        // whole.
        if (count == 0) {
            element.print(out);
            holder.removeChild(element);
            continue;
        }
        // The section's opening tag as the document writes it: the section printed with its
        // first line, less that line and the closing tag.
        const std::string first = section.line(0).appendTo(element).xml();
        const std::string whole = element.xml();
        const std::string closing = "</" + section.name() + ">";
        // With whole = <A MAPTO="x"><DATA N="1"/></A> the lengths are 30 - 13 - 4 = 13, which
        // leaves <A MAPTO="x">. This relies on xml() putting no white space between the tags.
        out(std::string_view(whole).substr(0, whole.size() - first.size() - closing.size()));
        holder.removeChild(element);
        out(first);
        // Starts at 1 because the first line went out with the opening tag.
        for (size_t n = 1; n < count; ++n) {
            xml::Element line = section.line(n).appendTo(holder);
            line.print(out);
            holder.removeChild(line);
        }
        out(closing);
    }
}

// ---- Line ----

std::string& DefinitionRecords::Line::packed() const { return records_->sections_[section_].lines[line_]; }

void DefinitionRecords::Line::eachAttribute(
    const std::function<void(std::string_view name, std::string_view value)>& visit) const {
    if (!records_) return;
    records_->eachPacked(packed(), [&](uint32_t id, std::string_view value) { visit(records_->textOf(id), value); });
}

// The visitor cannot stop the walk, so the whole line is read even after a match.
bool DefinitionRecords::Line::hasAttribute(std::string_view name) const {
    bool found = false;
    eachAttribute([&](std::string_view each, std::string_view) { found = found || each == name; });
    return found;
}

std::string DefinitionRecords::Line::attributeText(std::string_view name) const {
    std::string text;
    bool found = false;
    eachAttribute([&](std::string_view each, std::string_view value) {
        // A separate flag is needed because the first match may have an empty value, which the
        // text alone could not tell from no match.
        if (found || each != name) return;
        found = true;
        text.assign(value);
    });
    return text;
}

// A new value may differ in length and shift all that follows, so the line is packed afresh. The
// value keeps its position if the name is already there and goes to the end otherwise.
void DefinitionRecords::Line::setAttribute(std::string_view name, const Variant& value) {
    if (!records_) raiseRuntime(RuntimeError::ObjectNotSet);
    xml::requireValidName(name);
    const std::string text = heldText(value);
    const uint32_t id = records_->textId(name);
    std::string& line = packed();
    std::string rewritten;
    bool replaced = false;
    // The views passed in point into `line`, so the result is gathered in `rewritten` and moved
    // over only after the walk.
    records_->eachPacked(line, [&](uint32_t each, std::string_view held) {
        appendNumber(rewritten, each);
        const std::string_view kept = each == id && !replaced ? std::string_view(text) : held;
        replaced = replaced || each == id;
        appendNumber(rewritten, kept.size());
        rewritten.append(kept);
    });
    if (!replaced) {
        appendNumber(rewritten, id);
        appendNumber(rewritten, text.size());
        rewritten.append(text);
    }
    line = std::move(rewritten);
}

std::vector<std::pair<std::string, std::string>> DefinitionRecords::Line::attributes() const {
    std::vector<std::pair<std::string, std::string>> all;
    eachAttribute([&](std::string_view name, std::string_view value) { all.emplace_back(name, value); });
    return all;
}

xml::Element DefinitionRecords::Line::appendTo(xml::Element& parent) const {
    xml::Element data = parent.appendChild("DATA");
    eachAttribute([&](std::string_view name, std::string_view value) { data.setAttribute(name, Variant(std::string(value))); });
    return data;
}

// ---- Section ----

const std::string& DefinitionRecords::Section::name() const { return records_->textOf(records_->sections_[index_].name); }

std::string DefinitionRecords::Section::localName() const { return std::string(localNameOf(name())); }

bool DefinitionRecords::Section::hasAttribute(std::string_view name) const {
    if (!records_) return false;
    for (const auto& [each, value] : records_->sections_[index_].attributes)
        if (records_->textOf(each) == name) return true;
    return false;
}

// A missing attribute and an empty one both give ""; hasAttribute tells them apart.
std::string DefinitionRecords::Section::attributeText(std::string_view name) const {
    if (!records_) return {};
    for (const auto& [each, value] : records_->sections_[index_].attributes)
        if (records_->textOf(each) == name) return records_->textOf(value);
    return {};
}

void DefinitionRecords::Section::setAttribute(std::string_view name, const Variant& value) {
    if (!records_) raiseRuntime(RuntimeError::ObjectNotSet);
    xml::requireValidName(name);
    const uint32_t nameId = records_->textId(name);
    const uint32_t valueId = records_->textId(heldText(value));
    auto& attributes = records_->sections_[index_].attributes;
    for (auto& [each, held] : attributes)
        if (each == nameId) {
            // Only this section's reference changes; other sections that share the old text keep
            // it.
            held = valueId;
            return;
        }
    attributes.emplace_back(nameId, valueId);
}

DefinitionRecords::Line DefinitionRecords::Section::appendChild() {
    if (!records_) raiseRuntime(RuntimeError::ObjectNotSet);
    auto& lines = records_->sections_[index_].lines;
    lines.emplace_back();
    // The handle holds the index and not a pointer, so it survives when the vector moves its
    // strings as it grows.
    return Line(records_, index_, lines.size() - 1);
}

void DefinitionRecords::Section::removeLastLine() {
    // A handle to the removed line must not be used afterwards: its index is past the end until
    // the next appendChild, and then means the new line.
    if (records_ && !records_->sections_[index_].lines.empty()) records_->sections_[index_].lines.pop_back();
}

size_t DefinitionRecords::Section::lineCount() const {
    return records_ ? records_->sections_[index_].lines.size() : 0;
}

// The handles are gathered up front, so lines appended while a caller loops over the result are
// not visited.
std::vector<DefinitionRecords::Line> DefinitionRecords::Section::lines() const {
    std::vector<Line> all;
    const size_t count = lineCount();
    all.reserve(count);
    for (size_t k = 0; k < count; ++k) all.push_back(line(k));
    return all;
}

// Needs a handle that refers to a section, since name() uses the records without a check.
xml::Element DefinitionRecords::Section::appendTo(xml::Element& parent) const {
    xml::Element element = parent.appendChild(name());
    for (const auto& [name, value] : records_->sections_[index_].attributes)
        element.setAttribute(records_->textOf(name), Variant(records_->textOf(value)));
    return element;
}

}  // namespace kestrium
