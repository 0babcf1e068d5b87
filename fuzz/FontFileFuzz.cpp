// The generator's font file, read as single-byte text: any content gives a font table (possibly
// empty), never a fault.
#include "catalogue/FontHandler.h"
#include "kestrium/platform/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        std::string pattern = "/tmp/kestrium-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    kestrium::fs::writeFileAtomic(folder + "/Fontstd.fif", std::string(reinterpret_cast<const char*>(data), size));
    kestrium::FontHandler fonts(folder);
    std::vector<std::string> list{"Load FontList"};
    fonts.LoadFontList(list);
    for (const std::string& description : list) (void)fonts.FontNumber(description);
    (void)fonts.FontDescription(1);
    return 0;
}
