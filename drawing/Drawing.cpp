#include "kestrium/Drawing.h"

#include "catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Controls.h"

#include <iterator>
#include <string_view>

namespace kestrium {
namespace {

constexpr const char* kControlsElement = "CONTROLS";

struct StandInRow {
    const char* className;
    const char* objectPath;
    const char* element;
};

// In the order of Drawing::StandIn, which is the order of the elements after CONTROLS.
constexpr StandInRow kStandIns[] = {
    {"Dimensions", "Drawing.Dimensions", "DIMENSIONS"},
    {"Format", "Drawing.Format", "FORMAT"},
    {"Content", "Drawing.Content", "CONTENT"},
    {"Welds", "Drawing.Welds", "WELDS"},
    {"Definitions", "Drawing.Definitions", "DEFINITIONS"},
    {"Layers", "Drawing.Layers", "LAYERS"},
};

}  // namespace

Drawing::Drawing() : SettingsObject("Drawing"), controls_(std::make_shared<kestrium::Controls>()) {
    static_assert(std::size(kStandIns) == kStandInCount);
    for (size_t i = 0; i < kStandInCount; ++i)
        standIns_[i] = std::make_shared<StandInSettings>(kStandIns[i].className, kStandIns[i].objectPath);
}

const ClassInfo& Drawing::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Drawing>("Drawing", [](auto& c) {
        c.readOnly("Content", &Drawing::Content);
        c.readOnly("Controls", &Drawing::Controls);
        c.readOnly("Definitions", &Drawing::Definitions);
        c.readOnly("Dimensions", &Drawing::Dimensions);
        c.readOnly("Format", &Drawing::Format);
        c.readOnly("Layers", &Drawing::Layers);
        c.property("Visible", &Drawing::Visible, &Drawing::setVisible);
        c.readOnly("Welds", &Drawing::Welds);
    });
    return info;
}

bool Drawing::ReadXML(const xml::Element& element) {
    readAttributes(*this, element, {{"Visible", "Visible", ReadAs::Boolean}});
    for (const xml::Element& node : element.childNodes()) tryStep([&] { readChild(node); });
    return false;
}

// Names are compared exactly: an element in other letter case, text and comments are passed over.
void Drawing::readChild(const xml::Element& node) const {
    const std::string name = node.localName();
    if (name == kControlsElement) {
        controls_->ReadXML(node);
        return;
    }
    for (size_t i = 0; i < kStandInCount; ++i) {
        if (name != kStandIns[i].element) continue;
        standIns_[i]->ReadXML(node);
        return;
    }
}

// Every child element is written, also when its child holds nothing but initial values.
bool Drawing::WriteXML(xml::Element& element) const {
    element.setAttribute("Visible", Variant(visible_));
    xml::Element controls = element.appendChild(kControlsElement);
    controls_->WriteXML(controls);
    for (size_t i = 0; i < kStandInCount; ++i) {
        xml::Element child = element.appendChild(kStandIns[i].element);
        standIns_[i]->WriteXML(child);
    }
    return false;
}

void Drawing::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    OptionSwitch::AddValue(attributeId("Visible"), Variant(visible_), switches);
    controls_->AddOptionSwitches(switches);
    for (StandIn which : {kDimensions, kFormat, kContent, kWelds}) child(which)->AddOptionSwitches(switches);
}

void Drawing::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // The definitions write their sizes in these units once they are built.
    [[maybe_unused]] const std::string boreUnits = controls_->GetBoreUnits();
    lines.setCount(1);
    for (StandIn which : {kDefinitions, kFormat, kLayers, kWelds}) child(which)->ExportDDF(lines);
}

void Drawing::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) const { child(kWelds)->SetAttributeMap(map); }

}  // namespace kestrium
