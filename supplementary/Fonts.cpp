#include "kestrium/Fonts.h"

namespace kestrium {

Fonts::Fonts() : SettingsObject("Supplementary.Fonts"), FileSetting(FileEntry::List::Data, "Supplementary.Fonts") {}

const ClassInfo& Fonts::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Fonts>("Fonts", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Data});
    });
    return info;
}

}  // namespace kestrium
