/*
 * Holds the dimensioning settings of a drawing, describes them to the settings framework and turns
 * them into the generator's option switches. The table in classInfo ties each setting's name to
 * its field and its place in the element. AddOptionSwitches picks the settings by those same
 * names, so a row renamed in one must be renamed in the other. Values go from the fields into the
 * caller's SwitchArray, which is also read back once to decide whether the support format applies.
 */
#include "kestrium/Dimensions.h"

#include "drawing/Clamp.h"

namespace kestrium {
namespace {

constexpr const char* kDimensionsPath = "Drawing.Dimensions";
// The support dimensions have no format of their own when the generator suppresses supports,
// which it reads as 2 in the units digit of this switch.
constexpr int16_t kDimensionsSupportSwitch = 40;

}  // namespace

Dimensions::Dimensions() : SettingsObject(kDimensionsPath) {}

// The rows in the interface order, each with its place in the element (written and read in the
// same order). Floats are read by their leading number with a full stop, whatever the locale.
const ClassInfo& Dimensions::classInfo() const {
    // Built on the first call and shared by every Dimensions object, so the rows hold pointers to
    // members, not values. The write numbers run from 1 to 43, each used once, and are independent
    // of the row order: AdditionalAllowances is the first row with place 41, BranchCptLimit the
    // fourth with place 1. A new row needs an unused number.
    static const SettingsClass info = SettingsClass::build<Dimensions>("Dimensions", [](auto& c) {
        constexpr auto leading = ReadAs::LeadingSingle;
        c.setting("AdditionalAllowances", &Dimensions::additionalAllowances_, {.write = 41});
        c.setting("AddRoundOff", &Dimensions::addRoundOff_, {.write = 22});
        c.setting("BranchBoreLimit", &Dimensions::branchBoreLimit_, {.write = 2, .readAs = leading});
        c.setting("BranchCptLimit", &Dimensions::branchCptLimit_, {.write = 1, .readAs = leading});
        c.setting("CoordOutputBends", &Dimensions::coordOutputBends_, {.write = 18});
        c.setting("CoordOutputBranches", &Dimensions::coordOutputBranches_, {.write = 17});
        c.setting("CoordSupports", &Dimensions::coordSupports_, {.write = 20});
        c.setting("CoordType", &Dimensions::coordType_, {.write = 19});
        c.setting("DoubleUnits", &Dimensions::doubleUnits_, {.write = 42});
        c.setting("Format", &Dimensions::format_, {.write = 23});
        c.setting("FtInTolerance", &Dimensions::ftInTolerance_, {.write = 32});
        c.setting("Gaskets", &Dimensions::gaskets_, {.write = 24});
        c.setting("ImperialFormat", &Dimensions::imperialFormat_, {.write = 30});
        c.setting("JacketDimensioning", &Dimensions::jacketDimensioning_, {.write = 31});
        c.setting("Inches", &Dimensions::inches_, {.write = 43});
        c.setting("IsometricText", &Dimensions::isometricText_, {.write = 38});
        c.setting("MetresCoordinates", &Dimensions::metresCoordinates_, {.write = 28});
        c.setting("MetresDimensions", &Dimensions::metresDimensions_, {.write = 29});
        // The one row here that names a setter, because the value held can differ from the value
        // given; a plain store into the field would skip the 9.9 rule.
        c.setting("MinOffset", &Dimensions::minOffset_, {.write = 21, .readAs = leading}, &Dimensions::setMinOffset);
        c.setting("NominalSize", &Dimensions::nominalSize_, {.write = 33});
        c.setting("NonLinearValves", &Dimensions::nonLinearValves_, {.write = 40});
        c.setting("Overall", &Dimensions::overall_, {.write = 34});
        c.setting("SeparatePulledBend", &Dimensions::separatePulledBend_, {.write = 27});
        c.setting("StandOutComposite", &Dimensions::standOutComposite_, {.write = 36, .readAs = leading});
        c.setting("StandOutOverall", &Dimensions::standOutOverall_, {.write = 35, .readAs = leading});
        c.setting("StandOutVertical", &Dimensions::standOutVertical_, {.write = 37});
        c.setting("SuppDimAsDim", &Dimensions::suppDimAsDim_, {.write = 16});
        c.setting("SuppFormat", &Dimensions::suppFormat_, {.write = 39});
        c.setting("SuppOptions", &Dimensions::suppOptions_, {.write = 14});
        c.setting("SuppStandOut", &Dimensions::suppStandOut_, {.write = 15, .readAs = leading});
        c.setting("TapOnCpt", &Dimensions::tapOnCpt_, {.write = 13});
        c.setting("TapOnPipe", &Dimensions::tapOnPipe_, {.write = 12});
        c.setting("USAStyle", &Dimensions::usaStyle_, {.write = 26});
        c.setting("ValveBW", &Dimensions::valveBW_, {.write = 11});
        c.setting("ValveCP", &Dimensions::valveCP_, {.write = 10});
        c.setting("ValveFL", &Dimensions::valveFL_, {.write = 7});
        c.setting("ValveLimit", &Dimensions::valveLimit_, {.write = 4, .readAs = leading});
        c.setting("ValveHY", &Dimensions::valveHY_, {.write = 5});
        c.setting("ValvePL", &Dimensions::valvePL_, {.write = 6});
        c.setting("ValveSC", &Dimensions::valveSC_, {.write = 9});
        c.setting("ValveSW", &Dimensions::valveSW_, {.write = 8});
        c.setting("VertOption", &Dimensions::vertOption_, {.write = 3});
        c.setting("TapBranchDimension", &Dimensions::tapBranchDimension_, {.write = 25});
    });
    return info;
}

// The change test compares the value passed, so setting 10 over a held 9.9 is a change again.
void Dimensions::setMinOffset(float value) {
    // The limit is 1000 / 100 = 10, so a 10 passed in is held as 9.9. storeHeld gets both numbers:
    // the one passed for the change test and the clamped one to keep. Passing 9.9 over a held 9.9
    // is therefore no change.
    storeHeld("MinOffset", minOffset_, value, clampAtLimit(value, 100, 1000, 9.9f));
}

// The export context stays the drawing section's.
void Dimensions::AddOptionSwitches(SwitchArray& switches) const {
    // Four floats take the factored call: MinOffset, the two stand-outs and SuppStandOut.
    // ValveLimit, BranchBoreLimit and BranchCptLimit are floats too but take the plain one, so a
    // new float needs a deliberate choice.
    addFactoredSwitches<"MinOffset">(*this, switches);
    addSwitches<"AddRoundOff", "Format", "Gaskets", "TapBranchDimension", "USAStyle", "SeparatePulledBend",
                "MetresCoordinates", "MetresDimensions", "ImperialFormat", "JacketDimensioning", "NonLinearValves",
                "AdditionalAllowances", "DoubleUnits">(*this, switches);
    // Inches leave no room for a feet-and-inches tolerance.
    if (inches_)
        addSwitches<"Inches">(*this, switches);
    else
        addSwitches<"FtInTolerance">(*this, switches);
    addSwitches<"NominalSize", "Overall">(*this, switches);
    addFactoredSwitches<"StandOutOverall", "StandOutComposite">(*this, switches);
    addSwitches<"StandOutVertical", "IsometricText">(*this, switches);
    // Reads what the array holds at this moment, so the digit must be in place before this line;
    // one set afterwards has no effect here. With 12 in switch 40 the units digit is 2 and
    // SuppFormat is left out; with 21 it is added. The other support settings below go out in both
    // cases.
    if (OptionSwitch::GetDigits(switches, kDimensionsSupportSwitch, 1, 0) != 2) addSwitches<"SuppFormat">(*this, switches);
    addSwitches<"SuppDimAsDim">(*this, switches);
    addFactoredSwitches<"SuppStandOut">(*this, switches);
    addSwitches<"SuppOptions", "TapOnCpt", "TapOnPipe", "ValveBW", "ValveCP", "ValveSC", "ValveSW", "ValveFL", "ValvePL",
                "ValveHY", "ValveLimit", "VertOption", "BranchBoreLimit", "BranchCptLimit", "CoordType",
                "CoordOutputBends", "CoordOutputBranches", "CoordSupports">(*this, switches);
}

}  // namespace kestrium
