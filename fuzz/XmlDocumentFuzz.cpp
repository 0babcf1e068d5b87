// The reader of every XML file the system keeps (style files, IsoDirList.xml, ProjectList.xml,
// project data files): whatever bytes it is given, it either refuses them or gives a document that
// serialises to a text that reads again. A document that reads but cannot be written back would
// give a style that can never be saved.
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kestrium::xml::Document document;
    if (!document.loadFileBytes(bytes)) return 0;
    kestrium::xml::Document again;
    if (!again.loadXml(document.xml())) std::abort();
    // Written back the way a section kept as read is written: every name through the writer's check.
    for (const auto& element : document.documentNode().selectNodes("//*")) {
        if (!kestrium::xml::isValidName(element.name())) std::abort();
        for (const auto& [name, value] : element.attributes())
            if (!kestrium::xml::isValidName(name)) std::abort();
    }
    return 0;
}
