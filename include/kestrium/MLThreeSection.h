// A user-defined material list drawn in three sections (the THREE-SECTION element under
// USER-DEFINED): one direction for all, per section its content keyword and largest number of
// entries, and how far below the start the second and third begin (both measured from the start).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/MLListSection.h"

namespace kestrium {

class KESTRIUM_API MLThreeSection : public MLListSection {
public:
    MLThreeSection();
    const ClassInfo& classInfo() const override;
    void ExportMLD(ExportLines& lines, float x, float y) const override;

private:
    bool listDown_ = false;
    std::string section1Content_;
    int16_t section1MaxEntries_ = 0;
    std::string section2Content_;
    int16_t section2MaxEntries_ = 0;
    float section2YOffset_ = 0;
    std::string section3Content_;
    int16_t section3MaxEntries_ = 0;
    float section3YOffset_ = 0;
};

}  // namespace kestrium
