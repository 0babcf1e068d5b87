// A style fragment merged into a style, by the host and by a template's coupling: whatever it
// holds, the merge ends with a result and a log, never a fault or a merge that starts itself again.
#include "FuzzImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrium::FuzzImport::instance().merge(kestrium::bytesOf(data, size));
    return 0;
}
