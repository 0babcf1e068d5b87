#include "kestrium/Fonts.h"

#include "kestrium/FileList.h"
#include "kestrium/settings/OwningStyle.h"

namespace kestrium {

Fonts::Fonts() : SettingsObject("Supplementary.Fonts"), file_(FileEntry::List::Data, "Supplementary.Fonts") {}

const ClassInfo& Fonts::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Fonts>("Fonts", [](auto& c) {
        c.setting("Enabled", &Fonts::Enabled, &Fonts::SetEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("Path", &Fonts::Path, &Fonts::SetPath, {.inElement = InElement::NoAttribute, .validated = false});
    });
    return info;
}

void Fonts::AttachToStyle(const std::shared_ptr<const OwningStyle>& style) {
    file_.attach(std::weak_ptr<const OwningStyle>(style));
}

void Fonts::AttachFileList(const std::shared_ptr<FileList>& dataFiles) { file_.attach(dataFiles); }

}  // namespace kestrium
