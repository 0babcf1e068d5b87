// What the reading process of a Jet file (JetReader) sends to the library (JetFile) over its
// channel. It sends the whole file in parts, unasked: first the table list, then the rows of each
// table in turn, and then ends. Each part is a run of frames: a kind byte, the length of what
// follows as 4 bytes, and that. Numbers travel in this machine's own byte order: both ends are
// built from this library's sources, together, and installed together.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrium::db::jetframe {

enum class Frame : char {
    Tables = 'T',   // the user tables with their columns: the whole first part
    Row = 'R',      // one row of the table in turn
    End = 'E',      // the rows of the table in turn are complete
    Failure = 'X',  // the part cannot be read: the error's number, source and description
};
constexpr size_t kHeader = 5;

// A cell: its kind, then its value. A date travels as the Jet number it is stored as; the library
// turns it into the catalogue's date form.
enum class CellKind : char { Null, Integer, Number, Text };

// Written to the reading process's standard error after each part, so that what libmdb printed is
// told apart by part: bytes that libmdb does not print.
constexpr std::string_view kEndOfPart{"\0\x1e" "end of part\x1e\0", 15};

// A test's fault (JetFile::Fault) reaches the reading process as arguments: its step and its action
// are each the word at the enumerator's place in these lists.
constexpr std::array<std::string_view, 3> kStepWords{"open", "table", "row"};
constexpr std::array<std::string_view, 4> kActionWords{"crash", "abort", "stall", "repeat"};

}  // namespace kestrium::db::jetframe
