// What a drawing definition says in a form the keyword map cannot carry line by line, stated in
// the working document in terms the style takes: a symbol line's key and text rejoined into one
// value (the line parser splits them into separate values), the symbol table marked visible, what
// a weld enclosure line leaves out, and the pipe-bending options the file leaves out (the
// generator writes only the refused ones). Runs on the DDF records once the file's lines are
// recorded.
#pragma once

#include "import/DefinitionRecords.h"

namespace kestrium {

class DrawingDefinitionDerivation {
public:
    static void derive(DefinitionRecords& ddf);
};

}  // namespace kestrium
