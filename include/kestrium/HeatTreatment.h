// The heat treatment and NDE of a style: their data file and the block of file-use definitions (the
// HeatTreatment element of the supplementary section). The section gives it its keyword at creation;
// the rest is the text-block file's.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/TextBlockFile.h"

namespace kestrium {

class KESTRIUM_API HeatTreatment : public TextBlockFile {
public:
    HeatTreatment();

    const ClassInfo& classInfo() const override;
};

}  // namespace kestrium
