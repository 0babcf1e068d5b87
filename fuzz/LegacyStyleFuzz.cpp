// A legacy style and the files it names, imported into a style: whatever the files hold, the
// import ends with a result and a log, never a fault, a hang or a leak. Built once per kind of
// legacy style file (KESTRIUM_FUZZ_STYLE_EXTENSIONS, e.g. "def,dat"); the corpus of each target
// holds styles of its kind with their option-switch, definition or text files.
#include "FuzzImport.h"

#include "kestrium/platform/Text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> extensions = kestrium::text::split(KESTRIUM_FUZZ_STYLE_EXTENSIONS, ",");
    kestrium::FuzzImport::instance().import(kestrium::bytesOf(data, size), extensions);
    return 0;
}
