// A user-defined material list drawn in one section (the ONE-SECTION element under USER-DEFINED):
// its content keyword, direction and largest number of entries.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/MLListSection.h"

namespace kestrium {

class KESTRIUM_API MLOneSection : public MLListSection {
public:
    MLOneSection();
    const ClassInfo& classInfo() const override;
    void ExportMLD(ExportLines& lines, float x, float y) const override;

private:
    std::string content_;
    bool listDown_ = false;
    int16_t maxEntries_ = 0;
};

}  // namespace kestrium
