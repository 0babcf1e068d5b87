// The drawing frame of a style: the frame template, its positioned texts and the symbol table
// (the DRAWING-FRAME section). Until its own settings are built it is a stand-in: it keeps its
// element as read and writes it back unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

#include <memory>

namespace kestrium {

class DrawingFrame : public StandInSettings {
public:
    DrawingFrame();

    const ClassInfo& classInfo() const override;

    // The positioned texts (a stand-in for now), the same object for the frame's life.
    std::shared_ptr<StandInSettings> Attributes() const { return attributes_; }

    // Internal: drops the positioned texts when the settings tree ends.
    void ReleaseAttributes() { attributes_.reset(); }

private:
    std::shared_ptr<StandInSettings> attributes_;
};

}  // namespace kestrium
