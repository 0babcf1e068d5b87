// The importer's positioned-text step: the texts the generator prints on the drawing frame read
// from the legacy style into the POS element of the working document, then added to the drawing
// frame's attributes, or, for a text that is laid out as a table, to the table attributes.
//
// A positioned-text line holds the seventeen whole numbers that the export writes: text number,
// X and Y position, character width and height, X and Y spacing, columns, lines, direction,
// justification, rotation, colour and layer, weight, font number, barcode, truncation length.
// Positions, sizes and spacings stand in the file times the catalogue's unit factor of the
// setting; the import divides by that same factor, so whatever factor a site's catalogue gives,
// what the export wrote comes back as it was. A table text then takes its position and size to
// whole numbers, as it takes every value it is given.
#pragma once

#include "kestrium/platform/Xml.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class clsImport;

class PositionedTextImport {
public:
    explicit PositionedTextImport(clsImport& importer) : importer_(importer) {}

    // Fills the POS element. False only when the file could not be read; a style that names no
    // positioned-text file has nothing to read and answers True. A line with a number beyond the
    // 32-bit range is logged and passed over; the other lines are kept.
    bool ReadPOS();
    // Adds every frame text, then every table text, of the working document; a text that cannot
    // be added, like a line of the file that was passed over, is a refused line.
    bool ImportFrameTexts();
    // One DFAttribute or DFTableAttribute element added to its collection; a refusal is logged and
    // costs only that text.
    bool AddFrameText(const xml::Element& element);
    // What the last import added, refused and passed over, for the host's progress line.
    std::string counts() const;

    // The fields of one positioned-text line (field 1 at index 0) and whether it lays out a table.
    struct Record {
        std::array<int32_t, 17> fields{};
        bool table = false;
    };
    // The record a line of the file holds, nothing for a line that holds none. In a style file of
    // the older IDF form only lines that begin with 3 hold one. Raises overflow (6) for a number
    // beyond the 32-bit range.
    static std::optional<Record> recordOf(const std::string& line, bool idfForm);

    // The colour-and-layer field split as the export joins it: the colour's digits, then the layer
    // in three digits; a field of at most three digits is a layer without a colour.
    struct ColourAndLayer {
        int32_t colour;
        int32_t layer;
    };
    static ColourAndLayer splitColourAndLayer(int32_t field);

private:
    // What the file said: its records in file order and the attribute name found for each (an
    // index into the distinct names). The working document's POS element is made from them as it
    // is saved, and each text's element as it is added, so that a long file is never held as one
    // element per line besides the texts it adds.
    struct Texts {
        std::vector<Record> records;
        std::vector<uint32_t> nameOf;
        std::vector<std::string> names;
    };
    // The attribute names of the records, through the catalogue's drawing-frame rows; a failure
    // keeps the records named before it and drops the rest.
    void nameRecords(Texts& texts);
    // One record's DFAttribute or DFTableAttribute element, made in `holder`.
    static xml::Element makeElement(xml::Element& holder, const Texts& texts, size_t index);
    // Hands each record's element, of the given kind or of both (`table` unset), to `each`, in
    // file order; each element lives only for its call.
    static void forEachElement(const Texts& texts, std::optional<bool> table,
                               const std::function<void(const xml::Element&)>& each);

    clsImport& importer_;
    std::weak_ptr<const Texts> texts_;
    int skippedLines_ = 0;
    int frameTextsAdded_ = 0;
    int tableTextsAdded_ = 0;
    int failed_ = 0;
};

}  // namespace kestrium
