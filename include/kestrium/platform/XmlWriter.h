// Writes an XML text element by element, straight from the values: the bytes are those a Document
// holding the same nodes saves (no declaration, no indentation, the same escapes, an element
// without content closed with "/>"), without building the tree first. A style save writes every
// setting of a style this way. The text is gathered into a string, or handed a piece at a time to
// a sink, so that a text many times larger than the values it comes from is never held whole.
//
// Names are checked as a Document checks them (an invalid one raises 5); attribute names are not
// searched for a duplicate, so a writer gives each name once per element. Attributes go between
// startElement and the element's first content (text or a child element).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Variant.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::xml {

class KESTRIUM_API XmlWriter {
public:
    // The text is gathered, for take() and written().
    XmlWriter() = default;
    // The text goes to `sink` as it is written, in pieces of 64 KiB or more; flush() hands over
    // the rest.
    using Sink = std::function<void(std::string_view piece)>;
    explicit XmlWriter(Sink sink);

    // A name checked where it was declared (the rows of a settings class are checked as the class
    // is built), which the writer does not check again: a style save writes some ten thousand.
    struct CheckedName {
        std::string_view text;
    };

    void startElement(std::string_view name);
    void startElement(CheckedName name);
    // Booleans are written "True"/"False", numbers in their shortest text with a full stop,
    // whatever the locale; a text is written up to a NUL byte, if it holds one.
    void attribute(std::string_view name, const Variant& value);
    void attribute(CheckedName name, const Variant& value);
    void attribute(std::string_view name, std::string_view text);
    // A typed value, written as a variant of its type is written, without making the variant (a
    // setting's value goes from its field to the text this way).
    void attribute(CheckedName name, std::string_view text);
    void attribute(CheckedName name, bool value);
    void attribute(CheckedName name, int32_t value);
    void attribute(CheckedName name, float value);
    // A literal would otherwise be taken for a Boolean.
    void attribute(CheckedName name, const char* text) = delete;
    // Text content of the open element; an empty text adds nothing.
    void text(std::string_view content);
    // Closes the element opened last.
    void endElement();

    // The text written so far (whole once every element is closed); with a sink, what it has not
    // been handed yet.
    std::string_view written() const { return {out_.data(), size_}; }
    std::string take();
    // Hands the sink what it has not been handed yet (nothing without a sink).
    void flush();

    // The attribute text of a value, as attribute() writes it.
    static std::string valueText(const Variant& value);

private:
    // Writes ` name="`, in a start tag that is still open.
    void beginAttribute(std::string_view name);
    void closeStartTag();
    // The text in an attribute value or in text content, escaped for where it stands.
    void escaped(std::string_view text, uint8_t where);
    // Room for `count` more bytes after the text written; the caller writes them and adds them to
    // size_.
    char* room(size_t count);
    void grow(size_t count);
    void put(const char* bytes, size_t count);
    void put(std::string_view bytes);
    void put(char c);

    // Each open element's name, as its place in names_: the start tag may have gone to the sink
    // before the element ends.
    struct OpenElement {
        size_t nameAt;
        size_t nameSize;
    };

    // The text written, then room for more: out_.size() is the end of the room, size_ the end of
    // the text. Most of what is written is a few bytes at a time, which then costs a comparison
    // and a copy instead of a string's own bookkeeping for each.
    std::string out_;
    size_t size_ = 0;
    Sink sink_;
    // The names of the open elements, one after another.
    std::string names_;
    std::vector<OpenElement> open_;
    bool startTagOpen_ = false;
};

}  // namespace kestrium::xml
