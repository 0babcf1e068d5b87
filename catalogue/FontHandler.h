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

class ComError;

class FontHandler {
public:
    // Reads "Fontstd.fif" in the font folder. A missing or unreadable file gives an empty table,
    // and the handler keeps why.
    explicit FontHandler(const std::string& fontFolder);

    // What became of the font file: read (though it may list no font), not there, or there but
    // not readable as a font file.
    enum class FileState { Read, Missing, Unreadable };
    FileState fileState() const { return state_; }
    // The font file as named in the font folder (it is read when found without regard to case).
    const std::string& path() const { return path_; }
    // Why the file gave no table, said after its path: "does not exist", "is a folder, not a
    // file", "is a FIFO, not a file", "cannot be read (Input/output error)", the conversion's
    // error for text that could not be converted; "" once the file was read.
    const std::string& failure() const { return failure_; }
    // "Font file <path> <failure>", for a message; "" once the file was read.
    std::string describeFailure() const;
    // The font numbers that the file gives a description.
    size_t fontCount() const { return descriptionsByNumber_.count(); }
    // How many font numbers were asked for so far: a caller that compares the count before and
    // after its work knows whether the work used the table.
    uint64_t numberLookups() const { return numberLookups_; }

    // The font number of a description (without regard to case); 0 when the table has none, or
    // when the number does not fit 16 bits.
    int16_t FontNumber(const std::string& description) const;
    // The description stored under the number's plain decimal text ("7", never "07"); "" when none.
    std::string FontDescription(int16_t number) const;
    // Expands the "Load FontList" directive of a value list: removes the list's first entry (the
    // directive), then appends "" and every description in the file's order.
    void LoadFontList(std::vector<std::string>& list) const;

private:
    void LoadFonts();
    void noteFailure(const ComError& error);
    void addPair(const std::string& number, const std::string& description);

    std::string path_;
    FileState state_ = FileState::Read;
    std::string failure_;
    KeyedList<std::string> descriptionsByNumber_;
    KeyedList<std::string> numbersByDescription_;
    mutable uint64_t numberLookups_ = 0;
};

}  // namespace kestrium
