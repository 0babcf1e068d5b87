// The drawing settings of a style (the DRAWING section): one setting of its own, Visible, and
// seven children: the drawing controls, dimensions, format, content, welds, drawing definitions
// and layers. It hands each child element of DRAWING to the child that owns it, fans the option
// switches and the drawing-definition file out to its children in a fixed order, and decides
// nothing about the settings themselves.
//
// The children are created with the Drawing and live as long as it, so a child a host holds stays
// the style's until the style is read again. The controls are built; the other six are stand-ins
// that keep their elements as they were read and add nothing to the exports until their own
// classes exist.
#pragma once

#include "catalogue/OptionSwitch.h"
#include "catalogue/SettingsObject.h"
#include "catalogue/StandInSettings.h"
#include "platform/Xml.h"

#include <array>
#include <memory>

namespace kestrium {

class AttributeMap;
class Controls;
class ExportLines;

class Drawing : public SettingsObject {
public:
    // Creates the children in the order controls, dimensions, format, content, welds,
    // definitions, layers; they are released in the reverse order.
    Drawing();

    const ClassInfo& classInfo() const override;

    std::shared_ptr<StandInSettings> Content() const { return child(kContent); }
    std::shared_ptr<kestrium::Controls> Controls() const { return controls_; }
    std::shared_ptr<StandInSettings> Definitions() const { return child(kDefinitions); }
    std::shared_ptr<StandInSettings> Dimensions() const { return child(kDimensions); }
    std::shared_ptr<StandInSettings> Format() const { return child(kFormat); }
    std::shared_ptr<StandInSettings> Layers() const { return child(kLayers); }
    void setVisible(bool value) { store("Visible", visible_, value); }
    bool Visible() const { return visible_; }
    std::shared_ptr<StandInSettings> Welds() const { return child(kWelds); }

    // Internal.
    // Reads Visible, then hands every child element whose name is exactly one of the children's
    // to that child, in document order (a name that occurs twice is read twice). Whatever a child
    // raises ends only that child's reading. Never raises; always False.
    bool ReadXML(const xml::Element& element);
    // Writes Visible and all seven child elements, in their fixed order. Always False.
    bool WriteXML(xml::Element& element) const;
    // Visible, then the controls, dimensions, format, content and welds, in this order: a later
    // contribution may read what an earlier one left in the array.
    void AddOptionSwitches(SwitchArray& switches) const;
    // The drawing section starts the drawing-definition file on line 1 whatever the count held:
    // the definitions, then the format, layers and welds.
    void ExportDDF(ExportLines& lines) const;
    // Only the welds use the project's attribute map.
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) const;

private:
    // The children after the controls, in the order of their elements.
    enum StandIn : size_t { kDimensions, kFormat, kContent, kWelds, kDefinitions, kLayers, kStandInCount };

    const std::shared_ptr<StandInSettings>& child(StandIn which) const { return standIns_[which]; }
    void readChild(const xml::Element& node) const;

    // Declared in creation order: members end in the reverse order, and so do array elements.
    std::shared_ptr<kestrium::Controls> controls_;
    std::array<std::shared_ptr<StandInSettings>, kStandInCount> standIns_;
    bool visible_ = false;
};

}  // namespace kestrium
