// The named layers of a style with a default colour (the LAYERS element of the DRAWING section):
// an ordered list without keys of up to 50 layers added by the host. The drawing generator gets
// them in the LAYER-NAMES-COLOURS section of the drawing definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/Layer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API Layers : public SettingsCollection<Layer> {
public:
    // Add and AddMemberObject refuse a layer beyond this many (22092); the reader keeps every
    // layer of the style file.
    static constexpr size_t kMaxLayers = 50;

    Layers();

    const ClassInfo& classInfo() const override;

    // DefaultColour (validated), then the collection's members (GetMemberObject, AddMemberObject,
    // Remove, Count, Item): positions 1..Count only, 22031 and 22030 otherwise. Adding and
    // removing a layer both mark the change state 3, so the next export writes the new list;
    // AddMemberObject lists the given layer itself and does not (22092 when the list is full).
    //
    // A new layer with the number, name and colour (22092 when the list is full).
    std::shared_ptr<Layer> Add(int16_t nLayerNumber, const std::string& nName, int16_t nLayerColour);

    // Internal.
    // The style file holds DefaultColour, then one LAYER element per layer; a layer that is
    // missing an attribute or holds a number that does not convert is left out when read, and the
    // others are read.
    // LAYER-NAMES-COLOURS at the count (each line stored, then the count advanced): the default
    // colour when set, and one line per layer by ascending number. Nothing without layers and
    // default colour.
    void ExportDDF(ExportLines& lines) const override;

private:
    int16_t defaultColour_ = 0;
};

}  // namespace kestrium
