/*
 * Connects the drawing's content settings to the style's element and to the generator's numbered
 * switches. classInfo pairs each setting name with its field and its place in the element, and
 * AddOptionSwitches passes the same names to addSwitches. A setting renamed in one list must
 * therefore be renamed in the other.
 */
#include "kestrium/Content.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "Drawing.Content";
// The generator reads 2 in this switch as "no supports on the drawing".
constexpr int kSupportSwitch = 40;
constexpr int32_t kSupportsHidden = 2;

}  // namespace

Content::Content() : SettingsObject(kObjectPath) {}

// The rows in the interface order, each with its place in the element (written and read in the
// same order).
const ClassInfo& Content::classInfo() const {
    // Built on the first call and shared by every Content object after that, so the returned
    // reference stays valid.
    static const SettingsClass info = SettingsClass::build<Content>("Content", [](auto& c) {
        // The write numbers run from 1 to 17 with no gap or repeat: ShowRPads, at 1, comes first
        // in the element and this row eighth. A new row needs a number of its own.
        c.setting("ShowBIP", &Content::showBIP_, {.write = 8});
        c.setting("ShowClosedEnd", &Content::showClosedEnd_, {.write = 12});
        c.setting("ShowCoordAtRefItem", &Content::showCoordAtRefItem_, {.write = 5});
        c.setting("ShowCoordAtSplitPts", &Content::showCoordAtSplitPts_, {.write = 4});
        c.setting("ShowCptFlowArrows", &Content::showCptFlowArrows_, {.write = 3});
        c.setting("ShowDrainPosition", &Content::showDrainPosition_, {.write = 10});
        c.setting("ShowEquipConn", &Content::showEquipConn_, {.write = 14});
        c.setting("ShowFlangeRotation", &Content::showFlangeRotation_, {.write = 2});
        c.setting("ShowMiscPosition", &Content::showMiscPosition_, {.write = 9});
        c.setting("ShowNozzles", &Content::showNozzles_, {.write = 16});
        c.setting("ShowOpenEnd", &Content::showOpenEnd_, {.write = 13});
        c.setting("ShowPipeLineCont", &Content::showPipeLineCont_, {.write = 15});
        c.setting("ShowRPads", &Content::showRPads_, {.write = 1});
        c.setting("ShowSiteAssemblyTable", &Content::showSiteAssemblyTable_, {.write = 17});
        c.setting("ShowSupports", &Content::showSupports_, {.write = 6});
        c.setting("ShowTapBrnchCoords", &Content::showTapBrnchCoords_, {.write = 7});
        c.setting("ShowVentPosition", &Content::showVentPosition_, {.write = 11});
    });
    return info;
}

void Content::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"ShowPipeLineCont", "ShowEquipConn", "ShowOpenEnd", "ShowClosedEnd", "ShowVentPosition",
                "ShowDrainPosition", "ShowMiscPosition", "ShowBIP", "ShowTapBrnchCoords">(*this, switches);
    // ShowSupports is the one setting left out of the addSwitches lists. Switch 40 is set to 2
    // when supports are hidden; otherwise it keeps whatever value it already had.
    if (!showSupports_) switches.at(kSupportSwitch) = kSupportsHidden;
    addSwitches<"ShowCoordAtSplitPts", "ShowCoordAtRefItem", "ShowCptFlowArrows", "ShowFlangeRotation", "ShowRPads",
                "ShowNozzles", "ShowSiteAssemblyTable">(*this, switches);
}

}  // namespace kestrium
