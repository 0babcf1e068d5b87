// A user-defined material list drawn in two sections (the TWO-SECTION element under
// USER-DEFINED): per section its content keyword, direction and largest number of entries, and how
// far below the start the second one begins.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/MLListSection.h"

namespace kestrium {

class KESTRIUM_API MLTwoSection : public MLListSection {
public:
    MLTwoSection();
    const ClassInfo& classInfo() const override;
    void ExportMLD(ExportLines& lines, float x, float y) const override;

private:
    std::string section1Content_;
    bool section1Down_ = false;
    int16_t section1MaxEntries_ = 0;
    std::string section2Content_;
    bool section2Down_ = false;
    int16_t section2MaxEntries_ = 0;
    float section2YOffset_ = 0;
};

}  // namespace kestrium
