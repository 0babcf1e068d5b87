// What the importer read from one definition file (.ddf, .mld, .wdf), held compactly: its sections
// in file order, each with its attributes (MAPTO, SKIPPED) and its lines, and each line as the
// named values the parser took from it, packed into one short text. A file of millions of lines
// is thus held in about its own size, where an element per line would take ten times that.
//
// It reads like the working document's elements it stands for (a section is the element named by
// its heading, a line its DATA element), so that the derivations and the apply step read as they
// would over elements; the elements themselves are made one at a time, only where one is needed:
// for a line's log entry and as the working document is saved (print).
//
// Handles are cheap to copy and stay valid while the records live; appending sections or lines
// never ends a handle.
#pragma once

#include "kestrium/platform/Variant.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrium {

class DefinitionRecords {
public:
    class Line;
    class Section;

    DefinitionRecords() = default;
    DefinitionRecords(const DefinitionRecords&) = delete;
    DefinitionRecords& operator=(const DefinitionRecords&) = delete;

    // A new section at the end; a name that is no XML name raises 5, as an element's would.
    Section appendChild(std::string_view name);
    // The first section of that local name, or no section.
    Section child(std::string_view localName);
    // The sections, all or those of that local name, in order.
    std::vector<Section> children(std::string_view localName = {});
    size_t sectionCount() const { return sections_.size(); }
    Section section(size_t index);

    // The sections as the working document's elements, in order, handed to `out` piece by piece:
    // each line's element is made, printed and let go before the next.
    void print(const std::function<void(std::string_view)>& out) const;

    class Line {
    public:
        Line() = default;
        explicit operator bool() const { return records_ != nullptr; }

        bool hasAttribute(std::string_view name) const;
        // The text, "" when missing.
        std::string attributeText(std::string_view name) const;
        // Sets the value in place, or adds it at the end, as an element's attribute is set; an
        // invalid name raises 5.
        void setAttribute(std::string_view name, const Variant& value);
        // Each named value in order.
        void eachAttribute(const std::function<void(std::string_view name, std::string_view value)>& visit) const;
        std::vector<std::pair<std::string, std::string>> attributes() const;
        // The line as a DATA element appended to `parent`.
        xml::Element appendTo(xml::Element& parent) const;

    private:
        friend class DefinitionRecords;
        friend class Section;
        Line(DefinitionRecords* records, size_t section, size_t line)
            : records_(records), section_(section), line_(line) {}
        std::string& packed() const;

        DefinitionRecords* records_ = nullptr;
        size_t section_ = 0;
        size_t line_ = 0;
    };

    class Section {
    public:
        Section() = default;
        explicit operator bool() const { return records_ != nullptr; }

        // The name as read, and without a prefix, as an element's.
        const std::string& name() const;
        std::string localName() const;
        bool hasAttribute(std::string_view name) const;
        std::string attributeText(std::string_view name) const;
        void setAttribute(std::string_view name, const Variant& value);

        // A new empty line (DATA) at the end of the section.
        Line appendChild();
        // Takes back the section's last line.
        void removeLastLine();
        size_t lineCount() const;
        Line line(size_t index) const { return Line(records_, index_, index); }
        // The first line, or no line.
        Line firstLine() const { return lineCount() == 0 ? Line() : line(0); }
        std::vector<Line> lines() const;
        size_t index() const { return index_; }

        // The section as an element appended to `parent`, without its lines.
        xml::Element appendTo(xml::Element& parent) const;

    private:
        friend class DefinitionRecords;
        Section(DefinitionRecords* records, size_t index) : records_(records), index_(index) {}

        DefinitionRecords* records_ = nullptr;
        size_t index_ = 0;
    };

private:
    // A file repeats a few section names, value names and section attributes (MAPTO) many times:
    // each is held once (texts_) and named by its number.
    struct SectionData {
        uint32_t name = 0;
        std::vector<std::pair<uint32_t, uint32_t>> attributes;  // name and value
        // Each line packed: per value, the name's number and the value's length (both as
        // variable-length numbers) and the value's bytes.
        std::vector<std::string> lines;
    };

    uint32_t textId(std::string_view text);
    const std::string& textOf(uint32_t id) const { return texts_[id]; }
    // Calls `visit` with each value of a packed line.
    void eachPacked(std::string_view packed,
                    const std::function<void(uint32_t id, std::string_view value)>& visit) const;

    // A deque: a file of many sections grows without moving those it holds.
    std::deque<SectionData> sections_;
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, uint32_t> textIds_;
};

}  // namespace kestrium
