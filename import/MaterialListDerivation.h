// What a material list definition says only by its shape, stated in the working document in
// terms the style's material list takes: which layout is active, how many sections a user-defined
// list has and what each holds, where its columns and spool tables stand relative to the list's
// start, which optional title and heading blocks are present, and how a user-defined cut list is
// laid out. Runs on the MLD records once the file's lines are recorded; the apply step then sets
// the derived data together with the parsed data.
#pragma once

#include "import/DefinitionRecords.h"

#include <string>

namespace kestrium {

class MaterialListDerivation {
public:
    // A section whose derived data cannot be formed (a cut list or spool table without its start
    // position) is marked skipped (attribute SKIPPED with the reason) and is not applied; the rest
    // of the list still is.
    static void derive(DefinitionRecords& mld);

    // A section content ("BOLT-NUT-DOWN") as content and direction: split at the last hyphen that
    // comes before a direction word, so a content that holds hyphens of its own keeps them. False
    // when the text names no direction.
    static bool splitContent(const std::string& text, std::string& content, bool& down);
};

}  // namespace kestrium
