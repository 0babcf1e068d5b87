// The dimensioning options of a style (the DIMENSIONS element of the DRAWING section): what is
// dimensioned and how (valves, taps, supports, branches, coordinates), the units and formats of
// the figures, stand-outs and limits. One per Drawing; everything reaches the generator through
// the option switches.
//
// Every setter follows the common rule (validate under "Drawing.Dimensions." and the property
// name, store and mark the style changed only when the value differs); MinOffset adds a clamp:
// any value from 10.00 up to (not including) 10.01 is held as 9.9.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API Dimensions : public SettingsObject {
public:
    Dimensions();

    // The 43 settings, as rows in the interface order.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The settings in the generator's order: inches or else the feet-and-inches tolerance, and the
    // support format only when the units digit of switch 40, as the earlier contributors left it,
    // is not 2.
    void AddOptionSwitches(SwitchArray& switches) const override;

private:
    void setMinOffset(float value);

    bool additionalAllowances_ = false;
    std::string addRoundOff_;
    float branchBoreLimit_ = 0;
    float branchCptLimit_ = 0;
    std::string coordOutputBends_;
    std::string coordOutputBranches_;
    std::string coordSupports_;
    std::string coordType_;
    bool doubleUnits_ = false;
    std::string format_;
    int16_t ftInTolerance_ = 0;
    std::string gaskets_;
    std::string imperialFormat_;
    std::string jacketDimensioning_;
    bool inches_ = false;
    bool isometricText_ = false;
    std::string metresCoordinates_;
    std::string metresDimensions_;
    float minOffset_ = 0;
    bool nominalSize_ = false;
    bool nonLinearValves_ = false;
    std::string overall_;
    bool separatePulledBend_ = false;
    float standOutComposite_ = 0;
    float standOutOverall_ = 0;
    bool standOutVertical_ = false;
    bool suppDimAsDim_ = false;
    std::string suppFormat_;
    std::string suppOptions_;
    float suppStandOut_ = 0;
    std::string tapOnCpt_;
    std::string tapOnPipe_;
    bool usaStyle_ = false;
    bool valveBW_ = false;
    bool valveCP_ = false;
    bool valveFL_ = false;
    float valveLimit_ = 0;
    bool valveHY_ = false;
    bool valvePL_ = false;
    bool valveSC_ = false;
    bool valveSW_ = false;
    std::string vertOption_;
    std::string tapBranchDimension_;
};

}  // namespace kestrium
