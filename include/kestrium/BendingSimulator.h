// The parameters of the generator's pipe-bending simulation (the PIPE-BENDING element): whether it
// runs, which changes of machine, bender and hand it may make, the factors that weigh them, what
// the bends include, a nominated machine and bender with their priorities, and the remaining
// options. When the simulation is enabled it writes the PIPE-BENDING-PARAMETERS section of the
// drawing definition file. Every setting is validated, also when its value does not change.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API BendingSimulator : public SettingsObject {
public:
    BendingSimulator();

    // The 24 settings as rows in the interface's order; the element's order is the section's.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The heading, a "NO" line for each option switched off, the five factors, the nominations
    // that are set, the template length and the number of programs, then one untouched line;
    // nothing when the simulation is off. Lines are stored at the count, which is then advanced.
    void ExportDDF(ExportLines& lines) const override;

private:
    bool enabled_ = false;
    bool allowAdditionalAdjacentMaterial_ = false;
    bool allowAdditionalMaterialAtEnds_ = false;
    bool allowMachineChange_ = false;
    bool allowBenderChange_ = false;
    bool allowHandChange_ = false;
    int16_t adjacentMaterialSelectionFactor_ = 0;
    int16_t materialAtEndsSelectionFactor_ = 0;
    int16_t machineSelectionFactor_ = 0;
    int16_t benderSelectionFactor_ = 0;
    int16_t handSelectionFactor_ = 0;
    bool includeBendStretching_ = false;
    bool includeBendSpringback_ = false;
    bool includeWeldShrinkage_ = false;
    std::string nominatedMachine_;
    std::string nominatedBender_;
    bool useMachinePriority_ = false;
    bool useBenderPriority_ = false;
    bool machineOverBenderPriority_ = false;
    bool cutAndWeldCutPiece_ = false;
    bool rejectInvalidManufacturer_ = false;
    bool doClashChecking_ = false;
    int16_t templateLength_ = 0;
    int16_t bendingProgramTotal_ = 0;
};

}  // namespace kestrium
