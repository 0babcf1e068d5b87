// The pipeline attributes of a style: their data file and the block of pipeline reference-location
// definitions (the PipelineAtts element of the supplementary section; the class answers to
// PipeLineAtts). The section gives it its keyword at creation; the rest is the text-block file's.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/TextBlockFile.h"

namespace kestrium {

class KESTRIUM_API PipelineAtts : public TextBlockFile {
public:
    PipelineAtts();

    const ClassInfo& classInfo() const override;
};

}  // namespace kestrium
