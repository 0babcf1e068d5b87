// The drawing settings of a style (the DRAWING section): one setting of its own, Visible, and
// seven children: the drawing controls, dimensions, format, content, welds, drawing definitions
// and layers. It hands each child element of DRAWING to the child that owns it, fans the option
// switches and the drawing-definition file out to its children in a fixed order, and decides
// nothing about the settings themselves.
//
// The children are created with the Drawing and live as long as it, so a child a host holds stays
// the style's until the style is read again. All seven are built.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/Xml.h"

#include <memory>

namespace kestrium {

class Content;
class Controls;
class Dimensions;
class Format;
class Definitions;
class ExportLines;
class Layers;
class Welds;

class KESTRIUM_API Drawing : public SettingsObject {
public:
    // Creates the children in the order controls, dimensions, format, content, welds,
    // definitions, layers; they are released in the reverse order.
    Drawing();

    // Visible, and the seven children as read-only properties; reading takes Visible, then hands
    // every child element whose name is exactly one of the children's to that child, in document
    // order (a name that occurs twice is read twice), and whatever a child raises ends only that
    // child's reading. Writing gives Visible and all seven child elements in their fixed order.
    const ClassInfo& classInfo() const override;

    // Typed access for C++ callers.
    const std::shared_ptr<kestrium::Controls>& Controls() const { return controls_; }
    const std::shared_ptr<kestrium::Welds>& Welds() const { return welds_; }

    // Internal.
    // Visible, then the controls, dimensions, format, content and welds, in this order: a later
    // contribution may read what an earlier one left in the array.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The drawing section starts the drawing-definition file on line 1 whatever the count held:
    // the definitions, then the format, layers and welds.
    void ExportDDF(ExportLines& lines) const override;

private:
    // Declared in creation order: members end in the reverse order.
    std::shared_ptr<kestrium::Controls> controls_;
    std::shared_ptr<Dimensions> dimensions_;
    std::shared_ptr<Format> format_;
    std::shared_ptr<Content> content_;
    std::shared_ptr<kestrium::Welds> welds_;
    std::shared_ptr<kestrium::Definitions> definitions_;
    std::shared_ptr<kestrium::Layers> layers_;
    bool visible_ = false;
};

}  // namespace kestrium
