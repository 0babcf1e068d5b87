/*
 * Holds the settings of the material list and its six child objects, binds them to their element
 * and exports them in two forms. AddOptionSwitches fills an array of numeric switches, in steps
 * whose order matters because a later step reads a digit that is already there. ExportMLD appends
 * text lines for the chosen layout and then for three more children. The stored activeList_ picks
 * the layout in both, but each applies its own test to it. setReportFiles passes one set of report
 * files on to the summary file and the cut list.
 */
#include "kestrium/MatList.h"

#include "kestrium/ReportFiles.h"
#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/MLCutList.h"
#include "kestrium/MLFixedLayout.h"
#include "kestrium/MLSummaryFile.h"
#include "kestrium/MLTransfers.h"
#include "kestrium/MLUserDefined.h"
#include "kestrium/MLVariableLayout.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

// Digit 1 of switch 30 at 1 means the list overflows onto a drawing of its own.
constexpr int16_t kOverflowSwitch = 30;
// Every layout but the fixed one sets digit 2 of switch 25 to 2 (added, not cleared first).
constexpr int16_t kLayoutSwitch = 25;

// ActiveList is a catalogue keyword that hosts and older styles write in any letter case, so it
// is compared without regard to case everywhere.
bool isActive(const std::string& activeList, std::string_view layout) { return text::iequals(activeList, layout); }

}  // namespace

// The methods below dereference these pointers without a test, so each child is created here and
// none may be left null.
MatList::MatList()
    : SettingsObject("MaterialList"),
      cutList_(std::make_shared<MLCutList>()),
      fixedLayout_(std::make_shared<MLFixedLayout>()),
      variableLayout_(std::make_shared<MLVariableLayout>()),
      userDefined_(std::make_shared<MLUserDefined>()),
      summaryFile_(std::make_shared<MLSummaryFile>()),
      transfers_(std::make_shared<MLTransfers>()) {}

MatList::~MatList() = default;

// The rows in the interface order, each with its place in the element's write and read orders.
const ClassInfo& MatList::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MatList>("MatList", [](auto& c) {
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
        // The write places run from 1 to 28 without gap or repeat and do not depend on the order
        // of these calls: ActiveList is registered first but written second, after Visible. A new
        // setting needs a place of its own.
        c.setting("ActiveList", &MatList::activeList_, {.write = 2});
        c.setting("BoltAccumulation", &MatList::boltAccumulation_, {.write = 7});
        c.setting("ErectAccumulation", &MatList::erectAccumulation_, {.write = 4});
        c.setting("FabAccumulation", &MatList::fabAccumulation_, {.write = 3});
        c.setting("GasketAccumulation", &MatList::gasketAccumulation_, {.write = 6});
        c.setting("OffshoreAccumulation", &MatList::offshoreAccumulation_, {.write = 5});
        c.setting("WeldAccumulation", &MatList::weldAccumulation_, {.write = 8});
        c.setting("BoltDiameterUnits", &MatList::boltDiameterUnits_, {.write = 27});
        c.setting("BoltLengthUnits", &MatList::boltLengthUnits_, {.write = 28});
        c.setting("Drg1of1OnSingleIsos", &MatList::drg1of1OnSingleIsos_, {.write = 12, .validated = false});
        c.setting("ItemCodeLength", &MatList::itemCodeLength_, {.write = 25});
        c.setting("LinearQuantityStyle", &MatList::linearQuantityStyle_, {.write = 14});
        c.setting("MaterialListOverflow", &MatList::materialListOverflow_, {.write = 10});
        c.setting("MaterialListSplitting", &MatList::materialListSplitting_, {.write = 9});
        c.setting("OverflowDrawingID", &MatList::overflowDrawingID_, {.write = 11});
        c.setting("SpoolsMatchFull", &MatList::spoolsMatchFull_, {.write = 13, .validated = false});
        c.setting("TextFont", &MatList::textFont_, {.write = 15});
        c.setting("Visible", &MatList::visible_, {.write = 1});
        c.setting("WastageArea1", &MatList::wastageArea1_, {.write = 16});
        c.setting("WastageArea2", &MatList::wastageArea2_, {.write = 17});
        c.setting("WastageArea3", &MatList::wastageArea3_, {.write = 18});
        c.setting("WastageArea4", &MatList::wastageArea4_, {.write = 19});
        c.setting("WastageArea5", &MatList::wastageArea5_, {.write = 20});
        c.setting("WastageArea6", &MatList::wastageArea6_, {.write = 21});
        c.setting("WastageArea7", &MatList::wastageArea7_, {.write = 22});
        c.setting("WastageArea8", &MatList::wastageArea8_, {.write = 23});
        c.setting("WastageArea9", &MatList::wastageArea9_, {.write = 24});
        c.setting("WeightsStyle", &MatList::weightsStyle_, {.write = 26});
        // Children have their own positions, 1 to 6, counted apart from the places of the
        // settings.
        c.child("FixedLayout", &MatList::fixedLayout_, {.element = "FIXED-LAYOUT", .position = 1});
        c.child("VariableLayout", &MatList::variableLayout_, {.element = "VARIABLE-LAYOUT", .position = 2});
        c.child("UserDefined", &MatList::userDefined_,
                {.element = "USER-DEFINED", .position = 3, .whenMissing = WhenMissing::ReadNone});
        c.child("CutList", &MatList::cutList_, {.element = "CUT-LIST", .position = 4});
        c.child("SummaryFile", &MatList::summaryFile_, {.element = "SUMMARY-FILE", .position = 5});
        c.child("Transfers", &MatList::transfers_, {.element = "TRANSFERS", .position = 6});
    });
    return info;
}

void MatList::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) {
    summaryFile_->AttachFileList(reportFiles);
    cutList_->setReportFiles(reportFiles);
}

// ---- Export ----

MatList::Layout MatList::switchedLayout() const {
    // The test for Fixed is the loosest and comes first: a name that contains FIXED in any letter
    // case, such as MyFixedList, counts. Variable must match as a whole, and everything else, an
    // empty name included, falls to UserDefined.
    if (text::icontains(activeList_, "FIXED")) return Layout::Fixed;
    if (isActive(activeList_, "Variable")) return Layout::Variable;
    return Layout::UserDefined;
}

void MatList::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    addSwitches<"Visible">(*this, switches);
    // A hidden list passes an empty name here in place of the stored one. switchedLayout still
    // reads the stored name, so the switches of a layout are added even when the list is hidden.
    addSwitch<"ActiveList">(*this, switches, Variant(visible_ ? activeList_ : std::string()));
    addSwitches<"FabAccumulation", "ErectAccumulation", "OffshoreAccumulation", "GasketAccumulation", "BoltAccumulation",
                "WeldAccumulation", "WastageArea1", "WastageArea2", "WastageArea3", "WastageArea4", "WastageArea5",
                "WastageArea6", "WastageArea7", "WastageArea8", "WastageArea9", "MaterialListSplitting",
                "MaterialListOverflow">(*this, switches);
    // The test reads the array and not the setting, so it has to follow the MaterialListOverflow
    // step above. A 1 that an earlier caller left in that digit would bring in OverflowDrawingID
    // as well.
    if (OptionSwitch::GetDigits(switches, kOverflowSwitch, 1, 0) == 1) addSwitches<"OverflowDrawingID">(*this, switches);
    addSwitches<"Drg1of1OnSingleIsos", "SpoolsMatchFull", "LinearQuantityStyle">(*this, switches);
    // The font handler is asked for a number only when a font is named; an empty textFont_ adds no
    // switch.
    if (!textFont_.empty()) addSwitch<"TextFont">(*this, switches, Variant(fontHandler()->FontNumber(textFont_)));
    addSwitches<"ItemCodeLength", "WeightsStyle", "BoltDiameterUnits", "BoltLengthUnits">(*this, switches);

    summaryFile_->AddOptionSwitches(switches);
    cutList_->AddOptionSwitches(switches);
    switch (switchedLayout()) {
    case Layout::Fixed: fixedLayout_->AddOptionSwitches(switches); break;
    case Layout::Variable:
        variableLayout_->AddOptionSwitches(switches);
        // Here the 2 goes in after the layout's own switches, while for UserDefined it goes in
        // before them. The digit is added to what already stands in the array, so keep each order
        // when changing these cases.
        OptionSwitch::SetDigits(switches, 2, kLayoutSwitch, 2, 0);
        break;
    case Layout::UserDefined:
        OptionSwitch::SetDigits(switches, 2, kLayoutSwitch, 2, 0);
        userDefined_->AddOptionSwitches(switches);
        break;
    }
}

void MatList::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Only a whole-name match of one of these two layouts writes layout lines; a fixed layout, an
    // unknown name or a hidden list writes none here. The three children below are exported in all
    // of these cases.
    if (visible_ && isActive(activeList_, "Variable"))
        variableLayout_->ExportMLD(lines);
    else if (visible_ && isActive(activeList_, "UserDefined"))
        userDefined_->ExportMLD(lines, textFont_);
    // The generator's file takes these in an order of its own, not the element order.
    for (const auto* child : ChildList{transfers_.get(), summaryFile_.get(), cutList_.get()}) child->ExportMLD(lines);
}

}  // namespace kestrium
