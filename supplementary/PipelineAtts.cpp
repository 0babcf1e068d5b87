/*
 * A text block file whose class name and object path both spell it "PipeLineAtts".
 */
#include "kestrium/PipelineAtts.h"

namespace kestrium {

PipelineAtts::PipelineAtts() : TextBlockFile("Supplementary.PipeLineAtts") {}

const ClassInfo& PipelineAtts::classInfo() const {
    static const SettingsClass info = describe("PipeLineAtts");
    return info;
}

}  // namespace kestrium
