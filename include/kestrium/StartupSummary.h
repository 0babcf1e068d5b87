// What the start-up read, for a host to show: where the catalogue was found and in which format,
// the rows of each table it loaded, the folders it settled and what the font file gave.
#pragma once

#include "kestrium/Export.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kestrium {

struct KESTRIUM_API StartupSummary {
    std::string componentFolder;
    std::string catalogueFile;  // the path the catalogue was opened on
    std::string catalogueFormat;  // the format's name
    bool copiedIntoMemory = false;  // a catalogue in the older single-file format is read into memory
    std::vector<std::pair<std::string, size_t>> tableRows;  // each loaded table with its row count
    std::string appDataPath;
    std::string fontPath;
    std::string fontFile;  // the font file in the font folder
    size_t fontCount = 0;  // the font numbers it gives a description
    std::string fontFileFailure;  // why it could not be read ("does not exist", ...); "" when it was read
};

}  // namespace kestrium
