/*
 * Keeps the layers of a style, up to kMaxLayers, together with a default colour, and writes both
 * to the drawing definition file. Reading an element and calling code both go through Add, so a
 * stored layer passes the same setters either way. Export works on a sorted list of its own and
 * leaves the collection's order alone.
 */
#include "kestrium/Layers.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium {

Layers::Layers()
    : SettingsCollection("Drawing.Layers",
                         CollectionPolicy{.className = "Layers",
                                          .removeMarksChanged = true,
                                          .limit = {.most = kMaxLayers, .what = "layers", .holder = "a style", .message = 22092}}) {}

const ClassInfo& Layers::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Layers>("Layers", [](auto& c) {
        c.setting("DefaultColour", &Layers::defaultColour_, {.write = 1});
        // A bad layer costs only itself: the layers after it are still read, so the next save
        // keeps them.
        c.collection(&Layers::list_, {.element = "LAYER", .members = MemberReading::Whole}, &Layers::Add, {2});
    });
    return info;
}

// The layer is listed only when all three setters accepted its values.
std::shared_ptr<Layer> Layers::Add(int16_t nLayerNumber, const std::string& nName, int16_t nLayerColour) {
    // The limit is tested before a member is made, so a full list costs no half-built layer.
    list_.requireRoom();
    auto layer = list_.GetMemberObject();
    layer->set<int16_t>("LayerNumber", nLayerNumber);
    layer->set<std::string>("Name", nName);
    layer->set<int16_t>("LayerColour", nLayerColour);
    return list_.append(layer);
}

// ---- Drawing definition file ----

void Layers::ExportDDF(ExportLines& lines) const {
    // A default colour alone is enough to write the block; only an empty list with colour 0 writes
    // nothing.
    if (list_.empty() && defaultColour_ == 0) return;
    // The heading counts as one line and a default colour as a second: three layers with a default
    // colour need 2 + 3 = 5 lines.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "layers", .before = defaultColour_ != 0 ? 2 : 1});
    lines.storeThenAdvance("LAYER-NAMES-COLOURS");
    if (defaultColour_ != 0) lines.storeThenAdvance("DEFAULT-COLOUR " + text::formatInteger(defaultColour_));
    std::vector<std::shared_ptr<Layer>> ordered = list_.NewEnum();
    // The sort is stable, so layers that share a number come out in list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->LayerNumber() < b->LayerNumber(); });
    for (const auto& layer : ordered) {
        std::string line = text::formatInteger(layer->LayerNumber()) + "   '" + layer->Name() + "'";
        // Colour 0 is left out: layer 5 named Pipe with colour 3 gives "5   'Pipe'  COLOUR 3",
        // with colour 0 just "5   'Pipe'".
        if (layer->LayerColour() != 0) line += "  COLOUR " + text::formatInteger(layer->LayerColour());
        lines.storeThenAdvance(line);
    }
}

}  // namespace kestrium
