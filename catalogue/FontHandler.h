// The font table: the drawing generator names its text fonts by number, styles hold their
// descriptions. The table pairs them as the generator's font file "Fontstd.fif" lists them and is
// read once, when the object is created; a later change of the file is not seen.
//
// Only two kinds of line matter in the file, each a keyword of 11 characters, one separator
// character and a value (the keywords in any case):
//     VORTAN-FONT 3
//     DESCRIPTION Simplex
// A description belongs to the last number line before it. Both lists keep the file's order; a key
// that comes again is not added a second time, so the first pair stays.
#pragma once

#include "kestrium/platform/KeyedList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrium {

class FontHandler {
public:
    // Reads "Fontstd.fif" in the font folder. A missing or unreadable file gives an empty table.
    explicit FontHandler(const std::string& fontFolder);

    // The font number of a description (without regard to case); 0 when the table has none, or
    // when the number does not fit 16 bits.
    int16_t FontNumber(const std::string& description) const;
    // The description stored under the number's plain decimal text ("7", never "07"); "" when none.
    std::string FontDescription(int16_t number) const;
    // Expands the "Load FontList" directive of a value list: removes the list's first entry (the
    // directive), then appends "" and every description in the file's order.
    void LoadFontList(std::vector<std::string>& list) const;

private:
    void LoadFonts(const std::string& path);
    void addPair(const std::string& number, const std::string& description);

    KeyedList<std::string> descriptionsByNumber_;
    KeyedList<std::string> numbersByDescription_;
};

}  // namespace kestrium
