/*
 * Holds the settings of the bend simulation and writes them as one block of keyword lines for the
 * generator. classInfo ties each field to its name and its place in the style element; ExportDDF
 * then reads the fields directly through three small writers: one for switches, one for numbers,
 * one for names. Switches are written only when off and names only when given, while the numbers
 * go out each time. With the section switched off there is no block at all.
 */
#include "kestrium/BendingSimulator.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

// The generator reads the options' "NO" and the nominated names from column 37 and the numbers
// from column 36.
constexpr size_t kOptionField = 36;
constexpr size_t kNumberField = 35;

// Fills with blanks on the right and never cuts, so a keyword as long as the width would run into
// its value. The longest ones here have 34 characters: ADJACENT-MATERIAL-SELECTION-FACTOR padded
// to 35 keeps one blank before its number. Check the length against both widths before adding a
// keyword.
std::string padded(std::string keyword, size_t width) {
    if (keyword.size() < width) keyword.resize(width, ' ');
    return keyword;
}

}  // namespace

BendingSimulator::BendingSimulator() : SettingsObject("Supplementary.BendingSimulator") {}

// The table is built on the first call and shared by all objects of the class. The write numbers,
// not the order of the rows, give the place in the element; they run from 1 to 24 without gap or
// repeat, so a new setting takes 25 or shifts the others.
const ClassInfo& BendingSimulator::classInfo() const {
    static const SettingsClass info = SettingsClass::build<BendingSimulator>("BendingSimulator", [](auto& c) {
        using B = BendingSimulator;
        c.setting("Enabled", &B::enabled_, {.write = 1});
        c.setting("AllowAdditionalAdjacentMaterial", &B::allowAdditionalAdjacentMaterial_, {.write = 2});
        c.setting("AllowAdditionalMaterialAtEnds", &B::allowAdditionalMaterialAtEnds_, {.write = 3});
        c.setting("AllowBenderChange", &B::allowBenderChange_, {.write = 5});
        c.setting("AllowHandChange", &B::allowHandChange_, {.write = 6});
        c.setting("AllowMachineChange", &B::allowMachineChange_, {.write = 4});
        c.setting("BendingProgramTotal", &B::bendingProgramTotal_, {.write = 24});
        c.setting("CutAndWeldCutPiece", &B::cutAndWeldCutPiece_, {.write = 20});
        c.setting("DoClashChecking", &B::doClashChecking_, {.write = 22});
        c.setting("AdjacentMaterialSelectionFactor", &B::adjacentMaterialSelectionFactor_, {.write = 7});
        c.setting("BenderSelectionFactor", &B::benderSelectionFactor_, {.write = 10});
        c.setting("HandSelectionFactor", &B::handSelectionFactor_, {.write = 11});
        c.setting("MachineSelectionFactor", &B::machineSelectionFactor_, {.write = 9});
        c.setting("MaterialAtEndsSelectionFactor", &B::materialAtEndsSelectionFactor_, {.write = 8});
        c.setting("IncludeBendSpringback", &B::includeBendSpringback_, {.write = 13});
        c.setting("IncludeBendStretching", &B::includeBendStretching_, {.write = 12});
        c.setting("IncludeWeldShrinkage", &B::includeWeldShrinkage_, {.write = 14});
        c.setting("NominatedBender", &B::nominatedBender_, {.write = 16});
        c.setting("NominatedMachine", &B::nominatedMachine_, {.write = 15});
        c.setting("RejectInvalidManufacturer", &B::rejectInvalidManufacturer_, {.write = 21});
        c.setting("TemplateLength", &B::templateLength_, {.write = 23});
        c.setting("UseBenderPriority", &B::useBenderPriority_, {.write = 18});
        c.setting("UseMachinePriority", &B::useMachinePriority_, {.write = 17});
        c.setting("MachineOverBenderPriority", &B::machineOverBenderPriority_, {.write = 19});
    });
    return info;
}

void BendingSimulator::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // The heading is held back too, so a disabled section adds no line.
    if (!enabled_) return;
    // Only a refusal is written: a setting that is on leaves no line, and one that is off gives
    // its keyword with NO from column 37.
    auto option = [&lines](const char* keyword, bool allowed) {
        if (!allowed) lines.storeThenAdvance(padded(keyword, kOptionField) + "NO");
    };
    // Zero is written like any other value, so these lines are present in every exported block.
    auto number = [&lines](const char* keyword, int16_t value) {
        lines.storeThenAdvance(padded(keyword, kNumberField) + std::to_string(value));
    };
    auto nominated = [&lines](const char* keyword, const std::string& name) {
        if (!name.empty()) lines.storeThenAdvance(padded(keyword, kOptionField) + name);
    };
    lines.storeThenAdvance("PIPE-BENDING-PARAMETERS");
    option("ALLOW-ADDITIONAL-ADJACENT-MATERIAL", allowAdditionalAdjacentMaterial_);
    option("ALLOW-ADDITIONAL-MATERIAL-AT-ENDS", allowAdditionalMaterialAtEnds_);
    option("ALLOW-MACHINE-CHANGE", allowMachineChange_);
    option("ALLOW-BENDER-CHANGE", allowBenderChange_);
    option("ALLOW-HAND-CHANGE", allowHandChange_);
    number("ADJACENT-MATERIAL-SELECTION-FACTOR", adjacentMaterialSelectionFactor_);
    number("MATERIAL-AT-ENDS-SELECTION-FACTOR", materialAtEndsSelectionFactor_);
    number("MACHINE-SELECTION-FACTOR", machineSelectionFactor_);
    number("BENDER-SELECTION-FACTOR", benderSelectionFactor_);
    number("HAND-SELECTION-FACTOR", handSelectionFactor_);
    option("INCLUDE-BEND-STRETCHING", includeBendStretching_);
    option("INCLUDE-BEND-SPRINGBACK", includeBendSpringback_);
    option("INCLUDE-WELD-SHRINKAGE", includeWeldShrinkage_);
    nominated("NOMINATED-MACHINE", nominatedMachine_);
    nominated("NOMINATED-BENDER", nominatedBender_);
    option("USE-MACHINE-PRIORITY", useMachinePriority_);
    option("USE-BENDER-PRIORITY", useBenderPriority_);
    option("MACHINE-OVER-BENDER-PRIORITY", machineOverBenderPriority_);
    option("CUT-AND-WELD-CUT-PIECE", cutAndWeldCutPiece_);
    option("REJECT-IF-MANUFACTURER-INVALID", rejectInvalidManufacturer_);
    option("DO-CLASH-CHECKING", doClashChecking_);
    number("TEMPLATE-LENGTH", templateLength_);
    number("NUMBER-OF-BENDING-PROGRAMS", bendingProgramTotal_);
    // The count already stands on the free line after the last number; this step passes over it
    // and leaves it unfilled.
    lines.advance();
}

}  // namespace kestrium
