// The drawing frame of a style: the frame template, its positioned texts and the symbol table
// (the DRAWING-FRAME section). Until its own settings are built it is a stand-in: it keeps its
// element as read and writes it back unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

#include <memory>
#include <string>

namespace kestrium {

class DrawingFrame : public StandInSettings {
public:
    DrawingFrame();

    const ClassInfo& classInfo() const override;

    // The positioned texts (a stand-in for now), the same object for the frame's life.
    std::shared_ptr<StandInSettings> Attributes() const { return attributes_; }

    // Internal: drops the positioned texts when the settings tree ends.
    void ReleaseAttributes() { attributes_.reset(); }

    // The template format that goes with the drawing controls' output format. Held as given (no
    // validation, no change state); the kept element is not touched, so a save writes the frame
    // as it was read.
    const std::string& TemplateFormat() const { return templateFormat_; }
    // Internal: stores the template format that the controls derived from a new output format.
    void SetTemplateFormat(const std::string& templateFormat) { templateFormat_ = templateFormat; }
    // Internal: points the template file at the file with this extension beside it. The frame
    // keeps no template file of its own yet, so there is nothing to point.
    void ApplyTemplateExtension(const std::string&) {}

private:
    std::shared_ptr<StandInSettings> attributes_;
    std::string templateFormat_;
};

}  // namespace kestrium
