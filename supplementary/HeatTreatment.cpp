/*
 * A text block file under "Supplementary.HeatTreatment"; its text, header and export come from
 * TextBlockFile.
 */
#include "kestrium/HeatTreatment.h"

namespace kestrium {

HeatTreatment::HeatTreatment() : TextBlockFile("Supplementary.HeatTreatment") {}

const ClassInfo& HeatTreatment::classInfo() const {
    static const SettingsClass info = describe("HeatTreatment");
    return info;
}

}  // namespace kestrium
