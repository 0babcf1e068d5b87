/*
 * Owns the seven sections of a drawing and passes export work on to them. For option switches it
 * sets the context, adds its own Visible and then lets each child add to the same array. For the
 * definition file it restarts the line count and has four of the sections write in turn.
 */
#include "kestrium/Drawing.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Content.h"
#include "kestrium/Controls.h"
#include "kestrium/Dimensions.h"
#include "kestrium/Format.h"
#include "kestrium/Definitions.h"
#include "kestrium/Layers.h"
#include "kestrium/Welds.h"

namespace kestrium {

// Every section is created here, which is why the export methods use the pointers without a null
// test.
Drawing::Drawing()
    : SettingsObject("Drawing"),
      controls_(std::make_shared<kestrium::Controls>()),
      dimensions_(std::make_shared<Dimensions>()),
      format_(std::make_shared<Format>()),
      content_(std::make_shared<Content>()),
      welds_(std::make_shared<kestrium::Welds>()),
      definitions_(std::make_shared<kestrium::Definitions>()),
      layers_(std::make_shared<kestrium::Layers>()) {}

const ClassInfo& Drawing::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Drawing>("Drawing", [](auto& c) {
        // Positions give the element order, Controls first and Layers last, whatever the row
        // order. Visible's write number 1 does not clash with Controls' position 1, as settings
        // and child elements are numbered separately.
        c.child("Content", &Drawing::content_, {.element = "CONTENT", .position = 4});
        c.child("Controls", &Drawing::controls_, {.element = "CONTROLS", .position = 1});
        c.child("Definitions", &Drawing::definitions_, {.element = "DEFINITIONS", .position = 6});
        c.child("Dimensions", &Drawing::dimensions_, {.element = "DIMENSIONS", .position = 2});
        c.child("Format", &Drawing::format_, {.element = "FORMAT", .position = 3});
        c.child("Layers", &Drawing::layers_, {.element = "LAYERS", .position = 7});
        c.setting("Visible", &Drawing::visible_, {.write = 1});
        c.child("Welds", &Drawing::welds_, {.element = "WELDS", .position = 5});
    });
    return info;
}

void Drawing::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    addSwitches<"Visible">(*this, switches);
    eachChild([&](const SettingsObject& child) { child.AddOptionSwitches(switches); });
}

// The generator's file takes the sections in an order of its own, not the element order.
void Drawing::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // The definitions do not hold the bore units themselves; they need them for the "N.S." line of
    // sections sorted by bore.
    const std::string boreUnits = controls_->GetBoreUnits();
    // Must precede the first section, since each one continues from the count the last one left.
    lines.setCount(1);
    definitions_->ExportDDF(lines, boreUnits);
    for (const auto* child : ChildList{format_.get(), layers_.get(), welds_.get()})
        child->ExportDDF(lines);
}

}  // namespace kestrium
