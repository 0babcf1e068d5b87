// The importer's alternative-text step: the generator's numbered replacement texts read from the
// legacy style into the ALT element of the working document (one ATEXT per text, N and TEXT), then
// added to the style's alternative texts after those it already has.
//
// A text line is "-250  Replacement wording": the number in the first four characters, the text
// from the fifth on. Only the numbers the generator reads from this file (-599..-200 and
// -899..-800) are texts; the header lines and every other line of the style file are passed over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class clsImport;

class AlternativeTextImport {
public:
    explicit AlternativeTextImport(clsImport& importer) : importer_(importer) {}

    // Fills the ALT element (also when no line is a text). False only when the file could not be
    // read; a style that names no alternative-text file has nothing to read and answers True.
    bool ReadALT();
    // Adds every ATEXT of the working document; one that cannot be added is a refused line.
    bool ImportATexts();
    // One text added to the style; a refusal (a number the catalogue does not know) is logged and
    // costs only that text.
    bool AddAText(int16_t number, const std::string& text);

    // What the last import added and refused, for the host's progress line.
    std::string counts() const;

    struct TextLine {
        int16_t number;
        std::string text;
    };
    // The text a line of the file holds, nothing for a line that holds none.
    static std::optional<TextLine> textLine(const std::string& line);

private:
    // The texts the file holds, in file order. The working document's ATEXT elements are made from
    // them as it is saved, so that a long file is never held as one element per line besides the
    // texts it adds.
    using Texts = std::vector<TextLine>;

    clsImport& importer_;
    std::weak_ptr<const Texts> texts_;
    int added_ = 0;
    int failed_ = 0;
};

}  // namespace kestrium
