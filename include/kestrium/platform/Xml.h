// A thin DOM over pugixml: documents that load from a file or a text (failure reported by the
// result, with the parser's reason and the offending source text), save without a declaration of
// their own or indentation, and element handles that read like the domain. Element and
// attribute names that come from data are checked before they are created.
//
// Never paste a value into an XPath text: compare values in code, or pass them as variables.
//
// Handles stay valid as long as their node is in the tree: removing a node (removeChild,
// removeChildren, setText) ends every handle to it and to what it held. Loading, clearing or
// making a new root gives the Document a fresh tree; handles taken before keep the old one alive.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace kestrium::xml {

struct KESTRIUM_API ParseError {
    std::string reason;      // the parser's description
    std::string sourceText;  // the line of the source where parsing stopped
    long line = 0;
    long column = 0;
    int systemError = 0;     // where the file could not be read: the errno (EFBIG: over the bound of a reading)
};

// True when `name` is a valid XML element or attribute name.
KESTRIUM_API bool isValidName(std::string_view name);
// Raises "Invalid procedure call or argument" with the name when it is no valid XML name.
KESTRIUM_API void requireValidName(std::string_view name);
// A value (an attribute's, a text's) that is not UTF-8 is refused (5, the text shown with its
// stray bytes as "\xNN"): every document this program writes says it is UTF-8, and a byte that
// is not would be read back as another character.
KESTRIUM_API void requireUtf8(std::string_view value);

class Document;

// A handle to one node (usually an element) of a document; cheap to copy. An empty handle is
// "no node" and converts to false; reading from it gives empty results, and changing it raises 91.
class KESTRIUM_API Element {
public:
    Element() = default;

    explicit operator bool() const;
    bool operator==(const Element& other) const;

    std::string name() const;       // as written, with any prefix
    std::string localName() const;  // without a prefix
    // The name as the document holds it, without a copy: valid while the node is in the tree. An
    // empty handle has an empty name.
    std::string_view nameView() const;
    // The same without a prefix.
    std::string_view localNameView() const;

    // Attribute by exact name: its text, or Null when missing.
    Variant attribute(std::string_view name) const;
    // The same, searched from where the previous search with this cursor ended: reading attributes
    // in about the order they are written costs one step each instead of a scan of the element.
    struct AttributeCursor {
        pugi::xml_attribute_struct* last = nullptr;
    };
    Variant attribute(std::string_view name, AttributeCursor& cursor) const;
    bool hasAttribute(std::string_view name) const;
    // The text, "" when missing.
    std::string attributeText(std::string_view name) const;
    // All attributes in document order.
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // Each attribute in document order, as views of its name and text in the document, without a
    // copy (a reader that looks for many of them goes through the element once).
    void eachAttribute(const std::function<void(std::string_view name, std::string_view text)>& visit) const;
    // Sets (or adds at the end) an attribute. Booleans are written "True"/"False", numbers in their
    // shortest text with a full stop, whatever the locale. An invalid name raises 5.
    void setAttribute(std::string_view name, const Variant& value);
    // Whether the element holds any attribute.
    bool hasAttributes() const;
    // Takes over an element written by an XmlWriter: each of its attributes is set as setAttribute
    // sets it (in place where this element has one of that name) and its child nodes are appended.
    void takeWritten(std::string_view writtenElement);
    void removeAttribute(std::string_view name);
    void removeAttributes();

    // Element children, all or those with the given local name, in document order.
    std::vector<Element> children(std::string_view localName = {}) const;
    // Every child node (elements, text, comments, ...) in document order, for copying content as
    // it stands.
    std::vector<Element> childNodes() const;
    Element child(std::string_view localName) const;  // the first, or no node
    Element parent() const;
    // The next element sibling, or the next with the given local name; with child() a walk over
    // the children that copies no list.
    Element nextSibling(std::string_view localName = {}) const;

    // Appends a new element; an invalid name raises 5, and so does a node that cannot hold it
    // (a text node, or a document that already has its element).
    Element appendChild(std::string_view name);
    // Appends a deep copy of a node of any document (this one or another); 5 where the copy
    // cannot go, 91 when the source is no node.
    Element appendCopy(const Element& source);
    // Removes a child node (5 when it is not a child of this node).
    void removeChild(const Element& child);
    // Removes every child node: elements, text and comments.
    void removeChildren();

    // Text content of the element (its text and CDATA children, concatenated) and replacing all
    // its children by one text node.
    std::string text() const;
    void setText(std::string_view value);

    // XPath 1.0 relative to this node. `variables` are bound as $name string variables. Only
    // element nodes are returned: attributes and text that a path selects are left out, since
    // every caller walks elements. An invalid path raises 5 with the parser's reason.
    std::vector<Element> selectNodes(std::string_view xpath,
                                     const std::map<std::string, std::string>& variables = {}) const;
    Element selectSingleNode(std::string_view xpath, const std::map<std::string, std::string>& variables = {}) const;

    // The node serialised as it is held (no indentation).
    std::string xml() const;
    // The same text handed to `out` piece by piece as it is made, for a node too large to be held
    // as one text; an error that `out` raises ends the printing and reaches the caller.
    void print(const std::function<void(std::string_view)>& out) const;
    // The child nodes serialised one after the other: the content without the node's own tags.
    std::string innerXml() const;

private:
    friend class Document;
    Element(std::shared_ptr<pugi::xml_document> owner, const pugi::xml_node& node);
    pugi::xml_node node() const;
    // The node, or 91 when there is none.
    pugi::xml_node requireNode() const;
    Element wrap(const pugi::xml_node& node) const;

    std::shared_ptr<pugi::xml_document> owner_;  // keeps the document alive
    pugi::xml_node_struct* node_ = nullptr;
};

// A document; copies share its tree until one of them loads, clears or makes a new root.
class KESTRIUM_API Document {
public:
    Document();

    // Replaces the content from a file or a text. On failure the result is false, the document is
    // empty and `error` (when given) tells why; a missing or unreadable file is such a failure, as
    // is a text without an element. Whitespace-only text is dropped unless asked to keep. A file's
    // encoding comes from its byte-order mark or declaration (UTF-8 otherwise); a text is UTF-8.
    // A failure of the file system (an I/O error) raises as the file error it is, never a false.
    // A file that does not parse is read again, for about a second at most, while it is seen
    // changing (another client replacing it); one that reads the same again fails at once. `bytes`
    // (when given) receives the bytes of the file that were parsed.
    bool load(std::string_view path, ParseError* error = nullptr, bool keepWhitespace = false,
              std::string* bytes = nullptr);
    // The one reading of a file of the program's own that its saves replace through a pending file
    // (a list, a project's data file): load() of the file, found again first where a replace of it
    // was cut short (its pending file put in place, or read where it cannot be, said either way).
    // A file missing when opened that stands a moment later (made meanwhile by another process, or
    // between the two steps of a share's replace) is read, not told missing. `from` (when given)
    // receives the path read: the file's, or its pending file's.
    bool loadSaved(std::string_view path, ParseError* error = nullptr, std::string* from = nullptr);
    // Whether a loadSaved that failed with `error`, reading `from`, found no file there: none at its
    // last look, or none now (as against one it could not use).
    static bool foundNoFile(const ParseError& error, const std::string& from);
    bool loadXml(std::string_view text, ParseError* error = nullptr, bool keepWhitespace = false);
    // Parses the bytes of a file already read, exactly as load() would parse the file.
    bool loadFileBytes(std::string_view bytes, ParseError* error = nullptr, bool keepWhitespace = false);

    // Saves atomically (a temporary file and a rename), UTF-8, no declaration added, no
    // indentation; raises the runtime's file error on failure. A document whose own declaration
    // names ISO-8859-1 is written in that encoding, so that it reads back as it was. Returns the
    // bytes written. The save is durable unless `sync` says the file is scratch (fs::Sync).
    std::string save(std::string_view path, fs::Sync sync = fs::Sync::Durable) const;
    // Saves as save() does, the text going to the file as it is made instead of being returned:
    // for a document too large to be held twice.
    void saveStreaming(std::string_view path, fs::Sync sync = fs::Sync::Durable) const;
    std::string xml() const;

    // The document element (the first element child), or no node.
    Element root() const;
    // Removes all content and makes a new document element.
    Element createRoot(std::string_view name);
    // The document node itself (to append comments or a root).
    Element documentNode() const;
    void clear();

private:
    bool parse(std::string_view bytes, bool fromFile, ParseError* error, bool keepWhitespace);

    std::shared_ptr<pugi::xml_document> doc_;
};

// The attribute's text, or `fallback` when there is no node or no such attribute.
KESTRIUM_API std::string attributeOr(const Element& node, std::string_view name, const std::string& fallback);

}  // namespace kestrium::xml
