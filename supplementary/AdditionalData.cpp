/*
 * Stores a block of additional DDF lines with a switch, and exports the lines only while the
 * switch is on.
 */
#include "kestrium/AdditionalData.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {

AdditionalData::AdditionalData() : SettingsObject("") {}

const ClassInfo& AdditionalData::classInfo() const {
    static const SettingsClass info = SettingsClass::build<AdditionalData>("AdditionalData", [](auto& c) {
        // Enabled is written first but read last, after the lines it governs.
        c.setting("Enabled", &AdditionalData::enabled_, {.write = 1, .read = 2, .validated = false});
        c.setting("DDFLines", &AdditionalData::ddfLines_, {.write = 2, .read = 1, .validated = false});
    });
    return info;
}

void AdditionalData::ExportDDF(ExportLines& lines) const {
    // The context is set before the switch is tested, so it changes even when nothing is exported.
    Globals::SetContext("+.", *this);
    if (!enabled_) return;
    lines.storeThenAdvance(ddfLines_);
}

}  // namespace kestrium
