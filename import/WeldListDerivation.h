// What a welding definition says only by its shape, stated in the working document in terms the
// style's weld list takes: which layout is active, where the user-defined list's columns stand
// relative to its start, and which optional summary blocks are present. Runs on the WDF records
// once the file's lines are recorded.
#pragma once

#include "import/DefinitionRecords.h"

namespace kestrium {

class WeldListDerivation {
public:
    static void derive(DefinitionRecords& wdf);
};

}  // namespace kestrium
