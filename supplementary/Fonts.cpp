/*
 * Registers the fonts file as a data-file setting with no properties beyond its file entry, and
 * ties that entry to the style it belongs to.
 */
#include "kestrium/Fonts.h"

#include "kestrium/FileList.h"
#include "kestrium/settings/OwningStyle.h"

namespace kestrium {

Fonts::Fonts() : SettingsObject("Supplementary.Fonts"), FileSetting(FileEntry::List::Data, "Supplementary.Fonts") {}

const ClassInfo& Fonts::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Fonts>("Fonts", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Data});
    });
    return info;
}

void Fonts::AttachToStyle(const std::shared_ptr<const OwningStyle>& style) {
    // The file setting is handed a weak pointer, so it does not keep the style alive.
    file_.attach(std::weak_ptr<const OwningStyle>(style));
}


}  // namespace kestrium
