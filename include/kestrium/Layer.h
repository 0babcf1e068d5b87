// One named layer of a style: its number, name and colour. A member of Layers, stored as a LAYER
// element.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API Layer : public SettingsObject {
public:
    Layer();

    // LayerColour (validated under "Drawing.Layers.Layer.LayerColour"), LayerNumber and Name (not
    // validated: any number, any text). Typed access for the export:
    int16_t LayerColour() const { return layerColour_; }
    int16_t LayerNumber() const { return layerNumber_; }
    const std::string& Name() const { return name_; }

    const ClassInfo& classInfo() const override;

private:
    std::string name_;
    int16_t layerNumber_ = 0;
    int16_t layerColour_ = 0;
};

}  // namespace kestrium
